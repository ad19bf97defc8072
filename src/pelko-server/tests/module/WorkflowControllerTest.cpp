// The workflow resource at the Hux boundary of the running product server: which requests are
// answered, refused or dropped, and what their fields reach.

#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/GroupServices.h>

#include <quibelserver-common/Uuid.h>

#include <boost/uuid/uuid_io.hpp>

#include <boost/algorithm/string/case_conv.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace pelko::server::test {
namespace {

using apptest::Bytes;
using apptest::LogCapture;
using apptest::Response;

const std::string Resource = WorkflowController::RESOURCE_NAME;

std::string freshId()
{
    return boost::uuids::to_string(quibel::server::random_uuid());
}

std::string upper(std::string text)
{
    boost::algorithm::to_upper(text);
    return text;
}

// The answer to a complete table whose ids name nothing: a create goes ahead, an edit of an
// entity that is not there is not found, a reset is not implemented.
enum class Answer { Created, NotFound, NotImplemented };

struct Path {
    std::string path;
    std::vector<Field> fields;
    std::vector<int> texts;   // id and text fields: a table without one is refused
    std::vector<int> scalars; // left out, each reads as its default
    Answer answer;
};

// Every path with a complete table; the ids name nothing.
std::vector<Path> allPaths()
{
    const auto id = [] { return Field{0, freshId()}; };
    const auto second = [](int n) { return Field{n, freshId()}; };
    const Answer Created = Answer::Created, Missing = Answer::NotFound, Refused = Answer::NotImplemented;
    return {
        {"/identifyAmp", {id(), {1, true}}, {0}, {1}, Missing},
        {"/deleteAmplifierFromRack", {id()}, {0}, {}, Missing},
        {"/rearrangeAmplifierInRack", {{0, std::int32_t(3)}, second(1)}, {1}, {}, Missing},
        {"/createAmplifierInRack", {{0, std::int32_t(3)}, second(1)}, {1}, {}, Missing},
        {"/createAmplifierTypeInRack", {{0, std::int32_t(3)}, second(1)}, {1}, {}, Missing},
        {"/createConfigGroup", {id()}, {0}, {}, Created},
        {"/deleteConfigGroup", {id()}, {0}, {}, Missing},
        {"/setConfigGroupSpeakerSetting", {id(), {1, std::string("none.sps")}}, {0, 1}, {}, Missing},
        {"/clearConfigGroupSpeakerSetting", {id()}, {0}, {}, Missing},
        {"/setConfigGroupChannel", {id(), second(1), {2, true}}, {0, 1}, {2}, Missing},
        {"/createControlGroup", {id(), {1, std::string("L")}}, {0}, {}, Created},
        {"/resolveControlGroupErrors", {id(), {1, std::string("x")}}, {0}, {}, Missing},
        {"/createControlGroupFromConfigGroup", {id(), second(1)}, {0, 1}, {}, Missing},
        {"/deleteControlGroup", {id()}, {0}, {}, Missing},
        {"/setControlGroupChannel", {id(), second(1), {2, false}}, {0, 1}, {2}, Missing},
        {"/setControlGroupPEQ", {id(), {1, true}}, {0}, {1}, Missing},
        {"/setControlGroupGEQ", {id(), {1, true}}, {0}, {1}, Missing},
        {"/setControlGroupDelay", {id(), {1, true}}, {0}, {1}, Missing},
        {"/setControlGroupIndex", {id(), {1, std::int32_t(-1)}}, {0}, {1}, Missing},
        {"/updateAmplifierFirmware", {id(), {1, std::string("fw.bin")}}, {0, 1}, {}, Missing},
        {"/storeSystemPreset", {id(), {1, std::string("d")}, {2, std::uint32_t(1)}}, {0, 1}, {2}, Missing},
        {"/recallSystemPreset", {id()}, {0}, {}, Missing},
        {"/clearSystemPreset", {id()}, {0}, {}, Missing},
        {"/resetGeq", {id()}, {}, {}, Refused},
        {"/resetPeq", {id()}, {}, {}, Refused},
        {"/resetXOver", {id()}, {}, {}, Refused},
        {"/resetPeakLimiter", {id()}, {}, {}, Refused},
        {"/flattenGeq", {id()}, {0}, {}, Missing},
        {"/flattenPeq", {id()}, {0}, {}, Missing},
        {"/identifyDiscoveredDevice", {id(), {1, true}}, {0}, {1}, Missing},
        {"/setAmplifierBridged", {id(), {1, true}}, {0}, {1}, Missing},
    };
}

std::vector<Field> without(std::vector<Field> fields, int number)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(), [number](const Field& f) { return f.number == number; }),
                 fields.end());
    return fields;
}

