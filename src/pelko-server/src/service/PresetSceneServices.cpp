// System presets with their control-group snapshots, and the scene that counts and assigns them.

#include <pelko-server/service/PresetSceneServices.h>

#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/LimiterFaderServices.h>

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-database/EntitySerializer.h>

#include <quibelcommon-log/Log.h>

#include <boost/uuid/uuid_io.hpp>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pelko::server {
namespace {

using quibel::server::Entity;
using quibel::server::EntityJsonSerializer;

// Runs the serializer on the data and never leaves it pointing there.
template <typename Work>
void withData(EntityJsonSerializer& serializer, nlohmann::json* data, Work work)
{
    serializer.setOutputData(data);
    try {
        work();
    } catch (...) {
        // An exception still reaches the caller, but only after the pointer is cleared, because
        // the data may be a local that dies during unwinding.
        serializer.setOutputData(nullptr);
        throw;
    }
    serializer.setOutputData(nullptr);
}

template <typename Bank>
void collectBank(std::vector<Entity*>& entities, Bank* bank)
{
    if (!bank)
        return;
    entities.push_back(bank);
    for (Entity* point : bank->eqs())
        if (point)
            entities.push_back(point);
}

// Gives null for an unset id, for an id the snapshot lacks and for an entity of another type. The
// snapshot keeps ownership, so the pointer is good only while that map lives.
template <typename T>
T* inSnapshot(const SystemPresetService::Snapshot& snapshot, const boost::optional<boost::uuids::uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = snapshot.find(*id);
    return found == snapshot.end() ? nullptr : dynamic_cast<T*>(found->second.get());
}

} // namespace

SystemPresetService::~SystemPresetService() = default;

// One existing preset is enough to skip the seeding, so presets already in the database are never
// doubled.
void SystemPresetService::loaded()
{
    if (db()->first<SystemPreset>())
        return;
    for (std::int32_t index = 0; index < kPresetCount; ++index)
        create(index);
}

SystemPreset* SystemPresetService::create(std::int32_t index)
{
    const auto preset = make<SystemPreset>();
    preset->setEmpty(true, false);
    // Names count from 1 while indexes count from 0: index 0 becomes "U1" and index 9 becomes
    // "U10".
    preset->setName("U" + std::to_string(index + 1), false);
    preset->setData("", false);
    preset->setDescription("", false);
    preset->setIndex(index, false);
    preset->setWarning(false, false);
    db()->add(preset);
    return preset.get();
}

// Flattens each control group into a list of itself, its delay, fader, filter banks with their
// points and VU, then writes that list sorted by class. Nothing is nested, so the parts find each
// other again by id when readSnapshot loads the text.
std::string SystemPresetService::snapshotText()
{
    std::vector<Entity*> entities;
    for (ControlGroup* group : db()->all<ControlGroup>()) {
        entities.push_back(group);
        if (group->getDelay())
            entities.push_back(group->getDelay());
        if (group->getFader())
            entities.push_back(group->getFader());
        collectBank(entities, group->getGeq());
        collectBank(entities, group->getPeq());
        if (group->getVu())
            entities.push_back(group->getVu());
    }
    // Members by class name, which the object keeps in ascending order.
    nlohmann::json document;
    for (const Entity* entity : entities) {
        const auto serializer = db()->serializer<EntityJsonSerializer>(entity);
        if (serializer)
            withData(*serializer, &document[serializer->entityClassName()], [&] { serializer->serialize(entity); });
    }
    // Without control groups the document is still null and dumps as "null", which readSnapshot
    // accepts as an empty snapshot.
    return document.dump(0);
}

