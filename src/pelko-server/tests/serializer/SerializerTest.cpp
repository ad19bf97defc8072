/*
 * Checks the JSON and wire serializers of the product's classes against a format table written by
 * hand. The class and field macros expand into makers, verifiers and bound cases, so these follow
 * the entity tables, while formats has to be extended by hand and a test fails when a class is
 * missing there. Most tests take a Filled entity from makers or build one themselves, send it
 * through a World, and compare the result with formats, with the raw bytes, or with a second World
 * that loaded it. The later tests also write project files and archives into temporary folders,
 * and pin down which values a file may not hold.
 */
#include "SerializerSupport.h"

#include <pelko-server/entity/InputBounds.h>

#include <pelko-server/fbs/Pelko_generated.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/ZippedContainer.h>
#include <quibelserver-stack/IHuxFbController.h>

#include <quibelcommon-log/LogCapture.h>

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <stdlib.h>

using namespace pelko::server;
using namespace pelko::server::test;
using nlohmann::json;
using quibel::server::Database;
using quibel::server::Entity;
using quibel::server::EntityFlatbufferSerializer;
using quibel::server::EntityJsonSerializer;
using quibel::server::HuxBytes;
using quibel::server::random_uuid;
using quibel::server::fbcontroller::verifiedRoot;
using quibel::common::log::test::LogCapture;
namespace fbs = pelko::server::fbs;

namespace {

// An entity of the class as constructed, or with a distinct value in every property and either
// stored ids only or real targets behind every relation, plus what each wire field must then carry.
enum class Fill { Constructed, StoredIds, Attached };

// Relations are attached through raw pointers, so targets holds the shared pointers for as long as
// the entity is in use.
struct Filled {
    std::shared_ptr<Entity> entity;
    std::vector<std::shared_ptr<Entity>> targets;
    // Expected text by field name, for every property and relation of the class. Names that the
    // wire does not carry do no harm, as expectWire looks up just the fields that the format
    // lists.
    std::map<std::string, std::string> wire;
};

// The counter n goes up with each property, so two swapped fields of one type show up. 64-bit
// values start above 2^40 and would lose their upper half in a 32-bit field; signed ones are
// negative; n + 0.25 is exact as a float as well as a double. Enumerations switch between 1 and 2
// and fall back to 1 where 2 is no known value. The last branch makes a list of two numbers.
template <typename T>
T sample(int n)
{
    if constexpr (std::is_same_v<T, bool>)
        return n % 2 == 0;
    else if constexpr (std::is_enum_v<T>)
        return isKnown(static_cast<T>(1 + n % 2)) ? static_cast<T>(1 + n % 2) : static_cast<T>(1);
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return 1000u + static_cast<std::uint32_t>(n);
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return (std::uint64_t(1) << 40) + static_cast<std::uint64_t>(n);
    else if constexpr (std::is_integral_v<T>)
        return static_cast<T>(-100 - n);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(n + 0.25);
    else if constexpr (std::is_same_v<T, std::string>)
        return "text " + std::to_string(n);
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>)
        return random_uuid();
    else
        return T{n + 0.5, -1.0};
}

// A related entity as constructed, but with what a file must hold for it to load: a limiter's
// threshold above 0 V.
template <typename T>
std::shared_ptr<T> related()
{
    auto target = std::make_shared<T>(random_uuid());
    if constexpr (std::is_same_v<T, PeakLimiter>)
        target->setThresholdVpk(1.0, false);
    return target;
}

// These macros use e, f, n and fill of the lambda in MAKER and make sense there alone. One step of
// n per property keeps the numbering the same for both filled variants.
#define FILL_P(C, Name, field, FIELD, Type, uuidText) e->set##Name(sample<Type>(n++), false);
// Two targets, so that order and separator are tested as well. Without Attached the relation gets
// two random ids that name no entity.
#define FILL_MANY(C, Name, name, Target)                                                           \
    if (fill == Fill::Attached) {                                                                                  \
        for (int k = 0; k < 2; ++k) {                                                              \
            auto target = related<Target>();                                                       \
            e->add##Name(target.get());                                                            \
            f.targets.push_back(target);                                                           \
        }                                                                                          \
    } else                                                                                         \
        e->set##Name##Ids({random_uuid(), random_uuid()});
// The single form of FILL_MANY: one attached target, or one random id with nothing behind it.
#define FILL_ONE(C, Name, name, Target)                                                            \
    if (fill == Fill::Attached) {                                                                                  \
        auto target = related<Target>();                                                           \
        e->set##Name(target.get());                                                                \
        f.targets.push_back(target);                                                               \
    } else                                                                                         \
        e->set##Name##Id(random_uuid());
#define WIRE_P(C, Name, field, FIELD, Type, uuidText) f.wire[#field] = wireText<Type>(e->get##Name());
// Built from the attached targets and not from the stored ids, because the wire shows resolved
// relations. An entity with stored ids alone is therefore expected to send an empty list here, and
// the nil id in WIRE_ONE.
#define WIRE_MANY(C, Name, name, Target) f.wire[#name] = targetsText(e->name##s());
#define WIRE_ONE(C, Name, name, Target) f.wire[#name] = e->get##Name() ? e->get##Name()->strId() : Nil;
// Fills the entity first and reads the expectations back through its getters afterwards, so they
// hold what the entity really contains after the setters ran. The id is added separately. A call
// makes a new entity with a new random id, so two results for one class never share an id.
#define MAKER(Class, visibility, jsonKeys, wireForm)                                               \
    {Class::CLASS_NAME, [](Fill fill) {                                                            \
         Filled f;                                                                                 \
         auto e = std::make_shared<Class>(random_uuid());                                          \
         int n = 0;                                                                                \
         if (fill != Fill::Constructed) {                                                          \
             PELKO_FIELDS(Class, Class, FILL_P, FILL_MANY, FILL_ONE)                               \
         }                                                                                         \
         PELKO_FIELDS(Class, Class, WIRE_P, WIRE_MANY, WIRE_ONE)                                   \
         f.wire["id"] = e->strId();                                                                \
         f.entity = e;                                                                             \
         return f;                                                                                 \
     }},

// Keyed by class name, like verifiers and keepsEveryKey below, so one name from formats finds the
// matching entry in all of them.
const std::map<std::string, std::function<Filled(Fill)>> makers = {PELKO_SERIALIZED_CLASSES(MAKER)};

// The project-file keys and the wire fields (in field order) of each class, as the formats
// define them. Classes kept at run time only have keys all the same: their objects are read.
struct Format {
    std::string className;
    // All keys of the class's object in the file, "id" included; the round-trip test compares them
    // as a set, so the order written here is free.
    std::set<std::string> keys;
    // Here the order is the contract: entry n describes vtable field n, and expectWire reads by
    // that index. An entry moved or inserted in the middle shifts all that follow.
    std::vector<WireField> wire;
};

