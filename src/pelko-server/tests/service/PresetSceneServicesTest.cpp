// System presets and the scene over fake drivers: the snapshot text, what a store sends the
// amplifiers, recall into new groups, damaged data, and the scene's count, selection and GPIs.

#include "GroupFixture.h"

#include <boost/uuid/uuid_io.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelko::server::test {
namespace {

// Drives system presets over fake drivers, both straight through SystemPresetService and through
// SceneService, which adds the used count, the selection and the two GPI inputs. The fixture gives
// each test a project with two amplifiers, their channels and the scene, and stage() builds the
// group whose values a snapshot has to carry. Entities are read and changed in onWorker bodies,
// and the tests then compare them with the recorded driver calls and log lines. Preset indexes
// count from 0 while the drivers number presets from U1, so index 4 shows up as U5.
class PresetTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        loadProject(false);
        channels = addAmplifiers(2);
        // The scene is looked up, not created, so this has to come after the project load.
        onWorker([&] { scene = db().first<Scene>(); });
    }
    // Matches the preset's own index, so the order in which the database lists presets doesn't
    // matter. An unknown index gives null, which the callers don't check for.
    SystemPreset* preset(std::int32_t index)
    {
        for (SystemPreset* p : db().all<SystemPreset>())
            if (p->getIndex() == index)
                return p;
        return nullptr;
    }
    // A group with the two channels of the first amplifier and one of the second.
    ControlGroup* stage()
    {
        auto& groups = service<ControlGroupService>();
        ControlGroup* group = groups.create(quibel::server::random_uuid(), "Stage");
        // Each amplifier has two channels, so 0 and 1 sit on the first and 2 on the second.
        // channels[3] stays outside the group, which the damaged-data test relies on.
        for (std::size_t i = 0; i < 3; ++i)
            groups.selectChannel(group, channels[i], false);
        // These settings come back as expected values in the recall test; change them in both
        // places.
        groups.selectPeq(group, true);
        group->setColorKey("red", false);
        service<RelativeFaderService>().setGain(group->getFader(), -6.0, false);
        service<PEQFilterPointService>().setGain(group->getPeq()->eqs()[2], 4.5, false);
        return group;
    }
    std::vector<std::string> callsOf(std::size_t amplifier) { return made[amplifier]->calls(); }

    std::vector<AmplifierChannel*> channels;
    Scene* scene = nullptr;
};

TEST_F(PresetTest, ABridgeChangeFromEitherSideClearsEveryStoredPreset)
{
    onWorker([&] {
        Amplifier* amplifier = db().all<Amplifier>().front();
        for (const bool fromDevice : {true, false}) {
            stage();
            service<SystemPresetService>().store(preset(2), "Show");
            // Without this check, a store that did nothing would look like a successful clear
            // below. ASSERT leaves only the lambda, not the whole test.
            ASSERT_FALSE(preset(2)->getEmpty());
            // Passes the current flag back, so the clearing has to follow from the call itself and
            // not from a changed value.
            service<AmplifierService>().setBridged(amplifier, amplifier->getBridged(), fromDevice);
            EXPECT_TRUE(preset(2)->getEmpty()) << "unchanged flag, from device " << fromDevice;
            EXPECT_EQ(scene->getUsedCount(), 0u);
        }
    });
}

TEST_F(PresetTest, StoreWritesTheSnapshotAndEveryAmplifiersPreset)
{
    onWorker([&] {
        SystemPreset* empty = preset(3);
        service<SystemPresetService>().store(empty, "No groups");
        // A JSON document that never receives a member stays null and is written as the word null,
        // not as an empty object.
        EXPECT_EQ(empty->getData(), "null");

        ControlGroup* group = stage();
        // Drops what stage() and the first store sent, because the driver calls are compared as a
        // complete list at the end.
        clearDriverCalls();
        SystemPreset* target = preset(4);
        service<SystemPresetService>().store(target, "Show");
        EXPECT_FALSE(target->getEmpty());
        EXPECT_EQ(target->getDescription(), "Show");
        // Searching backwards from position 0 can match only at the very start, so the rfind below
        // is a prefix test.
        const std::string text = target->getData();
        // Indent 0: a line per element, none indented; members in ascending class order.
        EXPECT_EQ(text.rfind("{\n\"pelko::server::ControlGroup\": [\n{\n", 0), 0u) << text.substr(0, 80);
        EXPECT_EQ(text.find("\n "), std::string::npos);
        const auto document = nlohmann::json::parse(text);
        std::vector<std::string> names;
        // nlohmann::json iterates object members sorted by key, so this comparison settles which
        // classes the snapshot holds.
        for (auto member = document.begin(); member != document.end(); ++member)
            names.push_back(member.key());
        EXPECT_EQ(names, (std::vector<std::string>{"pelko::server::ControlGroup", "pelko::server::Delay",
                                                   "pelko::server::GEQFilterBank", "pelko::server::GEQFilterPoint",
                                                   "pelko::server::PEQFilterBank", "pelko::server::PEQFilterPoint",
                                                   "pelko::server::RelativeFader", "pelko::server::Vu"}));
        ASSERT_EQ(document["pelko::server::ControlGroup"].size(), 1u);
        EXPECT_EQ(document["pelko::server::ControlGroup"][0]["id"], group->strId());
        // The counts equal those of the group's own banks, so the filter points of its three
        // member channels are not part of the snapshot.
        EXPECT_EQ(document["pelko::server::GEQFilterPoint"].size(), group->getGeq()->eqs().size());
        EXPECT_EQ(document["pelko::server::PEQFilterPoint"].size(), group->getPeq()->eqs().size());
        EXPECT_EQ(document["pelko::server::PEQFilterPoint"][0]["id"], group->getPeq()->eqs()[0]->strId());
        for (const char* single : {"pelko::server::Delay", "pelko::server::RelativeFader", "pelko::server::Vu"})
            EXPECT_EQ(document[single].size(), 1u) << single;
    });
    // Comparing whole lists also fixes the order: slot, title, then store, with nothing in
    // between. Both amplifiers get the same calls, although only one channel of the second is in
    // the group.
    for (std::size_t amplifier = 0; amplifier < 2; ++amplifier)
        EXPECT_EQ(callsOf(amplifier), (std::vector<std::string>{"setPresetsToWrite 4 1", "setPresettitle Show",
                                                                "setStorePreset U5"}));
    EXPECT_TRUE(log.contains("[pelko::server::SystemPresetService::store]"));
}

