/*
 * Keeps the selected and available channel lists of groups in step with each other. A config group
 * owns its channels alone: selecting one withdraws it from the config groups in the database, and
 * deselecting offers it to them again. Control groups may share a channel as long as they have no
 * selected feature in common. After a control group changes its channels or features, recomputeAll
 * derives the selectable flags and available lists of the control groups in the database from
 * their selected channels and features.
 */
#include <pelko-server/service/GroupMembership.h>

#include <quibelserver-application/ApplicationState.h>

#include <algorithm>
#include <utility>

namespace pelko::server {
namespace {

template <typename T>
bool holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A relation is a list that keeps repeats; a channel is offered to a group once.
template <typename G>
void offer(G* group, AmplifierChannel* channel)
{
    if (!holds(group->availables(), channel))
        group->addAvailable(channel);
}

struct FeatureFlags {
    void (ControlGroup::*setSelectable)(bool, bool);
    bool (ControlGroup::*selectable)() const;
    void (ControlGroup::*setSelected)(bool, bool);
    bool (ControlGroup::*selected)() const;
};

const FeatureFlags& flags(GroupFeature feature)
{
    static const FeatureFlags table[] = {
        {&ControlGroup::setPeqSelectable, &ControlGroup::getPeqSelectable, &ControlGroup::setPeqSelected,
         &ControlGroup::getPeqSelected},
        {&ControlGroup::setGeqSelectable, &ControlGroup::getGeqSelectable, &ControlGroup::setGeqSelected,
         &ControlGroup::getGeqSelected},
        {&ControlGroup::setDelaySelectable, &ControlGroup::getDelaySelectable, &ControlGroup::setDelaySelected,
         &ControlGroup::getDelaySelected},
    };
    // The enum value is the row index, so the rows must stay in the numeric order of GroupFeature,
    // and a value outside 0 to 2 would read past the table.
    return table[static_cast<int>(feature)];
}

// The order in which the features are visited everywhere.
constexpr GroupFeature kVisitOrder[] = {GroupFeature::DELAY, GroupFeature::GEQ, GroupFeature::PEQ};

} // namespace

GroupMembership::GroupMembership(std::shared_ptr<quibel::server::Database> database)
    : m_db(std::move(database))
{
}

GroupMembership::~GroupMembership()
{
    // Cuts the connections while the members still exist, so no channel signal can reach a
    // half-destroyed object.
    unfollowChannels();
}

void GroupMembership::unfollowChannels()
{
    m_channelAdded.disconnect();
    m_channelDeleted.disconnect();
}

bool GroupMembership::isNewProject() const
{
    const auto* state = m_db->first<quibel::server::ApplicationState>();
    // Without an ApplicationState in the database the project does not count as new.
    return state && state->isNewProject();
}

// ---- config groups ---------------------------------------------------------------------------

bool GroupMembership::selectConfigChannel(ConfigGroup* group, AmplifierChannel* channel, bool selected)
{
    if (!group || !channel)
        return false;
    if (selected) {
        // Selecting withdraws a channel from the config groups, so this test also refuses one that
        // is already taken.
        if (!holds(group->availables(), channel))
            return false;
        group->addSelected(channel);
        for (ConfigGroup* each : m_db->all<ConfigGroup>())
            each->removeAvailable(channel);
        group->removeAvailable(channel); // also when the group is not in the database yet
        return true;
    }
    if (!holds(group->selecteds(), channel))
        return false;
    group->removeSelected(channel);
    for (ConfigGroup* each : m_db->all<ConfigGroup>())
        offer(each, channel);
    // Reaches a group that is not in the database yet; for the others offer finds the channel
    // present and adds nothing.
    offer(group, channel);
    return true;
}

void GroupMembership::adoptAvailable(ConfigGroup* group)
{
    // The first group's list stands for the free channels, because selecting and releasing change
    // the groups alike. Called for a group that is itself first in the database, this only offers
    // it its own list.
    const auto groups = m_db->all<ConfigGroup>();
    const std::vector<AmplifierChannel*> channels =
        groups.empty() ? m_db->all<AmplifierChannel>() : groups.front()->availables();
    for (AmplifierChannel* channel : channels)
        offer(group, channel);
}

void GroupMembership::releaseConfigChannels(ConfigGroup* group)
{
    // Takes the front entry anew each time, since removing it changes the list. The group gets its
    // own channels back only if the database lists it.
    while (group && !group->selecteds().empty()) {
        AmplifierChannel* channel = group->selecteds().front();
        group->removeSelected(channel);
        for (ConfigGroup* each : m_db->all<ConfigGroup>())
            offer(each, channel);
    }
}

// ---- control groups --------------------------------------------------------------------------

GroupMembership::Features GroupMembership::selectedFeatures(const ControlGroup* group)
{
    Features features;
    for (GroupFeature feature : kVisitOrder)
        if ((group->*flags(feature).selected)())
            features.push_back(feature);
    return features;
}

std::vector<ControlGroup*> GroupMembership::groupsOfChannel(const AmplifierChannel* channel) const
{
    std::vector<ControlGroup*> groups;
    for (ControlGroup* group : m_db->all<ControlGroup>())
        if (holds(group->selecteds(), channel))
            groups.push_back(group);
    return groups;
}

GroupMembership::Features GroupMembership::featuresOfChannel(const AmplifierChannel* channel) const
{
    // Repeats are kept when several groups of the channel have the same feature.
    Features features;
    for (const ControlGroup* group : groupsOfChannel(channel)) {
        const Features own = selectedFeatures(group);
        features.insert(features.end(), own.begin(), own.end());
    }
    return features;
}

std::size_t GroupMembership::countCommon(const Features& a, const Features& b)
{
    // Counts entries of a, so repeats in b do not raise the result: {DELAY, GEQ} against {GEQ,
    // GEQ} gives 1.
    return static_cast<std::size_t>(
        std::count_if(a.begin(), a.end(), [&b](GroupFeature f) { return std::find(b.begin(), b.end(), f) != b.end(); }));
}

// A feature is blocked as soon as one of the group's channels has it through any control group,
// this one included. If channel 1 is in group A with PEQ selected and also in group B, PEQ is
// selectable in neither. A group without channels can select every feature.
void GroupMembership::updateSelectable(ControlGroup* group, GroupFeature feature)
{
    bool selectable = true;
    for (const AmplifierChannel* channel : group->selecteds()) {
        const Features features = featuresOfChannel(channel);
        if (std::find(features.begin(), features.end(), feature) != features.end()) {
            selectable = false;
            break;
        }
    }
    (group->*flags(feature).setSelectable)(selectable, false);
}

void GroupMembership::updateAvailable(ControlGroup* group)
{
    // A copy, because removeAvailable changes the group's list during the loop below.
    const std::vector<AmplifierChannel*> available = group->availables();
    const Features own = selectedFeatures(group);
    // Gathered before anything is removed, so a channel taken off in this pass is not looked at
    // again. Channels that stay available keep their place and new ones go to the end.
    std::vector<AmplifierChannel*> candidates;
    for (AmplifierChannel* channel : m_db->all<AmplifierChannel>())
        if (!holds(available, channel) && !holds(group->selecteds(), channel))
            candidates.push_back(channel);
    for (AmplifierChannel* channel : available)
        if (countCommon(own, featuresOfChannel(channel)) != 0)
            group->removeAvailable(channel);
    for (AmplifierChannel* channel : candidates)
        if (countCommon(own, featuresOfChannel(channel)) == 0)
            group->addAvailable(channel);
}

void GroupMembership::recomputeAll()
{
    // One pass is enough: both updates read only selected channels and selected features, and
    // write neither.
    for (ControlGroup* group : m_db->all<ControlGroup>()) {
        for (GroupFeature feature : kVisitOrder)
            updateSelectable(group, feature);
        updateAvailable(group);
    }
}

bool GroupMembership::selectControlChannel(ControlGroup* group, AmplifierChannel* channel, bool selected)
{
    if (!group || !channel)
        return false;
    if (selected) {
        if (!holds(group->availables(), channel))
            return false;
        group->addSelected(channel);
        group->removeAvailable(channel);
    } else {
        if (!holds(group->selecteds(), channel))
            return false;
        group->removeSelected(channel);
        // Offered first, then recomputeAll withdraws it again if its other groups share a feature
        // with this one.
        offer(group, channel);
    }
    recomputeAll();
    return true;
}

bool GroupMembership::selectFeature(ControlGroup* group, int code, bool selected)
{
    if (!group || code < 0 || code > 2)
        return false;
    const FeatureFlags& feature = flags(static_cast<GroupFeature>(code));
    // Only selecting is checked. A selected feature blocks itself once the group has channels, so
    // a check on deselecting would make it permanent.
    if (selected && !(group->*feature.selectable)())
        return false;
    (group->*feature.setSelected)(selected, false);
    recomputeAll();
    return true;
}

void GroupMembership::deselectAllFeatures(ControlGroup* group)
{
    if (!group)
        return;
    // Walks a list made before the first change, as each call alters the flags it was built from.
    for (GroupFeature feature : selectedFeatures(group))
        selectFeature(group, static_cast<int>(feature), false);
}

} // namespace pelko::server
