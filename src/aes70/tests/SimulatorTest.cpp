// The simulator as a device a standard controller can browse: blocks list what they hold, and
// the structural methods answer with the bytes an OCP.1 device sends.
#include "ControllerTestSupport.h"

#include <aes70-simulator/Ocp1DeviceSimulator.h>

#include <gtest/gtest.h>

using namespace aes70_test;
using aes70::sim::Ocp1DeviceSimulator;

namespace {
using Bytes = std::vector<OcaUint8>;

// Root holds gain 30001 and block 200; block 200 holds block 300; block 300 holds mute 30003.
class BrowsedSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an owner argument the object goes into the root block, number 100. Block 200 has
        // to be added before 300, and 300 before the mute, because an owner must already exist.
        ASSERT_TRUE(sim.addObject("Gain", 30001));
        ASSERT_TRUE(sim.addObject("Block", 200));
        ASSERT_TRUE(sim.addObject("Block", 300, "", 200));
        ASSERT_TRUE(sim.addObject("Mute", 30003, "", 300));
        ASSERT_TRUE(sim.start());
        auto& c = OcaCommandHandlerController::GetInstance();
        ASSERT_TRUE(c.Initialize(2048));
        c.SetHeartbeatTime(0);
        session = c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "sim", false, ""));
        // The tests send on this session without checking it again; a failed assertion here keeps
        // their bodies from running.
        ASSERT_NE(session, 0);
    }
    void TearDown() override
    {
        OcaCommandHandlerController::GetInstance().Disconnect(session);
        OcaCommandHandlerController::GetInstance().Run(0);
    }

    Ocp1DeviceSimulator sim;
    OcaSessionID session = 0;
};

// u16 count, then per object: ONo, class id (u16 field count, fields), class version 2.
Bytes ono(OcaUint32 n) { return {OcaUint8(n >> 24), OcaUint8(n >> 16), OcaUint8(n >> 8), OcaUint8(n)}; }
// Joins the parts in order and adds no count or separator, so the expected answers spell out their
// own counts.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Read in pairs: 4 fields, then 1, 1, 1, 5, then version 2, which makes 12 bytes.
const Bytes kGainId = {0, 4, 0, 1, 0, 1, 0, 1, 0, 5, 0, 2};
// One field fewer than a gain or mute: 3 fields, 1, 1, 3, then version 2, 10 bytes in all.
const Bytes kBlockId = {0, 3, 0, 1, 0, 1, 0, 3, 0, 2};
const Bytes kMuteId = {0, 4, 0, 1, 0, 1, 0, 1, 0, 2, 0, 2};
Bytes text(const std::string& s) { return ocp1::encode(OcaString(s)); }
} // namespace

TEST_F(BrowsedSimulator, StructuralMethodsAnswerTheGoldenBytes)
{
    struct Case {
        const char* what;
        OcaONo target;
        OcaMethodID method;
        Bytes expected;
    };
    // Members come in order of number, not of adding: 200 stands before 30001, though the gain was
    // added first. The root answer is 2 bytes of count, 4 + 10 for the block and 4 + 12 for the
    // gain, 32 in all. The recursive answer puts a block's contents right after the block, giving
    // 200, 300, 30003, 30001, and ends each entry with the owner's number. Manager entries carry a
    // name between number and class.
    const Case cases[] = {
        {"root members", OCA_ROOT_BLOCK_ONO, OcaMethods::BlockGetMembers,
         cat({{0, 2}, ono(200), kBlockId, ono(30001), kGainId})},
        {"a nested block holds only its own", 300, OcaMethods::BlockGetMembers, cat({{0, 1}, ono(30003), kMuteId})},
        {"recursive members with their blocks", OCA_ROOT_BLOCK_ONO, OcaMethods::BlockGetMembersRecursive,
         cat({{0, 4}, ono(200), kBlockId, ono(100), ono(300), kBlockId, ono(200), ono(30003), kMuteId, ono(300),
              ono(30001), kGainId, ono(100)})},
        {"type of a static block", 300, OcaMethods::BlockGetType, ono(1)},
        {"owner of a nested block", 300, OcaMethods::WorkerGetOwner, ono(200)},
        {"owner of a member of the root", 30001, OcaMethods::WorkerGetOwner, ono(100)},
        {"ports: none", 30003, OcaMethods::WorkerGetPorts, {0, 0}},
        {"managers", OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerGetManagers,
         cat({{0, 3}, ono(1), text("DeviceManager"), {0, 3, 0, 1, 0, 3, 0, 1, 0, 2}, ono(3), text("FirmwareManager"),
              {0, 3, 0, 1, 0, 3, 0, 3, 0, 2}, ono(4), text("SubscriptionManager"), {0, 3, 0, 1, 0, 3, 0, 4, 0, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OcaMessageParameters out;
        // Sent as a bare command without a proxy, so the answer can be compared byte for byte.
        ASSERT_EQ(OcaCommandHandlerController::GetInstance().SendCommandWithResponse(session, c.target, c.method,
                                                                                    OcaMessageParameters(), out),
                  OcaStatus::OK);
        // A whole list counts as one parameter, whatever its number of entries.
        EXPECT_EQ(out.GetParameterCount(), 1);
        EXPECT_EQ(out.GetBytes(), c.expected);
    }
    // The typed view of the same answer.
    OcaMessageParameters out;
    ASSERT_EQ(OcaCommandHandlerController::GetInstance().SendCommandWithResponse(
                  session, 200, OcaMethods::BlockGetMembers, OcaMessageParameters(), out),
              OcaStatus::OK);
    std::vector<OcaObjectIdentification> members;
    Ocp1Reader r = out.GetReader();
    // Decodes the bytes into objects, which shows that the layout fits the controller's own reader
    // as well as the constants above.
    ASSERT_TRUE(ocp1::unmarshal(r, members));
    // Block 200 reports block 300 but not the mute inside it, since this method does not descend.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].ONo, 300u);
    EXPECT_EQ(members[0].ClassIdentification.ClassID, OcaClassIDs::Block);
}

TEST_F(BrowsedSimulator, ObjectsNeedAnExistingBlockAsOwner)
{
    // The refused calls must leave nothing behind: number 30010 is turned down twice here and is
    // still free for the call that succeeds.
    EXPECT_FALSE(sim.addObject("Gain", 30010, "", 999)) << "no such block";
    EXPECT_FALSE(sim.addObject("Gain", 30010, "", 30001)) << "a gain holds nothing";
    EXPECT_FALSE(sim.addObject("Gain", 30001)) << "number taken";
    // Added while the device is running and the session is open; the queries below show that such
    // an object is served at once.
    EXPECT_TRUE(sim.addObject("Gain", 30010, "", 300));
    EXPECT_TRUE(sim.addObject("EventHandler", 30011, "", 300)) << "agents live in blocks too";
    OcaMessageParameters out;
    // The event handler is asked for its owner through the agent's method, not the worker's one
    // used for blocks and gains.
    ASSERT_EQ(OcaCommandHandlerController::GetInstance().SendCommandWithResponse(
                  session, 30011, OcaMethods::AgentGetOwner, OcaMessageParameters(), out),
              OcaStatus::OK);
    EXPECT_EQ(out.GetBytes(), ono(300));
    // The object exists, so the refusal concerns the method: a worker's method sent to an agent
    // gives BadMethod.
    EXPECT_EQ(OcaCommandHandlerController::GetInstance().SendCommandWithResponse(
                  session, 30011, OcaMethods::WorkerGetPorts, OcaMessageParameters(), out),
              OcaStatus::BadMethod)
        << "an agent has no ports";
}
