/*
 * Turns edits named by ids into calls on the group, amplifier, preset and equaliser services. A
 * typical method hands `undoable` a label and an edit; the edit looks its entities up, returns
 * without a change when one is missing or a limit is reached, and otherwise calls the service.
 * `undoable` captures what the edit changed and gives the history one unit that can be applied
 * both ways. Moving an amplifier in the rack instead records a pair of opposite moves. Edits that
 * alter the configuration also clear stored system presets, some only if the scene counts any as
 * used.
 */
#include <pelko-server/workflow/WorkflowService.h>

#include "ProjectChange.h"

#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/PresetSceneServices.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-application/HistoryService.h>

#include <boost/uuid/uuid_io.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelko::server {
namespace {

// Used for the log lines, which write ids as text.
std::string text(const boost::uuids::uuid& id)
{
    return boost::uuids::to_string(id);
}

// The log's stream writes booleans as words; the lines carry them as digits.
const char* flag(bool on)
{
    return on ? "1" : "0";
}

// The first amplifier of the rack in that slot.
Amplifier* inSlot(const AmplifierRack* rack, std::uint32_t slot)
{
    // Null entries in the rack's list are skipped, and a slot nobody holds gives null, which
    // callers take to mean that the slot is free.
    for (Amplifier* amplifier : rack->amplifiers())
        if (amplifier && amplifier->getIndex() == slot)
            return amplifier;
    return nullptr;
}

// A workflow edit as an undoable unit: what takes it back and what applies it (also the first time).
class StepCommand : public quibel::server::HistoryCommand {
public:
    // Both functions are kept for as long as the history keeps the unit, so they must capture ids
    // and numbers by value and look entities up again when they run.
    StepCommand(std::function<void()> undo, std::function<void()> redo)
        : m_undo(std::move(undo)), m_redo(std::move(redo))
    {
    }
    void undo() override { m_undo(); }
    void redo() override { m_redo(); }
    // Takes nothing over from another command, so two moves in a row stay two separate units.
    void absorb(const quibel::server::HistoryCommand&) override {}

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
};

// A workflow edit as an undoable unit: what the edit changed, both ways. The edit has run when
// the unit is made, so the first redo does nothing.
class ChangeCommand : public quibel::server::HistoryCommand {
public:
    // Takes the captured change over by move; the database and the services are only referenced
    // and must outlive the unit.
    ChangeCommand(quibel::server::Database& db, quibel::server::ServiceResolver& services, EditCapture::Change change)
        : m_db(db), m_services(services), m_change(std::move(change))
    {
    }
    void undo() override { m_change.undo.apply(m_db, m_services); }
    void redo() override
    {
        // The flag tells the run that records the unit from a real redo. Example: the edit runs,
        // the first redo only sets the flag, undo applies the old state, and the second redo
        // applies the new state again.
        if (m_applied)
            m_change.redo.apply(m_db, m_services);
        m_applied = true;
    }
    // As in StepCommand, another edit is not merged into this one.
    void absorb(const quibel::server::HistoryCommand&) override {}
    // An empty text means there is no objection. While the project is offline, or without an
    // amplifier service, this unit can go both ways; online, the kind of change decides.
    std::string refusal() const override
    {
        const auto amplifiers = m_services.get<AmplifierService>();
        if (!amplifiers || !amplifiers->projectOnline())
            return std::string();
        // Only the redo half is asked, and its answer stands for both directions: a change that
        // reaches devices one way is refused for undo as well.
        if (m_change.redo.changesDevices())
            return "Amplifiers and the presets stored in them can be changed back only offline";
        // Checked apart from the device changes, because a speaker setting written into amplifiers
        // is recorded in its own flag of the change.
        if (m_change.speakerSettingsWritten)
            return "Speaker settings loaded into amplifiers can be changed back only offline";
        return std::string();
    }

private:
    quibel::server::Database& m_db;
    quibel::server::ServiceResolver& m_services;
    EditCapture::Change m_change;
    // Set by the first redo and never reset, so each later redo applies the change.
    bool m_applied = false;
};

} // namespace

