// The workflow edits on the running product server with fake drivers: limits, hand-overs, moves,
// bridging, groups, presets, and the line each edit logs.

#include "../driver/DriverFixture.h"
#include "ProductServer.h"

#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/PresetSceneServices.h>

#include <quibelcommon-common/ZipFixture.h>
#include <quibelserver-common/Uuid.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace pelko::server::test {
namespace {

using apptest::LogCapture;
using quibel::server::random_uuid;

std::string text(const boost::uuids::uuid& id)
{
    return boost::uuids::to_string(id);
}

// Each test gets a new fixture object from gtest, and with it a ProductServer of its own, so an
// edit in one test cannot reach the next. The raw pointers refer to entities in that server's
// database, and the test bodies touch them inside onWorker.
class WorkflowServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda writes the members by reference and the checks below read them, so they
        // depend on onWorker having finished the lambda before it returns.
        server.onWorker([&] {
            types = server.db().all<AmplifierType>();
            rack = server.db().first<AmplifierRack>();
            scene = server.db().first<Scene>();
        });
        // Two types are needed because the tests set a placeholder of types[0] against a device of
        // types[1]. The checks stand outside the lambda, where a failure leaves SetUp itself and
        // gtest then skips the test body. That is why the bodies use rack and scene without a null
        // check.
        ASSERT_GE(types.size(), 2u);
        ASSERT_NE(rack, nullptr);
        ASSERT_NE(scene, nullptr);
    }

    WorkflowService& workflow() { return server.service<WorkflowService>(); }

    // On the worker: the amplifier now in that slot of the rack, or null.
    Amplifier* inSlot(std::uint32_t slot)
    {
        // The slot is the amplifier's own index and not its position in the list, so a moved
        // amplifier is found under its new slot.
        for (Amplifier* amplifier : rack->amplifiers())
            if (amplifier->getIndex() == slot)
                return amplifier;
        return nullptr;
    }

    // Puts a device into the database by hand instead of waiting for a driver to find one. The
    // name comes from the serial number, so "SN-A" gives "Dev SN-A", and the version is fixed at
    // "2.1"; the tests compare both with what the amplifier took over.
    DiscoveredDevice* addDevice(const std::string& serial, AmplifierType* type)
    {
        auto device = std::make_shared<DiscoveredDevice>(random_uuid());
        device->setName("Dev " + serial, false);
        device->setSerialNumber(serial, false);
        device->setVersion("2.1", false);
        device->setInterfaceType(USB_TBX, false);
        device->setHasStandby(true, false);
        device->setType(type);
        server.db().add(device);
        // The local shared_ptr ends here, so the returned pointer relies on the database keeping
        // the device.
        return device.get();
    }

    // Stores one preset, so that some preset is in use.
    SystemPreset* storePreset()
    {
        SystemPreset* preset = server.db().first<SystemPreset>();
        server.service<SceneService>().store(scene, preset, "kept", 0);
        // The tests for cleared presets mean something only if the store was counted. EXPECT is
        // used because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_NE(scene->getUsedCount(), 0u);
        return preset;
    }

    ProductServer server;
    std::vector<AmplifierType*> types;
    AmplifierRack* rack = nullptr;
    Scene* scene = nullptr;
};