// Builds the entities first, keyed by id, and links them afterwards. It throws when the text is
// neither an object nor null, or when a known class does not hold a list; recall relies on that to
// give up before it changes anything.
SystemPresetService::Snapshot SystemPresetService::readSnapshot(const std::string& text) const
{
    const nlohmann::json document = quibel::server::parseBoundedJson(text);
    if (!document.is_object() && !document.is_null())
        throw std::runtime_error("not an object");
    Snapshot snapshot;
    for (auto member = document.begin(); member != document.end(); ++member) {
        // A class name without a serializer is skipped with its whole list and does not count as
        // damage.
        const auto serializer = db()->serializer<EntityJsonSerializer>(member.key());
        if (!serializer)
            continue;
        if (!member.value().is_array())
            throw std::runtime_error(member.key() + " is not a list");
        for (const auto& element : member.value()) {
            nlohmann::json input = element;
            std::shared_ptr<Entity> entity;
            withData(*serializer, &input, [&] { entity = serializer->deserialize(); });
            if (entity)
                snapshot[entity->id()] = entity;
        }
    }
    const auto lookup = [&snapshot](const boost::uuids::uuid& id) -> Entity* {
        const auto found = snapshot.find(id);
        return found == snapshot.end() ? nullptr : found->second.get();
    };
    // Linking waits until every list is read, since an entity may refer to one from a later list.
    // The targets belong to the snapshot itself.
    for (const auto& entry : snapshot)
        entry.second->resolvePointers(lookup);
    return snapshot;
}

// Only the control groups go into the preset's own data. The amplifiers are told to store under
// the same index, which ties both halves together for recall.
void SystemPresetService::store(SystemPreset* preset, const std::string& description)
{
    if (!preset)
        return;
    QB_LOG_INFO << "Storing system preset " << preset->strId();
    preset->setDescription(description, false);
    preset->setData(snapshotText(), false);
    preset->setEmpty(false, false);
    auto& amplifiers = require<AmplifierService>();
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifiers.storePreset(amplifier, std::uint32_t(preset->getIndex()), description);
}

void SystemPresetService::recall(SystemPreset* preset)
{
    if (!preset || preset->getEmpty())
        return;
    QB_LOG_INFO << "Recalling system preset " << preset->strId();
    // Read before anything goes: damaged data must not cost the groups there are.
    Snapshot snapshot;
    try {
        snapshot = readSnapshot(preset->getData());
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "System preset " << preset->getName() << " holds no readable snapshot: " << e.what();
        return;
    }
    // Muting comes before the groups are destroyed and the amplifiers load, so the channels are
    // already muted while both change.
    auto& faders = require<RelativeFaderService>();
    for (AmplifierChannel* channel : db()->all<AmplifierChannel>())
        faders.setMute(channel->getFader(), true, false);
    auto& groups = require<ControlGroupService>();
    for (ControlGroup* group : db()->all<ControlGroup>())
        groups.destroy(group, false);
    replayAmplifierRecall(snapshot, preset->getIndex());
    replayControlGroupRecall(snapshot, preset->getIndex());
}

// The snapshot is not consulted: every amplifier in the database is told to load the slot with
// this index.
void SystemPresetService::replayAmplifierRecall(const Snapshot&, std::int32_t index)
{
    QB_LOG_INFO << "Loading presets in amps which were part of the preset";
    auto& amplifiers = require<AmplifierService>();
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifiers.loadPreset(amplifier, std::uint32_t(index));
}