WorkflowService::~WorkflowService() = default;

// Runs the edit and, if it changed something, records it as one unit. The label is a function
// because it is called only after the edit: a create can then read the name of what it made, while
// a delete has to capture the name beforehand.
void WorkflowService::undoable(const std::function<std::string()>& label, const std::function<void()>& edit)
{
    const auto history = services()->get<quibel::server::HistoryService>();
    // While the history replays, an edit runs plainly; capturing it would record a new unit in the
    // middle of an undo or redo. Without a history service the edit runs the same way.
    if (!history || history->replaying()) {
        edit();
        return;
    }
    // An edit whose changes cannot be kept (a driver's files unreadable) still runs, as no unit.
    std::optional<EditCapture::Change> change;
    {
        // What the edit changes belongs to the unit made of it below.
        const quibel::server::HistoryService::Applying applying(*history);
        // The capture has to exist before the edit starts and be finished after it, or it could
        // not tell what the edit changed. It is declared after the `applying` guard and so is
        // destroyed before it.
        EditCapture capture(*db(), *services());
        edit();
        // Stored outside the block, so that both guards are gone by the time the history is given
        // the new unit.
        change = capture.finish();
    }
    if (!change)
        history->forgetSavedPoint(); // changed as no unit: no undo leads back to the saved state
    // An edit that returned early at one of its own checks ends here with an empty redo, so a
    // refused request leaves no entry in the undo list. The test for a missing change comes first
    // because an empty optional must not be dereferenced.
    if (!change || change->redo.empty())
        return; // stopped or changed nothing: no unit
    // The command's first redo does nothing, so running it here does not apply the edit twice.
    history->run(std::make_shared<ChangeCommand>(*db(), *services(), std::move(*change)), label(), std::string());
}

bool WorkflowService::idInUse(const Id& id) const
{
    // Asks for the base class, so an id held by an entity of another class counts as taken too,
    // not just one held by a group.
    return db()->get<quibel::server::Entity>(id) != nullptr;
}

// Clears without asking whether presets are used; meant for speaker setting changes. Does nothing
// when the database has no scene.
void WorkflowService::clearAllPresets()
{
    if (Scene* scene = db()->first<Scene>())
        require<SceneService>().clearAll(scene);
}

// Clears only when the scene counts at least one used preset: with a count of 0 the scene service
// is not called, with 3 the whole scene is cleared, not just those three.
void WorkflowService::clearSystemPresetsIfUsed()
{
    Scene* scene = db()->first<Scene>();
    if (scene && scene->getUsedCount() != 0)
        require<SceneService>().clearAll(scene);
}

// ---- labels of the undoable units ----------------------------------------------------------

std::string WorkflowService::amplifierName(const Id& amplifierId) const
{
    // An id that finds nothing gives an empty name, so building a label does not fail on an edit
    // that will be refused.
    const Amplifier* amplifier = find<Amplifier>(amplifierId);
    return amplifier ? AmplifierService::displayName(amplifier) : std::string();
}

std::string WorkflowService::groupLabel(const Id& groupId) const
{
    // Serves both kinds of group: config groups are tried first, then control groups, and an
    // unknown id gives an empty label.
    if (const ConfigGroup* group = find<ConfigGroup>(groupId))
        return group->getLabel();
    const ControlGroup* group = find<ControlGroup>(groupId);
    return group ? group->getLabel() : std::string();
}

std::string WorkflowService::presetName(const Id& systemPresetId) const
{
    // Reads the name at the moment of the call, so the caller decides whether the label shows it
    // from before or after the edit.
    const SystemPreset* preset = find<SystemPreset>(systemPresetId);
    return preset ? preset->getName() : std::string();
}

