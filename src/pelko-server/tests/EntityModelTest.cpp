/*
 * Pins down how the entity classes behave towards their users: names, flags and fields, the values
 * after construction, setters and their notifications, relations, and the rebuilding of pointers
 * from ids. The first test expands the entity lists through macros and compares the result with a
 * table written out by hand, so a changed or reordered field shows up. The later tests set values
 * as requested or as reported by a device and record the notifications in the order they arrive.
 * Vu and RelativeFader are tested apart, as they collect changes and publish them together.
 */
#include <pelko-server/entity/Entities.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>

#include <gtest/gtest.h>

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pelko::server;
using quibel::server::Entity;
using quibel::server::random_uuid;

namespace {

// What the macros below gather about one class. The two lists of names are kept apart on purpose:
// one comes from the constants, the other from the notifications that the setters really raised.
struct ClassFacts {
    std::string className;
    bool inFile = false;
    bool published = false;
    bool answersByName = false;
    std::vector<std::string> fields;
    std::vector<boost::uuids::uuid> uuids;
    std::vector<std::string> anyFieldNames;
    // Starts true and is and-ed with each property and relation, so a single one that is not empty
    // makes it false for the class.
    bool zeroOnConstruction = true;
};

template <typename T>
bool isZero(const T& value)
{
    // T{} is 0, false, an empty text or the enumeration value 0, depending on the field's type.
    return value == T{};
}

// Expanded once for each property. The getter is read before the setter runs, so it still sees the
// constructed value. The setter then writes that same zero as a request, which notifies even
// though nothing differs, and this is how the field's name reaches the listener.
#define FACT_PROPERTY(C, Name, field, FIELD, Type, uuidText)                                       \
    facts.fields.push_back(C::FIELD_##FIELD);                                                      \
    facts.uuids.push_back(C::UUID_##FIELD);                                                        \
    facts.zeroOnConstruction = facts.zeroOnConstruction && isZero<Type>(entity->get##Name());      \
    entity->set##Name(Type{}, false);
// A to-many relation must start with neither pointers nor ids; both lists are checked because they
// can differ.
#define FACT_MANY(C, Name, name, Target)                                                           \
    facts.zeroOnConstruction = facts.zeroOnConstruction && entity->name##s().empty() && entity->name##Ids().empty();
// A to-one relation must start with a null pointer and no id. Relations add nothing to the field
// list.
#define FACT_ONE(C, Name, name, Target)                                                            \
    facts.zeroOnConstruction = facts.zeroOnConstruction && !entity->get##Name() && !entity->name##Id();

// Builds one entity and collects its facts in a block of its own, so the names can be used again
// for the next class. The listener is registered before the fields are expanded, otherwise the
// setter notifications would be missed. It holds a reference to the local facts, which is fine as
// the entity dies in the same block. Access by name is tried five ways, and one success is enough
// to set the flag.
#define FACT_CLASS(Class, Kind, inFileFlag)                                                                     \
    {                                                                                                           \
        ClassFacts facts;                                                                                       \
        auto entity = std::make_shared<Class>(random_uuid());                                                   \
        const Entity& base = *entity;                                                                           \
        facts.className = base.className();                                                                     \
        facts.inFile = base.isFileFlagSet();                                                                    \
        facts.published = base.isInterfaceFlagSet();                                                            \
        facts.answersByName = base.hasProperty("index") || base.getProperty("index")                            \
                              || entity->setProperty("index", quibel::server::PropertyValue(1))                 \
                              || entity->onPropertyChanged("index", [](quibel::server::PropertyValue, bool) {}) \
                              || base.hasProperties();                                                          \
        entity->onAnyFieldChanged([&facts](Entity*, const char* field, bool) {                                  \
            facts.anyFieldNames.push_back(field ? field : "(null)");                                            \
        });                                                                                                     \
        PELKO_FIELDS(Class, Class, FACT_PROPERTY, FACT_MANY, FACT_ONE)                                          \
        all.push_back(facts);                                                                                   \
    }

// Gives the facts in the order of the class list, which the test relies on when it compares by
// position.
std::vector<ClassFacts> factsOfAllClasses()
{
    std::vector<ClassFacts> all;
    // The macro expands to one block for each class, and those blocks append to the local named
    // `all`.
    PELKO_ENTITY_CLASSES(FACT_CLASS)
    return all;
}

} // namespace

// Adding, removing, renaming or moving a field in the entity lists must be matched in the table
// and in the total below.
TEST(EntityModel, EveryClassHasItsNameFlagsAndFieldsInMemberOrder)
{
    struct Case {
        std::string className;
        bool inFile;
        std::vector<std::string> fields;
    };
    // Written by hand rather than made from the macros, since a table made from them would agree
    // with any mistake in them. The order of classes and of fields within a class both count.
    const std::vector<Case> expected = {
        {"pelko::server::Amplifier", true,
         {"index", "serialNumber", "name", "bridged", "frontPanelLocked", "firmwareVersion", "uptime", "findActive",
          "state", "driver", "presetTitle", "presetSlot", "online", "interfaceType", "standby", "standbyState",
          "hasStandby", "gpi1PresetIndex", "gpi2PresetIndex"}},
        {"pelko::server::AmplifierRack", true,
         {"state", "loadedSystemPreset", "standby", "standbyConsistent", "standbyVisible", "gpiSupported",
          "speakerSettingChanged"}},
        {"pelko::server::AmplifierErrorFlags", true, {"protect", "gpi1state", "gpi2state", "watchdogReset"}},
        {"pelko::server::FirmwareUpdate", true, {"state", "filename", "progress", "log"}},
        {"pelko::server::AmplifierType", false, {"model", "internal", "hasStandby"}},
        {"pelko::server::DiscoveredDevice", false,
         {"name", "serialNumber", "version", "addressInformation", "interfaceType", "hasStandby", "findActive"}},
        {"pelko::server::ErrorFlags", true, {"flags"}},
        {"pelko::server::AmplifierChannel", true,
         {"label", "groupAcronym", "index", "enabled", "speakerSettingEdited", "speakerSettingsName", "inputRouting",
          "loadLimitLow", "loadLimitHigh"}},
        {"pelko::server::AmplifierChannelErrorFlags", true,
         {"clip", "limitamp", "limitpeak", "limitspeaker", "limitpower", "limitvoltage", "openFlag", "shortFlag",
          "inputpilot"}},
        {"pelko::server::Vu", true,
         {"input", "inputPeak", "inputClip", "output", "outputPeak", "outputClip", "reduction", "impedanceValid",
          "impedance"}},
        {"pelko::server::RelativeFader", true,
         {"gain", "uigain", "minValue", "maxValue", "mute", "muteConsistent", "gainConsistent", "children_gains"}},
        {"pelko::server::Delay", true,
         {"bypass", "unit", "delay", "maxDelay", "maxDelayMS", "consistent", "active"}},
        {"pelko::server::GEQFilterBank", true, {"quality", "enable", "type", "consistent", "active"}},
        {"pelko::server::GEQFilterPoint", true, {"index", "gain", "bypass", "frequency", "consistent"}},
        {"pelko::server::PEQFilterBank", true, {"bypass", "active"}},
        {"pelko::server::PEQFilterPoint", true,
         {"index", "bypass", "frequency", "gain", "quality", "eqtype", "slope", "consistent", "bypassBackup"}},
        {"pelko::server::PeakLimiter", true,
         {"thresholdVpk", "thresholdDBu", "attack", "release", "bypass", "consistent"}},
        {"pelko::server::XOverFilter", true,
         {"hpFrequency", "hpType", "lpFrequency", "lpType", "consistent", "bypass", "polarityInv", "trim"}},
        {"pelko::server::ConfigGroup", true,
         {"index", "label", "inputRouting", "speakerSettingsName", "speakerSettingEdited", "speakerSettingsFileName",
          "speakerSettingsEditable", "loadLimitLow", "loadLimitHigh"}},
        {"pelko::server::ControlGroup", true,
         {"index", "model", "label", "colorKey", "peqSelectable", "geqSelectable", "delaySelectable", "peqSelected",
          "geqSelected", "delaySelected"}},
        {"pelko::server::Scene", true, {"usedCount"}},
        {"pelko::server::SystemPreset", true, {"index", "empty", "warning", "name", "description", "data"}},
        {"pelko::server::SystemSetting", true,
         {"temperatureUnit", "temperature", "temperatureMin", "temperatureMax", "defaultDelayUnit",
          "temperatureMinCelsius", "temperatureMaxCelsius"}},
        {"pelko::server::FaultJournalEntry", false,
         {"time", "amplifierName", "serialNumber", "channel", "event", "change"}},
    };

    const auto all = factsOfAllClasses();
    // Stops the test on a different number of classes, because the loop uses the same index for
    // both lists.
    ASSERT_EQ(all.size(), expected.size());
    std::size_t fieldCount = 0;
    // Collects the ids over all classes, so two fields sharing one are noticed even when they
    // belong to different classes.
    std::set<boost::uuids::uuid> uuids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& facts = all[i];
        const auto& want = expected[i];
        EXPECT_EQ(facts.className, want.className);
        EXPECT_EQ(facts.inFile, want.inFile) << want.className;
        EXPECT_TRUE(facts.published) << want.className;
        // Entities do not offer their fields by name; the typed getters and setters are the way
        // in.
        EXPECT_FALSE(facts.answersByName) << want.className;
        EXPECT_EQ(facts.fields, want.fields) << want.className;
        EXPECT_TRUE(facts.zeroOnConstruction) << want.className;
        // A plain setter raises exactly its own field name; batched setters raise nothing.
        const bool batched = want.className == "pelko::server::Vu" || want.className == "pelko::server::RelativeFader";
        // For an ordinary class the notified names must equal the field list, order included. For
        // Vu and RelativeFader the list must be empty, since their setters only set a mark.
        EXPECT_EQ(facts.anyFieldNames, batched ? std::vector<std::string>{} : want.fields) << want.className;
        fieldCount += facts.fields.size();
        for (const auto& id : facts.uuids) {
            EXPECT_FALSE(id.is_nil()) << want.className;
            uuids.insert(id);
        }
    }
    // The total over the 24 classes in the table, from 19 fields for Amplifier down to 1 for
    // Scene. It has to be changed together with the table.
    EXPECT_EQ(fieldCount, 161u);
    // A duplicate id would be stored once in the set and make it smaller than the number of
    // fields.
    EXPECT_EQ(uuids.size(), 161u) << "the uuid constants are not distinct";
}

// Whoever creates an entity has to set its starting values; the constructor leaves the plain zero
// of each type.
TEST(EntityModel, ConstructorsSetNoValuesOfTheirOwn)
{
    Amplifier amplifier(random_uuid());
    EXPECT_EQ(amplifier.getGpi1PresetIndex(), 0);
    EXPECT_EQ(amplifier.getDriver(), boost::uuids::nil_uuid());
    EXPECT_EQ(amplifier.getState(), UNKNOWN);
    SystemPreset preset(random_uuid());
    // A new preset therefore does not say that it is empty until somebody sets the flag.
    EXPECT_FALSE(preset.getEmpty());
    EXPECT_EQ(preset.getIndex(), 0);
    PEQFilterPoint point(random_uuid());
    // PEQ and NULL_SLOPE are what these enumerations show at value 0, so changing the order of
    // their values would change what a new point starts as.
    EXPECT_EQ(point.getEqtype(), PEQ);
    EXPECT_EQ(point.getSlope(), NULL_SLOPE);
    RelativeFader fader(random_uuid());
    EXPECT_TRUE(fader.getChildrenGains().empty());
    // Construction itself must not count as a change, or the first publish would announce nothing
    // new.
    EXPECT_FALSE(fader.isChanged());
}

namespace {

// Compares numbers as text so that NaN can be expected like another value; as numbers, NaN is not
// equal to itself.
std::string text(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Matches the second argument of the setters: true for a value reported by the device, false for
// one that was asked for.
const char* origin(bool fromDevice)
{
    return fromDevice ? "device" : "requested";
}

} // namespace

// A request notifies each time, even with an equal value. A device report notifies when it differs
// from the last device value or ends a request that differs from it; otherwise it is silent.
TEST(EntityModel, SettersStoreRequestedAndDeviceValuesAndNotifyPropertyThenAnyField)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One call of the setter, with the text the getter must give straight afterwards.
    struct Step {
        double value;
        bool fromDevice;
        std::string getterAfter;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    // In the second case the request for 5 shows at once. The device's 5 then notifies again,
    // although the getter does not move, because the stored device value goes from 0 to 5. In the
    // fifth case the device reports the 0 it already had, but the open request for 5 differs, so
    // the getter falls back to 0 and listeners are told.
    const std::vector<Case> cases = {
        {"a requested value equal to the current one still notifies",
         {{0, false, "0"}},
         {"value 0 requested", "field delay requested"}},
        {"requested 5, then device 5 from 0",
         {{5, false, "5"}, {5, true, "5"}},
         {"value 5 requested", "field delay requested", "value 5 device", "field delay device"}},
        {"device 7 twice: the second is silent",
         {{7, true, "7"}, {7, true, "7"}},
         {"value 7 device", "field delay device"}},
        {"a device NaN is never equal",
         {{nan, true, "nan"}, {nan, true, "nan"}},
         {"value nan device", "field delay device", "value nan device", "field delay device"}},
        {"a device report equal to the stored device value ends a differing request",
         {{5, false, "5"}, {0, true, "0"}},
         {"value 5 requested", "field delay requested", "value 0 device", "field delay device"}},
        {"a device report equal to the request and the device value changes nothing",
         {{5, true, "5"}, {5, false, "5"}, {5, true, "5"}},
         {"value 5 device", "field delay device", "value 5 requested", "field delay requested"}},
        {"a later request shows at once over the device value",
         {{3, true, "3"}, {4, false, "4"}, {6, true, "6"}},
         {"value 3 device", "field delay device", "value 4 requested", "field delay requested", "value 6 device",
          "field delay device"}},
    };
    for (const auto& c : cases) {
        // A new entity for each case, so that the requested and device values both start at 0.
        Delay delay(random_uuid());
        std::vector<std::string> events;
        // Both listeners write to one list, which makes the order between them visible: the
        // property's own signal comes before the general one.
        delay.onDelayChanged([&](double value, bool fromDevice) {
            events.push_back("value " + text(value) + " " + origin(fromDevice));
        });
        delay.onAnyFieldChanged([&](Entity* entity, const char* field, bool fromDevice) {
            // The general listener is handed the entity itself, so one function could watch
            // several of them.
            EXPECT_EQ(entity, &delay);
            events.push_back(std::string("field ") + field + " " + origin(fromDevice));
        });
        for (const auto& step : c.steps) {
            delay.setDelay(step.value, step.fromDevice);
            EXPECT_EQ(text(delay.getDelay()), step.getterAfter) << c.name;
        }
        // The events are compared once at the end, so an extra notification from a middle step
        // fails the case as well.
        EXPECT_EQ(events, c.events) << c.name;
    }
}

// Each value is reported twice by the device, and an equal second report must stay silent for
// texts, uuids and enumerations too.
TEST(EntityModel, TextUuidAndEnumerationValuesCompareByContent)
{
    Amplifier amplifier(random_uuid());
    std::vector<std::string> fields;
    amplifier.onAnyFieldChanged([&](Entity*, const char* field, bool) { fields.push_back(field); });
    std::string lastName;
    amplifier.onNameChanged([&](const std::string& name, bool) { lastName = name; });

    const auto driver = quibel::server::UuidFromS("0f8e4cbd-31a4-4d5e-8d55-3f8f1c2e5a77");
    // Two separate strings with the same letters: equality has to look at the content, not at the
    // address.
    amplifier.setName(std::string("Amp 1"), true);
    amplifier.setName(std::string("Amp 1"), true);
    amplifier.setDriver(driver, true);
    // The same uuid written in capitals. Both texts parse to the same 16 bytes, so this is no
    // change.
    amplifier.setDriver(quibel::server::UuidFromS("0F8E4CBD-31A4-4D5E-8D55-3F8F1C2E5A77"), true);
    amplifier.setState(DISCOVERED, true);
    amplifier.setState(DISCOVERED, true);
    // Six calls but three names: the second of each pair raised nothing.
    EXPECT_EQ(fields, (std::vector<std::string>{"name", "driver", "state"}));
    EXPECT_EQ(lastName, "Amp 1");
    EXPECT_EQ(amplifier.getName(), "Amp 1");
    EXPECT_EQ(amplifier.getDriver(), driver);
    EXPECT_EQ(amplifier.getState(), DISCOVERED);
}

namespace {

// The database's own lookup, as the framework hands it to resolvePointers after a load.
Entity::Lookup lookupOf(quibel::server::Database& db)
{
    // The lookup keeps a reference to the database, which therefore has to live for as long as the
    // lookup is used.
    return [&db](const boost::uuids::uuid& id) { return db.get<Entity>(id); };
}

// Adds a new entity with a random id and returns a shared pointer, so a test can still use the
// object after it was deleted from the database.
template <typename T>
std::shared_ptr<T> addTo(quibel::server::Database& db)
{
    auto entity = std::make_shared<T>(random_uuid());
    db.add(entity);
    return entity;
}

} // namespace

// The list is not a set: adding the same channel twice stores it twice. Removing goes by value and
// takes out both with one call.
TEST(EntityModel, ToManyRelationKeepsDuplicatesAndRemovesEveryOccurrence)
{
    Amplifier amplifier(random_uuid());
    AmplifierChannel channel(random_uuid());
    std::vector<std::string> events;
    amplifier.onAnyFieldChanged([&](Entity*, const char* field, bool fromDevice) {
        events.push_back(std::string(field) + (fromDevice ? " device" : ""));
    });
    amplifier.onAddChannel([&](AmplifierChannel* c) { events.push_back(c ? "added" : "added null"); });
    amplifier.onRemoveChannel([&](AmplifierChannel* c) { events.push_back(c ? "removed" : "removed null"); });

    // Adding null stores nothing and raises no add signal, but the general listener is still told.
    amplifier.addChannel(nullptr);
    EXPECT_EQ(events, std::vector<std::string>{"add_channel_"});
    EXPECT_TRUE(amplifier.channels().empty());
    EXPECT_TRUE(amplifier.channelIds().empty());

    events.clear();
    amplifier.addChannel(&channel);
    amplifier.addChannel(&channel);
    // The pointer list and the id list grow side by side, duplicates included.
    EXPECT_EQ(amplifier.channels(), (std::vector<AmplifierChannel*>{&channel, &channel}));
    EXPECT_EQ(amplifier.channelIds(), (std::vector<boost::uuids::uuid>{channel.id(), channel.id()}));
    // Two entries go, but only one remove signal and one general notification follow, so a
    // listener cannot count entries by counting signals.
    amplifier.removeChannel(&channel);
    EXPECT_TRUE(amplifier.channels().empty());
    EXPECT_TRUE(amplifier.channelIds().empty());
    // Null mirrors the add: only the general notification, which is why `del_channel_` appears
    // twice in the expected list and `removed` once.
    amplifier.removeChannel(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"added", "add_channel_", "added", "add_channel_", "removed",
                                                "del_channel_", "del_channel_"}));
}

// Unlike a device value, a relation has no silent case here: setting the same rack again notifies
// again, and so does setting null.
TEST(EntityModel, ToOneRelationSetsPointerAndIdAndNotifiesEveryTime)
{
    Amplifier amplifier(random_uuid());
    AmplifierRack rack(random_uuid());
    std::vector<std::string> events;
    amplifier.onAnyFieldChanged([&](Entity*, const char* field, bool) { events.push_back(field); });
    amplifier.onSetRack([&](AmplifierRack* r) { events.push_back(r ? "set" : "set null"); });

    amplifier.setRack(&rack);
    amplifier.setRack(&rack);
    EXPECT_EQ(amplifier.getRack(), &rack);
    // Checked with ASSERT because the next line dereferences the optional id.
    ASSERT_TRUE(amplifier.rackId());
    EXPECT_EQ(*amplifier.rackId(), rack.id());
    amplifier.setRack(nullptr);
    // Setting null clears the id too, so the relation is really empty and not just unresolved.
    EXPECT_FALSE(amplifier.rackId());
    EXPECT_EQ(events, (std::vector<std::string>{"set", "set_rack_", "set", "set_rack_", "set null", "set_rack_"}));

    // Set-id operations clear the pointer and notify nobody.
    events.clear();
    amplifier.setRack(&rack);
    // Drops the events of setting the rack, so that only those of the set-id call would be left.
    events.clear();
    amplifier.setRackId(rack.id());
    // The id is the same as before, yet the pointer is dropped: it stays null until the next
    // resolvePointers.
    EXPECT_EQ(amplifier.getRack(), nullptr);
    EXPECT_TRUE(events.empty());
}

// The ids are what is kept; the pointers can be rebuilt from them at any time. An id whose target
// cannot be found is not thrown away, so the relation can recover if the target comes back.
TEST(EntityModel, ResolvePointersRebuildsFromIdsThroughTheDatabaseLookup)
{
    quibel::server::Database db;
    auto first = addTo<AmplifierChannel>(db);
    auto second = addTo<AmplifierChannel>(db);
    auto rack = addTo<AmplifierRack>(db);
    auto delay = addTo<Delay>(db);
    // Never added to the database, so the lookup gives null for it.
    const auto missing = random_uuid();

    Amplifier amplifier(random_uuid());
    amplifier.addChannel(first.get());
    // Replaces the earlier list, and the order differs from the order of adding, so the result
    // shows which of the two is followed.
    amplifier.setChannelIds({second->id(), missing, first->id()});
    EXPECT_TRUE(amplifier.channels().empty());
    // A target of another class resolves to null, and its id stays.
    amplifier.setTypeId(delay->id());
    amplifier.setRackId(rack->id());
    EXPECT_EQ(amplifier.getRack(), nullptr);

    bool signalled = false;
    // Registered after the relations are set up, so that only resolvePointers could set it.
    amplifier.onAnyFieldChanged([&](Entity*, const char*, bool) { signalled = true; });
    amplifier.resolvePointers(lookupOf(db));
    // The missing id is left out of the pointers, not stored as null: three ids give two pointers,
    // in the order of the ids. The two lists must therefore not be matched by index after a
    // resolve.
    EXPECT_EQ(amplifier.channels(), (std::vector<AmplifierChannel*>{second.get(), first.get()}));
    EXPECT_EQ(amplifier.channelIds(), (std::vector<boost::uuids::uuid>{second->id(), missing, first->id()}));
    // The id exists in the database but belongs to a Delay, so the relation to a type stays null.
    EXPECT_EQ(amplifier.getType(), nullptr);
    ASSERT_TRUE(amplifier.typeId());
    EXPECT_EQ(*amplifier.typeId(), delay->id());
    EXPECT_EQ(amplifier.getRack(), rack.get());
    // Resolving restores what was already true and so is not announced as a change.
    EXPECT_FALSE(signalled);

    // A deleted target leaves its id behind; the next resolve drops the pointer.
    db.deleteEntity(rack->id());
    amplifier.resolvePointers(lookupOf(db));
    EXPECT_EQ(amplifier.getRack(), nullptr);
    ASSERT_TRUE(amplifier.rackId());
    // The local shared pointer still owns the deleted rack, so its id can be read for the
    // comparison.
    EXPECT_EQ(*amplifier.rackId(), rack->id());
}

// The order of the lookups must be that of the members in the class, whatever the order in which
// the ids were set.
TEST(EntityModel, ResolvePointersLooksRelationsUpInMemberOrder)
{
    Amplifier amplifier(random_uuid());
    const auto channelA = random_uuid(), channelB = random_uuid(), firmware = random_uuid(), flags = random_uuid(),
               type = random_uuid(), rack = random_uuid();
    // The ids are set in the reverse of the expected order, with the channels last, so following
    // the order of the calls would fail the test.
    amplifier.setRackId(rack);
    amplifier.setTypeId(type);
    amplifier.setErrorFlagsId(flags);
    amplifier.setFirmwareUpdateId(firmware);
    amplifier.setChannelIds({channelA, channelB});
    std::vector<boost::uuids::uuid> asked;
    // Writes down each id it is asked for. Returning null does not cut the walk short: the
    // remaining relations are still looked up.
    amplifier.resolvePointers([&](const boost::uuids::uuid& id) -> Entity* {
        asked.push_back(id);
        return nullptr;
    });
    EXPECT_EQ(asked, (std::vector<boost::uuids::uuid>{channelA, channelB, firmware, flags, type, rack}));
}

// Calling an empty std::function throws std::bad_function_call. No exception thus proves that the
// lookup was not called, and an exception proves that it was.
TEST(EntityModel, ResolvePointersWithAnEmptyLookupFailsOnlyWhenThereIsAnIdToResolve)
{
    Amplifier none(random_uuid());
    EXPECT_NO_THROW(none.resolvePointers(Entity::Lookup()));
    // A class without relations must accept the empty lookup too.
    ErrorFlags noRelations(random_uuid());
    EXPECT_NO_THROW(noRelations.resolvePointers(Entity::Lookup()));

    Amplifier withRack(random_uuid());
    withRack.setRackId(random_uuid());
    // A single stored id is enough to need a real lookup; the exception is passed on to the
    // caller.
    EXPECT_THROW(withRack.resolvePointers(Entity::Lookup()), std::bad_function_call);
    Scene withPreset(random_uuid());
    withPreset.setSelectedId(random_uuid());
    EXPECT_THROW(withPreset.resolvePointers(Entity::Lookup()), std::bad_function_call);
}

namespace {

// Records only the general notifications. The listener keeps a pointer to the probe, so the probe
// must not be moved or copied in place of the original while the entity can still notify.
struct BatchedProbe {
    std::vector<std::string> notifications;