TEST_F(PresetTest, RecallRebuildsTheStoredGroupsUnderNewIds)
{
    boost::uuids::uuid oldId;
    onWorker([&] {
        ControlGroup* group = stage();
        // A negative index ends up as 0, the value the recalled group must show again.
        service<ControlGroupService>().setIndex(group, -1);
        ASSERT_EQ(group->getIndex(), 0u);
        oldId = group->id();
        service<SystemPresetService>().store(preset(0), "Show");
        // Afterwards: another group, and the second amplifier is gone.
        service<ControlGroupService>().create(quibel::server::random_uuid(), "Later");
        service<AmplifierService>().removeAmplifier(channels[2]->getAmplifier()->id());
    });
    onWorker([&] {
        clearDriverCalls();
        bool mutedFirst = true;
        // Deleting the old groups is the moment to look: every remaining channel must already be
        // muted by then. The flag starts true and would stay so if nothing were deleted; the group
        // count checked further down covers that case.
        auto connection = db().onDelete<ControlGroup>([&](const std::shared_ptr<ControlGroup>&) {
            for (AmplifierChannel* channel : db().all<AmplifierChannel>())
                mutedFirst = mutedFirst && channel->getFader()->getMute();
        });
        service<SceneService>().recall(scene, preset(0));
        // The handler holds a reference to mutedFirst, so it must be gone before this body
        // returns.
        connection.disconnect();
        EXPECT_TRUE(mutedFirst);
        EXPECT_EQ(scene->getSelected(), preset(0));
    });
    onWorker([&] {
        const auto groups = db().all<ControlGroup>();
        // Both the staged group and "Later" are gone; only the rebuilt one is left.
        ASSERT_EQ(groups.size(), 1u);
        const ControlGroup* group = groups[0];
        EXPECT_NE(group->id(), oldId);
        EXPECT_EQ(group->getLabel(), "Stage");
        EXPECT_EQ(group->getIndex(), 0u);
        EXPECT_EQ(group->getColorKey(), "red");
        EXPECT_TRUE(group->getPeqSelected());
        EXPECT_DOUBLE_EQ(group->getFader()->getUigain(), -6.0);
        EXPECT_DOUBLE_EQ(group->getPeq()->eqs()[2]->getGain(), 4.5);
        // The stored third member belonged to the removed amplifier, so the recall leaves it out
        // and keeps the other two in order.
        EXPECT_EQ(group->selecteds(), (std::vector<AmplifierChannel*>{channels[0], channels[1]}));
        // The recalled values must reach the member channels too, not just the group's own blocks.
        EXPECT_DOUBLE_EQ(channels[0]->getPeq()->eqs()[2]->getGain(), 4.5);
        EXPECT_DOUBLE_EQ(channels[0]->getFader()->getGain(), -6.0);
    });
    const auto calls = callsOf(0);
    // Looks for one call instead of comparing the list, since muting and the group values may also
    // reach the driver. Index 0 is U1.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setLoadPreset U1"), calls.end());
    EXPECT_EQ(log.recordsWith("Recreating control group (Stage) " + boost::uuids::to_string(oldId) + " as ").size(),
              1u);
}