void SystemPresetService::replayControlGroupRecall(const Snapshot& snapshot, std::int32_t)
{
    QB_LOG_INFO << "Recreating control groups";
    // These pointers lead into the snapshot, which must outlive the loop below. Ascending ids fix
    // the order in which the groups are recreated.
    std::vector<ControlGroup*> stored;
    for (const auto& entry : snapshot) // ascending ids
        if (auto* group = dynamic_cast<ControlGroup*>(entry.second.get()))
            stored.push_back(group);
    if (stored.empty())
        return;
    auto& groups = require<ControlGroupService>();
    auto& faders = require<RelativeFaderService>();
    auto& delays = require<DelayService>();
    auto& geqs = require<GEQFilterBankService>();
    auto& peqs = require<PEQFilterBankService>();
    for (const ControlGroup* old : stored) {
        RelativeFader* fader = inSnapshot<RelativeFader>(snapshot, old->faderId());
        Delay* delay = inSnapshot<Delay>(snapshot, old->delayId());
        GEQFilterBank* geq = inSnapshot<GEQFilterBank>(snapshot, old->geqId());
        PEQFilterBank* peq = inSnapshot<PEQFilterBank>(snapshot, old->peqId());
        // A group that lacks one of its four blocks ends the replay: groups with lower ids stay
        // recreated, while this one and those after it are not created.
        if (!fader || !delay || !geq || !peq)
            return;
        const boost::uuids::uuid id = quibel::server::random_uuid();
        QB_LOG_INFO << "Recreating control group (" << old->getLabel() << ") " << old->strId() << " as "
                    << boost::uuids::to_string(id);
        ControlGroup* group = groups.create(id, old->getLabel());
        group->setIndex(old->getIndex(), false);
        group->setModel(old->getModel(), false);
        group->setColorKey(old->getColorKey(), false);
        group->setPeqSelected(old->getPeqSelected(), false);
        group->setGeqSelected(old->getGeqSelected(), false);
        group->setDelaySelected(old->getDelaySelected(), false);
        faders.transfer(fader, group->getFader());
        delays.transfer(delay, group->getDelay());
        geqs.transfer(geq, group->getGeq());
        peqs.transfer(peq, group->getPeq());
        // The ids refer to channels in the live database, not in the snapshot, so a channel that
        // no longer exists is passed over.
        for (const boost::uuids::uuid& channelId : old->selectedIds())
            if (AmplifierChannel* channel = db()->get<AmplifierChannel>(channelId))
                groups.selectChannel(group, channel, false);
        // The stored values went in once before the group had channels and go in again now that it
        // has them. The fader is always repeated; delay, GEQ and PEQ only where the group's
        // selected flag is set.
        faders.transfer(fader, group->getFader());
        if (group->getDelaySelected())
            delays.transfer(delay, group->getDelay());
        if (group->getGeqSelected())
            geqs.transfer(geq, group->getGeq());
        if (group->getPeqSelected())
            peqs.transfer(peq, group->getPeq());
    }
}

// The preset entity stays, with its name, index and description; only its data goes and the empty
// flag returns, which makes recall ignore it.
void SystemPresetService::clear(SystemPreset* preset)
{
    if (!preset)
        return;
    preset->setData("", false);
    preset->setEmpty(true, false);
    auto& amplifiers = require<AmplifierService>();
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifiers.clearPreset(amplifier, std::uint32_t(preset->getIndex()));
}

// ---- scene -----------------------------------------------------------------------------------

SceneService::~SceneService() = default;

void SceneService::loaded()
{
    if (db()->first<Scene>())
        return;
    const auto scene = make<Scene>();
    scene->setSelected(nullptr);
    scene->setGpi1Preset(nullptr);
    scene->setGpi2Preset(nullptr);
    db()->add(scene);
}

// Inputs 1 and 2 are remembered in the scene; another number leaves the scene as it is but still
// goes to the amplifiers. A null preset removes the assignment and is sent to them as index -1.
void SceneService::assignGpi(Scene* scene, std::uint32_t gpi, SystemPreset* preset)
{
    if (!scene)
        return;
    if (gpi == 1)
        scene->setGpi1Preset(preset);
    else if (gpi == 2)
        scene->setGpi2Preset(preset);
    auto& amplifiers = require<AmplifierService>();
    for (Amplifier* amplifier : db()->all<Amplifier>())
        amplifiers.setGpiPreset(amplifier, preset ? preset->getIndex() : -1, gpi);
}