// Keys and wire fields differ on purpose in many entries. A delay keeps "maxDelayMS" and its
// relatives in the file but does not send them, while an AmplifierType sends "model" and
// "internal" yet keeps nothing but its id.
const std::vector<Format> formats = {
    {"pelko::server::PeakLimiter",
     {"id", "thresholdVpk", "thresholdDBu", "attack", "release", "bypass", "consistent", "parent", "children"},
     {{"id", Kind::Str}, {"thresholdVpk", Kind::F64}, {"attack", Kind::F64}, {"release", Kind::F64},
      {"bypass", Kind::Bool}, {"consistent", Kind::Bool}}},
    {"pelko::server::Delay",
     {"id", "bypass", "unit", "delay", "maxDelay", "maxDelayMS", "consistent", "active", "children", "parent"},
     {{"id", Kind::Str}, {"bypass", Kind::Bool}, {"unit", Kind::I16}, {"delay", Kind::F64}, {"maxDelay", Kind::F64},
      {"consistent", Kind::Bool}, {"active", Kind::Bool}}},
    {"pelko::server::PEQFilterPoint",
     {"id", "index", "bypass", "frequency", "gain", "quality", "eqtype", "slope", "consistent", "bypassBackup", "bank"},
     {{"id", Kind::Str}, {"index", Kind::I32}, {"bypass", Kind::Bool}, {"frequency", Kind::F64}, {"gain", Kind::F64},
      {"quality", Kind::F64}, {"eqtype", Kind::I16}, {"slope", Kind::I16}, {"consistent", Kind::Bool}}},
    {"pelko::server::PEQFilterBank",
     {"id", "bypass", "active", "eq", "parent", "children"},
     {{"id", Kind::Str}, {"eq", Kind::Strs}, {"bypass", Kind::Bool}, {"active", Kind::Bool}}},
    {"pelko::server::GEQFilterPoint",
     {"id", "index", "gain", "bypass", "frequency", "consistent", "parent", "children", "bank"},
     {{"id", Kind::Str}, {"index", Kind::I32}, {"gain", Kind::F64}, {"bypass", Kind::Bool}, {"frequency", Kind::F64},
      {"consistent", Kind::Bool}}},
    {"pelko::server::GEQFilterBank",
     {"id", "quality", "enable", "type", "consistent", "active", "eq", "parent", "children"},
     {{"id", Kind::Str}, {"eq", Kind::Strs}, {"quality", Kind::F64}, {"enable", Kind::Bool}, {"type", Kind::I16},
      {"consistent", Kind::Bool}, {"active", Kind::Bool}}},
    {"pelko::server::XOverFilter",
     {"id", "hpFrequency", "hpType", "lpFrequency", "lpType", "consistent", "bypass", "polarityInv", "trim", "parent",
      "children", "delay"},
     {{"id", Kind::Str}, {"delay", Kind::Str}, {"hpFrequency", Kind::F64}, {"hpType", Kind::I16},
      {"lpFrequency", Kind::F64}, {"lpType", Kind::I16}, {"consistent", Kind::Bool}, {"bypass", Kind::Bool},
      {"polarityInv", Kind::Bool}, {"trim", Kind::F64}}},
    {"pelko::server::AmplifierChannel",
     {"amplifier", "delay", "enabled", "errorFlags", "fader", "geq", "groupAcronym", "id", "index", "inputRouting",
      "label", "loadLimitHigh", "loadLimitLow", "peakLimiter", "peq", "speakerPeq", "speakerSettingEdited",
      "speakerSettingsName", "vu", "xover"},
     {{"id", Kind::Str}, {"vu", Kind::Str}, {"fader", Kind::Str}, {"delay", Kind::Str}, {"peq", Kind::Str},
      {"geq", Kind::Str}, {"errorFlags", Kind::Str}, {"amplifier", Kind::Str}, {"label", Kind::Str},
      {"groupAcronym", Kind::Str}, {"index", Kind::I32}, {"enabled", Kind::Bool}, {"speakerSettingEdited", Kind::Bool},
      {"speakerSettingsName", Kind::Str}, {"inputRouting", Kind::Str}, {"loadLimitLow", Kind::F64},
      {"loadLimitHigh", Kind::F64}}},
    {"pelko::server::Amplifier",
     {"id", "channel", "firmwareUpdate", "errorFlags", "type", "rack", "index", "serialNumber", "name", "bridged",
      "frontPanelLocked", "firmwareVersion", "uptime", "findActive", "state", "presetTitle", "presetSlot", "online",
      "standby", "standbyState", "hasStandby", "gpi1PresetIndex", "gpi2PresetIndex", "driver", "interfaceType"},
     {{"id", Kind::Str}, {"channel", Kind::Strs}, {"firmwareUpdate", Kind::Str}, {"errorFlags", Kind::Str},
      {"type", Kind::Str}, {"rack", Kind::Str}, {"index", Kind::I32}, {"serialNumber", Kind::Str},
      {"name", Kind::Str}, {"bridged", Kind::Bool}, {"frontPanelLocked", Kind::Bool}, {"firmwareVersion", Kind::Str},
      {"uptime", Kind::I64}, {"findActive", Kind::Bool}, {"state", Kind::I16}, {"presetTitle", Kind::Str},
      {"presetSlot", Kind::Str}, {"online", Kind::Bool}, {"standby", Kind::Bool}, {"standbyState", Kind::Bool},
      {"hasStandby", Kind::Bool}, {"gpi1PresetIndex", Kind::I32}, {"gpi2PresetIndex", Kind::I32}}},
    {"pelko::server::AmplifierErrorFlags",
     {"id", "protect", "gpi1state", "gpi2state", "watchdogReset"},
     {{"id", Kind::Str}, {"protect", Kind::Bool}, {"gpi1state", Kind::Bool}, {"gpi2state", Kind::Bool},
      {"watchdogReset", Kind::Bool}}},
    {"pelko::server::AmplifierChannelErrorFlags",
     {"id", "clip", "limitamp", "limitpeak", "limitspeaker", "limitpower", "limitvoltage", "openFlag", "shortFlag",
      "inputpilot"},
     {{"id", Kind::Str}, {"clip", Kind::Bool}, {"limitamp", Kind::Bool}, {"limitpeak", Kind::Bool},
      {"limitspeaker", Kind::Bool}, {"limitpower", Kind::Bool}, {"limitvoltage", Kind::Bool}, {"openFlag", Kind::Bool},
      {"shortFlag", Kind::Bool}, {"inputpilot", Kind::Bool}}},
    {"pelko::server::ErrorFlags", {"id"}, {{"id", Kind::Str}, {"flags", Kind::Str}}},
    {"pelko::server::AmplifierRack",
     {"id", "state", "loadedSystemPreset", "standby", "standbyConsistent", "standbyVisible", "gpiSupported",
      "speakerSettingChanged", "amplifier"},
     {{"id", Kind::Str}, {"amplifier", Kind::Strs}, {"state", Kind::Str}, {"loadedSystemPreset", Kind::Str},
      {"standby", Kind::Bool}, {"standbyConsistent", Kind::Bool}, {"standbyVisible", Kind::Bool},
      {"gpiSupported", Kind::Bool}}},
    {"pelko::server::AmplifierType", {"id"}, {{"id", Kind::Str}, {"model", Kind::Str}, {"internal", Kind::Bool}}},
    {"pelko::server::DiscoveredDevice",
     {"id", "findActive"},
     {{"id", Kind::Str}, {"type", Kind::Str}, {"name", Kind::Str}, {"serialNumber", Kind::Str}, {"version", Kind::Str},
      {"addressInformation", Kind::Str}, {"interfaceType", Kind::I16}, {"hasStandby", Kind::Bool},
      {"findActive", Kind::Bool}}},
    {"pelko::server::FirmwareUpdate",
     {"id", "log"},
     {{"id", Kind::Str}, {"state", Kind::I16}, {"filename", Kind::Str}, {"progress", Kind::F64}, {"log", Kind::Str}}},
    {"pelko::server::ConfigGroup",
     {"id", "available", "selected", "peq", "xover", "peakLimiter", "index", "label", "inputRouting",
      "speakerSettingsName", "speakerSettingEdited", "speakerSettingsEditable", "loadLimitLow", "loadLimitHigh",
      "speakerSettingsFileName"},
     {{"id", Kind::Str}, {"available", Kind::Strs}, {"selected", Kind::Strs}, {"peq", Kind::Str}, {"xover", Kind::Str},
      {"peakLimiter", Kind::Str}, {"index", Kind::I32}, {"label", Kind::Str}, {"inputRouting", Kind::Str},
      {"speakerSettingsName", Kind::Str}, {"speakerSettingEdited", Kind::Bool},
      {"speakerSettingsEditable", Kind::Bool}, {"loadLimitLow", Kind::F64}, {"loadLimitHigh", Kind::F64}}},
    {"pelko::server::ControlGroup",
     {"id", "available", "selected", "vu", "fader", "delay", "peq", "geq", "index", "model", "label", "colorKey",
      "peqSelectable", "geqSelectable", "delaySelectable", "peqSelected", "geqSelected", "delaySelected"},
     {{"id", Kind::Str}, {"available", Kind::Strs}, {"selected", Kind::Strs}, {"vu", Kind::Str}, {"fader", Kind::Str},
      {"delay", Kind::Str}, {"peq", Kind::Str}, {"geq", Kind::Str}, {"index", Kind::I32}, {"model", Kind::Str},
      {"label", Kind::Str}, {"colorKey", Kind::Str}, {"peqSelectable", Kind::Bool}, {"geqSelectable", Kind::Bool},
      {"delaySelectable", Kind::Bool}, {"peqSelected", Kind::Bool}, {"geqSelected", Kind::Bool},
      {"delaySelected", Kind::Bool}}},
    {"pelko::server::RelativeFader",
     {"id", "gain", "minValue", "maxValue", "mute", "muteConsistent", "gainConsistent", "children_gains", "uigain",
      "children", "parent"},
     {{"id", Kind::Str}, {"gain", Kind::F64}, {"minValue", Kind::F64}, {"maxValue", Kind::F64}, {"mute", Kind::Bool},
      {"muteConsistent", Kind::Bool}, {"gainConsistent", Kind::Bool}, {"children_gains", Kind::Doubles}}},
    {"pelko::server::Scene",
     {"id", "usedCount", "gpi1Preset", "gpi2Preset", "selected"},
     {{"id", Kind::Str}, {"gpi1Preset", Kind::Str}, {"gpi2Preset", Kind::Str}, {"selected", Kind::Str},
      {"usedCount", Kind::I32}}},
    {"pelko::server::SystemPreset",
     {"id", "index", "empty", "warning", "name", "description", "data"},
     {{"id", Kind::Str}, {"index", Kind::I32}, {"empty", Kind::Bool}, {"warning", Kind::Bool}, {"name", Kind::Str},
      {"description", Kind::Str}}},
    {"pelko::server::SystemSetting",
     {"id", "temperatureUnit", "temperature", "temperatureMin", "temperatureMax", "defaultDelayUnit",
      "temperatureMinCelsius", "temperatureMaxCelsius"},
     {{"id", Kind::Str}, {"temperatureUnit", Kind::I16}, {"temperature", Kind::F32}, {"temperatureMin", Kind::F32},
      {"temperatureMax", Kind::F32}, {"defaultDelayUnit", Kind::I16}}},
    {"pelko::server::FaultJournalEntry",
     {"id", "time", "amplifierName", "serialNumber", "channel", "event", "change"},
     {{"id", Kind::Str}, {"time", Kind::I64}, {"amplifierName", Kind::Str}, {"serialNumber", Kind::Str},
      {"channel", Kind::Str}, {"event", Kind::Str}, {"change", Kind::Str}}},
    {"pelko::server::Vu",
     {"id", "input", "inputPeak", "inputClip", "output", "outputPeak", "outputClip", "reduction", "impedanceValid",
      "impedance", "children", "parent"},
     {{"id", Kind::Str}, {"input", Kind::F64}, {"inputPeak", Kind::F64}, {"inputClip", Kind::Bool},
      {"output", Kind::F64}, {"outputPeak", Kind::F64}, {"outputClip", Kind::Bool}, {"reduction", Kind::F64},
      {"impedanceValid", Kind::Bool}, {"impedance", Kind::F64}}},
};

