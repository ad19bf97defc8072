#include "SerializerSupport.h"

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>

#include <gtest/gtest.h>

#include <filesystem>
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
using quibel::server::random_uuid;

namespace {

// An entity of the class with a distinct value in every property and, with attach, real targets
// behind every relation (else stored ids only), plus what each wire field must then carry.
struct Filled {
    std::shared_ptr<Entity> entity;
    std::vector<std::shared_ptr<Entity>> targets;
    std::map<std::string, std::string> wire;
};

template <typename T>
T sample(int n)
{
    if constexpr (std::is_same_v<T, bool>)
        return n % 2 == 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(1 + n % 2);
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

#define FILL_P(C, Name, field, FIELD, Type, uuidText) e->set##Name(sample<Type>(n++), false);
#define FILL_MANY(C, Name, name, Target)                                                           \
    if (attach) {                                                                                  \
        for (int k = 0; k < 2; ++k) {                                                              \
            auto target = std::make_shared<Target>(random_uuid());                                 \
            e->add##Name(target.get());                                                            \
            f.targets.push_back(target);                                                           \
        }                                                                                          \
    } else                                                                                         \
        e->set##Name##Ids({random_uuid(), random_uuid()});
#define FILL_ONE(C, Name, name, Target)                                                            \
    if (attach) {                                                                                  \
        auto target = std::make_shared<Target>(random_uuid());                                     \
        e->set##Name(target.get());                                                                \
        f.targets.push_back(target);                                                               \
    } else                                                                                         \
        e->set##Name##Id(random_uuid());
#define WIRE_P(C, Name, field, FIELD, Type, uuidText) f.wire[#field] = wireText<Type>(e->get##Name());
#define WIRE_MANY(C, Name, name, Target) f.wire[#name] = targetsText(e->name##s());
#define WIRE_ONE(C, Name, name, Target) f.wire[#name] = e->get##Name() ? e->get##Name()->strId() : Nil;
#define MAKER(Class, visibility, jsonKeys)                                                         \
    {Class::CLASS_NAME, [](bool attach) {                                                          \
         Filled f;                                                                                 \
         auto e = std::make_shared<Class>(random_uuid());                                          \
         int n = 0;                                                                                \
         PELKO_FIELDS(Class, Class, FILL_P, FILL_MANY, FILL_ONE)                                   \
         PELKO_FIELDS(Class, Class, WIRE_P, WIRE_MANY, WIRE_ONE)                                   \
         f.wire["id"] = e->strId();                                                                \
         f.entity = e;                                                                             \
         return f;                                                                                 \
     }},

const std::map<std::string, std::function<Filled(bool)>> makers = {PELKO_SERIALIZED_CLASSES(MAKER)};

// The project-file keys and the wire fields (in field order) of each class, as the formats
// define them.
struct Format {
    std::string className;
    std::set<std::string> keys;
    std::vector<WireField> wire;
};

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
};

std::set<std::string> keysOf(const json& object)
{
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

void expectWire(const Format& format, const std::vector<std::uint8_t>& buffer,
                const std::map<std::string, std::string>& expected)
{
    RawTable table(buffer);
    ASSERT_EQ(table.fieldCount(), format.wire.size()) << format.className;
    for (std::size_t n = 0; n < format.wire.size(); ++n) {
        const WireField& field = format.wire[n];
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
    EXPECT_EQ(covered.size(), makers.size());
}

TEST(PelkoSerializers, RegistryFindsEveryClassByEntityAndByName)
{
    auto db = std::make_shared<Database>();
    registerAllSerializers(db);
    for (const auto& maker : makers) {
        const Filled filled = maker.second(false);
        auto json = db->serializer<EntityJsonSerializer>(filled.entity.get());
        auto wire = db->serializer<EntityFlatbufferSerializer>(filled.entity.get());
        ASSERT_TRUE(json && wire) << maker.first;
        EXPECT_EQ(json, db->serializer<EntityJsonSerializer>(maker.first));
        EXPECT_EQ(wire, db->serializer<EntityFlatbufferSerializer>(maker.first));
        EXPECT_STREQ(json->entityClassName(), maker.first.c_str());
        EXPECT_EQ(json->entityClassName(), wire->entityClassName()) << "one shared string";
        EXPECT_STREQ(filled.entity->className(), maker.first.c_str());
    }
    EXPECT_FALSE(db->serializer<EntityFlatbufferSerializer>(std::string("pelko::server::amplifierchannel")));
    EXPECT_FALSE(db->serializer<EntityJsonSerializer>(std::string("pelko::server::amplifierchannel")));

    // A second JSON registration replaces that entry alone.
    const Filled delay = makers.at(Delay::CLASS_NAME)(false);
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
    registerAllSerializers(nullptr);
}

TEST(PelkoSerializers, EachClassRoundTripsThroughTheSerializeService)
{
    for (const Format& format : formats) {
        SCOPED_TRACE(format.className);
        World saving;
        const Filled filled = makers.at(format.className)(true);
        saving.db().add(filled.entity);
        for (const auto& target : filled.targets)
            saving.db().add(target);

        // Wire: every field present, read by offset, relations as the attached targets' ids.
        expectWire(format, saving.wire(filled.entity.get()), filled.wire);

        const json document = saving.service->serialize();
        const json& saved = document.at(format.className);
        const auto own = std::find_if(saved.begin(), saved.end(),
                                      [&](const json& o) { return o.at("id") == filled.entity->strId(); });
        ASSERT_NE(own, saved.end());
        EXPECT_EQ(keysOf(*own), format.keys);

        World loading;
        loading.service->deserialize(document);
        EXPECT_EQ(loading.service->serialize(), document);

        // Read without resolving: the file keeps the stored ids, the wire shows no target.
        World bare;
        const auto read = bare.read(format.className, *own);
        EXPECT_EQ(bare.json(read.get()), *own);
        // Values are the same samples; every relation shows no target.
        std::map<std::string, std::string> unresolved = makers.at(format.className)(false).wire;
        unresolved["id"] = filled.entity->strId();
        expectWire(format, bare.wire(read.get()), unresolved);
    }
}

TEST(PelkoSerializers, MissingRelationsAreTheNilIdInBothForms)
{
    World world;
    XOverFilter crossover(random_uuid());
    const json object = world.json(&crossover);
    EXPECT_EQ(object.at("delay"), Nil);
    EXPECT_EQ(object.at("parent"), json::array());
    const auto read = std::dynamic_pointer_cast<XOverFilter>(world.read(XOverFilter::CLASS_NAME, object));
    EXPECT_FALSE(read->delayId());

    PEQFilterBank bank(random_uuid());
    const auto wire = world.wire(&bank);
    RawTable table(wire);
    ASSERT_NE(table.fieldOffset(1), 0u) << "an empty eq vector is still sent";
    EXPECT_EQ(table.text(1, Kind::Strs), "");

    // A crossover whose delay id names no block keeps the id in the file, sends the nil id.
    crossover.setDelayId(random_uuid());
    EXPECT_EQ(world.json(&crossover).at("delay"), quibel::server::UuidToS(*crossover.delayId()));
    EXPECT_EQ(RawTable(world.wire(&crossover)).text(1, Kind::Str), Nil);
}

TEST(PelkoSerializers, ValuesReadAsTheFormatsSay)
{
    World world;
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
    auto point = [&](json object) {
        object["id"] = id;
        return std::dynamic_pointer_cast<PEQFilterPoint>(world.read(PEQFilterPoint::CLASS_NAME, object));
    };
    auto channel = [&](json object) {
        object["id"] = id;
        return std::dynamic_pointer_cast<AmplifierChannel>(world.read(AmplifierChannel::CLASS_NAME, object));
    };

    const struct {
        json index;
        std::uint32_t expected;
    } indices[] = {{3.7, 3}, {-1, 4294967295u}, {-1.5, 4294967295u}, {2.9, 2}, {4294967296.0 + 5, 5},
                   {1e300, 4294967295u}, {-1e300, 0}, {7u, 7}};
    for (const auto& c : indices) {
        EXPECT_EQ(point({{"index", c.index}})->getIndex(), c.expected) << c.index;
        EXPECT_EQ(channel({{"index", c.index}})->getIndex(), c.expected) << c.index;
    }

    // An unknown type name loads as the last value, is saved under its name and sent as its number.
    const auto lowpass = point({{"eqtype", "LOWPASS"}, {"gain", 2}, {"bank", Nil}});
    EXPECT_EQ(lowpass->getEqtype(), PEQFILTERTYPE_MAX);
    EXPECT_EQ(lowpass->getEqtype(), 11);
    EXPECT_EQ(world.json(lowpass.get()).at("eqtype"), "PEQFILTERTYPE_MAX");
    EXPECT_EQ(RawTable(world.wire(lowpass.get())).text(6, Kind::I16), "11");
    EXPECT_EQ(lowpass->getGain(), 2.0);
    EXPECT_FALSE(lowpass->getBypassBackup());
    EXPECT_FALSE(lowpass->bankId());

    auto delay = std::dynamic_pointer_cast<Delay>(world.read(Delay::CLASS_NAME, {{"id", id}, {"unit", "ms"}, {"delay", 5}}));
    EXPECT_EQ(delay->getUnit(), 8);
    EXPECT_EQ(delay->getDelay(), 5.0);
    EXPECT_EQ(world.json(delay.get()).at("unit"), "DELAYUNITTYPE_MAX");
    EXPECT_EQ(RawTable(world.wire(delay.get())).text(2, Kind::I16), "8");

    auto crossover = std::dynamic_pointer_cast<XOverFilter>(
        world.read(XOverFilter::CLASS_NAME, {{"id", id}, {"hpType", "XOVER_TYP_butter6"}, {"lpType", "XOVER_TYP_BUTTER6"}}));
    EXPECT_EQ(crossover->getHpType(), XOVERFILTERTYPE_MAX);
    EXPECT_EQ(crossover->getLpType(), XOVER_TYP_BUTTER6);
    EXPECT_EQ(world.json(crossover.get()).at("hpType"), "XOVERFILTERTYPE_MAX");
    // A type number out of the enumeration's range still goes out as it is.
    crossover->setHpType(static_cast<XOverFilterType>(40), false);
    EXPECT_EQ(RawTable(world.wire(crossover.get())).text(3, Kind::I16), "40");

    auto limiter = std::dynamic_pointer_cast<PeakLimiter>(
        world.read(PeakLimiter::CLASS_NAME, {{"id", id}, {"thresholdVpk", 10}, {"thresholdDBu", 0}}));
    EXPECT_EQ(limiter->getThresholdVpk(), 10.0);
    EXPECT_EQ(limiter->getThresholdDBu(), 0.0);

    // Upper-case id texts are the same uuid; the server writes lower case.
    auto upper = world.read(Delay::CLASS_NAME, {{"id", "6E1C9D0E-8A51-4D7A-9E46-0123456789AB"}});
    EXPECT_EQ(upper->strId(), id);
}

TEST(PelkoSerializers, MalformedObjectsThrowTheLibraryErrors)
{
    World world;
    const std::string id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";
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
    std::vector<std::uint8_t> out(5000, 0xAB);
    auto serializer = world.db().serializer<EntityFlatbufferSerializer>(&a);
    serializer->setOutputData(&out);
    serializer->serialize(&a);
    const auto first = out;
    EXPECT_LT(out.size(), 200u);
    serializer->serialize(&a);
    EXPECT_EQ(out, first);
    EXPECT_FALSE(serializer->deserialize());
    serializer->serialize(&b); // another class: nothing written
    EXPECT_EQ(out, first);
}

TEST(PelkoSerializers, NonFiniteValuesLeaveAProjectThatLoads)
{
    World saving;
    auto limiter = std::make_shared<PeakLimiter>(random_uuid());
    limiter->setThresholdVpk(0.0, false);
    limiter->setThresholdDBu(-std::numeric_limits<double>::infinity(), false); // what 0 Vpk converts to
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
    EXPECT_EQ(loadedLimiter->getThresholdDBu(), 0.0) << "the key was left out";
    EXPECT_EQ(loadedBand->getFrequency(), 1000.0);
    EXPECT_EQ(loadedBand->getGain(), 0.0);
    std::filesystem::remove_all(pattern);
}