void SceneService::store(Scene* scene, SystemPreset* preset, const std::string& description, std::uint32_t gpi)
{
    const auto presets = services()->get<SystemPresetService>();
    if (!presets || !scene || !preset)
        return;
    // Read before the store below clears the flag; afterwards a first store could not be told from
    // an overwrite, and only a first store may raise the used count.
    const bool wasEmpty = preset->getEmpty();
    scene->setSelected(preset);
    presets->store(preset, description);
    // The old assignment goes before the new one is made. A preset on input 1 that is stored with
    // gpi 2 first clears input 1 and then takes input 2; with gpi 0 it ends up off input 1.
    if (scene->getGpi1Preset() == preset)
        assignGpi(scene, 1, nullptr);
    else if (scene->getGpi2Preset() == preset)
        assignGpi(scene, 2, nullptr);
    if (gpi != 0)
        assignGpi(scene, gpi, preset);
    if (wasEmpty)
        scene->setUsedCount(scene->getUsedCount() + 1, false);
}

void SceneService::recall(Scene* scene, SystemPreset* preset)
{
    if (!scene || !preset)
        return;
    scene->setSelected(preset);
    require<SystemPresetService>().recall(preset);
}

void SceneService::clear(Scene* scene, SystemPreset* preset)
{
    // Leaving on an empty preset keeps the used count from being lowered twice for the same slot.
    if (!scene || !preset || preset->getEmpty())
        return;
    if (scene->getSelected() == preset)
        scene->setSelected(nullptr);
    if (scene->getGpi1Preset() == preset)
        assignGpi(scene, 1, nullptr);
    if (scene->getGpi2Preset() == preset)
        assignGpi(scene, 2, nullptr);
    require<SystemPresetService>().clear(preset);
    // A count read from an older project may be lower than the presets in use.
    if (scene->getUsedCount() > 0)
        scene->setUsedCount(scene->getUsedCount() - 1, false);
}

namespace {

// The user preset of a slot name ("U01": 0); none for a factory preset or no name.
std::optional<std::int32_t> userPresetOf(const std::string& slot)
{
    // Accepts "U" with one to three digits, so "U1", "U01" and "U001" all mean index 0. The length
    // limit also keeps the number at 999 or less, far from overflow.
    if (slot.size() < 2 || slot[0] != 'U' || slot.size() > 4)
        return std::nullopt;
    std::int32_t number = 0;
    for (std::size_t k = 1; k < slot.size(); ++k) {
        if (slot[k] < '0' || slot[k] > '9')
            return std::nullopt;
        // For "U12" the number goes from 0 to 1 and then to 1 * 10 + 2 = 12, which returns index
        // 11. "U00" ends at 0 and gives none.
        number = number * 10 + (slot[k] - '0');
    }
    if (number < 1)
        return std::nullopt;
    return number - 1;
}

} // namespace

// Makes the selection mirror what the online amplifiers play. It recalls nothing; a disagreement,
// a slot that is no user preset or an empty preset clears the selection.
void SceneService::followAmplifiers(Scene* scene)
{
    if (!scene)
        return;
    std::optional<std::int32_t> played;
    bool agree = true;
    bool any = false;
    for (const Amplifier* amplifier : db()->all<Amplifier>()) {
        if (!amplifier->getOnline())
            continue;
        const auto slot = userPresetOf(amplifier->getPresetSlot());
        // The first online amplifier only needs a user preset; each later one must also match the
        // one before. For U02, U02, U03 the flag goes true, true, false, and it can't become true
        // again.
        agree = agree && slot && (!any || slot == played);
        played = slot;
        any = true;
    }
    // With no amplifier online there is nothing to follow, so the selection stays as it was.
    if (!any)
        return;
    SystemPreset* shown = nullptr;
    // The flag can still be true here only if every online amplifier gave a user preset, so played
    // holds a value.
    if (agree)
        for (SystemPreset* preset : db()->all<SystemPreset>())
            if (preset->getIndex() == *played && !preset->getEmpty())
                shown = preset;
    if (scene->getSelected() != shown)
        scene->setSelected(shown);
}

void SceneService::clearAll(Scene* scene)
{
    if (!scene)
        return;
    for (SystemPreset* preset : db()->all<SystemPreset>())
        clear(scene, preset);
    // Each clear lowers the count by one, so a count that started above the number of presets in
    // use would otherwise stay above zero.
    scene->setUsedCount(0, false);
}

} // namespace pelko::server
