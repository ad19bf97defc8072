#pragma once
// Which channels the groups hold and may still take. A channel belongs to at most one config
// group; it may belong to several control groups, but no feature may be selected by two control
// groups that share a channel, so every move recomputes what each group may still select.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>

#include <quibelserver-database/Database.h>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelko::server {

enum class GroupFeature : std::uint8_t { PEQ = 0, GEQ = 1, DELAY = 2 };

class PELKO_SERVER_EXPORT GroupMembership {
public:
    using Features = std::vector<GroupFeature>;

    explicit GroupMembership(std::shared_ptr<quibel::server::Database> database);
    ~GroupMembership();
    GroupMembership(const GroupMembership&) = delete;
    GroupMembership& operator=(const GroupMembership&) = delete;

    // From now on every group of the class offers a new channel and forgets a deleted one.
    template <typename Group>
    void followChannels()
    {
        unfollowChannels();
        m_channelAdded = m_db->onAdd<AmplifierChannel>(
            [this](AmplifierChannel* channel) { updateChannelAvailability<Group>(channel, true); });
        m_channelDeleted = m_db->onDelete<AmplifierChannel>([this](const std::shared_ptr<AmplifierChannel>& channel) {
            updateChannelAvailability<Group>(channel.get(), false);
        });
    }
    void unfollowChannels();

    // Nothing is recomputed: a new channel has no features, a deleted one none any more.
    template <typename Group>
    void updateChannelAvailability(AmplifierChannel* channel, bool present)
    {
        if (!channel)
            return;
        for (Group* group : m_db->all<Group>()) {
            if (present) {
                group->addAvailable(channel);
            } else {
                group->removeAvailable(channel);
                group->removeSelected(channel);
            }
        }
    }

    // A project that no file gave (not one read back from a recovery copy), which gets the first
    // group of each kind.
    bool isNewProject() const;

    // Config groups.
    bool selectConfigChannel(ConfigGroup* group, AmplifierChannel* channel, bool selected);
    void adoptAvailable(ConfigGroup* group);
    void releaseConfigChannels(ConfigGroup* group);

    // Control groups.
    bool selectControlChannel(ControlGroup* group, AmplifierChannel* channel, bool selected);
    // False for an unknown code, or when the feature is asked for but not selectable.
    bool selectFeature(ControlGroup* group, int feature, bool selected);
    void deselectAllFeatures(ControlGroup* group);
    void updateSelectable(ControlGroup* group, GroupFeature feature);
    void updateAvailable(ControlGroup* group);
    void recomputeAll();

    static Features selectedFeatures(const ControlGroup* group);
    Features featuresOfChannel(const AmplifierChannel* channel) const;
    std::vector<ControlGroup*> groupsOfChannel(const AmplifierChannel* channel) const;
    static std::size_t countCommon(const Features& a, const Features& b);

private:
    std::shared_ptr<quibel::server::Database> m_db;
    boost::signals2::connection m_channelAdded;
    boost::signals2::connection m_channelDeleted;
};

} // namespace pelko::server