// "add Stage Left A to Front Fill", "remove Stage Left A from Front Fill".
std::string WorkflowService::membershipLabel(const Id& groupId, const Id& channelId, bool selected) const
{
    // The channel and the group outlive a membership change, so both names can still be read after
    // the edit.
    const std::string name = AmplifierService::channelName(find<AmplifierChannel>(channelId));
    return (selected ? "add " : "remove ") + name + (selected ? " to " : " from ") + groupLabel(groupId);
}

// ---- rack and amplifiers -------------------------------------------------------------------

void WorkflowService::createAmplifierTypeInRack(std::uint32_t slot, const Id& amplifierTypeId)
{
    // The label can be fixed text because the edit gives each amplifier placed this way the same
    // name.
    undoable([] { return std::string("add Untitled"); }, [&] {
        AmplifierType* type = find<AmplifierType>(amplifierTypeId);
        AmplifierRack* rack = db()->first<AmplifierRack>();
        // Returning here has changed nothing, so `undoable` makes no unit of it.
        if (!type || !rack || !isRackSlot(slot))
            return;
        // The limit counts the amplifiers in the whole database, not those in the rack list. A
        // taken slot is refused here, whereas placing a discovered device may take over the
        // amplifier that holds it.
        if (db()->all<Amplifier>().size() >= kMaxAmplifiers || inSlot(rack, slot))
            return;
        QB_LOG_INFO << "Creating amplifier in rack from " << slot << ", " << text(amplifierTypeId);
        Amplifier* amplifier = require<AmplifierService>().createAmplifier("", USB_TBX);
        // The false handed to the entity setters marks a value as requested, not as reported by a
        // device. The fields are filled in before the rack service receives the amplifier.
        amplifier->setIndex(slot, false);
        amplifier->setName("Untitled", false);
        amplifier->setType(type);
        amplifier->setRack(rack);
        // No device stands behind this amplifier yet; createAmplifierInRack can later put a found
        // device of the same type into the slot.
        amplifier->setState(NOT_DISCOVERED, false);
        // Standby support is read from the type, since there is no device to ask.
        amplifier->setHasStandby(type->getHasStandby(), false);
        require<AmplifierRackService>().addAmplifier(rack, amplifier);
        // One more amplifier is a different configuration, which used presets were not stored for.
        clearSystemPresetsIfUsed();
    });
}

void WorkflowService::createAmplifierInRack(std::uint32_t slot, const Id& discoveredDeviceId)
{
    // Named as placed: the found device may be gone from the list once it is in the rack.
    const auto placed = [this, slot] {
        // Called after the edit, when the slot holds the new amplifier or the one that took the
        // device over.
        const AmplifierRack* rack = db()->first<AmplifierRack>();
        return "add " + AmplifierService::displayName(rack ? inSlot(rack, slot) : nullptr);
    };
    undoable(placed, [&] {
        DiscoveredDevice* device = find<DiscoveredDevice>(discoveredDeviceId);
        // A missing device leaves the type null as well, so the check below covers an unknown id
        // and a device without a type in one go.
        AmplifierType* type = device ? device->getType() : nullptr;
        AmplifierRack* rack = db()->first<AmplifierRack>();
        if (!type || !rack || !isRackSlot(slot))
            return;
        // A serial number may appear only once in the rack. A device already in slot 3 is refused
        // for slot 5, and for slot 3 itself too.
        for (const Amplifier* amplifier : rack->amplifiers())
            if (amplifier && amplifier->getSerialNumber() == device->getSerialNumber())
                return;

        auto& amplifiers = require<AmplifierService>();
        // A placeholder of the same type takes the device over. The interface goes first: changing
        // it re-makes the driver and reads the new one back, which would undo the device's values.
        if (Amplifier* occupant = inSlot(rack, slot)) {
            // The types are compared by pointer: both must refer to the same type entity. A
            // different type leaves the slot as it is.
            if (occupant->getType() != type)
                return;
            amplifiers.setInterfaceType(occupant, device->getInterfaceType());
            amplifiers.setName(occupant, device->getName(), false);
            amplifiers.setSerialNumber(occupant, device->getSerialNumber());
            amplifiers.setFirmwareVersion(occupant, device->getVersion());
            amplifiers.setState(occupant, DISCOVERED);
            // The takeover keeps the existing amplifier entity and so skips the amplifier limit,
            // the creation and the preset clearing below.
            return;
        }
        // Checked only now because a takeover adds no amplifier and must still work when the limit
        // is reached.
        if (db()->all<Amplifier>().size() >= kMaxAmplifiers)
            return;
        QB_LOG_INFO << "Creating amplifier in rack from discovered device " << slot << ", " << text(discoveredDeviceId);
        Amplifier* amplifier = amplifiers.createAmplifier(device->getSerialNumber(), device->getInterfaceType());
        amplifier->setIndex(slot, false);
        amplifier->setName(device->getName(), false);
        amplifier->setSerialNumber(device->getSerialNumber(), false);
        amplifier->setFirmwareVersion(device->getVersion(), false);
        amplifier->setState(DISCOVERED, false);
        amplifier->setType(type);
        amplifier->setRack(rack);
        amplifier->setStandby(false, false);
        // Here the found device itself says whether it has standby, unlike an amplifier placed by
        // type.
        amplifier->setHasStandby(device->getHasStandby(), false);
        require<AmplifierRackService>().addAmplifier(rack, amplifier);
        clearSystemPresetsIfUsed();
    });
}