TEST_F(WorkflowServiceTest, NoNinthAmplifierAndTheCreationLines)
{
    LogCapture log;
    server.onWorker([&] {
        DiscoveredDevice* device = addDevice("SN-A", types[0]);
        // Creating from a device copies its name, serial number and standby flag, and the
        // amplifier starts as DISCOVERED.
        workflow().createAmplifierInRack(3, device->id());
        ASSERT_NE(inSlot(3), nullptr);
        EXPECT_EQ(inSlot(3)->getName(), "Dev SN-A");
        EXPECT_EQ(inSlot(3)->getSerialNumber(), "SN-A");
        EXPECT_EQ(inSlot(3)->getState(), DISCOVERED);
        EXPECT_TRUE(inSlot(3)->getHasStandby());
        EXPECT_TRUE(log.contains("[pelko::server::WorkflowService::createAmplifierInRack]"));
        EXPECT_TRUE(log.contains("Creating amplifier in rack from discovered device 3, " + device->strId()));

        // Slot 0 has no tile on the rack: refused.
        workflow().createAmplifierTypeInRack(0, types[1]->id());
        EXPECT_EQ(inSlot(0), nullptr);
        workflow().createAmplifierTypeInRack(8, types[1]->id());
        ASSERT_NE(inSlot(8), nullptr);
        // With only a type given there is no device to copy from, so the amplifier is a
        // placeholder with a default name and stays NOT_DISCOVERED.
        EXPECT_EQ(inSlot(8)->getName(), "Untitled");
        EXPECT_EQ(inSlot(8)->getState(), NOT_DISCOVERED);
        EXPECT_EQ(inSlot(8)->getType(), types[1]);
        EXPECT_TRUE(log.contains("Creating amplifier in rack from 8, " + types[1]->strId()));

        // A used slot is refused; so is the same device again in a free one.
        workflow().createAmplifierTypeInRack(3, types[0]->id());
        workflow().createAmplifierInRack(5, device->id());
        // Still the two from slots 3 and 8: neither refused call left an amplifier behind in the
        // database.
        EXPECT_EQ(server.db().all<Amplifier>().size(), 2u);

        // Eight amplifiers in the database, one of them outside the rack: slot 7 stays free.
        for (std::uint32_t slot : {1u, 2u, 4u, 5u})
            workflow().createAmplifierTypeInRack(slot, types[0]->id());
        // Slots 3 and 8 and then 1, 2, 4 and 5 make six. This one, made through the other service,
        // is the seventh, and slot 6 takes the eighth. The limit therefore counts the database and
        // not the rack, which holds only seven at that point.
        server.service<AmplifierService>().createAmplifier("", USB_TBX);
        workflow().createAmplifierTypeInRack(6, types[0]->id());
        ASSERT_EQ(server.db().all<Amplifier>().size(), 8u);
        workflow().createAmplifierTypeInRack(7, types[0]->id());
        // The device is a new one with its own serial number, so this refusal comes from the limit
        // and not from the rule that a device is used once.
        workflow().createAmplifierInRack(7, addDevice("SN-B", types[0])->id());
        EXPECT_EQ(server.db().all<Amplifier>().size(), 8u);
        EXPECT_EQ(inSlot(7), nullptr);
    });
}

TEST_F(WorkflowServiceTest, ADeviceGoesToAPlaceholderOfItsTypeOnly)
{
    LogCapture log;
    server.onWorker([&] {
        workflow().createAmplifierTypeInRack(2, types[0]->id());
        Amplifier* placeholder = inSlot(2);
        ASSERT_NE(placeholder, nullptr);
        // Creating the placeholder logs a line of its own, so the count is taken after it. The
        // comparison at the end shows that neither the refused nor the accepted hand-over adds a
        // line.
        const std::size_t lines = log.recordsWith("WorkflowService::").size();

        // The slot is taken and the types differ, so the placeholder must keep its empty serial
        // number and its state.
        workflow().createAmplifierInRack(2, addDevice("SN-X", types[1])->id());
        EXPECT_EQ(placeholder->getSerialNumber(), "");
        EXPECT_EQ(placeholder->getState(), NOT_DISCOVERED);

        DiscoveredDevice* device = addDevice("SN-Y", types[0]);
        // addDevice sets USB_TBX. Another value here shows that the hand-over takes the interface
        // from the device.
        device->setInterfaceType(TCP_OCA, false);
        workflow().createAmplifierInRack(2, device->id());
        // The hand-over fills in the existing object: the count stays at one and the slot holds
        // the same pointer, so whatever refers to the placeholder still refers to the right
        // amplifier.
        EXPECT_EQ(server.db().all<Amplifier>().size(), 1u);
        EXPECT_EQ(inSlot(2), placeholder);
        EXPECT_EQ(placeholder->getName(), "Dev SN-Y");
        EXPECT_EQ(placeholder->getSerialNumber(), "SN-Y");
        EXPECT_EQ(placeholder->getFirmwareVersion(), "2.1");
        EXPECT_EQ(placeholder->getState(), DISCOVERED);
        EXPECT_EQ(placeholder->getInterfaceType(), TCP_OCA);
        EXPECT_EQ(log.recordsWith("WorkflowService::").size(), lines);
    });
}