class WorkflowControllerTest : public ::testing::Test {
protected:
    ProductServer server;

    Response put(const std::string& path, const Bytes& payload)
    {
        return server.peer->respond(PUT, Resource, path, payload);
    }
    // Sent now, checked by expectUnanswered once everything has settled.
    void putSilently(const std::string& path, const Bytes& payload)
    {
        m_silent.push_back({path, server.peer->request(PUT, Resource, path, payload)});
    }
    void expectUnanswered()
    {
        server.settle();
        for (const auto& [path, id] : m_silent) {
            Response response;
            EXPECT_FALSE(server.peer->awaitResponse(id, response, std::chrono::milliseconds(0)))
                << path << " answered " << response.status;
        }
        m_silent.clear();
    }

private:
    std::vector<std::pair<std::string, boost::uuids::uuid>> m_silent;
};

TEST_F(WorkflowControllerTest, EveryPathAnswersItsRequests)
{
    const auto paths = allPaths();
    ASSERT_EQ(paths.size(), 31u);
    LogCapture log;
    for (const Path& p : paths) {
        SCOPED_TRACE(p.path);
        const Bytes complete = table(p.fields);
        const int badStatus = p.answer == Answer::NotImplemented ? 501 : 400;
        const int status = p.answer == Answer::Created ? 200 : p.answer == Answer::NotFound ? 404 : 501;
        EXPECT_EQ(put(p.path, Bytes()).status, badStatus);
        EXPECT_EQ(put(p.path, complete.substr(0, 3)).status, badStatus);
        const Response answer = put(p.path, complete);
        EXPECT_EQ(answer.status, status);
        EXPECT_TRUE(answer.payload.empty());
        // Without an id or a text it needs: refused, and said so.
        for (const int field : p.texts) {
            EXPECT_EQ(put(p.path, table(without(p.fields, field))).status, 400) << field;
            EXPECT_TRUE(log.contains("Refused workflow request " + p.path + ": field " + std::to_string(field)
                                     + " is missing"))
                << field;
        }
        // A scalar left out is its default, as a builder that writes no defaults leaves it.
        for (const int field : p.scalars)
            EXPECT_EQ(put(p.path, table(without(p.fields, field), false)).status, status) << field;
    }

    // Answered after all of that; not a custom method, or a target differing in letter case: 501.
    EXPECT_EQ(put("/deleteAmplifierFromRack", table({{0, freshId()}})).status, 404);
    EXPECT_EQ(server.peer->respond(GET, Resource, "").status, 501);
    EXPECT_EQ(server.peer->respond(GET, Resource, "/identifyAmp", "ab").status, 501);
    EXPECT_EQ(put("", table({{0, freshId()}, {1, true}})).status, 501);
    EXPECT_EQ(put("/identifyamp", table({{0, freshId()}, {1, true}})).status, 501);
    EXPECT_EQ(server.peer->respond(POST, Resource, "/identifyAmp").status, 501);
}

TEST_F(WorkflowControllerTest, FieldsReachTheEditAsTheyAreSent)
{
    std::string groupId;
    ControlGroup* group = nullptr;
    server.onWorker([&] {
        group = server.db().first<ControlGroup>();
        ASSERT_NE(group, nullptr);
        groupId = group->strId();
    });
    ASSERT_NE(group, nullptr);

    // An upper-case id names the same group; a missing active reads as false, its default.
    EXPECT_EQ(put("/setControlGroupDelay", table({{0, upper(groupId)}, {1, true}})).status, 200);
    server.onWorker([&] { EXPECT_TRUE(group->getDelaySelected()); });
    EXPECT_EQ(put("/setControlGroupDelay", table({{0, groupId}})).status, 200);
    server.onWorker([&] { EXPECT_FALSE(group->getDelaySelected()); });
    EXPECT_EQ(put("/setControlGroupPEQ", table({{0, groupId}, {1, true}})).status, 200);
    server.onWorker([&] { EXPECT_TRUE(group->getPeqSelected()); });
    EXPECT_EQ(put("/setControlGroupPEQ", table({{0, groupId}, {1, false}}, false)).status, 200);
    server.onWorker([&] { EXPECT_FALSE(group->getPeqSelected()); });
    EXPECT_EQ(put("/setControlGroupPEQ", table({{0, groupId}, {1, true}})).status, 200);

    // A word where an id belongs: refused with a warning, and the next request is served.
    {
        LogCapture log;
        EXPECT_EQ(put("/setControlGroupPEQ", table({{0, std::string("amplifier")}, {1, false}})).status, 400);
        EXPECT_TRUE(log.contains("Refused workflow request /setControlGroupPEQ: an id is no uuid"));
    }
    server.onWorker([&] { EXPECT_TRUE(group->getPeqSelected()); });
    EXPECT_EQ(put("/setControlGroupPEQ", table({{0, groupId}, {1, false}})).status, 200);
    server.onWorker([&] { EXPECT_FALSE(group->getPeqSelected()); });
}

