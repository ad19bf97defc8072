#pragma once
// Configuration groups (one speaker setting, routing and load limits for the channels of one
// loudspeaker kind) and control groups (a fader, a meter and optionally PEQ, GEQ and delay
// shared by any channels), with their members, group blocks and the speaker-setting files.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/GroupMembership.h>
#include <pelko-server/service/PelkoService.h>

#include <quibeldevices-common/DspRecords.h>

#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelko::server {

class PELKO_SERVER_EXPORT ConfigGroupService : public PelkoService {
public:
    ConfigGroupService(const std::shared_ptr<quibel::server::Database>& database,
                       const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                       quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                       quibel::server::ServiceResolver* services);
    ~ConfigGroupService() override;

    // Follows channels coming and going; a new project gets its first group.
    void loaded() override;
    void unload() override;

    ConfigGroup* create(const boost::uuids::uuid& id, const std::string& label);
    void destroy(ConfigGroup* group);
    void selectChannel(ConfigGroup* group, AmplifierChannel* channel);
    void deselectChannel(ConfigGroup* group, AmplifierChannel* channel);

    // True when the file's setting now defines the group and its members.
    bool loadSpeakerSettingByFilename(ConfigGroup* group, const std::string& path);
    void clearSpeakerSetting(ConfigGroup* group);

    void setLabel(ConfigGroup* group, const std::string& label);
    void setInputRouting(ConfigGroup* group, const std::string& routing);
    void setSpeakerSettingsName(ConfigGroup* group, const std::string& name);
    void setLoadLimitLow(ConfigGroup* group, double limit);
    void setLoadLimitHigh(ConfigGroup* group, double limit);
    // Whether the group (and its channels) counts as edited since its speaker setting loaded;
    // an undo puts back what the edit changed.
    void setSpeakerSettingEdited(ConfigGroup* group, bool edited);

    // The short label shown with a member channel; bytes that are not UTF-8 count as one
    // replacement character each.
    static std::string makeAcronym(const std::string& label);
    static std::string makeAcronym(const ConfigGroup* group);

private:
    void applySpeakerSetting(ConfigGroup* group, const quibel::common::SpeakerSetting& setting);
    void watchBlocks(ConfigGroup* group);
    void unwatchBlocks(ConfigGroup* group);
    // Notifies every client; the caller logs, so that the line names the operation.
    void notify(const std::string& text) const;
    void clearStoredPresets();

    GroupMembership m_membership;
    std::map<const ConfigGroup*, std::vector<boost::signals2::connection>> m_watches;
    boost::signals2::scoped_connection m_groupAdded;
    boost::signals2::scoped_connection m_groupDeleted;
};

class PELKO_SERVER_EXPORT ControlGroupService : public PelkoService {
public:
    ControlGroupService(const std::shared_ptr<quibel::server::Database>& database,
                        const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                        quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                        quibel::server::ServiceResolver* services);
    ~ControlGroupService() override;

    // Pause between two steps of resolveErrors.
    static constexpr double kResolveInterval = 0.020;

    void loaded() override;
    void unload() override;

    ControlGroup* create(const boost::uuids::uuid& id, const std::string& label);
    // With resetMembers the members' blocks of the selected features are bypassed or disabled.
    void destroy(ControlGroup* group, bool resetMembers);
    // With mute a channel joining its only group takes the group's agreed mute.
    void selectChannel(ControlGroup* group, AmplifierChannel* channel, bool mute);
    void deselectChannel(ControlGroup* group, AmplifierChannel* channel);
    void selectPeq(ControlGroup* group, bool active);
    void selectGeq(ControlGroup* group, bool active);
    void selectDelay(ControlGroup* group, bool active);
    // Steps the member faders towards the group every kResolveInterval until they agree.
    void resolveErrors(ControlGroup* group);
    // Moves the group by the offset in index order, then numbers all groups from 0.
    void setIndex(ControlGroup* group, std::int32_t offset);
    void setLabel(ControlGroup* group, const std::string& label);
    void setColorKey(ControlGroup* group, const std::string& colorKey);

    std::size_t groupCount(const AmplifierChannel* channel) const;

private:
    void silence(AmplifierChannel* channel);

    GroupMembership m_membership;
};

// Renumbers after a deletion: the group with the lowest index (the first of equals) becomes 1.
template <typename Group>
void renumberLowest(quibel::server::Database& database)
{
    Group* lowest = nullptr;
    for (Group* group : database.all<Group>())
        if (!lowest || group->getIndex() < lowest->getIndex())
            lowest = group;
    if (lowest)
        lowest->setIndex(1, false);
}

// 1 + the highest index of the groups in the database, 1 without any.
template <typename Group>
std::uint32_t nextIndex(quibel::server::Database& database)
{
    std::uint32_t highest = 0;
    bool any = false;
    for (Group* group : database.all<Group>()) {
        if (!any || group->getIndex() > highest)
            highest = group->getIndex();
        any = true;
    }
    return any ? highest + 1 : 1;
}

} // namespace pelko::server