TEST_F(WorkflowServiceTest, AMoveSwapsWithTheOccupantOrJustMoves)
{
    server.onWorker([&] {
        workflow().createAmplifierTypeInRack(1, types[0]->id());
        workflow().createAmplifierTypeInRack(2, types[0]->id());
        Amplifier* first = inSlot(1);
        Amplifier* second = inSlot(2);
        ASSERT_TRUE(first && second);
        // Slot 2 is occupied, so the two trade places: first goes from 1 to 2, and second gets
        // slot 1, which first has just left.
        workflow().rearrangeAmplifierInRack(2, first->id());
        EXPECT_EQ(first->getIndex(), 2u);
        EXPECT_EQ(second->getIndex(), 1u);
        // Slot 5 is empty, so only second moves, and first keeps slot 2.
        workflow().rearrangeAmplifierInRack(5, second->id());
        EXPECT_EQ(second->getIndex(), 5u);
        EXPECT_EQ(first->getIndex(), 2u);
        // The client's slots are 1 to 8; outside them nothing moves.
        workflow().rearrangeAmplifierInRack(8, second->id());
        // Slot 8 is the last valid one. The calls with 9 and 0 that follow try the nearest values
        // outside the range, and each must leave the amplifier at 8.
        EXPECT_EQ(second->getIndex(), 8u);
        workflow().rearrangeAmplifierInRack(9, second->id());
        EXPECT_EQ(second->getIndex(), 8u);
        workflow().rearrangeAmplifierInRack(0, second->id());
        EXPECT_EQ(second->getIndex(), 8u);
    });
}

TEST_F(WorkflowServiceTest, BridgingFreesTheSecondChannelFirstAndClearsThePresets)
{
    server.onWorker([&] {
        workflow().createAmplifierTypeInRack(1, types[0]->id());
        Amplifier* amplifier = inSlot(1);
        AmplifierChannel* second = nullptr;
        // Channel indexes count from 0, so the second channel is the one with index 1. It is
        // looked up by index so that the test does not depend on the order of the list.
        for (AmplifierChannel* channel : amplifier->channels())
            if (channel->getIndex() == 1)
                second = channel;
        ASSERT_NE(second, nullptr);
        ConfigGroup* config = server.db().first<ConfigGroup>();
        ControlGroup* control = server.db().first<ControlGroup>();
        ASSERT_NE(config, nullptr);
        ASSERT_NE(control, nullptr);
        // Generic in the group type, as it serves config and control groups alike. Members are
        // compared by pointer.
        const auto holds = [](const auto* group, const AmplifierChannel* channel) {
            const auto& members = group->selecteds();
            return std::find(members.begin(), members.end(), channel) != members.end();
        };
        // Bridging clears every preset, also one marked stored while none counts as used.
        ASSERT_FALSE(holds(config, second));
        ASSERT_FALSE(holds(control, second));
        SystemPreset* preset = storePreset();
        // Storing raised the count. Setting it back to 0 by hand makes the mismatch in which a
        // clear that looked at the count first would leave the preset stored.
        scene->setUsedCount(0, false);
        workflow().setAmplifierBridged(amplifier->id(), true);
        EXPECT_TRUE(amplifier->getBridged());
        EXPECT_TRUE(preset->getEmpty());
        // Back to unbridged, so that the bridging watched further down is a real change and its
        // signal fires.
        workflow().setAmplifierBridged(amplifier->id(), false);
        EXPECT_FALSE(amplifier->getBridged());

        // Used twice, since the bridging in between takes the channel out again. A failed ASSERT
        // in here leaves only this lambda, not the test.
        const auto join = [&] {
            workflow().configGroupSelectChannel(config->id(), second->id(), true);
            workflow().controlGroupSelectChannel(control->id(), second->id(), true);
            ASSERT_TRUE(holds(config, second));
            ASSERT_TRUE(holds(control, second));
        };
        join();

        // Unbridging takes nothing out.
        workflow().setAmplifierBridged(amplifier->id(), false);
        EXPECT_TRUE(holds(config, second));
        EXPECT_TRUE(holds(control, second));

        // The groups are looked at while the change signal is being delivered, because a check
        // after the call could not tell which step came first. The flag also stays false if the
        // signal never comes, so that fails the test too.
        bool freedFirst = false;
        auto watch = amplifier->onBridgedChanged([&](bool, bool) {
            freedFirst = !holds(config, second) && !holds(control, second);
        });
        workflow().setAmplifierBridged(amplifier->id(), true);
        // Disconnected at once, so that freedFirst records this one bridging. The callback also
        // holds references to locals of this lambda and must not outlive them.
        watch.disconnect();
        EXPECT_TRUE(amplifier->getBridged());
        EXPECT_TRUE(freedFirst);

        // Bridging a bridged amplifier again takes nothing out.
        join();
        // The channel has just joined again while the amplifier is bridged. Setting the value it
        // already has is no change, so the groups are left alone.
        workflow().setAmplifierBridged(amplifier->id(), true);
        EXPECT_TRUE(holds(config, second));
        EXPECT_TRUE(holds(control, second));
    });
}

