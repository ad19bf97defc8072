#include <pelko-server/controller/EntityControllers.h>

#include "UpdateRules.h"

#include <pelko-server/entity/Entities.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/ServiceRegistration.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/ProjectChangeService.h>
#include <quibelserver-common/Uuid.h>
#include <quibelcommon-common/Utf8.h>
#include <quibelserver-model/EntityContext.h>

#include <boost/uuid/name_generator_sha1.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace pelko::server {
namespace {

using quibel::server::EntityContext;
using quibel::server::replyStatus;
using Replier = std::weak_ptr<quibel::server::IHuxReplier>;
using Request = std::shared_ptr<quibel::server::HuxRequest>;
using Status = quibel::common::HuxStatus;

// An enumerator field as its signed 16-bit value, handed to the setter's enumeration.
struct EnumValue {
    std::int16_t value;
    template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
    operator E() const
    {
        return static_cast<E>(value);
    }
};

const flatbuffers::Table* tableOf(const void* root)
{
    return reinterpret_cast<const flatbuffers::Table*>(root);
}

bool readBool(const void* t, flatbuffers::voffset_t field) { return tableOf(t)->GetField<std::uint8_t>(field, 0) != 0; }
double readDouble(const void* t, flatbuffers::voffset_t field) { return tableOf(t)->GetField<double>(field, 0.0); }
float readFloat(const void* t, flatbuffers::voffset_t field) { return tableOf(t)->GetField<float>(field, 0.0f); }
EnumValue readEnum(const void* t, flatbuffers::voffset_t field)
{
    return EnumValue{tableOf(t)->GetField<std::int16_t>(field, 0)};
}
std::string readText(const void* t, flatbuffers::voffset_t field)
{
    const auto* text = tableOf(t)->GetPointer<const flatbuffers::String*>(field);
    return text ? quibel::common::utf8::valid(text->c_str()) : std::string();
}

// Thresholds in volts (peak) are read as any number and tested as voltages.
double readVpk(const void* t, flatbuffers::voffset_t field) { return readDouble(t, field); }

// What each kind of applied field accepts; key is the field's name, method the setter it goes to.
// Non-finite numbers have no form in the project file, and every number reaches the amplifier as
// a float: one beyond a float's range would become infinite there and come back so. An
// enumerator must be one of the setter's enumeration; a text no longer than the field holds.
template <typename Method>
bool acceptedBool(const void*, flatbuffers::voffset_t, const char*, Method)
{
    return true;
}
template <typename Method>
bool acceptedDouble(const void* t, flatbuffers::voffset_t field, const char*, Method)
{
    return std::fabs(readDouble(t, field)) <= std::numeric_limits<float>::max();
}
template <typename Method>
bool acceptedFloat(const void* t, flatbuffers::voffset_t field, const char*, Method)
{
    return std::isfinite(readFloat(t, field));
}
template <typename Method>
bool acceptedVpk(const void* t, flatbuffers::voffset_t field, const char*, Method)
{
    return PeakLimiterService::validThresholdVpk(readVpk(t, field));
}
template <typename S, typename Entity, typename E, typename... Rest>
bool acceptedEnum(const void* t, flatbuffers::voffset_t field, const char*, void (S::*)(Entity*, E, Rest...))
{
    return isKnown(static_cast<E>(readEnum(t, field)));
}
template <typename Method>
bool acceptedText(const void* t, flatbuffers::voffset_t field, const char* key, Method)
{
    const auto* text = tableOf(t)->GetPointer<const flatbuffers::String*>(field);
    return !text || text->size() <= maxTextBytes(key);
}

bool present(const void* t, flatbuffers::voffset_t field)
{
    return quibel::server::fbcontroller::hasField(tableOf(t), field);
}

// Namespace of the keys of a fader's set of applied fields: a name-based (version 5) key never
// equals the random (version 4) field constants that the device's own jobs are keyed with.
const boost::uuids::uuid FieldSetNamespace = quibel::server::UuidFromS("6f1d2a4e-93c7-4b8e-a0d5-27e4c1b9f360");

template <typename E>
struct Rules;

#define PELKO_NOTHING(...)
#define PELKO_REFUSED_FIELD(C, FIELD) fbs::C::VT_##FIELD,
#define PELKO_ACCEPTED_FIELD(C, FIELD, Kind, method, Flag)                                         \
    &&(!present(t, fbs::C::VT_##FIELD) || accepted##Kind(t, fbs::C::VT_##FIELD, C::FIELD_##FIELD, &Service::method))
#define PELKO_FLAG_Request , false
#define PELKO_FLAG_Plain
// The fields that mask carries, with the values of t.
#define PELKO_APPLY_FIELD(C, FIELD, Kind, method, Flag)                                            \
    if (present(mask, fbs::C::VT_##FIELD))                                                         \
        service.method(entity, read##Kind(t, fbs::C::VT_##FIELD) PELKO_FLAG_##Flag);
#define PELKO_FIELD_NAME(C, FIELD, Kind, method, Flag)                                             \
    if (present(t, fbs::C::VT_##FIELD))                                                            \
        names += #FIELD ",";
#define PELKO_FIELD_KEY(C, FIELD, Kind, method, Flag)                                              \
    if (present(t, fbs::C::VT_##FIELD))                                                            \
        keys.push_back(C::FIELD_##FIELD);

#define PELKO_RULES(Class, Export, ServiceType, Post)                                              \
    template <>                                                                                    \
    struct Rules<Class> {                                                                          \
        using Table = fbs::Class;                                                                  \
        using Service = ServiceType;                                                               \
        static constexpr std::initializer_list<flatbuffers::voffset_t> refused = {                 \
            PELKO_UPDATE_##Class(Class, PELKO_REFUSED_FIELD, PELKO_NOTHING)};                      \
        static bool accepted([[maybe_unused]] const Table* t)                                      \
        {                                                                                          \
            return true PELKO_UPDATE_##Class(Class, PELKO_NOTHING, PELKO_ACCEPTED_FIELD);          \
        }                                                                                          \
        template <typename S>                                                                      \
        static void apply([[maybe_unused]] S& service, [[maybe_unused]] Class* entity,             \
                          [[maybe_unused]] const Table* mask, [[maybe_unused]] const Table* t)     \
        {                                                                                          \
            PELKO_UPDATE_##Class(Class, PELKO_NOTHING, PELKO_APPLY_FIELD)                          \
        }                                                                                          \
        static std::string appliedNames([[maybe_unused]] const Table* t)                           \
        {                                                                                          \
            std::string names;                                                                     \
            PELKO_UPDATE_##Class(Class, PELKO_NOTHING, PELKO_FIELD_NAME) return names;             \
        }                                                                                          \
        /* The entity's field names of the applied fields t carries. */                            \
        static std::vector<const char*> appliedKeys([[maybe_unused]] const Table* t)               \
        {                                                                                          \
            std::vector<const char*> keys;                                                         \
            PELKO_UPDATE_##Class(Class, PELKO_NOTHING, PELKO_FIELD_KEY) return keys;               \
        }                                                                                          \
    };
PELKO_ENTITY_CONTROLLERS(PELKO_RULES)

// Tests that need the entity's own values, made on the worker: a temperature is tested in the
// unit it is shown in, the update's own or the setting's.
template <typename E, typename Table>
bool acceptedOn(const E&, const Table*)
{
    return true;
}

bool acceptedOn(const SystemSetting& setting, const fbs::SystemSetting* t)
{
    if (!present(t, fbs::SystemSetting::VT_TEMPERATURE))
        return true;
    const TemperatureUnit unit = present(t, fbs::SystemSetting::VT_TEMPERATUREUNIT)
                                     ? static_cast<TemperatureUnit>(readEnum(t, fbs::SystemSetting::VT_TEMPERATUREUNIT))
                                     : setting.getTemperatureUnit();
    return SystemSettingService::validTemperature(readFloat(t, fbs::SystemSetting::VT_TEMPERATURE), unit);
}

// What the menus call an update of each class that changes fields of different words.
template <typename E>
const char* changeLabel();
#define PELKO_CHANGE_LABEL(Class, text)                                                            \
    template <>                                                                                    \
    const char* changeLabel<Class>()                                                               \
    {                                                                                              \
        return text;                                                                               \
    }
PELKO_CHANGE_LABEL(SystemPreset, "system preset")
PELKO_CHANGE_LABEL(Scene, "scene")
PELKO_CHANGE_LABEL(RelativeFader, "level")
PELKO_CHANGE_LABEL(Vu, "meter")
PELKO_CHANGE_LABEL(ErrorFlags, "error flags")
PELKO_CHANGE_LABEL(PeakLimiter, "limiter")
PELKO_CHANGE_LABEL(Delay, "delay")
PELKO_CHANGE_LABEL(PEQFilterPoint, "EQ band")
PELKO_CHANGE_LABEL(PEQFilterBank, "EQ")
PELKO_CHANGE_LABEL(GEQFilterPoint, "graphic EQ band")
PELKO_CHANGE_LABEL(GEQFilterBank, "graphic EQ")
PELKO_CHANGE_LABEL(XOverFilter, "crossover")
PELKO_CHANGE_LABEL(ControlGroup, "control group")
PELKO_CHANGE_LABEL(ConfigGroup, "configuration group")
PELKO_CHANGE_LABEL(AmplifierChannelErrorFlags, "channel error flags")
PELKO_CHANGE_LABEL(AmplifierErrorFlags, "amplifier error flags")
PELKO_CHANGE_LABEL(AmplifierChannel, "channel")
PELKO_CHANGE_LABEL(Amplifier, "amplifier")
PELKO_CHANGE_LABEL(AmplifierRack, "rack")
PELKO_CHANGE_LABEL(SystemSetting, "settings")
PELKO_CHANGE_LABEL(DiscoveredDevice, "found device")
PELKO_CHANGE_LABEL(FirmwareUpdate, "firmware update")
PELKO_CHANGE_LABEL(AmplifierType, "amplifier type")
PELKO_CHANGE_LABEL(FaultJournalEntry, "fault journal entry")
#undef PELKO_CHANGE_LABEL

// What the menus call a change of one field ("mute Front Fill", "rename Stage Left"); a field
// without a row takes its class's word. No word: the change is no unit of the history
// (identifying an amplifier, a firmware update's log).
struct FieldWord {
    const char* field;
    const char* word;
};
template <typename E>
const std::vector<FieldWord>& fieldWords()
{
    static const std::vector<FieldWord> none;
    return none;
}
#define PELKO_FIELD_WORDS(Class, ...)                                                              \
    template <>                                                                                    \
    const std::vector<FieldWord>& fieldWords<Class>()                                              \
    {                                                                                              \
        static const std::vector<FieldWord> words{__VA_ARGS__};                                    \
        return words;                                                                              \
    }
PELKO_FIELD_WORDS(RelativeFader, {RelativeFader::FIELD_GAIN, "level"}, {RelativeFader::FIELD_MINVALUE, "level range"},
                  {RelativeFader::FIELD_MAXVALUE, "level range"}, {RelativeFader::FIELD_MUTE, "mute"})
PELKO_FIELD_WORDS(PeakLimiter, {PeakLimiter::FIELD_THRESHOLDVPK, "limiter threshold"},
                  {PeakLimiter::FIELD_ATTACK, "limiter attack"}, {PeakLimiter::FIELD_RELEASE, "limiter release"},
                  {PeakLimiter::FIELD_BYPASS, "limiter bypass"})
PELKO_FIELD_WORDS(Delay, {Delay::FIELD_BYPASS, "delay bypass"}, {Delay::FIELD_UNIT, "delay unit"},
                  {Delay::FIELD_DELAY, "delay"})
PELKO_FIELD_WORDS(PEQFilterPoint, {PEQFilterPoint::FIELD_BYPASS, "EQ band bypass"},
                  {PEQFilterPoint::FIELD_FREQUENCY, "EQ band frequency"}, {PEQFilterPoint::FIELD_GAIN, "EQ band gain"},
                  {PEQFilterPoint::FIELD_QUALITY, "EQ band Q"}, {PEQFilterPoint::FIELD_EQTYPE, "EQ band type"},
                  {PEQFilterPoint::FIELD_SLOPE, "EQ band slope"})
PELKO_FIELD_WORDS(PEQFilterBank, {PEQFilterBank::FIELD_BYPASS, "EQ bypass"})
PELKO_FIELD_WORDS(GEQFilterPoint, {GEQFilterPoint::FIELD_GAIN, "graphic EQ band gain"},
                  {GEQFilterPoint::FIELD_BYPASS, "graphic EQ band bypass"})
PELKO_FIELD_WORDS(GEQFilterBank, {GEQFilterBank::FIELD_QUALITY, "graphic EQ Q"},
                  {GEQFilterBank::FIELD_ENABLE, "graphic EQ on/off"})
PELKO_FIELD_WORDS(XOverFilter, {XOverFilter::FIELD_HPFREQUENCY, "high-pass frequency"},
                  {XOverFilter::FIELD_HPTYPE, "high-pass type"}, {XOverFilter::FIELD_LPFREQUENCY, "low-pass frequency"},
                  {XOverFilter::FIELD_LPTYPE, "low-pass type"}, {XOverFilter::FIELD_BYPASS, "crossover bypass"},
                  {XOverFilter::FIELD_POLARITYINV, "polarity"}, {XOverFilter::FIELD_TRIM, "trim"})
PELKO_FIELD_WORDS(ControlGroup, {ControlGroup::FIELD_LABEL, "rename"}, {ControlGroup::FIELD_COLORKEY, "colour"})
PELKO_FIELD_WORDS(ConfigGroup, {ConfigGroup::FIELD_LABEL, "rename"}, {ConfigGroup::FIELD_INPUTROUTING, "input routing"},
                  {ConfigGroup::FIELD_SPEAKERSETTINGSNAME, "speaker setting name"},
                  {ConfigGroup::FIELD_LOADLIMITLOW, "load limits"}, {ConfigGroup::FIELD_LOADLIMITHIGH, "load limits"})
PELKO_FIELD_WORDS(AmplifierChannel, {AmplifierChannel::FIELD_LABEL, "rename"},
                  {AmplifierChannel::FIELD_LOADLIMITLOW, "load limits"},
                  {AmplifierChannel::FIELD_LOADLIMITHIGH, "load limits"})
PELKO_FIELD_WORDS(Amplifier, {Amplifier::FIELD_NAME, "rename"}, {Amplifier::FIELD_FINDACTIVE, nullptr})
PELKO_FIELD_WORDS(AmplifierRack, {AmplifierRack::FIELD_STATE, "rack state"}, {AmplifierRack::FIELD_STANDBY, "standby"})
PELKO_FIELD_WORDS(SystemSetting, {SystemSetting::FIELD_TEMPERATUREUNIT, "temperature unit"},
                  {SystemSetting::FIELD_TEMPERATURE, "temperature"},
                  {SystemSetting::FIELD_TEMPERATUREMIN, "temperature range"},
                  {SystemSetting::FIELD_TEMPERATUREMAX, "temperature range"},
                  {SystemSetting::FIELD_DEFAULTDELAYUNIT, "default delay unit"})
PELKO_FIELD_WORDS(DiscoveredDevice, {DiscoveredDevice::FIELD_FINDACTIVE, nullptr})
PELKO_FIELD_WORDS(FirmwareUpdate, {FirmwareUpdate::FIELD_LOG, nullptr})
#undef PELKO_FIELD_WORDS

// The word of the update's applied fields; null when none of them is undoable.
template <typename E>
const char* changeWord(const typename Rules<E>::Table* table)
{
    const char* chosen = nullptr;
    for (const char* key : Rules<E>::appliedKeys(table)) {
        const char* word = changeLabel<E>();
        for (const FieldWord& row : fieldWords<E>())
            if (std::strcmp(row.field, key) == 0)
                word = row.word;
        if (!word)
            continue;
        chosen = !chosen || std::strcmp(chosen, word) == 0 ? word : changeLabel<E>();
    }
    return chosen;
}

// The name a user knows an entity by, or empty: a block is known by what holds it (a channel
// by its amplifier's name and its own label, a group by its label).
std::string nameOf(EntityContext&, const quibel::server::Entity&)
{
    return {};
}
std::string nameOf(EntityContext&, const Amplifier& amplifier)
{
    return amplifier.getName();
}
std::string nameOf(EntityContext&, const AmplifierChannel& channel)
{
    return AmplifierService::channelName(&channel);
}
std::string nameOf(EntityContext&, const ControlGroup& group)
{
    return group.getLabel();
}
std::string nameOf(EntityContext&, const ConfigGroup& group)
{
    return group.getLabel();
}
std::string nameOf(EntityContext&, const SystemPreset& preset)
{
    return preset.getName();
}

// The name of the channel, group or amplifier one of whose own blocks the entity is.
#define PELKO_OWNS(C, Name, field, Target)                                                         \
    if (owner->field##Id() && *owner->field##Id() == id) {                                         \
        name = nameOf(context, *owner);                                                            \
        return true;                                                                               \
    }
template <typename Owner>
bool ownerNamed(EntityContext& context, const boost::uuids::uuid& id, std::string& name);
#define PELKO_OWNER_NAMED(Owner)                                                                   \
    template <>                                                                                    \
    bool ownerNamed<Owner>(EntityContext& context, const boost::uuids::uuid& id, std::string& name) \
    {                                                                                              \
        for (const Owner* owner : context.db()->all<Owner>()) {                                    \
            PELKO_FIELDS(Owner, Owner, PELKO_NOTHING, PELKO_NOTHING, PELKO_OWNS)                   \
        }                                                                                          \
        return false;                                                                              \
    }
PELKO_OWNER_NAMED(AmplifierChannel)
PELKO_OWNER_NAMED(ControlGroup)
PELKO_OWNER_NAMED(ConfigGroup)
PELKO_OWNER_NAMED(Amplifier)
#undef PELKO_OWNER_NAMED
#undef PELKO_OWNS
std::string ownerName(EntityContext& context, const boost::optional<boost::uuids::uuid>& id)
{
    std::string name;
    if (id) {
        ownerNamed<AmplifierChannel>(context, *id, name) || ownerNamed<ControlGroup>(context, *id, name)
            || ownerNamed<ConfigGroup>(context, *id, name) || ownerNamed<Amplifier>(context, *id, name);
    }
    return name;
}
#define PELKO_OWNED_NAME(Class)                                                                    \
    std::string nameOf(EntityContext& context, const Class& block)                                 \
    {                                                                                              \
        return ownerName(context, block.id());                                                     \
    }
PELKO_OWNED_NAME(RelativeFader)
PELKO_OWNED_NAME(Vu)
PELKO_OWNED_NAME(Delay)
PELKO_OWNED_NAME(PEQFilterBank)
PELKO_OWNED_NAME(GEQFilterBank)
PELKO_OWNED_NAME(XOverFilter)
PELKO_OWNED_NAME(PeakLimiter)
PELKO_OWNED_NAME(AmplifierChannelErrorFlags)
PELKO_OWNED_NAME(AmplifierErrorFlags)
PELKO_OWNED_NAME(FirmwareUpdate)
#undef PELKO_OWNED_NAME
std::string nameOf(EntityContext& context, const PEQFilterPoint& band)
{
    return ownerName(context, band.bankId());
}
std::string nameOf(EntityContext& context, const GEQFilterPoint& band)
{
    return ownerName(context, band.bankId());
}

// The kind of change followed by the name of what it changes ("level Stage Left A").
template <typename E>
std::string changeLabel(EntityContext& context, const E& entity, const char* word)
{
    const std::string name = nameOf(context, entity);
    return name.empty() ? std::string(word) : word + std::string(" ") + name;
}

using Bytes = std::vector<std::uint8_t>;

// What edits change besides their own fields: which configuration groups (and so their channels)
// count as edited since their speaker setting was loaded.
class EditedFlags {
public:
    static EditedFlags of(EntityContext& context)
    {
        EditedFlags flags;
        for (const ConfigGroup* group : context.db()->all<ConfigGroup>())
            flags.m_groups.emplace_back(group->id(), group->getSpeakerSettingEdited());
        return flags;
    }
    void restore(EntityContext& context) const
    {
        const auto groups = context.services()->get<ConfigGroupService>();
        if (!groups)
            return;
        for (const auto& [id, edited] : m_groups) {
            ConfigGroup* group = context.db()->get<ConfigGroup>(id);
            if (group && group->getSpeakerSettingEdited() != edited)
                groups->setSpeakerSettingEdited(group, edited);
        }
    }

private:
    std::vector<std::pair<boost::uuids::uuid, bool>> m_groups;
};

// One update as an undoable change: the fields it carried, with the values they had before and
// the values it gave them.
template <typename E>
class UpdateCommand : public quibel::server::HistoryCommand {
public:
    // Made before the update is applied; the first redo finds it applied.
    UpdateCommand(EntityContext& context, const boost::uuids::uuid& id, Bytes before, Bytes after)
        : m_context(context), m_id(id), m_before(std::move(before)), m_after(std::move(after)),
          m_flagsBefore(EditedFlags::of(context))
    {
    }
    void undo() override
    {
        apply(m_before);
        m_flagsBefore.restore(m_context);
    }
    void redo() override
    {
        if (m_applied) {
            apply(m_after);
            m_flagsAfter.restore(m_context);
        } else {
            m_applied = true;
            m_flagsAfter = EditedFlags::of(m_context);
        }
    }
    void absorb(const quibel::server::HistoryCommand& later) override
    {
        if (const auto* step = dynamic_cast<const UpdateCommand*>(&later)) {
            m_after = step->m_after;
            m_flagsAfter = step->m_flagsAfter;
        }
    }

private:
    void apply(const Bytes& values)
    {
        const auto service = m_context.services()->template get<typename Rules<E>::Service>();
        E* entity = m_context.db()->template get<E>(m_id);
        if (!service || !entity)
            return; // removed since: nothing to take back
        const auto* mask = flatbuffers::GetRoot<typename Rules<E>::Table>(m_after.data());
        Rules<E>::apply(*service, entity, mask, flatbuffers::GetRoot<typename Rules<E>::Table>(values.data()));
    }

    EntityContext& m_context;
    boost::uuids::uuid m_id;
    Bytes m_before;
    Bytes m_after;
    EditedFlags m_flagsBefore;
    EditedFlags m_flagsAfter;
    bool m_applied = false;
};

// The wire form of the entity now, or empty when it has none.
Bytes wireForm(EntityContext& context, const quibel::server::Entity* entity)
{
    Bytes bytes;
    if (const auto serializer = context.db()->serializer<quibel::server::EntityFlatbufferSerializer>(entity)) {
        serializer->setOutputData(&bytes);
        serializer->serialize(entity);
        serializer->setOutputData(nullptr);
    }
    return bytes;
}

// What an undo gives a value back as: the wire form, but a fader's own position rather than
// the gain its range limits it to, so that it agrees with its groups as it did.
void keepPosition(const quibel::server::Entity&, Bytes&) {}
void keepPosition(const RelativeFader& fader, Bytes& wire)
{
    flatbuffers::GetMutableRoot<fbs::RelativeFader>(wire.data())->mutate_gain(fader.getUigain());
}

// The update job: the class's service and entity, else 404; a value the entity cannot take,
// 400; then the applied fields through the service, as an undoable unit of the history. Success
// is not answered: the subscription service publishes the changes.
template <typename E>
quibel::server::QueuedAccessor<EntityContext>::Job updateJob(Replier replier, Request request,
                                                             const typename Rules<E>::Table* table,
                                                             const boost::uuids::uuid& id)
{
    return [replier, request, table, id](EntityContext& context) {
        using Service = typename Rules<E>::Service;
        const auto service = context.services()->template get<Service>();
        E* entity = context.db()->template get<E>(id);
        if (!service || !entity) {
            replyStatus(replier, request, Status::NOT_FOUND);
            return;
        }
        if (!acceptedOn(*entity, table)) {
            replyStatus(replier, request, Status::BAD_REQUEST);
            return;
        }
        const auto history = context.services()->template get<quibel::server::HistoryService>();
        const char* word = history && entity->isFileFlagSet() ? changeWord<E>(table) : nullptr;
        Bytes before = word ? wireForm(context, entity) : Bytes();
        if (before.empty()) {
            Rules<E>::apply(*service, entity, table, table);
            return;
        }
        // Named as the entity was before the update (a rename names the old name).
        const std::string label = changeLabel(context, *entity, word);
        Bytes position = before;
        keepPosition(*entity, position);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(request->payload.data());
        auto command = std::make_shared<UpdateCommand<E>>(context, id, std::move(position),
                                                          Bytes(raw, raw + request->payload.size()));
        {
            // Every value as it was: no unit, and the project is as saved as before.
            const quibel::server::HistoryService::Applying applying(*history);
            quibel::server::ProjectChangeService::Hold hold(
                context.services()->template get<quibel::server::ProjectChangeService>().get());
            Rules<E>::apply(*service, entity, table, table);
            if (wireForm(context, entity) == before) {
                hold.keep(false);
                return;
            }
        }
        // The steps of one drag update the same fields of the same entity.
        const std::string key = entity->strId() + ":" + Rules<E>::appliedNames(table);
        history->run(command, label, key);
    };
}

} // namespace

// Every update is its own job; the id is parsed by the template's checks (400 when not a uuid).
#define PELKO_DO_UPDATE_Fresh(Class)                                                               \
    void Class##Controller::doUpdate(Replier replier, Request request, const fbs::Class*)          \
    {                                                                                              \
        boost::uuids::uuid id;                                                                     \
        const fbs::Class* table = checkedUpdate(request, Rules<Class>::refused, id);               \
        if (!table || !Rules<Class>::accepted(table)) {                                              \
            replyStatus(replier, request, Status::BAD_REQUEST);                                    \
            return;                                                                                \
        }                                                                                          \
        postFor(request, updateJob<Class>(replier, request, table, id));                           \
    }

// Keyed by the entity and the set of applied fields: a newer update of the same fields replaces
// one still waiting, an update of other fields never does. So the steps of a drag that wait on a
// busy worker hold one place, and its last value always lands.
#define PELKO_DO_UPDATE_Keyed(Class)                                                               \
    void Class##Controller::doUpdate(Replier replier, Request request, const fbs::Class*)          \
    {                                                                                              \
        boost::uuids::uuid id;                                                                     \
        const fbs::Class* table = checkedUpdate(request, Rules<Class>::refused, id);               \
        if (!table || !Rules<Class>::accepted(table)) {                                              \
            replyStatus(replier, request, Status::BAD_REQUEST);                                    \
            return;                                                                                \
        }                                                                                          \
        const boost::uuids::uuid fields =                                                          \
            boost::uuids::name_generator_sha1(FieldSetNamespace)(Rules<Class>::appliedNames(table)); \
        postFor(request, id, fields, updateJob<Class>(replier, request, table, id));               \
    }

#define PELKO_DEFINE_CONTROLLER(Class, Export, Service, Post)                                      \
    Class##Controller::Class##Controller(const std::string& resourceName)                          \
        : PelkoFbController<fbs::Class>(resourceName)                                              \
    {                                                                                              \
    }                                                                                              \
    Class##Controller::~Class##Controller() = default;                                             \
    void Class##Controller::doShow(Replier replier, Request request, const flatbuffers::String*)   \
    {                                                                                              \
        defaultShow<Class>(replier, request);                                                      \
    }                                                                                              \
    void Class##Controller::doIndex(Replier replier, Request request, const flatbuffers::String*)  \
    {                                                                                              \
        defaultIndex<Class>(replier, request);                                                     \
    }                                                                                              \
    PELKO_DO_UPDATE_##Post(Class)

PELKO_ENTITY_CONTROLLERS(PELKO_DEFINE_CONTROLLER)

std::vector<std::shared_ptr<quibel::server::IQuibelController>> createEntityControllers()
{
#define PELKO_MAKE_CONTROLLER(Class, Export, Service, Post) std::make_shared<Class##Controller>(Class::CLASS_NAME),
    return {PELKO_ENTITY_CONTROLLERS(PELKO_MAKE_CONTROLLER)};
#undef PELKO_MAKE_CONTROLLER
}

} // namespace pelko::server
