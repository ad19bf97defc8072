#pragma once
// The edits that touch several entities at once: amplifiers into, within and out of the rack,
// groups and their members, equaliser banks and system presets. Each edit finds its entities by
// id, stops silently when one is missing or a limit is reached, writes one INFO line and hands
// every change to the service that owns the entity.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pelko::server {

class PELKO_SERVER_EXPORT WorkflowService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~WorkflowService() override;

    using Id = boost::uuids::uuid;

    static constexpr std::size_t kMaxAmplifiers = 8;
    // The rack's slots as the client shows them, 1 to 8: new amplifiers and moves take these
    // alone, so every amplifier of the rack has its tile. Anything else (0, a client's -1) is
    // refused.
    static constexpr std::uint32_t kFirstSlot = 1;
    static constexpr std::uint32_t kLastSlot = 8;
    static constexpr bool isRackSlot(std::uint32_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }
    static constexpr std::size_t kMaxConfigGroups = 16;
    static constexpr std::size_t kMaxControlGroups = 16;

    // Rack and amplifier edits.
    void createAmplifierTypeInRack(std::uint32_t slot, const Id& amplifierTypeId);
    void createAmplifierInRack(std::uint32_t slot, const Id& discoveredDeviceId);
    void rearrangeAmplifierInRack(std::uint32_t slot, const Id& amplifierId);
    void deleteAmplifierFromRack(const Id& amplifierId);
    void identifyAmp(const Id& amplifierId, bool on);
    void setDiscoveredDeviceFind(const Id& discoveredDeviceId, bool active);
    void amplifierUpdateFirmware(const Id& amplifierId, const std::string& fileName);
    void setAmplifierBridged(const Id& amplifierId, bool bridged);
    // Every system preset cleared when some preset is in use.
    void clearSystemPresetsIfUsed();

    // Config group edits.
    void configGroupCreate(const Id& configGroupId, const std::string& label);
    void configGroupDestroy(const Id& configGroupId);
    void configGroupSelectChannel(const Id& configGroupId, const Id& channelId, bool selected);
    void configGroupLoadSpeakerSettingByFilename(const Id& configGroupId, const std::string& fileName);
    void configGroupClearSpeakerSetting(const Id& configGroupId);

    // Control group edits; none of them touches the stored presets.
    void controlGroupCreate(const Id& controlGroupId, const std::string& label);
    void controlGroupCreateFromConfigGroup(const Id& configGroupId, const Id& controlGroupId);
    void controlGroupDestroy(const Id& controlGroupId);
    void controlGroupSelectChannel(const Id& controlGroupId, const Id& channelId, bool selected);
    void controlGroupSelectPeq(const Id& controlGroupId, bool active);
    void controlGroupSelectGeq(const Id& controlGroupId, bool active);
    void controlGroupSelectDelay(const Id& controlGroupId, bool active);
    void controlGroupResolveErrors(const Id& controlGroupId);
    // Moves the group by the signed offset among the control groups.
    void setControlGroupIndex(const Id& controlGroupId, std::int32_t indexOffset);

    // Equaliser edits.
    void flattenPeq(const Id& eqFilterBankId);
    void flattenGeq(const Id& eqFilterBankId);

    // System preset edits; gpi 0 for none, 1 or 2 for that input.
    void storeSystemPreset(const Id& systemPresetId, const std::string& description, std::uint32_t gpi);
    void recallSystemPreset(const Id& systemPresetId);
    void clearSystemPreset(const Id& systemPresetId);

private:
    // Runs the edit as one undoable unit of that label, when it changes anything: the unit keeps
    // what the edit changed of the entities, stored speaker files and drivers' saved files. The
    // label is asked for once the edit has run.
    void undoable(const std::function<std::string()>& label, const std::function<void()>& edit);
    // A channel joins or leaves a configuration or control group.
    template <typename Group>
    void selectChannel(const Id& groupId, const Id& channelId, bool selected);
    std::string amplifierName(const Id& amplifierId) const;
    std::string groupLabel(const Id& groupId) const;
    std::string presetName(const Id& systemPresetId) const;
    std::string membershipLabel(const Id& groupId, const Id& channelId, bool selected) const;
    // The entity of that id when it is a T; null for a missing id or another class.
    template <typename T>
    T* find(const Id& id) const
    {
        return db()->template get<T>(id);
    }
    bool idInUse(const Id& id) const;
    void clearAllPresets();
    // Puts the amplifier in the slot; the one there takes the slot it left.
    void moveInRack(std::uint32_t slot, const Id& amplifierId);
};

} // namespace pelko::server