TEST_F(WorkflowServiceTest, DeleteLogsEvenAMissingAmplifierAndClearsUsedPresets)
{
    LogCapture log;
    const auto missing = random_uuid();
    server.onWorker([&] {
        // No entity has this id, so the line can only come from the request itself.
        workflow().deleteAmplifierFromRack(missing);
        EXPECT_TRUE(log.contains("[pelko::server::WorkflowService::deleteAmplifierFromRack]"));
        EXPECT_TRUE(log.contains("Delete amplifier " + text(missing)));

        workflow().createAmplifierTypeInRack(4, types[0]->id());
        // The id is copied out before the deletion, as the amplifier cannot be asked for it
        // afterwards.
        const auto id = inSlot(4)->id();
        SystemPreset* preset = storePreset();
        workflow().deleteAmplifierFromRack(id);
        EXPECT_EQ(server.db().get<Amplifier>(id), nullptr);
        EXPECT_TRUE(preset->getEmpty());
        EXPECT_EQ(scene->getUsedCount(), 0u);
    });
}

TEST_F(WorkflowServiceTest, GroupLimitsAndIdsInUse)
{
    LogCapture log;
    server.onWorker([&] {
        // A new project holds one group of each kind: fifteen more of each, then none.
        for (int i = 0; i < 16; ++i) {
            // With the group that is already there, sixteen rounds are one too many: the last
            // round must be refused in both calls, which leaves 16 of each.
            workflow().configGroupCreate(random_uuid(), "");
            workflow().controlGroupCreate(random_uuid(), "L");
        }
        EXPECT_EQ(server.db().all<ConfigGroup>().size(), 16u);
        EXPECT_EQ(server.db().all<ControlGroup>().size(), 16u);
        // Copying a config group is another way to make a control group, and it meets the same
        // limit.
        workflow().controlGroupCreateFromConfigGroup(server.db().first<ConfigGroup>()->id(), random_uuid());
        EXPECT_EQ(server.db().all<ControlGroup>().size(), 16u);
        // One group of each kind goes, which leaves 15 and room for one more. The refusals that
        // follow can then come only from the id and not from the limit.
        workflow().controlGroupDestroy(server.db().first<ControlGroup>()->id());
        workflow().configGroupDestroy(server.db().first<ConfigGroup>()->id());

        // An id that any entity holds is refused for a new group.
        const auto taken = rack->id();
        workflow().configGroupCreate(taken, "");
        workflow().controlGroupCreate(taken, "");
        workflow().controlGroupCreateFromConfigGroup(server.db().first<ConfigGroup>()->id(), taken);
        EXPECT_EQ(server.db().all<ConfigGroup>().size(), 15u);
        EXPECT_EQ(server.db().all<ControlGroup>().size(), 15u);

        const auto fresh = random_uuid();
        // The free place is still there, so a fresh id succeeds, and the logged line ends with the
        // label.
        workflow().controlGroupCreate(fresh, "Front");
        EXPECT_TRUE(log.contains("[pelko::server::WorkflowService::controlGroupCreate]"));
        EXPECT_TRUE(log.contains("Create control group " + text(fresh) + ": Front"));
    });
}

TEST_F(WorkflowServiceTest, FlagsAreLoggedAsOneOrZero)
{
    LogCapture log;
    server.onWorker([&] {
        workflow().createAmplifierTypeInRack(1, types[0]->id());
        Amplifier* amplifier = inSlot(1);
        ASSERT_NE(amplifier, nullptr);
        const auto channel = amplifier->channels().front()->id();
        const auto config = random_uuid();
        const auto control = random_uuid();
        workflow().configGroupCreate(config, "");
        workflow().controlGroupCreate(control, "Front");
        const auto amp = text(amplifier->id());
        // Each case pairs an edit with the start of its log line, so that one loop can try both
        // values of the flag on every edit.
        struct Case {
            std::function<void(bool)> edit;
            std::string line; // followed by the flag
        };
        const std::vector<Case> cases = {
            {[&](bool on) { workflow().identifyAmp(amplifier->id(), on); }, "Identify amplifier " + amp + ", "},
            {[&](bool on) { workflow().configGroupSelectChannel(config, channel, on); },
             "Select channel " + text(channel) + " in config group " + text(config) + ": "},
            {[&](bool on) { workflow().controlGroupSelectChannel(control, channel, on); },
             "Select channel " + text(channel) + " in control group " + text(control) + ": "},
            {[&](bool on) { workflow().controlGroupSelectPeq(control, on); },
             "Select PEQ feature in control group " + text(control) + ": "},
        };
        for (const Case& c : cases) {
            // On comes before off, so the off edit finds something to undo: a selected channel,
            // for example, is taken out again.
            for (bool on : {true, false}) {
                SCOPED_TRACE(c.line + (on ? "on" : "off"));
                c.edit(on);
                EXPECT_TRUE(log.contains(c.line + (on ? "1" : "0")));
                // A flag written as a word instead of a digit would show up here.
                EXPECT_FALSE(log.contains(c.line + (on ? "true" : "false")));
            }
        }
    });
}