TEST_F(PresetTest, DamagedDataKeepsEveryGroup)
{
    std::size_t attempts = 0;
    // In turn: JSON cut off in the middle, valid JSON that is no object, a number where the list
    // of groups belongs, and no text at all.
    for (const std::string damaged : {"{\"pelko::server::ControlGroup\": [", "[1, 2]",
                                      "{\"pelko::server::ControlGroup\": 7}", ""}) {
        onWorker([&] {
            ControlGroup* group = stage();
            // A recall mutes the channels before it deletes groups. This one, outside the group,
            // is still unmuted afterwards only if the data was refused before that step.
            service<RelativeFaderService>().setMute(channels[3]->getFader(), false, false);
            SystemPreset* broken = preset(7);
            broken->setData(damaged, false);
            // The text is planted without a store, so the preset has to be marked as used by hand.
            broken->setEmpty(false, false);
            service<SystemPresetService>().recall(broken);
            // The same pointer under the same id shows that the group was kept, not rebuilt.
            EXPECT_EQ(db().get<ControlGroup>(group->id()), group) << damaged;
            EXPECT_FALSE(channels[3]->getFader()->getMute()) << damaged;
            service<ControlGroupService>().destroy(group, false);
        });
        const auto warnings = log.recordsWith("holds no readable snapshot");
        // The log keeps the records of earlier passes, so the total must grow by exactly one per
        // damaged text.
        ASSERT_EQ(warnings.size(), ++attempts) << damaged;
        EXPECT_EQ(warnings.back().first, quibel::common::log::WARNING);
    }
}

TEST_F(PresetTest, SceneCountsPresetsAndMovesThemBetweenInputs)
{
    onWorker([&] {
        auto& scenes = service<SceneService>();
        SystemPreset* p = preset(1);
        SystemPreset* q = preset(2);
        // The last argument picks the GPI input: 1 or 2, or 0 for none.
        scenes.store(scene, p, "P", 2);
        scenes.store(scene, q, "Q", 1);
        EXPECT_EQ(scene->getUsedCount(), 2u);
        EXPECT_EQ(scene->getGpi2Preset(), p);
        EXPECT_EQ(scene->getGpi1Preset(), q);

        clearDriverCalls();
        // p moves from input 2 to input 1 and pushes q out. q stays stored, so the count remains
        // 2.
        scenes.store(scene, p, "P again", 1);
        EXPECT_EQ(scene->getUsedCount(), 2u) << "stored into a used preset";
        EXPECT_EQ(scene->getGpi1Preset(), p);
        EXPECT_EQ(scene->getGpi2Preset(), nullptr);
        EXPECT_EQ(scene->getSelected(), p);
        for (std::size_t amplifier = 0; amplifier < 2; ++amplifier) {
            const auto calls = callsOf(amplifier);
            // The driver numbers inputs from 0, so "1 ''" empties input 2 and "0 'U2'" puts preset
            // index 1 on input 1. In the opposite order p would sit on both inputs for a moment.
            const auto off = std::find(calls.begin(), calls.end(), "setGpiPreset 1 ''");
            const auto on = std::find(calls.begin(), calls.end(), "setGpiPreset 0 'U2'");
            ASSERT_NE(off, calls.end());
            ASSERT_NE(on, calls.end());
            EXPECT_LT(off, on) << "input 2 is cleared first";
        }
        for (Amplifier* amplifier : db().all<Amplifier>()) {
            EXPECT_EQ(amplifier->getGpi1PresetIndex(), 1);
            // -1 stands for an input without a preset.
            EXPECT_EQ(amplifier->getGpi2PresetIndex(), -1);
        }

        scenes.store(scene, p, "P off", 0);
        EXPECT_EQ(scene->getGpi1Preset(), nullptr);

        scenes.clear(scene, preset(9));
        EXPECT_EQ(scene->getSelected(), p) << "an empty preset clears nothing";
        // Clearing the selected preset also drops the selection and takes one off the count,
        // leaving q, but the description stays.
        scenes.clear(scene, p);
        EXPECT_EQ(scene->getSelected(), nullptr);
        EXPECT_TRUE(p->getEmpty());
        EXPECT_EQ(p->getDescription(), "P off");
        EXPECT_EQ(scene->getUsedCount(), 1u);

        scenes.recall(scene, preset(5));
        EXPECT_EQ(scene->getSelected(), preset(5)) << "selected even when empty";

        // Only q is in use, so taking one off 7 would leave 6; clearAll has to set the count to 0
        // outright.
        scene->setUsedCount(7, false);
        scenes.clearAll(scene);
        EXPECT_EQ(scene->getUsedCount(), 0u);
        for (const SystemPreset* each : db().all<SystemPreset>())
            EXPECT_TRUE(each->getEmpty());
        EXPECT_EQ(scene->getGpi1Preset(), nullptr);
        scenes.store(scene, q, "Q", 0);
        // Puts the count out of step with the one stored preset, so that clear has nothing left to
        // subtract from.
        scene->setUsedCount(0, false);
        scenes.clear(scene, q);
        EXPECT_EQ(scene->getUsedCount(), 0u) << "never below 0";
    });
}

} // namespace
} // namespace pelko::server::test
