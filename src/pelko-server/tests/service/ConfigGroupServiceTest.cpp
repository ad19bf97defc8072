// Config groups over fake drivers: the new project's defaults, labels and indexes, membership,
// routing, acronyms and what a deleted group gives back to its members.

#include "GroupFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelko::server::test {
namespace {

// Compares addresses, so it asks for this very entity and not for one with equal values.
template <typename T>
bool holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class ConfigGroupTest : public GroupTest {
protected:
    ConfigGroupService& groups() { return service<ConfigGroupService>(); }
    // Hands the group out of the worker block through a captured local, which relies on onWorker()
    // returning only after the lambda has run. Code already inside such a block calls
    // groups().create() directly.
    ConfigGroup* create(const std::string& label = "")
    {
        ConfigGroup* group = nullptr;
        onWorker([&] { group = groups().create(quibel::server::random_uuid(), label); });
        return group;
    }
};

TEST_F(ConfigGroupTest, NewProjectHoldsTheDefaultGroupsPresetsAndScene)
{
    // One amplifier is added before the load and one after it, since the default groups must offer
    // both sets of channels through different paths.
    const auto before = addAmplifiers(1);
    loadProject(true);
    const auto after = addAmplifiers(1);
    onWorker([&] {
        const auto configs = db().all<ConfigGroup>();
        ASSERT_EQ(configs.size(), 1u);
        const ConfigGroup* config = configs[0];
        EXPECT_EQ(config->getLabel(), "Config Group 1");
        EXPECT_EQ(config->getIndex(), 1u);
        EXPECT_EQ(config->getInputRouting(), "STEREO");
        EXPECT_EQ(config->getSpeakerSettingsName(), "linear");
        EXPECT_TRUE(config->getSpeakerSettingsEditable());
        EXPECT_FALSE(config->getSpeakerSettingEdited());
        EXPECT_DOUBLE_EQ(config->getLoadLimitLow(), 1.0);
        EXPECT_DOUBLE_EQ(config->getLoadLimitHigh(), 30.0);
        ASSERT_NE(config->getPeq(), nullptr);
        EXPECT_EQ(config->getPeq()->eqs().size(), 6u);

        const auto controls = db().all<ControlGroup>();
        ASSERT_EQ(controls.size(), 1u);
        const ControlGroup* control = controls[0];
        EXPECT_EQ(control->getLabel(), "Control Group 1");
        EXPECT_EQ(control->getIndex(), 1u);
        EXPECT_TRUE(control->getPeqSelectable() && control->getGeqSelectable() && control->getDelaySelectable());
        EXPECT_FALSE(control->getPeqSelected() || control->getGeqSelected() || control->getDelaySelected());

        // Channels there before the load and those made afterwards.
        for (const auto* list : {&before, &after}) {
            for (AmplifierChannel* channel : *list) {
                // Config and control groups keep separate lists of available channels, so a new
                // channel has to be entered in both.
                EXPECT_TRUE(holds(config->availables(), channel));
                EXPECT_TRUE(holds(control->availables(), channel));
            }
        }

        const auto presets = db().all<SystemPreset>();
        ASSERT_EQ(presets.size(), 50u);
        // The order of the presets in the list does not matter. With 50 presets, each index within
        // 0 to 49 and no slot left unseen, every index must occur exactly once.
        std::vector<bool> seen(50, false);
        for (const SystemPreset* preset : presets) {
            // The range is asserted because the index is used to write into seen, where a value
            // outside 0 to 49 would be out of bounds. Names count from one: index 0 is U1 and
            // index 49 is U50.
            ASSERT_GE(preset->getIndex(), 0);
            ASSERT_LT(preset->getIndex(), 50);
            seen[std::size_t(preset->getIndex())] = true;
            EXPECT_EQ(preset->getName(), "U" + std::to_string(preset->getIndex() + 1));
            EXPECT_TRUE(preset->getEmpty());
            EXPECT_EQ(preset->getData(), "");
        }
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
        EXPECT_EQ(db().all<Scene>().size(), 1u);
    });
}

// loadProject(false) stands for a project that brings its own content, so an absence of groups is
// kept as it is and not filled with defaults.
TEST_F(ConfigGroupTest, LoadedProjectGetsNoDefaultGroups)
{
    loadProject(false);
    onWorker([&] {
        EXPECT_TRUE(db().all<ConfigGroup>().empty());
        EXPECT_TRUE(db().all<ControlGroup>().empty());
        // Presets and the scene come to every project that lacks them.
        EXPECT_EQ(db().all<SystemPreset>().size(), 50u);
        service<SystemPresetService>().loaded();
        EXPECT_EQ(db().all<SystemPreset>().size(), 50u) << "a project with presets gets no more";
    });
}

// An empty label is replaced by one built from the new group's index. Deleting a group may move
// the lowest remaining index back to 1 but leaves the others, so gaps are allowed.
TEST_F(ConfigGroupTest, EmptyLabelsCountOnAndDeletionRenumbersOnlyTheLowest)
{
    loadProject(true);
    ConfigGroup* second = create();
    ConfigGroup* third = create();
    onWorker([&] {
        EXPECT_EQ(second->getLabel(), "Config Group 2");
        EXPECT_EQ(third->getLabel(), "Config Group 3");
        // The default group was made during the load and no pointer to it was handed out, so it is
        // found by its index.
        ConfigGroup* first = nullptr;
        for (ConfigGroup* group : db().all<ConfigGroup>())
            if (group->getIndex() == 1)
                first = group;
        ASSERT_NE(first, nullptr);
        groups().destroy(first);
        ASSERT_EQ(db().all<ConfigGroup>().size(), 2u);
        EXPECT_EQ(second->getIndex(), 1u);
        EXPECT_EQ(third->getIndex(), 3u);
        ConfigGroup* fourth = groups().create(quibel::server::random_uuid(), "");
        // The indexes left are 1 and 3. Numbering by count would give 3 again, a duplicate, so the
        // next index follows the highest one and is 4.
        EXPECT_EQ(fourth->getIndex(), 4u);
        EXPECT_EQ(fourth->getLabel(), "Config Group 4");
        EXPECT_EQ(groups().create(quibel::server::random_uuid(), "Subs")->getLabel(), "Subs");
    });
}

TEST_F(ConfigGroupTest, AChannelBelongsToOneGroupAtATime)
{
    loadProject(true);
    const auto channels = addAmplifiers(1);
    ConfigGroup* a = create("A");
    ConfigGroup* b = create("B");
    onWorker([&] {
        AmplifierChannel* channel = channels[0];
        // Selecting takes the channel off the available list of every group, the default group
        // included, and not only off the list of A.
        groups().selectChannel(a, channel);
        ASSERT_TRUE(holds(a->selecteds(), channel));
        for (ConfigGroup* group : db().all<ConfigGroup>())
            EXPECT_FALSE(holds(group->availables(), channel)) << group->getLabel();

        // A request for a channel that another group holds is ignored: the channel does not move,
        // and it keeps the acronym of A.
        groups().selectChannel(b, channel);
        EXPECT_FALSE(holds(b->selecteds(), channel)) << "selected elsewhere";
        EXPECT_EQ(channel->getGroupAcronym(), "A");

        // Deselecting puts the channel back on every group's available list, exactly once each.
        // The count of 1 would catch a second entry, which a plain search would miss.
        groups().deselectChannel(a, channel);
        EXPECT_TRUE(a->selecteds().empty());
        for (ConfigGroup* group : db().all<ConfigGroup>())
            EXPECT_EQ(std::count(group->availables().begin(), group->availables().end(), channel), 1)
                << group->getLabel();
        EXPECT_EQ(channel->getGroupAcronym(), "");
        groups().selectChannel(b, channel);
        EXPECT_TRUE(holds(b->selecteds(), channel));
        // The member's speaker blocks now follow the group's.
        service<XOverFilterService>().setTrim(b->getXover(), -4.0, false);
        // The trim was set on the group's crossover only. It arrives because selecting made the
        // channel's crossover a child of the group's.
        EXPECT_DOUBLE_EQ(channel->getXover()->getTrim(), -4.0);

        // A channel that goes leaves every relation.
        service<AmplifierService>().removeAmplifier(channel->getAmplifier()->id());
        // The only amplifier is gone, so both lists of every group must be empty. The channel
        // pointers are no longer valid here, which is why only the groups are examined.
        for (ConfigGroup* group : db().all<ConfigGroup>()) {
            EXPECT_TRUE(group->selecteds().empty());
            EXPECT_TRUE(group->availables().empty());
        }
    });
}

TEST_F(ConfigGroupTest, GroupValuesReachEveryMember)
{
    loadProject(true);
    const auto channels = addAmplifiers(2);
    ConfigGroup* group = create("Front Fill");
    onWorker([&] {
        for (AmplifierChannel* channel : channels)
            groups().selectChannel(group, channel);
        // Joining is enough to take over the group's values. Routing is shared out, channel 0
        // getting A and channel 1 getting B, while the load limit is copied unchanged.
        for (AmplifierChannel* channel : channels) {
            EXPECT_EQ(channel->getInputRouting(), channel->getIndex() == 0 ? "A" : "B");
            EXPECT_EQ(channel->getGroupAcronym(), "FroFil");
            EXPECT_DOUBLE_EQ(channel->getLoadLimitHigh(), 30.0);
        }
        // From here on the members have already joined, so each setter must forward its value
        // itself. Lower-case "stereo" arrives as written and is not split into A and B.
        groups().setInputRouting(group, "stereo");
        groups().setLabel(group, "Mainstage");
        groups().setLoadLimitLow(group, 2.5);
        groups().setSpeakerSettingsName(group, "Custom");
        for (AmplifierChannel* channel : channels) {
            EXPECT_EQ(channel->getInputRouting(), "stereo");
            // A single word gives its first six characters, so the new label turns FroFil into
            // Mainst.
            EXPECT_EQ(channel->getGroupAcronym(), "Mainst");
            EXPECT_DOUBLE_EQ(channel->getLoadLimitLow(), 2.5);
            EXPECT_EQ(channel->getSpeakerSettingsName(), "Custom");
        }
    });
}

TEST(ConfigGroupAcronym, FromTheLabel)
{
    // One word gives up to six characters; several give up to three of the first and three of the
    // last, so "Front Fill Left" becomes FroLef. Spaces and commas part words, a hyphen does not.
    // "Subs " has an empty last word and yields only Sub. Literals are split after a hex escape
    // because a following b or A would be read as one more hex digit.
    const struct {
        std::string label;
        std::string acronym;
    } cases[] = {
        {"", "Con"},
        {"Main", "Main"},
        {"Mainstage", "Mainst"},
        {"PA-Left", "PA-Lef"},
        {"Config Group 1", "Con1"},
        {"Left Top", "LefTop"},
        {"Front Fill Left", "FroLef"},
        {"A,,B C", "AC"},
        {"Subs ", "Sub"},
        // Code points, not bytes.
        {"\xC3\x9C" "berb\xC3\xBChne", "\xC3\x9C" "berb\xC3\xBC"},
        // Every byte that starts no sequence is one replacement character.
        {"\xFF\xFE" "AB CD", "\xEF\xBF\xBD\xEF\xBF\xBD" "ACD"},
        {"Bass\xC3", "Bass\xEF\xBF\xBD"},
        {"\xE2\x82 Top", "\xEF\xBF\xBD\xEF\xBF\xBDTop"},
    };
    // makeAcronym is static and needs no database, so this runs as a plain TEST without the
    // fixture.
    for (const auto& c : cases)
        EXPECT_EQ(ConfigGroupService::makeAcronym(c.label), c.acronym) << c.label;
}

TEST_F(ConfigGroupTest, DeletedGroupGivesItsMembersBackNeutral)
{
    loadProject(true);
    const auto channels = addAmplifiers(1);
    ConfigGroup* keep = create("Keep");
    ConfigGroup* gone = create("Gone");
    onWorker([&] {
        for (AmplifierChannel* channel : channels) {
            groups().selectChannel(gone, channel);
            // Written straight to the entity after joining, so the members hold a routing that
            // neither the group nor the neutral state would give. Finding A and B afterwards
            // therefore proves that destroy() set them.
            channel->setInputRouting("A+B", false);
        }
        groups().setSpeakerSettingsName(gone, "Cabinet");
        // Drops the calls recorded while the group was set up, so those found below come from
        // destroy() alone.
        clearDriverCalls();
        groups().destroy(gone);
        EXPECT_EQ(db().get<ConfigGroup>(keep->id()), keep);
        for (AmplifierChannel* channel : channels) {
            EXPECT_EQ(channel->getInputRouting(), channel->getIndex() == 0 ? "A" : "B");
            EXPECT_EQ(channel->getSpeakerSettingsName(), "linear");
            EXPECT_EQ(channel->getGroupAcronym(), "");
            EXPECT_TRUE(holds(keep->availables(), channel));
            // The member's crossover must no longer name the deleted group's crossover as parent,
            // otherwise the link would point at a removed entity.
            EXPECT_TRUE(channel->getXover()->parents().empty());
        }
        // The recorded text ends in the channel's number. Both channels must be cleared on the
        // device too, in either order, and other calls may lie in between.
        const auto calls = made[0]->calls();
        for (const char* call : {"clearSpeakerSetting 0", "clearSpeakerSetting 1"})
            EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    });
}

} // namespace
} // namespace pelko::server::test