TEST_F(WorkflowServiceTest, AControlGroupFromAConfigGroupTakesItsLabelAndMembers)
{
    server.onWorker([&] {
        workflow().createAmplifierTypeInRack(1, types[0]->id());
        const auto source = random_uuid();
        workflow().configGroupCreate(source, "");
        ConfigGroup* config = server.db().get<ConfigGroup>(source);
        ASSERT_NE(config, nullptr);
        // The label is set after the group was made with an empty one, so "Mains" in the copy can
        // only have come from the source group.
        server.service<ConfigGroupService>().setLabel(config, "Mains");
        for (AmplifierChannel* channel : inSlot(1)->channels())
            workflow().configGroupSelectChannel(source, channel->id(), true);
        // Makes sure that the comparison of members below is not between two empty lists.
        ASSERT_EQ(config->selecteds().size(), 2u);

        // Capturing starts only here, which leaves the lines of the preparation out.
        LogCapture log;
        const auto made = random_uuid();
        workflow().controlGroupCreateFromConfigGroup(source, made);
        ControlGroup* control = server.db().get<ControlGroup>(made);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getLabel(), "Mains");
        EXPECT_EQ(control->selecteds(), config->selecteds());
        EXPECT_TRUE(log.contains("Create control group " + text(made) + " from config group " + text(source)));
    });
}

TEST_F(WorkflowServiceTest, OnlyASuccessfulSpeakerSettingLoadClearsThePresets)
{
    ScratchDir dir;
    // A zip archive with a single stored entry, a small settings text under the same name as the
    // file.
    const std::string file = dir.write("cab.sps", zipfixture::archive({zipfixture::stored("cab.sps", "Trim=1")}));
    server.onWorker([&] {
        ConfigGroup* group = server.db().first<ConfigGroup>();
        SystemPreset* preset = storePreset();
        // The file does not exist, so the load fails, and neither the stored preset nor the
        // scene's count may change.
        workflow().configGroupLoadSpeakerSettingByFilename(group->id(), dir.file("missing.sps"));
        EXPECT_FALSE(preset->getEmpty());
        EXPECT_NE(scene->getUsedCount(), 0u);
        // Cleared although none counts as used.
        scene->setUsedCount(0, false);
        workflow().configGroupLoadSpeakerSettingByFilename(group->id(), file);
        EXPECT_TRUE(preset->getEmpty());
    });
}

TEST_F(WorkflowServiceTest, PresetEditsNeedAScene)
{
    LogCapture log;
    server.onWorker([&] {
        SystemPreset* preset = server.db().first<SystemPreset>();
        workflow().storeSystemPreset(preset->id(), "one", 0);
        EXPECT_FALSE(preset->getEmpty());
        EXPECT_TRUE(log.contains("Store system preset " + preset->strId()));

        // From here on the fixture's scene pointer is not used again.
        server.db().deleteEntity(scene);
        // The last preset must be another one than the first, which is already stored. Only an
        // empty one can show that the second store did nothing.
        SystemPreset* other = server.db().all<SystemPreset>().back();
        workflow().storeSystemPreset(other->id(), "two", 0);
        workflow().clearSystemPreset(preset->id());
        workflow().recallSystemPreset(preset->id());
        EXPECT_TRUE(other->getEmpty());
        // The clear was refused without a scene, so the preset stored at the start is still
        // filled. The missing lines below show that the refusal comes before the logging.
        EXPECT_FALSE(preset->getEmpty());
        EXPECT_FALSE(log.contains("Clear system preset "));
        EXPECT_FALSE(log.contains("Recall system preset "));
    });
}

} // namespace
} // namespace pelko::server::test