// Moves an amplifier to a slot and swaps it with whoever is there. It does not go through
// `undoable`, because the opposite move is enough to take it back.
void WorkflowService::rearrangeAmplifierInRack(std::uint32_t slot, const Id& amplifierId)
{
    Amplifier* amplifier = find<Amplifier>(amplifierId);
    if (!amplifier || !isRackSlot(slot))
        return;
    QB_LOG_INFO << "Rearrange amplifier in rack " << slot << ", " << text(amplifierId);
    // Read before the move, as it is the slot that undo has to return to.
    const std::uint32_t from = amplifier->getIndex();
    const auto history = services()->get<quibel::server::HistoryService>();
    // A move onto the amplifier's own slot still reaches moveInRack, but leaves no unit, as there
    // would be nothing to take back.
    if (!history || from == slot) {
        moveInRack(slot, amplifierId);
        return;
    }
    // Moving back puts an amplifier it swapped places with back as well.
    history->run(std::make_shared<StepCommand>([this, from, amplifierId] { moveInRack(from, amplifierId); },
                                               [this, slot, amplifierId] { moveInRack(slot, amplifierId); }),
                 "move " + amplifier->getName(), std::string());
}

// Does the move for the first run, undo and redo alike. Example: A is in slot 2 and B in slot 5.
// Moving A to 5 puts B in 2 and A in 5; undo moves A to 2, finds B there and sends it back to 5.
void WorkflowService::moveInRack(std::uint32_t slot, const Id& amplifierId)
{
    // Looked up by id on each run, since an undo may come long after the pointer of the first run
    // has gone.
    Amplifier* amplifier = find<Amplifier>(amplifierId);
    if (!amplifier)
        return; // removed since: nothing to move
    auto& amplifiers = require<AmplifierService>();
    // Must be read before an index is changed; it is the slot the occupant is sent to.
    const std::uint32_t from = amplifier->getIndex();
    if (const AmplifierRack* rack = amplifier->getRack())
        if (Amplifier* occupant = inSlot(rack, slot))
            amplifiers.setIndex(occupant, from);
    // Comes after the search for the occupant. Moved first, this amplifier would itself be found
    // in the target slot and the other one could be missed.
    amplifiers.setIndex(amplifier, slot);
}