// The generated table check of each class's wire table, as the controllers run it.
#define VERIFIER(Class, visibility, jsonKeys, wireForm)                                            \
    {Class::CLASS_NAME, [](const HuxBytes& bytes) { return verifiedRoot<fbs::Class>(bytes) != nullptr; }},
// Complements RawTable: the raw reader shows that fields sit at the listed positions, this check
// shows that the generated code accepts the same bytes as a table of that class.
const std::map<std::string, std::function<bool(const HuxBytes&)>> verifiers = {PELKO_SERIALIZED_CLASSES(VERIFIER)};

// The macro argument is turned into text and compared as a std::string, since == on two literals
// would compare addresses. A class marked "only" stores a few chosen keys, so its loaded entity
// cannot be expected to equal the saved one on the wire.
#define KEEPS_EVERY_KEY(Class, visibility, jsonKeys, wireForm) {Class::CLASS_NAME, std::string(#jsonKeys) != "only"},
const std::map<std::string, bool> keepsEveryKey = {PELKO_SERIALIZED_CLASSES(KEEPS_EVERY_KEY)};

std::set<std::string> keysOf(const json& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

// The steps build on each other: the field count must fit before fields are walked, and a field
// must be present before text may read it. The failing asserts leave this helper only; the calling
// test goes on.
void expectWire(const Format& format, const std::vector<std::uint8_t>& buffer,
                const std::map<std::string, std::string>& expected)
{
    RawTable table(buffer);
    ASSERT_EQ(table.fieldCount(), format.wire.size()) << format.className;
    for (std::size_t n = 0; n < format.wire.size(); ++n) {
        const WireField& field = format.wire[n];
        // A zero offset would mean that the builder left the field out, as FlatBuffers does by
        // default for values equal to the default. The format wants each field sent, so that
        // counts as an error even for false or 0.
        ASSERT_NE(table.fieldOffset(n), 0u) << format.className << " field " << n << " " << field.name;
        EXPECT_EQ(table.text(n, field.kind), expected.at(field.name)) << format.className << " field " << field.name;
    }
}

} // namespace

TEST(PelkoSerializers, EveryClassHasItsFormat)
{
    std::set<std::string> covered;
    for (const Format& format : formats)
        covered.insert(format.className);
    for (const auto& maker : makers)
        EXPECT_TRUE(covered.count(maker.first)) << maker.first;
    // The loop above shows that no class lacks a format. Equal sizes then rule out the reverse, a
    // format for a class that is not serialized.
    EXPECT_EQ(covered.size(), makers.size());
}