// The rack's slots are the tiles the client shows, 1 to 8: an amplifier in any other slot would
// run its driver with no tile, so those are refused.
TEST_F(WorkflowControllerTest, CreateEditsTakeTheRacksSlotsOneToEightOnly)
{
    std::string typeId, deviceId;
    server.onWorker([&] {
        AmplifierType* type = server.db().first<AmplifierType>();
        ASSERT_NE(type, nullptr);
        typeId = type->strId();
        auto device = std::make_shared<DiscoveredDevice>(quibel::server::random_uuid());
        device->setName("Found", false);
        device->setSerialNumber("SN-7", false);
        device->setType(type);
        deviceId = device->strId();
        server.db().add(device);
    });
    const auto amplifierCount = [&] {
        std::size_t count = 0;
        server.onWorker([&] { count = server.db().all<Amplifier>().size(); });
        return count;
    };

    for (const std::uint32_t slot : {0u, 9u, 4294967295u}) {
        EXPECT_EQ(put("/createAmplifierTypeInRack", table({{0, slot}, {1, typeId}})).status, 400) << slot;
        EXPECT_EQ(put("/createAmplifierInRack", table({{0, slot}, {1, deviceId}})).status, 400) << slot;
    }
    EXPECT_EQ(put("/createAmplifierTypeInRack", table({{0, std::int32_t(-1)}, {1, typeId}})).status, 400);
    // A builder that leaves out the default slot 0 sends slot 0: refused alike, and answered.
    EXPECT_EQ(put("/createAmplifierInRack", table({{0, std::int32_t(0)}, {1, deviceId}}, false)).status, 400);
    EXPECT_EQ(amplifierCount(), 0u);
    EXPECT_EQ(put("/createAmplifierInRack", table({{0, std::int32_t(1)}, {1, deviceId}}, false)).status, 200);
    EXPECT_EQ(put("/createAmplifierTypeInRack", table({{0, std::int32_t(8)}, {1, upper(typeId)}})).status, 200);
    server.onWorker([&] {
        std::set<std::uint32_t> indices;
        for (const Amplifier* amplifier : server.db().all<Amplifier>())
            indices.insert(amplifier->getIndex());
        EXPECT_EQ(indices, (std::set<std::uint32_t>{1, 8}));
    });
}