void WorkflowService::deleteAmplifierFromRack(const Id& amplifierId)
{
    // The name is captured before the edit runs; afterwards the id may no longer find the
    // amplifier and the label would lack it.
    undoable([name = amplifierName(amplifierId)] { return "remove " + name; }, [&] {
        QB_LOG_INFO << "Delete amplifier " << text(amplifierId);
        Amplifier* amplifier = find<Amplifier>(amplifierId);
        AmplifierRack* rack = db()->first<AmplifierRack>();
        if (!amplifier || !rack)
            return;
        // Removal goes through the rack service, the counterpart of the addAmplifier call used
        // when placing one.
        require<AmplifierRackService>().removeAmplifier(rack, amplifier);
        clearSystemPresetsIfUsed();
    });
}

// Runs straight through to the service without `undoable`, so switching identification leaves no
// undo unit.
void WorkflowService::identifyAmp(const Id& amplifierId, bool on)
{
    Amplifier* amplifier = find<Amplifier>(amplifierId);
    if (!amplifier)
        return;
    QB_LOG_INFO << "Identify amplifier " << text(amplifierId) << ", " << flag(on);
    require<AmplifierService>().identify(amplifier, on);
}

void WorkflowService::setDiscoveredDeviceFind(const Id& discoveredDeviceId, bool active)
{
    // An id no longer in the list of found devices is ignored, and like identifyAmp this makes no
    // unit.
    if (DiscoveredDevice* device = find<DiscoveredDevice>(discoveredDeviceId))
        require<DiscoveredDeviceService>().setFindActive(device, active);
}

// Not undoable: the call makes no history unit. The file name is handed on unchecked by this
// method.
void WorkflowService::amplifierUpdateFirmware(const Id& amplifierId, const std::string& fileName)
{
    Amplifier* amplifier = find<Amplifier>(amplifierId);
    if (!amplifier)
        return;
    QB_LOG_INFO << "Try to update firmware of amplifier " << text(amplifierId) << ": " << fileName;
    require<AmplifierService>().updateFirmware(amplifier, fileName);
}

void WorkflowService::setAmplifierBridged(const Id& amplifierId, bool bridged)
{
    // The same label is used for switching bridging on and off.
    undoable([this, amplifierId] { return "bridge " + amplifierName(amplifierId); }, [&] {
        Amplifier* amplifier = find<Amplifier>(amplifierId);
        if (!amplifier)
            return;
        // Bridged, the second channel carries nothing of its own: no group may keep it.
        if (bridged && !amplifier->getBridged()) {
            // Channels are found by their index, not by their place in the list; counting starts
            // at 0, so the second channel has index 1.
            AmplifierChannel* second = nullptr;
            for (AmplifierChannel* channel : amplifier->channels()) {
                if (channel && channel->getIndex() == 1) {
                    second = channel;
                    break;
                }
            }
            // An amplifier without such a channel skips the group clean-up but is still bridged
            // below.
            if (second) {
                auto& configGroups = require<ConfigGroupService>();
                // Each config group is asked, not only those that hold the channel. This happens
                // before the amplifier is switched, and inside the same edit, so one undo brings
                // back both the memberships and the bridging.
                for (ConfigGroup* group : db()->all<ConfigGroup>())
                    configGroups.deselectChannel(group, second);
                auto& controlGroups = require<ControlGroupService>();
                for (ControlGroup* group : db()->all<ControlGroup>())
                    controlGroups.deselectChannel(group, second);
            }
        }
        // Clears every stored system preset too, whether one counts as used or not.
        require<AmplifierService>().setBridged(amplifier, bridged, false);
    });
}

// ---- group members -------------------------------------------------------------------------