// A class read in a listed order must list each of its keys once, or a key would go unread.
TEST(PelkoSerializers, ListedReadingOrdersNameEveryKeyOnce)
{
    const std::vector<std::string> listed = {PELKO_JSON_ORDER_Amplifier};
    // The iterator is dereferenced without a check, so formats must contain an entry for
    // Amplifier.
    std::set<std::string> expected = std::find_if(formats.begin(), formats.end(), [](const Format& f) {
                                         return f.className == Amplifier::CLASS_NAME;
                                     })->keys;
    // The reading order does not list the id, so it is taken out before the comparison.
    expected.erase("id");
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    // The set comparison finds missing and foreign keys but hides a repeated one. An amplifier has
    // 24 keys besides the id, so one key listed twice would give 25 here.
    EXPECT_EQ(listed.size(), expected.size());
}

TEST(PelkoSerializers, RegistryFindsEveryClassByEntityAndByName)
{
    auto db = std::make_shared<Database>();
    registerAllSerializers(db);
    for (const auto& maker : makers) {
        const Filled filled = maker.second(Fill::StoredIds);
        auto json = db->serializer<EntityJsonSerializer>(filled.entity.get());
        auto wire = db->serializer<EntityFlatbufferSerializer>(filled.entity.get());
        ASSERT_TRUE(json && wire) << maker.first;
        // The lookup by entity and the lookup by class name must end at the same serializer
        // object, not merely at one of the same type.
        EXPECT_EQ(json, db->serializer<EntityJsonSerializer>(maker.first));
        EXPECT_EQ(wire, db->serializer<EntityFlatbufferSerializer>(maker.first));
        EXPECT_STREQ(json->entityClassName(), maker.first.c_str());
        // Unlike EXPECT_STREQ, this compares the two pointers, so both serializers must return the
        // very same string and not just equal text.
        EXPECT_EQ(json->entityClassName(), wire->entityClassName()) << "one shared string";
        EXPECT_STREQ(filled.entity->className(), maker.first.c_str());
    }
    // A name that differs in case alone must not be found, and an unknown name gives an empty
    // result rather than an exception.
    EXPECT_FALSE(db->serializer<EntityFlatbufferSerializer>(std::string("pelko::server::amplifierchannel")));
    EXPECT_FALSE(db->serializer<EntityJsonSerializer>(std::string("pelko::server::amplifierchannel")));

    // A second JSON registration replaces that entry alone.
    const Filled delay = makers.at(Delay::CLASS_NAME)(Fill::StoredIds);
    // Taken before the second registration, to tell the replaced entry from its neighbours: the
    // same class in the wire family and another class in the JSON family.
    const auto firstJson = db->serializer<EntityJsonSerializer>(delay.entity.get());
    const auto firstWire = db->serializer<EntityFlatbufferSerializer>(delay.entity.get());
    const auto otherJson = db->serializer<EntityJsonSerializer>(std::string(PeakLimiter::CLASS_NAME));
    db->registerSerializer<EntityJsonSerializer, Delay>(std::make_shared<DelayJsonSerializer>());
    EXPECT_NE(db->serializer<EntityJsonSerializer>(delay.entity.get()), firstJson);
    EXPECT_EQ(db->serializer<EntityFlatbufferSerializer>(delay.entity.get()), firstWire);
    EXPECT_EQ(db->serializer<EntityJsonSerializer>(std::string(PeakLimiter::CLASS_NAME)), otherJson);

    deregisterAllSerializers(db);
    for (const auto& maker : makers) {
        EXPECT_FALSE(db->serializer<EntityJsonSerializer>(maker.first));
        EXPECT_FALSE(db->serializer<EntityFlatbufferSerializer>(maker.first));
    }
    deregisterAllSerializers(db); // absent families are skipped
    // No expectation follows; the call has to return normally without a database.
    registerAllSerializers(nullptr);
}

// Uses three worlds per class: saving holds the entity with its targets, loading takes over the
// whole document and must serialize to the same one, and bare reads the single object with none of
// its targets around.
TEST(PelkoSerializers, EachClassRoundTripsThroughTheSerializeService)
{
    for (const Format& format : formats) {
        SCOPED_TRACE(format.className);
        World saving;
        const Filled filled = makers.at(format.className)(Fill::Attached);
        saving.db().add(filled.entity);
        for (const auto& target : filled.targets)
            saving.db().add(target);

        // Wire: every field present, read by offset, relations as the attached targets' ids.
        const auto bytes = saving.wire(filled.entity.get());
        expectWire(format, bytes, filled.wire);
        EXPECT_TRUE(verifiers.at(format.className)(bytes));

        const json own = saving.json(filled.entity.get());
        EXPECT_EQ(keysOf(own), format.keys);
        const json document = saving.service->serialize();
        // The entity's file flag decides what to expect: its class belongs in the document or must
        // be absent from it altogether.
        if (filled.entity->isFileFlagSet()) {
            const json& saved = document.at(format.className);
            // Searched for instead of taken by index, because a related target can be of the same
            // class and then stands in the same array.
            EXPECT_NE(std::find(saved.begin(), saved.end(), own), saved.end());
        } else {
            EXPECT_FALSE(document.contains(format.className)) << "kept at run time only";
        }

        World loading;
        loading.service->deserialize(document);
        EXPECT_EQ(loading.service->serialize(), document);

        // Read without resolving: the file keeps the stored ids, the wire shows no target; a
        // value the file does not hold stays as constructed.
        World bare;
        // Object own carries the ids of targets that bare does not know, so the JSON must give
        // them back unchanged while the wire has nothing resolved to show.
        const auto read = bare.read(format.className, own);
        EXPECT_EQ(bare.json(read.get()), own);
        // This second entity is numbered like the first, so its sample numbers and texts are the
        // same, but with nothing attached its relations are already nil or empty, as bare must
        // send them.
        const auto stored = makers.at(format.className)(Fill::StoredIds).wire;
        auto unresolved = makers.at(format.className)(Fill::Constructed).wire;
        // Starts from the constructed values and overwrites those that the file holds. For an
        // AmplifierType that is the id alone, so "model" is expected as constructed although the
        // saved entity had a sample text.
        for (auto& [field, text] : unresolved) {
            if (format.keys.count(field))
                text = stored.at(field);
        }
        // The maker drew new ids for both helper entities, so the id of the object that was read
        // is put in.
        unresolved["id"] = filled.entity->strId();
        expectWire(format, bare.wire(read.get()), unresolved);
    }
}

TEST(PelkoSerializers, AnObjectOfIdAloneLoadsAsConstructed)
{
    World world;
    for (const auto& maker : makers) {
        const Filled constructed = maker.second(Fill::Constructed);
        // Reads under the id of the constructed entity, so that both outputs can be compared
        // whole, id included.
        const auto read = world.read(maker.first, {{"id", constructed.entity->strId()}});
        EXPECT_EQ(world.json(read.get()), world.json(constructed.entity.get())) << maker.first;
        EXPECT_EQ(world.wire(read.get()), world.wire(constructed.entity.get())) << maker.first;
        // Every field is sent, false, 0 and empty ones too.
        const auto format = std::find_if(formats.begin(), formats.end(),
                                         [&](const Format& f) { return f.className == maker.first; });
        ASSERT_NE(format, formats.end()) << maker.first;
        // Comparing two outputs would miss a field that both leave out, so the table is also
        // checked against the format.
        expectWire(*format, world.wire(read.get()), constructed.wire);
    }
}