// A move takes the slots a create takes: a slot out of range is a bad request and moves nothing.
TEST_F(WorkflowControllerTest, AMoveOutOfTheRackIsRefusedAsACreateIs)
{
    std::string typeId, amplifierId;
    server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
    ASSERT_EQ(put("/createAmplifierTypeInRack", table({{0, std::int32_t(2)}, {1, typeId}})).status, 200);
    server.onWorker([&] { amplifierId = server.db().first<Amplifier>()->strId(); });
    const auto index = [&] {
        std::uint32_t at = 0;
        server.onWorker([&] { at = server.db().first<Amplifier>()->getIndex(); });
        return at;
    };
    for (const std::int32_t slot : {-1, 0, 9, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(put("/createAmplifierTypeInRack", table({{0, slot}, {1, typeId}})).status, 400) << slot;
        EXPECT_EQ(put("/rearrangeAmplifierInRack", table({{0, slot}, {1, amplifierId}})).status, 400) << slot;
        EXPECT_EQ(index(), 2u) << slot;
    }
    EXPECT_EQ(put("/rearrangeAmplifierInRack", table({{0, std::int32_t(5)}, {1, amplifierId}})).status, 200);
    EXPECT_EQ(index(), 5u);
}

// Without the workflow service every path says 404, also those that never answer success.
TEST_F(WorkflowControllerTest, NoWorkflowServiceIsNotFound)
{
    server.onWorker([&] { server.context->services()->remove<WorkflowService>(); });
    EXPECT_EQ(put("/deleteAmplifierFromRack", table({{0, freshId()}})).status, 404);
    EXPECT_EQ(put("/flattenGeq", table({{0, freshId()}})).status, 404);
}

// The offset is signed: -1 moves a group one place towards the front.
TEST_F(WorkflowControllerTest, IndexOffsetMovesAGroupLeft)
{
    std::vector<ControlGroup*> groups;
    server.onWorker([&] {
        auto& service = server.service<ControlGroupService>();
        service.create(quibel::server::random_uuid(), "B");
        service.create(quibel::server::random_uuid(), "C");
        groups = server.db().all<ControlGroup>();
        std::sort(groups.begin(), groups.end(),
                  [](const ControlGroup* a, const ControlGroup* b) { return a->getIndex() < b->getIndex(); });
    });
    ASSERT_EQ(groups.size(), 3u);
    putSilently("/setControlGroupIndex", table({{0, groups[2]->strId()}, {1, std::int32_t(-1)}}));
    expectUnanswered();
    server.onWorker([&] {
        EXPECT_EQ(groups[0]->getIndex(), 0u);
        EXPECT_EQ(groups[2]->getIndex(), 1u);
        EXPECT_EQ(groups[1]->getIndex(), 2u);
    });
}

// Every entity as its project file would hold it, by id: what an edit changed shows here.
std::map<std::string, std::string> snapshot(ProductServer& server)
{
    std::map<std::string, std::string> out;
    server.onWorker([&] {
        for (const quibel::server::Entity* entity : server.db().all<quibel::server::Entity>()) {
            nlohmann::json json;
            if (const auto serializer = server.db().serializer<quibel::server::EntityJsonSerializer>(entity)) {
                serializer->setOutputData(&json);
                serializer->serialize(entity);
                serializer->setOutputData(nullptr);
            }
            out[entity->strId()] = std::string(entity->className()) + " " + json.dump();
        }
    });
    return out;
}

// Each id field is given the id of every entity of another kind in a populated project: the
// edit is refused with 400 and nothing changes. An id that names nothing is not found; the id a
// create gives its new entity is refused when any entity has it.
TEST_F(WorkflowControllerTest, AnIdOfTheWrongKindIsRefusedAndChangesNothing)
{
    std::string typeId;
    server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
    ASSERT_EQ(put("/createAmplifierTypeInRack", table({{0, std::uint32_t(1)}, {1, typeId}})).status, 200);
    ASSERT_EQ(put("/createConfigGroup", table({{0, freshId()}})).status, 200);
    // One entity of each class there is, by class name.
    std::map<std::string, std::string> sample;
    server.onWorker([&] {
        auto device = std::make_shared<DiscoveredDevice>(quibel::server::random_uuid());
        device->setSerialNumber("SN-9", false);
        device->setType(server.db().first<AmplifierType>());
        server.db().add(device);
        for (const quibel::server::Entity* entity : server.db().all<quibel::server::Entity>())
            sample.emplace(entity->className(), entity->strId());
    });
    const std::string Amp = Amplifier::CLASS_NAME, Channel = AmplifierChannel::CLASS_NAME,
                      Config = ConfigGroup::CLASS_NAME, Control = ControlGroup::CLASS_NAME,
                      Preset = SystemPreset::CLASS_NAME, Device = DiscoveredDevice::CLASS_NAME,
                      Type = AmplifierType::CLASS_NAME, Geq = GEQFilterBank::CLASS_NAME,
                      Peq = PEQFilterBank::CLASS_NAME, New; // empty: the id of the entity to be made
    for (const std::string& kind : {Amp, Channel, Config, Control, Preset, Device, Type, Geq, Peq})
        ASSERT_EQ(sample.count(kind), 1u) << kind;
    EXPECT_GE(sample.size(), 15u);

    struct IdField {
        int number;
        std::string kind;
    };
    struct Row {
        std::string path;
        std::vector<Field> others; // the fields that are not ids
        std::vector<IdField> ids;
    };
    const std::vector<Row> rows = {
        {"/identifyAmp", {{1, true}}, {{0, Amp}}},
        {"/deleteAmplifierFromRack", {}, {{0, Amp}}},
        {"/rearrangeAmplifierInRack", {{0, std::uint32_t(3)}}, {{1, Amp}}},
        {"/createAmplifierInRack", {{0, std::uint32_t(3)}}, {{1, Device}}},
        {"/createAmplifierTypeInRack", {{0, std::uint32_t(3)}}, {{1, Type}}},
        {"/createConfigGroup", {}, {{0, New}}},
        {"/deleteConfigGroup", {}, {{0, Config}}},
        {"/setConfigGroupSpeakerSetting", {{1, std::string("none.sps")}}, {{0, Config}}},
        {"/clearConfigGroupSpeakerSetting", {}, {{0, Config}}},
        {"/setConfigGroupChannel", {{2, true}}, {{0, Config}, {1, Channel}}},
        {"/createControlGroup", {{1, std::string("L")}}, {{0, New}}},
        {"/resolveControlGroupErrors", {}, {{0, Control}}},
        {"/createControlGroupFromConfigGroup", {}, {{0, Config}, {1, New}}},
        {"/deleteControlGroup", {}, {{0, Control}}},
        {"/setControlGroupChannel", {{2, true}}, {{0, Control}, {1, Channel}}},
        {"/setControlGroupPEQ", {{1, true}}, {{0, Control}}},
        {"/setControlGroupGEQ", {{1, true}}, {{0, Control}}},
        {"/setControlGroupDelay", {{1, true}}, {{0, Control}}},
        {"/setControlGroupIndex", {{1, std::int32_t(1)}}, {{0, Control}}},
        {"/updateAmplifierFirmware", {{1, std::string("fw.bin")}}, {{0, Amp}}},
        {"/storeSystemPreset", {{1, std::string("d")}, {2, std::uint32_t(1)}}, {{0, Preset}}},
        {"/recallSystemPreset", {}, {{0, Preset}}},
        {"/clearSystemPreset", {}, {{0, Preset}}},
        {"/flattenGeq", {}, {{0, Geq}}},
        {"/flattenPeq", {}, {{0, Peq}}},
        {"/identifyDiscoveredDevice", {{1, true}}, {{0, Device}}},
        {"/setAmplifierBridged", {{1, true}}, {{0, Amp}}},
    };
    // Every other id field right, so that the one under test is what is refused.
    const auto tableWith = [&](const Row& row, int number, const std::string& id) {
        std::vector<Field> fields = row.others;
        for (const IdField& f : row.ids)
            fields.push_back({f.number, f.number == number ? id : f.kind.empty() ? freshId() : sample.at(f.kind)});
        return table(fields);
    };

    const auto before = snapshot(server);
    for (const Row& row : rows) {
        for (const IdField& f : row.ids) {
            SCOPED_TRACE(row.path + " field " + std::to_string(f.number));
            for (const auto& [kind, id] : sample) {
                if (kind != f.kind) {
                    EXPECT_EQ(put(row.path, tableWith(row, f.number, id)).status, 400) << kind;
                }
            }
            if (!f.kind.empty()) {
                EXPECT_EQ(put(row.path, tableWith(row, f.number, freshId())).status, 404);
            }
        }
    }
    const auto after = snapshot(server);
    for (const auto& [id, entity] : before) {
        const auto it = after.find(id);
        ASSERT_NE(it, after.end()) << entity;
        EXPECT_EQ(it->second, entity);
    }
    EXPECT_EQ(after.size(), before.size());

    // The right kinds still go ahead.
    EXPECT_EQ(put("/deleteConfigGroup", table({{0, sample.at(Config)}})).status, 200);
    server.onWorker(
        [&] { EXPECT_EQ(server.db().get<ConfigGroup>(quibel::server::UuidFromS(sample.at(Config))), nullptr); });
}

// Holds once check, run on the entity worker, does; false when it did not within a generous wait.
bool eventually(ProductServer& server, const std::function<bool()>& check)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        bool done = false;
        server.onWorker([&] { done = check(); });
        if (done)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A channel in two control groups: deleting one leaves it to the other, whose level it no longer
// plays; that shows until the remaining group's errors are resolved. Its mute stays as it was,
// wherever it came from (the server cannot tell), as when the channel leaves a group: a mismatch
// with the other members shows on the remaining group until the user sets that group's mute.
TEST_F(WorkflowControllerTest, DeletingAGroupLeavesItsMembersToTheRemainingGroups)
{
    struct Case {
        const char* name;
        bool muteA, muteB;              // the groups muted first
        std::optional<bool> muteShared; // then the shared channel's own mute, when the user set one
    };
    const Case cases[] = {
        {"muted by the deleted group", true, false, std::nullopt},
        {"muted on its own", false, false, true},
        {"unmuted on its own", true, true, false},
    };
    std::string typeId;
    server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
    const std::string Fader = RelativeFader::CLASS_NAME;
    std::uint32_t slot = 1;
    std::set<std::string> seen; // amplifiers of the cases before
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(put("/createAmplifierTypeInRack", table({{0, slot++}, {1, typeId}})).status, 200);
        std::string shared, other; // in A and B; in B only
        server.onWorker([&] {
            const Amplifier* amplifier = nullptr;
            for (const Amplifier* made : server.db().all<Amplifier>())
                if (seen.insert(made->strId()).second)
                    amplifier = made;
            ASSERT_NE(amplifier, nullptr);
            ASSERT_EQ(amplifier->channels().size(), 2u);
            shared = amplifier->channels()[0]->strId();
            other = amplifier->channels()[1]->strId();
        });
        const std::string a = freshId(), b = freshId();
        ASSERT_EQ(put("/createControlGroup", table({{0, a}, {1, std::string("A")}})).status, 200);
        ASSERT_EQ(put("/createControlGroup", table({{0, b}, {1, std::string("B")}})).status, 200);
        for (const auto& [group, channel] : {std::pair{a, shared}, {b, shared}, {b, other}})
            ASSERT_EQ(put("/setControlGroupChannel", table({{0, group}, {1, channel}, {2, true}})).status, 200);

        RelativeFader *faderB = nullptr, *sharedFader = nullptr, *otherFader = nullptr;
        std::string faderA;
        server.onWorker([&] {
            faderA = server.db().get<ControlGroup>(quibel::server::UuidFromS(a))->getFader()->strId();
            faderB = server.db().get<ControlGroup>(quibel::server::UuidFromS(b))->getFader();
            sharedFader = server.db().get<AmplifierChannel>(quibel::server::UuidFromS(shared))->getFader();
            otherFader = server.db().get<AmplifierChannel>(quibel::server::UuidFromS(other))->getFader();
        });
        // A at -10 dB, B at -5 dB: the shared channel plays -15 dB.
        const auto gainAndMute = [](const std::string& fader, double gain, bool mute) {
            std::vector<Field> fields{{0, fader}, {1, gain}};
            if (mute)
                fields.push_back({4, true});
            return table(fields);
        };
        server.peer->request(PUT, Fader, "", gainAndMute(faderA, -10.0, c.muteA));
        server.peer->request(PUT, Fader, "", gainAndMute(faderB->strId(), -5.0, c.muteB));
        const bool sharedMute = c.muteShared.value_or(c.muteA || c.muteB);
        if (c.muteShared)
            server.peer->request(PUT, Fader, "", table({{0, sharedFader->strId()}, {4, *c.muteShared}}));
        ASSERT_TRUE(eventually(server, [&] {
            return sharedFader->getGain() == -15.0 && sharedFader->getMute() == sharedMute
                   && otherFader->getGain() == -5.0 && otherFader->getMute() == c.muteB;
        }));

        ASSERT_EQ(put("/deleteControlGroup", table({{0, a}})).status, 200);
        server.onWorker([&] {
            // Still at A's share of the level, which B alone no longer gives: the mismatch shows.
            EXPECT_EQ(sharedFader->getGain(), -15.0);
            EXPECT_FALSE(sharedFader->getGainConsistent());
            EXPECT_FALSE(faderB->getGainConsistent());
            // Neither member's mute moves; B shows that they differ and keeps its own.
            EXPECT_EQ(sharedFader->getMute(), sharedMute);
            EXPECT_EQ(otherFader->getMute(), c.muteB);
            EXPECT_EQ(faderB->getMute(), c.muteB);
            EXPECT_FALSE(faderB->getMuteConsistent());
        });

        ASSERT_EQ(put("/resolveControlGroupErrors", table({{0, b}})).status, 200);
        EXPECT_TRUE(eventually(server, [&] { return faderB->getGainConsistent(); }));
        server.onWorker([&] {
            EXPECT_NEAR(sharedFader->getGain(), -5.0, 1e-9);
            EXPECT_TRUE(sharedFader->getGainConsistent());
            EXPECT_EQ(otherFader->getGain(), -5.0);
            EXPECT_TRUE(otherFader->getGainConsistent());
        });
        // B's mute settles the mismatch.
        server.peer->request(PUT, Fader, "", table({{0, faderB->strId()}, {4, !c.muteB}}));
        EXPECT_TRUE(eventually(server, [&] {
            return faderB->getMuteConsistent() && sharedFader->getMute() == !c.muteB
                   && otherFader->getMute() == !c.muteB;
        }));
    }
}

} // namespace
} // namespace pelko::server::test