namespace {

// What differs between the two kinds of group when a channel joins or leaves one.
template <typename Group>
struct Membership;
// The general template has no body, so using selectChannel with another kind of group stops at
// compile time until a specialisation like this one is written.
template <>
struct Membership<ConfigGroup> {
    using Service = ConfigGroupService;
    // Only used in the log line of selectChannel.
    static constexpr const char* kind = "config group";
    static void join(Service& groups, ConfigGroup* group, AmplifierChannel* channel) { groups.selectChannel(group, channel); }
};
template <>
struct Membership<ControlGroup> {
    using Service = ControlGroupService;
    static constexpr const char* kind = "control group";
    // Joining its only group, a channel takes the group's agreed mute.
    static void join(Service& groups, ControlGroup* group, AmplifierChannel* channel)
    {
        groups.selectChannel(group, channel, true);
    }
};

} // namespace

// One body for both kinds of group; Membership supplies the service, the log word and the way to
// join. Leaving is the same call for both and needs no entry there.
template <typename Group>
void WorkflowService::selectChannel(const Id& groupId, const Id& channelId, bool selected)
{
    using Kind = Membership<Group>;
    // Captures by value and is called after the edit.
    const auto label = [this, groupId, channelId, selected] { return membershipLabel(groupId, channelId, selected); };
    undoable(label, [&] {
        Group* group = find<Group>(groupId);
        // The channel is looked up only when the group was found, so the single null check below
        // covers both.
        AmplifierChannel* channel = group ? find<AmplifierChannel>(channelId) : nullptr;
        if (!channel)
            return;
        QB_LOG_INFO << "Select channel " << text(channelId) << " in " << Kind::kind << " " << text(groupId) << ": "
                    << flag(selected);
        auto& groups = require<typename Kind::Service>();
        if (selected)
            Kind::join(groups, group, channel);
        else
            groups.deselectChannel(group, channel);
        // The stored presets no longer match a changed configuration.
        if constexpr (std::is_same_v<Group, ConfigGroup>)
            clearSystemPresetsIfUsed();
    });
}

// ---- config groups -------------------------------------------------------------------------

void WorkflowService::configGroupCreate(const Id& configGroupId, const std::string& label)
{
    // The label is read from the created group, not from the argument, and so shows the text the
    // group really got.
    undoable([this, configGroupId] { return "create " + groupLabel(configGroupId); }, [&] {
        // The caller chooses the new id, so it must not belong to an existing entity. Both
        // refusals leave the database as it was.
        if (idInUse(configGroupId) || db()->all<ConfigGroup>().size() >= kMaxConfigGroups)
            return;
        QB_LOG_INFO << "Create config group " << text(configGroupId) << ", " << label;
        require<ConfigGroupService>().create(configGroupId, label);
        clearSystemPresetsIfUsed();
    });
}