// One entity of every class, their relations attached, saved into a real project archive: a
// fresh context loads it with every relation resolved and saves the same "entities.json".
TEST(PelkoSerializers, AProjectOfEveryClassSurvivesItsArchive)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-project-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::string folder = pattern;
    auto host = std::make_shared<quibel::server::HostInterface>();
    // Saves into the working directory of the opened archive, checks that the save worked, and
    // closes with true. The container ends with the lambda, so later steps have to open the
    // archive again.
    const auto saveInto = [&](World& world, const std::string& archive) {
        quibel::server::ZippedContainer project(host);
        project.open(archive);
        world.service->save(project.getWorkingDirectory());
        EXPECT_TRUE(world.service->lastSaveSucceeded());
        project.close(true);
    };
    // Opens the archive anew and takes the raw bytes, so the final comparison sees what was really
    // stored and not a world's memory.
    const auto entitiesOf = [&](const std::string& archive) {
        quibel::server::ZippedContainer project(host);
        project.open(archive);
        const std::vector<char> bytes = project.getWorkingDirectory()->loadBinary("entities.json");
        return std::string(bytes.begin(), bytes.end());
    };

    // Keeps the entities and all their targets. Many classes occur more than once, once from their
    // own maker and again as targets of others.
    World saving;
    std::vector<Filled> all;
    for (const auto& maker : makers) {
        all.push_back(maker.second(Fill::Attached));
        saving.db().add(all.back().entity);
        for (const auto& target : all.back().targets)
            saving.db().add(target);
    }
    saveInto(saving, folder + "/first.vesk");

    World loading;
    // Types are made from the static type table at run time, with their fixed ids.
    for (quibel::server::Entity* entity : saving.db().all()) {
        // Added before the load, under the ids of the saved types, so that amplifiers find their
        // type when relations are resolved.
        if (dynamic_cast<AmplifierType*>(entity))
            loading.db().add(std::make_shared<AmplifierType>(entity->id()));
    }
    {
        quibel::server::ZippedContainer project(host);
        project.open(folder + "/first.vesk");
        ASSERT_TRUE(loading.service->load(project.getWorkingDirectory()));
        project.close(false);
    }
    std::set<std::string> classes;
    for (quibel::server::Entity* entity : saving.db().all()) {
        if (!entity->isFileFlagSet())
            continue;
        // A set, because a class can have many entities; its size is compared with the number of
        // classes further down.
        classes.insert(entity->className());
        const quibel::server::Entity* loaded = loading.db().get<quibel::server::Entity>(entity->id());
        ASSERT_TRUE(loaded) << entity->className();
        // The wire shows the attached targets: equal tables mean equal resolved relations. A
        // class whose file object holds a few keys only has no relations either.
        if (keepsEveryKey.at(entity->className()))
            EXPECT_EQ(loading.wire(loaded), saving.wire(entity)) << entity->className();
        else
            EXPECT_EQ(loading.json(loaded), saving.json(entity)) << entity->className();
    }
    // The journal has a file of its own.
    EXPECT_EQ(classes.size(), makers.size() - 3) << "every class but the two kept at run time and the journal";

    saveInto(loading, folder + "/second.vesk");
    const std::string first = entitiesOf(folder + "/first.vesk");
    // Without this, two archives with an empty entities.json would pass as equal.
    EXPECT_FALSE(first.empty());
    // Bytes are compared, so the order of the entities in the file must survive a load and a save
    // too, not just their content.
    EXPECT_EQ(entitiesOf(folder + "/second.vesk"), first);
    std::filesystem::remove_all(folder);
}