    void watch(Entity& entity)
    {
        entity.onAnyFieldChanged([this](Entity*, const char* field, bool fromDevice) {
            // A batched publish names no field and passes null, which must not be turned into a
            // std::string directly.
            notifications.push_back(std::string(field ? field : "(null)") + " " + origin(fromDevice));
        });
    }
};

} // namespace

// Setters change the values at once but only set a mark; notifyChanged then sends one notification
// for all of them and clears the mark.
TEST(EntityModel, BatchedEntityPublishesManyChangesAsOne)
{
    Vu vu(random_uuid());
    Vu child(random_uuid());
    BatchedProbe probe;
    probe.watch(vu);
    std::vector<std::string> relationSignals;
    vu.onAddChildren([&](Vu*) { relationSignals.push_back("added"); });
    vu.onRemoveChildren([&](Vu*) { relationSignals.push_back("removed"); });

    vu.setInput(-12.5, true);
    vu.setOutput(-3, false);
    // Device and requested values are mixed here; the origin of the later notification comes from
    // notifyChanged, not from these calls.
    vu.setInputClip(true, true);
    EXPECT_TRUE(vu.isChanged());
    EXPECT_TRUE(probe.notifications.empty());
    // The new values can be read before they are published.
    EXPECT_EQ(vu.getInput(), -12.5);
    EXPECT_EQ(vu.getOutput(), -3);

    vu.notifyChanged(false);
    // The second call finds the mark clear and sends nothing, so calling notifyChanged regularly
    // costs listeners nothing while values stand still.
    vu.notifyChanged(false);
    EXPECT_EQ(probe.notifications, std::vector<std::string>{"(null) requested"});
    EXPECT_FALSE(vu.isChanged());

    // Relation changes set the mark, keep their own signals and raise no any-field notification.
    vu.addChildren(&child);
    EXPECT_TRUE(vu.isChanged());
    vu.notifyChanged(true);
    // Sets the mark again after the publish above. Nothing is published after this, so the general
    // list ends with two entries, while the relation's own signals have both arrived.
    vu.removeChildren(&child);
    vu.addParent(nullptr);
    EXPECT_TRUE(vu.isChanged());
    EXPECT_EQ(relationSignals, (std::vector<std::string>{"added", "removed"}));
    EXPECT_TRUE(vu.childrens().empty());
    EXPECT_EQ(probe.notifications, (std::vector<std::string>{"(null) requested", "(null) device"}));
}

// Same rule for requests and device reports as for ordinary fields, but seen through the mark
// instead of through notifications.
TEST(EntityModel, BatchedDeviceValuesTouchOnlyWhenTheCurrentValueChanges)
{
    struct Step {
        double value;
        bool fromDevice;
        // Whether this step alone must set the mark.
        bool touched;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        double getterAfter;
    };
    // In the third case the device's 0 equals the starting value and leaves the mark clear, the
    // request for 5 sets it, and the device's second 0 sets it again because it ends the request
    // and moves the getter from 5 to 0.
    const std::vector<Case> cases = {
        {"an unchanged device meter value leaves the mark clear", {{-6, true, true}, {-6, true, false}}, -6},
        {"a request always touches", {{-6, true, true}, {-6, false, true}}, -6},
        {"a device report equal to the device value ends a differing request",
         {{0, true, false}, {5, false, true}, {0, true, true}},
         0},
        {"a device report equal to request and device value is no change",
         {{2, true, true}, {2, false, true}, {2, true, false}},
         2},
    };
    for (const auto& c : cases) {
        Vu vu(random_uuid());
        for (const auto& step : c.steps) {
            vu.setImpedance(step.value, step.fromDevice);
            EXPECT_EQ(vu.isChanged(), step.touched) << c.name;
            // Clears the mark after each step; otherwise a mark from an earlier step would hide
            // that a later one did nothing.
            vu.notifyChanged(step.fromDevice);
        }
        EXPECT_EQ(vu.getImpedance(), c.getterAfter) << c.name;
    }
}

// The gains can be set as a whole list or one element at a time, given index, value and origin.
// Both forms keep the requested and the device list apart, and an index beyond the end of the list
// in question is ignored.
TEST(EntityModel, ChildrenGainsFollowTheBatchedRuleWholeAndByElement)
{
    using Gains = std::vector<double>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        // A function instead of a value, because the cases use both forms of the setter and one of
        // them needs several calls.
        std::function<void(RelativeFader&)> change;
        bool touched;
        Gains after;
    };
    // Each case starts from the device list {1, 2}, already published.
    const std::vector<Case> cases = {
        {"an equal device list changes nothing", [](RelativeFader& f) { f.setChildrenGains(Gains{1, 2}, true); }, false,
         {1, 2}},
        {"one differing element stores the whole list",
         [](RelativeFader& f) { f.setChildrenGains(Gains{1, 3}, true); }, true, {1, 3}},
        {"a longer device list is different", [](RelativeFader& f) { f.setChildrenGains(Gains{1, 2, 0}, true); }, true,
         {1, 2, 0}},
        {"a NaN element is never equal", [nan](RelativeFader& f) { f.setChildrenGains(Gains{1, nan}, true); }, true,
         {1, nan}},
        {"element 3 of a two-element list changes nothing", [](RelativeFader& f) { f.setChildrenGains(3, 9.0, true); },
         false, {1, 2}},
        {"an equal device element changes nothing", [](RelativeFader& f) { f.setChildrenGains(1, 2.0, true); }, false,
         {1, 2}},
        {"a differing device element is written", [](RelativeFader& f) { f.setChildrenGains(1, 7.0, true); }, true,
         {1, 7}},
        {"a requested element needs a requested list that long",
         [](RelativeFader& f) { f.setChildrenGains(0, 4.0, false); }, false, {1, 2}},
        {"a requested element is written into the requested list",
         [](RelativeFader& f) {
             // Creates a requested list of two elements, which the element call below needs; the
             // device list {1, 2} is not used to fill it.
             f.setChildrenGains(Gains{5, 6}, false);
             // Clears the mark set by the whole list, so the expected mark can come only from
             // writing the single element.
             f.notifyChanged(false);
             // Element 0 of the requested {5, 6} becomes 4, and the getter shows {4, 6}.
             f.setChildrenGains(0, 4.0, false);
         },
         true, {4, 6}},
    };
    // Compares like the == of vectors, except that two NaN at the same place count as equal; the
    // plain comparison would fail the NaN case even when the list is right.
    const auto same = [](const Gains& a, const Gains& b) {
        // Must come first, since the loop uses the length of one list to index both.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
                return false;
        }
        return true;
    };
    for (const auto& c : cases) {
        RelativeFader fader(random_uuid());
        fader.setChildrenGains(Gains{1, 2}, true);
        // Publishing the starting list clears its mark, so what is checked afterwards belongs to
        // the case alone.
        fader.notifyChanged(true);
        c.change(fader);
        EXPECT_EQ(fader.isChanged(), c.touched) << c.name;
        EXPECT_TRUE(same(fader.getChildrenGains(), c.after)) << c.name;
    }
}