void WorkflowService::configGroupDestroy(const Id& configGroupId)
{
    // Captured up front, as the group cannot be found by its id once it is destroyed.
    undoable([label = groupLabel(configGroupId)] { return "delete " + label; }, [&] {
        ConfigGroup* group = find<ConfigGroup>(configGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Delete config group " << text(configGroupId);
        require<ConfigGroupService>().destroy(group);
        clearSystemPresetsIfUsed();
    });
}

void WorkflowService::configGroupSelectChannel(const Id& configGroupId, const Id& channelId, bool selected)
{
    selectChannel<ConfigGroup>(configGroupId, channelId, selected);
}

void WorkflowService::configGroupLoadSpeakerSettingByFilename(const Id& configGroupId, const std::string& fileName)
{
    undoable([this, configGroupId] { return "speaker setting " + groupLabel(configGroupId); }, [&] {
        ConfigGroup* group = find<ConfigGroup>(configGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Load speaker settings by filename " << text(configGroupId) << ", " << fileName;
        // Presets are cleared only when the service reports that the file was loaded; a failed
        // load keeps them. Unlike a membership change, a loaded setting clears them whatever the
        // used count says.
        if (require<ConfigGroupService>().loadSpeakerSettingByFilename(group, fileName))
            clearAllPresets();
    });
}

void WorkflowService::configGroupClearSpeakerSetting(const Id& configGroupId)
{
    undoable([this, configGroupId] { return "clear speaker setting " + groupLabel(configGroupId); }, [&] {
        ConfigGroup* group = find<ConfigGroup>(configGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Clear speaker settings of config group " << text(configGroupId);
        require<ConfigGroupService>().clearSpeakerSetting(group);
        // No result is checked here: once the group is found, clearing its speaker setting clears
        // the presets too.
        clearAllPresets();
    });
}

// ---- control groups ------------------------------------------------------------------------

void WorkflowService::controlGroupCreate(const Id& controlGroupId, const std::string& label)
{
    undoable([this, controlGroupId] { return "create " + groupLabel(controlGroupId); }, [&] {
        // Same id and limit rules as for config groups, but control groups have their own limit,
        // and creating one does not clear stored presets.
        if (idInUse(controlGroupId) || db()->all<ControlGroup>().size() >= kMaxControlGroups)
            return;
        QB_LOG_INFO << "Create control group " << text(controlGroupId) << ": " << label;
        require<ControlGroupService>().create(controlGroupId, label);
    });
}

void WorkflowService::controlGroupCreateFromConfigGroup(const Id& configGroupId, const Id& controlGroupId)
{
    undoable([this, controlGroupId] { return "create " + groupLabel(controlGroupId); }, [&] {
        if (idInUse(controlGroupId) || db()->all<ControlGroup>().size() >= kMaxControlGroups)
            return;
        // The source is checked before the new group is made, so an unknown config group does not
        // leave an empty control group behind.
        const ConfigGroup* source = find<ConfigGroup>(configGroupId);
        if (!source)
            return;
        QB_LOG_INFO << "Create control group " << text(controlGroupId) << " from config group " << text(configGroupId);
        auto& groups = require<ControlGroupService>();
        // Takes the label of the config group as it is now; the two groups are not kept in step by
        // this method later on.
        ControlGroup* group = groups.create(controlGroupId, source->getLabel());
        if (!group)
            return;
        // Works on a copy of the member list, so the loop does not depend on the source's own list
        // while channels join the new group.
        const std::vector<AmplifierChannel*> members = source->selecteds();
        // Joins with the same flag as Membership<ControlGroup>::join, so channels added here
        // follow the same mute rule as channels added one by one.
        for (AmplifierChannel* channel : members)
            groups.selectChannel(group, channel, true);
    });
}

void WorkflowService::controlGroupDestroy(const Id& controlGroupId)
{
    // The label is taken before the group goes, as in configGroupDestroy.
    undoable([label = groupLabel(controlGroupId)] { return "delete " + label; }, [&] {
        ControlGroup* group = find<ControlGroup>(controlGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Delete control group " << text(controlGroupId);
        require<ControlGroupService>().destroy(group, true);
    });
}

void WorkflowService::controlGroupSelectChannel(const Id& controlGroupId, const Id& channelId, bool selected)
{
    selectChannel<ControlGroup>(controlGroupId, channelId, selected);
}

void WorkflowService::controlGroupSelectPeq(const Id& controlGroupId, bool active)
{
    // The label names the filter and the group but not the direction, so switching on and
    // switching off read alike in the undo list.
    undoable([this, controlGroupId] { return "PEQ of " + groupLabel(controlGroupId); }, [&] {
        ControlGroup* group = find<ControlGroup>(controlGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Select PEQ feature in control group " << text(controlGroupId) << ": " << flag(active);
        require<ControlGroupService>().selectPeq(group, active);
    });
}

void WorkflowService::controlGroupSelectGeq(const Id& controlGroupId, bool active)
{
    undoable([this, controlGroupId] { return "GEQ of " + groupLabel(controlGroupId); }, [&] {
        ControlGroup* group = find<ControlGroup>(controlGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Select GEQ feature in control group " << text(controlGroupId) << ": " << flag(active);
        require<ControlGroupService>().selectGeq(group, active);
    });
}

void WorkflowService::controlGroupSelectDelay(const Id& controlGroupId, bool active)
{
    undoable([this, controlGroupId] { return "delay of " + groupLabel(controlGroupId); }, [&] {
        ControlGroup* group = find<ControlGroup>(controlGroupId);
        if (!group)
            return;
        QB_LOG_INFO << "Select DELAY feature in control group " << text(controlGroupId) << ": " << flag(active);
        require<ControlGroupService>().selectDelay(group, active);
    });
}

// Goes directly to the service and makes no undo unit, unlike the other control group edits here.
void WorkflowService::controlGroupResolveErrors(const Id& controlGroupId)
{
    ControlGroup* group = find<ControlGroup>(controlGroupId);
    if (!group)
        return;
    QB_LOG_INFO << "Resolve errors of control group " << text(controlGroupId);
    require<ControlGroupService>().resolveErrors(group);
}

void WorkflowService::setControlGroupIndex(const Id& controlGroupId, std::int32_t indexOffset)
{
    // The value is handed on as a signed offset, not as a target position, and no range is checked
    // here.
    undoable([this, controlGroupId] { return "order " + groupLabel(controlGroupId); }, [&] {
        if (ControlGroup* group = find<ControlGroup>(controlGroupId))
            require<ControlGroupService>().setIndex(group, indexOffset);
    });
}

// ---- equalisers ----------------------------------------------------------------------------

void WorkflowService::flattenPeq(const Id& eqFilterBankId)
{
    // The label names no group, since the method is given only the id of the bank.
    undoable([] { return std::string("flatten PEQ"); }, [&] {
        if (PEQFilterBank* bank = find<PEQFilterBank>(eqFilterBankId))
            require<PEQFilterBankService>().flatten(bank);
    });
}

void WorkflowService::flattenGeq(const Id& eqFilterBankId)
{
    undoable([] { return std::string("flatten GEQ"); }, [&] {
        if (GEQFilterBank* bank = find<GEQFilterBank>(eqFilterBankId))
            require<GEQFilterBankService>().flatten(bank);
    });
}

// ---- system presets ------------------------------------------------------------------------

void WorkflowService::storeSystemPreset(const Id& systemPresetId, const std::string& description, std::uint32_t gpi)
{
    // The label is built after the store, so it shows the name the preset has by then.
    undoable([this, systemPresetId] { return "store " + presetName(systemPresetId); }, [&] {
        SystemPreset* preset = find<SystemPreset>(systemPresetId);
        Scene* scene = db()->first<Scene>();
        // Storing fills a preset entity that already exists; an unknown id is refused and does not
        // create one.
        if (!preset || !scene)
            return;
        QB_LOG_INFO << "Store system preset " << text(systemPresetId);
        require<SceneService>().store(scene, preset, description, gpi);
    });
}

void WorkflowService::recallSystemPreset(const Id& systemPresetId)
{
    // A recall is captured like other edits, so what it changed in the database can be taken back
    // as one unit.
    undoable([this, systemPresetId] { return "recall " + presetName(systemPresetId); }, [&] {
        SystemPreset* preset = find<SystemPreset>(systemPresetId);
        Scene* scene = db()->first<Scene>();
        if (!preset || !scene)
            return;
        QB_LOG_INFO << "Recall system preset " << text(systemPresetId);
        require<SceneService>().recall(scene, preset);
    });
}

void WorkflowService::clearSystemPreset(const Id& systemPresetId)
{
    // Read before clearing, so the label keeps the name the preset had until then.
    undoable([name = presetName(systemPresetId)] { return "clear " + name; }, [&] {
        SystemPreset* preset = find<SystemPreset>(systemPresetId);
        Scene* scene = db()->first<Scene>();
        if (!preset || !scene)
            return;
        QB_LOG_INFO << "Clear system preset " << text(systemPresetId);
        require<SceneService>().clear(scene, preset);
    });
}

} // namespace pelko::server