// "entities.json" is written entity by entity: the bytes must stay those of the whole document's
// dump, for every class, texts that need escaping and numbers of every kind.
TEST(PelkoSerializers, TheSavedFileIsTheDocumentsDumpByteForByte)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-project-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const auto host = std::make_shared<quibel::server::HostInterface>();
    const auto container = std::make_shared<quibel::server::FileContainer>(host, pattern, true);
    // Writes to the same file on each call and reads it back in binary, so the text of the empty
    // world is replaced by that of the full one.
    const auto saved = [&](World& world) {
        world.service->save(container);
        EXPECT_TRUE(world.service->lastSaveSucceeded());
        std::ifstream in(pattern + "/entities.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    World empty;
    // A world without entities leaves the document a null json and not an empty object, and the
    // file must say the same.
    EXPECT_EQ(saved(empty), "null");

    World world;
    std::vector<Filled> all;
    // Three entities per class and more, so arrays with several elements and the separators
    // between them are covered. The first round leaves the values as constructed, the other two
    // fill them and attach targets.
    for (int copy = 0; copy < 3; ++copy) {
        for (const auto& maker : makers) {
            all.push_back(maker.second(copy == 0 ? Fill::Constructed : Fill::Attached));
            world.db().add(all.back().entity);
            for (const auto& target : all.back().targets)
                world.db().add(target);
        }
    }
    // Covers characters that need a backslash, control characters with and without a short escape,
    // UTF-8 sequences of two, three and four bytes, and the empty text.
    const char* const names[] = {"quote \" backslash \\ slash /", "tab\t newline\n bell\x07 nul-free",
                                 "Lautst\xc3\xa4rke \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x8a", ""};
    // Values at the edges of number printing: a fraction with no exact binary form, negative zero,
    // a very small number, the largest double and whole numbers. This test only writes; reading
    // that largest value would be refused, as a later test shows.
    const double numbers[] = {0.1, -0.0, 1e-300, 1.7976931348623157e308, 123456789.125, -3.0};
    int n = 0;
    for (Amplifier* amplifier : world.db().all<Amplifier>()) {
        amplifier->setName(names[n % 4], false);
        ++n;
    }
    n = 0;
    for (Delay* delay : world.db().all<Delay>())
        delay->setDelay(numbers[n++ % 6], false);
    n = 0;
    for (PEQFilterPoint* point : world.db().all<PEQFilterPoint>())
        point->setGain(numbers[n++ % 6], false);
    // Keys left out for values JSON cannot hold, lists empty and not, a text that is not UTF-8.
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // An empty list, a plain one, and two with a value that JSON has no form for. The modulo below
    // spreads them over all faders.
    const std::vector<std::vector<double>> gains = {{}, {-3.5, 0.25}, {1.0, nan}, {infinity}};
    n = 0;
    for (RelativeFader* fader : world.db().all<RelativeFader>())
        fader->setChildrenGains(gains[n++ % gains.size()], false);
    // Puts such values into single numbers too, on one entity each, so that other entities of the
    // class keep their key beside one that lacks it.
    world.db().all<GEQFilterPoint>().front()->setGain(nan, false);
    world.db().all<PeakLimiter>().front()->setThresholdDBu(-infinity, false);
    // A lone 0xFC is not valid UTF-8. The literal is split because the hex escape would otherwise
    // take the digits 0 and 1 as part of itself.
    world.db().all<Amplifier>().back()->setSerialNumber("SN\xfc" "01", false);

    const std::string text = saved(world);
    // The arguments are part of the file format: one space of indent, no escaping of non-ASCII
    // characters, and replacement of invalid bytes. With the library's default handler the dump
    // would throw on the serial number instead.
    EXPECT_EQ(text, world.service->serialize().dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_NE(text.find("Lautst\xc3\xa4rke"), std::string::npos);
    // EF BF BD is U+FFFD in UTF-8, put in place of the one invalid byte; the "01" behind it stays.
    EXPECT_NE(text.find("SN\xef\xbf\xbd" "01"), std::string::npos);
    std::filesystem::remove_all(pattern);
}

// A text kept byte for byte (an amplifier's serial is compared with the device's) never stops a
// save: each invalid byte is written as U+FFFD, and valid texts are written as they are.
TEST(PelkoSerializers, ATextThatIsNotUtf8StillSaves)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-project-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const auto host = std::make_shared<quibel::server::HostInterface>();
    const auto container = std::make_shared<quibel::server::FileContainer>(host, pattern, true);
    World world;
    auto amplifier = std::make_shared<Amplifier>(random_uuid());
    // The serial holds a byte that is invalid as UTF-8, while the name below has the same letter
    // properly encoded. One must be replaced and the other left alone within the same object.
    amplifier->setSerialNumber("SN\xfc" "01", false);
    amplifier->setName("B\xc3\xbchne", false);
    world.db().add(amplifier);
    world.service->save(container);
    // The save has to be reported as successful; a text with a replaced character is no reason to
    // refuse the project.
    EXPECT_TRUE(world.service->lastSaveSucceeded());
    std::ifstream in(pattern + "/entities.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("SN\xef\xbf\xbd" "01"), std::string::npos) << text;
    EXPECT_NE(text.find("B\xc3\xbchne"), std::string::npos);
    std::filesystem::remove_all(pattern);
}

TEST(PelkoSerializers, MissingRelationsAreTheNilIdInBothForms)
{
    World world;
    XOverFilter crossover(random_uuid());
    const json object = world.json(&crossover);
    EXPECT_EQ(object.at("delay"), Nil);
    EXPECT_EQ(object.at("parent"), json::array());
    const auto read = std::dynamic_pointer_cast<XOverFilter>(world.read(XOverFilter::CLASS_NAME, object));
    // The nil id is read back as no id at all, so code that tests delayId does not have to compare
    // with nil as well.
    EXPECT_FALSE(read->delayId());

    PEQFilterBank bank(random_uuid());
    const auto wire = world.wire(&bank);
    RawTable table(wire);
    // Field 1 of the bank is "eq". A nonzero offset tells an empty vector that was sent from a
    // field that was left out.
    ASSERT_NE(table.fieldOffset(1), 0u) << "an empty eq vector is still sent";
    EXPECT_EQ(table.text(1, Kind::Strs), "");

    // A crossover whose delay id names no block keeps the id in the file, sends the nil id.
    crossover.setDelayId(random_uuid());
    // The two forms answer different questions: the file keeps the stored id so that it is not
    // lost, the wire gives just targets that exist.
    EXPECT_EQ(world.json(&crossover).at("delay"), quibel::server::UuidToS(*crossover.delayId()));
    EXPECT_EQ(RawTable(world.wire(&crossover)).text(1, Kind::Str), Nil);
}

TEST(PelkoSerializers, ValuesReadAsTheFormatsSay)
{
    World world;
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
    // Takes the object by value and adds the id, so the cases below can list the keys they are
    // about and nothing else.
    auto point = [&](json object) {
        object["id"] = id;
        return std::dynamic_pointer_cast<PEQFilterPoint>(world.read(PEQFilterPoint::CLASS_NAME, object));
    };
    auto channel = [&](json object) {
        object["id"] = id;
        return std::dynamic_pointer_cast<AmplifierChannel>(world.read(AmplifierChannel::CLASS_NAME, object));
    };

    // Fractions are cut towards zero and the result is reduced to 32 bits: -1.5 becomes -1 and
    // then 4294967295, and 2^32 + 5 becomes 5. The huge values fit a clamp to the signed 64-bit
    // range first, whose largest value has all low bits set and whose smallest has none, giving
    // 4294967295 and 0.
    const struct {
        json index;
        std::uint32_t expected;
    } indices[] = {{3.7, 3}, {-1, 4294967295u}, {-1.5, 4294967295u}, {2.9, 2}, {4294967296.0 + 5, 5},
                   {1e300, 4294967295u}, {-1e300, 0}, {7u, 7}};
    for (const auto& c : indices) {
        // Both classes have an index of this type and must convert it by the same rule.
        EXPECT_EQ(point({{"index", c.index}})->getIndex(), c.expected) << c.index;
        EXPECT_EQ(channel({{"index", c.index}})->getIndex(), c.expected) << c.index;
    }

    // Type names read exactly; a type number out of the enumeration's range still goes out as it
    // is (what a file may not hold: EnumerationNamesOutsideTheTableRefuseTheFile).
    const auto lowpass = point({{"eqtype", "LOPASS"}, {"gain", 2}, {"bank", Nil}});
    EXPECT_EQ(lowpass->getEqtype(), LOPASS);
    EXPECT_EQ(world.json(lowpass.get()).at("eqtype"), "LOPASS");
    // The file holds the name and the wire the number: field 6 is "eqtype", and LOPASS goes out as
    // 5.
    EXPECT_EQ(RawTable(world.wire(lowpass.get())).text(6, Kind::I16), "5");
    // The file held a whole number where the property is a double; it is converted without
    // complaint. The same goes for the delay of 5 below.
    EXPECT_EQ(lowpass->getGain(), 2.0);
    EXPECT_FALSE(lowpass->getBypassBackup());
    // "bank" was present with the nil id, which reads as no relation, just like a missing key.
    EXPECT_FALSE(lowpass->bankId());

    auto delay = std::dynamic_pointer_cast<Delay>(world.read(Delay::CLASS_NAME, {{"id", id}, {"unit", "METER"}, {"delay", 5}}));
    EXPECT_EQ(delay->getUnit(), METER);
    EXPECT_EQ(delay->getDelay(), 5.0);
    // Field 2 of a delay is "unit", sent as the number of the enumerator.
    EXPECT_EQ(RawTable(world.wire(delay.get())).text(2, Kind::I16), "7");

    auto crossover = std::dynamic_pointer_cast<XOverFilter>(
        world.read(XOverFilter::CLASS_NAME, {{"id", id}, {"hpType", "XOVER_TYP_LINKWZ24"}, {"lpType", "XOVER_TYP_BUTTER6"}}));
    EXPECT_EQ(crossover->getHpType(), XOVER_TYP_LINKWZ24);
    EXPECT_EQ(crossover->getLpType(), XOVER_TYP_BUTTER6);
    // Casts a number that is no enumerator. The file can write just the catch-all name for it,
    // while the wire passes on the 40 itself, so the two forms differ in what they keep.
    crossover->setHpType(static_cast<XOverFilterType>(40), false);
    EXPECT_EQ(world.json(crossover.get()).at("hpType"), "XOVERFILTERTYPE_MAX");
    EXPECT_EQ(RawTable(world.wire(crossover.get())).text(3, Kind::I16), "40");

    auto limiter = std::dynamic_pointer_cast<PeakLimiter>(
        world.read(PeakLimiter::CLASS_NAME, {{"id", id}, {"thresholdVpk", 10}, {"thresholdDBu", 0}}));
    // Both thresholds are taken as the file gives them; loading one does not recompute the other.
    EXPECT_EQ(limiter->getThresholdVpk(), 10.0);
    EXPECT_EQ(limiter->getThresholdDBu(), 0.0);

    // Upper-case id texts are the same uuid; the server writes lower case.
    auto upper = world.read(Delay::CLASS_NAME, {{"id", "6E1C9D0E-8A51-4D7A-9E46-0123456789AB"}});
    EXPECT_EQ(upper->strId(), id);
}

// What a file may not hold, for every key of every class that the file keeps: an enumerator
// name outside its table (also the "_MAX" name that an odd value is written as), a text longer
// than its key holds, a list longer than any project's. Each refuses the file, naming class and
// key; at the bound the value loads.
struct BoundCase {
    std::string className;
    std::string key;
    json refused;
    // A part of the expected message, searched for within the full text, so it may leave out
    // details such as the exact count of a list.
    std::string error;
    // A value close to or at the bound that must load, which shows that the refusal is about the
    // value and not about the key.
    json accepted;
};

// Picks the cases by the property's type: two for an enumeration, one each for a text or a list,
// and none for other types, which have no such bound here.
template <typename C, typename T>
void addBoundCases(std::vector<BoundCase>& cases, const char* key)
{
    const std::string className = C::CLASS_NAME;
    if constexpr (std::is_enum_v<T>) {
        // The second name is what toString gives for a value outside the enumeration. It can
        // appear in written output, yet must be refused on reading just like an invented name.
        for (const std::string& name : {std::string("nope"), toString(static_cast<T>(-1))})
            cases.push_back({className, key, name, "\"" + name + "\" is none of the enumeration's names",
                             toString(static_cast<T>(0))});
    } else if constexpr (std::is_same_v<T, std::string>) {
        // One byte past the key's own limit is refused and exactly the limit is accepted, so an
        // off-by-one in either direction shows. The message gives the size of the text.
        cases.push_back({className, key, std::string(maxTextBytes(key) + 1, 'x'),
                         "a text of " + std::to_string(maxTextBytes(key) + 1) + " bytes",
                         std::string(maxTextBytes(key), 'x')});
    } else if constexpr (entity::IsList<T>::value) {
        cases.push_back({className, key, json(std::vector<double>(kMaxListElements + 1, 1.0)), "a list of",
                         json(std::vector<double>(kMaxListElements, 1.0))});
    }
}

// Real uuid texts, so that a refusal can come from the length of the list and not from its
// elements.
json idTexts(std::size_t n)
{
    json ids = json::array();
    for (std::size_t i = 0; i < n; ++i)
        ids.push_back(quibel::server::UuidToS(random_uuid()));
    return ids;
}

// The macros append to a local named cases, which the test below has to declare before it expands
// them.
#define BOUND_P(C, Name, field, FIELD, Type, uuidText) addBoundCases<C, Type>(cases, C::FIELD_##FIELD);
#define BOUND_MANY(C, Name, name, Target)                                                          \
    cases.push_back({C::CLASS_NAME, #name, idTexts(kMaxListElements + 1), "a list of", json::array()});
// Empty on purpose: a single relation has no length to exceed, but PELKO_FIELDS still needs a
// macro in this place.
#define BOUND_ONE(C, Name, name, Target)
#define BOUND_CLASS(Class, visibility, jsonKeys, wireForm) PELKO_FIELDS(Class, Class, BOUND_P, BOUND_MANY, BOUND_ONE)

TEST(PelkoSerializers, ValuesPastTheirBoundsRefuseTheFile)
{
    std::vector<BoundCase> cases;
    PELKO_SERIALIZED_CLASSES(BOUND_CLASS)
    // Values that no conversion can take: a threshold of no voltage, a temperature below
    // absolute zero (in the setting's unit).
    for (const double vpk : {0.0, -1.0})
        cases.push_back({PeakLimiter::CLASS_NAME, "thresholdVpk", vpk, "thresholdVpk: " + json(vpk).dump() + " is out of range", 0.5});
    // Refused because absolute zero itself is not allowed, while -273.0 lies just above it. No
    // unit is given, so the setting's initial one applies.
    cases.push_back({SystemSetting::CLASS_NAME, "temperature", -273.15, "temperature: ", -273.0});
    World world;
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
    std::set<std::string> classes;
    for (const BoundCase& c : cases) {
        const auto format = std::find_if(formats.begin(), formats.end(), [&](const Format& f) { return f.className == c.className; });
        ASSERT_NE(format, formats.end()) << c.className;
        // The cases come from the entity tables and include properties that the file does not
        // hold. Reading ignores such keys, so there would be nothing to refuse.
        if (!format->keys.count(c.key))
            continue;
        SCOPED_TRACE(c.className + " " + c.key);
        classes.insert(c.className);
        try {
            world.read(c.className, {{"id", id}, {c.key, c.refused}});
            ADD_FAILURE() << "read";
        } catch (const std::invalid_argument& error) {
            // The message must name the class and the key, so that a user with a refused project
            // can find the spot.
            EXPECT_NE(std::string(error.what()).find(c.className + " " + c.key + ": "), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            // Keeps an overlong text out of the message, and with it out of the log.
            EXPECT_LT(std::string(error.what()).size(), 200u) << "the text is not repeated";
        }
        EXPECT_NO_THROW(world.read(c.className, {{"id", id}, {c.key, c.accepted}}));
    }
    // Guards against the skip above: if the keys no longer matched, the loop would pass without
    // testing anything.
    EXPECT_GE(classes.size(), 10u) << "the table reached the classes";
    // Absolute zero is -459.67 °F, so -459 is allowed and -460 is not. Taken as Celsius, both
    // would be refused, so this also shows that the unit of the same object is used.
    const auto fahrenheit = json{{"id", id}, {"temperatureUnit", "FAHRENHEIT"}, {"temperature", -459.0}};
    EXPECT_NO_THROW(world.read(SystemSetting::CLASS_NAME, fahrenheit)) << "above absolute zero in its unit";
    EXPECT_THROW(world.read(SystemSetting::CLASS_NAME, {{"id", id}, {"temperatureUnit", "FAHRENHEIT"}, {"temperature", -460.0}}),
                 std::invalid_argument);
}

TEST(PelkoSerializers, MalformedObjectsThrowTheLibraryErrors)
{
    World world;
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
    // A key that is present with the wrong type is an error, null included, while an absent key
    // keeps its initial value. The id is the exception: it is required, and a missing one reads as
    // null, even when the whole input is null. Arrays and texts fail earlier, at the first access
    // by key.
    const struct {
        const char* className;
        json input;
        const char* error;
    } cases[] = {
        {PEQFilterPoint::CLASS_NAME, {{"id", id}, {"index", "3"}}, "type must be number, but is string"},
        {PEQFilterPoint::CLASS_NAME, {{"id", id}, {"gain", true}}, "type must be number, but is boolean"},
        {PEQFilterPoint::CLASS_NAME, {{"id", id}, {"gain", nullptr}}, "type must be number, but is null"},
        {XOverFilter::CLASS_NAME, {{"id", id}, {"bypass", "true"}}, "type must be boolean, but is string"},
        {XOverFilter::CLASS_NAME, {{"id", id}, {"hpType", 3}}, "type must be string, but is number"},
        {XOverFilter::CLASS_NAME, {{"id", id}, {"parent", "x"}}, "type must be array, but is string"},
        {PEQFilterBank::CLASS_NAME, {{"id", id}, {"eq", {1}}}, "type must be string, but is number"},
        {AmplifierChannel::CLASS_NAME, {{"label", "x"}}, "type must be string, but is null"},
        {AmplifierChannel::CLASS_NAME, json(), "type must be string, but is null"},
        {Delay::CLASS_NAME, json::array(), "cannot use operator[] with"},
        {Delay::CLASS_NAME, "text", "cannot use operator[] with"},
    };
    for (const auto& c : cases) {
        try {
            world.read(c.className, c.input);
            ADD_FAILURE() << "no error for " << c.input;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    // Texts that are no uuid: the uuid helpers' error.
    for (const json& input : {json{{"id", "nope"}}, json{{"id", id}, {"bank", "nope"}}, json{{"id", id}, {"bank", 5}}})
        EXPECT_THROW(world.read(PEQFilterPoint::CLASS_NAME, input), std::exception) << input;

    // Serializing appends to the given json, so a target that already holds a text makes the
    // library throw instead of being overwritten.
    json text = "not an array";
    Delay delay(random_uuid());
    auto serializer = world.db().serializer<EntityJsonSerializer>(&delay);
    serializer->setOutputData(&text);
    try {
        serializer->serialize(&delay);
        ADD_FAILURE() << "no push error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("cannot use push_back() with"), std::string::npos);
    }
    // The counterpart: an array keeps the element it has, and the entity becomes the second one.
    json appended = json::array({1});
    serializer->setOutputData(&appended);
    serializer->serialize(&delay);
    EXPECT_EQ(appended.size(), 2u);
}

TEST(PelkoSerializers, WireSerializerReusesItsBuilderAndReplacesTheOutput)
{
    World world;
    Delay a(random_uuid());
    PEQFilterBank b(random_uuid());
    // Filled with 5000 bytes beforehand, so leftovers would show: the size must drop to that of
    // one delay, below 200.
    std::vector<std::uint8_t> out(5000, 0xAB);
    auto serializer = world.db().serializer<EntityFlatbufferSerializer>(&a);
    serializer->setOutputData(&out);
    serializer->serialize(&a);
    const auto first = out;
    EXPECT_LT(out.size(), 200u);
    // A second run into the same output must give the same bytes. A builder that was not reset
    // would carry the first table along.
    serializer->serialize(&a);
    EXPECT_EQ(out, first);
    // The wire form is for sending only; reading it back gives no entity.
    EXPECT_FALSE(serializer->deserialize());
    serializer->serialize(&b); // another class: nothing written
    EXPECT_EQ(out, first);
}

TEST(PelkoSerializers, NonFiniteValuesLeaveAProjectThatLoads)
{
    World saving;
    auto limiter = std::make_shared<PeakLimiter>(random_uuid());
    // Set to a value that a file may hold, so that the threshold in volts is not the reason for
    // refusing the project on loading.
    limiter->setThresholdVpk(1.0, false);
    limiter->setThresholdDBu(-std::numeric_limits<double>::infinity(), false);
    // An ordinary value next to the infinite one; it must survive, which shows that the single key
    // was dropped and not the whole limiter. The band's frequency plays the same part beside its
    // NaN gain.
    limiter->setAttack(4.0, false);
    auto band = std::make_shared<GEQFilterPoint>(random_uuid());
    band->setGain(std::nan(""), false);
    band->setFrequency(1000.0, false);
    saving.db().add(limiter);
    saving.db().add(band);

    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-pelko-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    auto container = std::make_shared<quibel::server::FileContainer>(
        std::make_shared<quibel::server::HostInterface>(), pattern, true);
    saving.service->save(container);
    EXPECT_TRUE(saving.service->lastSaveSucceeded());

    World loading;
    EXPECT_TRUE(loading.service->load(container));
    auto* loadedLimiter = loading.db().get<PeakLimiter>(limiter->id());
    auto* loadedBand = loading.db().get<GEQFilterPoint>(band->id());
    ASSERT_TRUE(loadedLimiter && loadedBand);
    EXPECT_EQ(loadedLimiter->getAttack(), 4.0);
    // Zero is the constructed value, which stays because the file has no such key. The infinity
    // itself is lost by the round trip.
    EXPECT_EQ(loadedLimiter->getThresholdDBu(), 0.0) << "the key was left out";
    EXPECT_EQ(loadedBand->getFrequency(), 1000.0);
    EXPECT_EQ(loadedBand->getGain(), 0.0);
    std::filesystem::remove_all(pattern);
}

// A number that would not be finite as a float is refused with the file, as an overflowing number
// is, and the error says which; the largest float loads.
TEST(PelkoSerializers, NumbersBeyondAFloatsRangeRefuseTheFile)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-pelko-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    auto container = std::make_shared<quibel::server::FileContainer>(
        std::make_shared<quibel::server::HostInterface>(), pattern, true);
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
    const struct {
        const char* className;
        const char* key;
    } fields[] = {
        {PeakLimiter::CLASS_NAME, "attack"},      {PeakLimiter::CLASS_NAME, "thresholdVpk"},
        {RelativeFader::CLASS_NAME, "gain"},      {Delay::CLASS_NAME, "delay"},
        {PEQFilterPoint::CLASS_NAME, "frequency"}, {XOverFilter::CLASS_NAME, "trim"},
        {SystemSetting::CLASS_NAME, "temperature"},
    };
    for (const auto& f : fields) {
        // All three are finite doubles, so the number parser accepts them. The largest float is
        // about 3.4e38, which puts 1e39 just past the limit and 1e308 far beyond it, the negative
        // side included.
        for (const double value : {1e308, -1e308, 1e39}) {
            SCOPED_TRACE(std::string(f.className) + " " + f.key + " " + std::to_string(value));
            // Stores the document through the container and not by saving an entity, so that the
            // loader meets exactly this value.
            container->store("entities.json", {{f.className, {{{"id", id}, {f.key, value}}}}});
            // A fresh world per value, since the same id is used in each file. The log capture
            // starts before the load, as that is when the reason is reported.
            World loading;
            LogCapture log;
            EXPECT_FALSE(loading.service->load(container));
            EXPECT_NE(log.waitFor("is beyond the range of a float"), "");
        }
        // The bound itself is allowed: the largest float still converts to a finite one, for each
        // of the listed fields.
        container->store("entities.json", {{f.className, {{{"id", id}, {f.key, std::numeric_limits<float>::max()}}}}});
        World loading;
        EXPECT_TRUE(loading.service->load(container)) << f.className << " " << f.key;
    }
    std::filesystem::remove_all(pattern);
}
