// What particular classes do beyond the shared round trip: the amplifier's values and key order,
// the run-time classes' few keys, the rack's amplifier list, fader gains, scene relations, preset
// data, setting units and the meter's patched table.

#include "SerializerSupport.h"

#include <pelko-server/fbs/Pelko_generated.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-stack/IHuxFbController.h>

#include <boost/lexical_cast.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdlib.h>

using namespace pelko::server;
using namespace pelko::server::test;
using nlohmann::json;
using quibel::server::EntityFlatbufferSerializer;
using quibel::server::random_uuid;
using quibel::server::UuidFromS;
using quibel::server::fbcontroller::verifiedRoot;
namespace fbs = pelko::server::fbs;

namespace {

const std::string Id = "6e1c9d0e-8a51-4d7a-9e46-0123456789ab";

// Reads one object as class E under the fixed id and gives null if the result is of another class.
// The object is taken by value because its id is set here, replacing one that a saved object may
// bring along, while the caller's copy stays as it was.
template <typename E>
std::shared_ptr<E> readAs(World& world, json object)
{
    object["id"] = Id;
    return std::dynamic_pointer_cast<E>(world.read(E::CLASS_NAME, object));
}

// Looks for the text anywhere in the raw bytes. An empty text is found in any buffer that is not
// empty, so callers must not ask for one.
bool holds(const std::vector<std::uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A project folder on disk, removed with the test.
struct ProjectFolder {
    std::string path;
    std::shared_ptr<quibel::server::FileContainer> container;
    ProjectFolder()
    {
        // The string must be writable: mkdtemp replaces the X characters in place, and afterwards
        // the pattern holds the name of the folder it made.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-formats-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
        container = std::make_shared<quibel::server::FileContainer>(std::make_shared<quibel::server::HostInterface>(),
                                                                    path, true);
    }
    ~ProjectFolder() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(PelkoEntityFormats, AnAmplifierOfIdAloneLoadsAsConstructed)
{
    World world;
    const auto amplifier = readAs<Amplifier>(world, json::object());
    EXPECT_EQ(amplifier->getState(), UNKNOWN);
    EXPECT_EQ(amplifier->getInterfaceType(), USB_TBX);
    EXPECT_EQ(amplifier->getIndex(), 0u);
    for (const std::string& text : {amplifier->getName(), amplifier->getSerialNumber(), amplifier->getFirmwareVersion(),
                                    amplifier->getPresetTitle(), amplifier->getPresetSlot()})
        EXPECT_EQ(text, "");
    EXPECT_TRUE(amplifier->getDriver().is_nil());
    EXPECT_TRUE(amplifier->channelIds().empty());
    EXPECT_FALSE(amplifier->typeId() || amplifier->rackId() || amplifier->firmwareUpdateId() || amplifier->errorFlagsId());

    const json saved = world.json(amplifier.get());
    // A relation without a target is not left out of the file: its key is written with the nil id
    // as text.
    for (const char* key : {"type", "rack", "firmwareUpdate", "errorFlags", "driver"})
        EXPECT_EQ(saved.at(key), Nil) << key;
    EXPECT_EQ(saved.at("channel"), json::array());
    // The wire table is read by field number, not through the generated accessors. Field 1 is the
    // channel list, empty here, and fields 2 to 5 carry the nil id as text.
    const RawTable wire(world.wire(amplifier.get()));
    EXPECT_EQ(wire.text(1, Kind::Strs), "");
    for (std::size_t field = 2; field <= 5; ++field)
        EXPECT_EQ(wire.text(field, Kind::Str), Nil) << field;
}

TEST(PelkoEntityFormats, AmplifierEnumerationsAndNumbers)
{
    World world;
    const struct {
        // Each row gives the number beside the name, so a renumbered enumeration fails here even
        // if its names still load and save correctly.
        json object;
        int state;
        int interfaceType;
        const char* stateName;
        const char* interfaceName;
    } cases[] = {
        {{{"state", "NOT_DISCOVERED"}}, 2, 0, "NOT_DISCOVERED", "USB_TBX"},
        {{{"state", "DISCOVERED"}, {"interfaceType", "TCP_OCA"}}, 1, 1, "DISCOVERED", "TCP_OCA"},
    };
    for (const auto& c : cases) {
        const auto amplifier = readAs<Amplifier>(world, c.object);
        EXPECT_EQ(amplifier->getState(), c.state) << c.object;
        EXPECT_EQ(amplifier->getInterfaceType(), c.interfaceType) << c.object;
        const json saved = world.json(amplifier.get());
        EXPECT_EQ(saved.at("state"), c.stateName);
        EXPECT_EQ(saved.at("interfaceType"), c.interfaceName);
        // The file holds the state by name, but the wire sends it as a 16-bit number in field 14.
        EXPECT_EQ(RawTable(world.wire(amplifier.get())).text(14, Kind::I16), std::to_string(c.state));
    }

    // This is 9223372036854775813, just above what a signed 64-bit number can hold, so any signed
    // step on the way through the file would show.
    const std::uint64_t uptime = (std::uint64_t(1) << 63) + 5;
    const auto amplifier = readAs<Amplifier>(
        world, {{"gpi1PresetIndex", -3}, {"gpi2PresetIndex", 2.9}, {"uptime", uptime}, {"index", 3.7}, {"driver", Nil}});
    EXPECT_EQ(amplifier->getGpi1PresetIndex(), -3);
    // Fractions are cut off and not rounded: 2.9 loads as 2, and the index 3.7 as 3.
    EXPECT_EQ(amplifier->getGpi2PresetIndex(), 2);
    EXPECT_EQ(amplifier->getUptime(), uptime);
    EXPECT_EQ(amplifier->getIndex(), 3u);
    EXPECT_TRUE(amplifier->getDriver().is_nil());
    const json saved = world.json(amplifier.get());
    // The JSON library keeps signed and unsigned numbers apart. Saved as signed, this uptime would
    // come out negative.
    EXPECT_TRUE(saved.at("uptime").is_number_unsigned());
    EXPECT_TRUE(saved.at("index").is_number_unsigned());
    EXPECT_EQ(saved.at("gpi1PresetIndex").get<std::int64_t>(), -3);
    EXPECT_EQ(readAs<Amplifier>(world, saved)->getUptime(), uptime);
    const RawTable wire(world.wire(amplifier.get()));
    // The wire field is signed, so the same bits read there as -9223372036854775803.
    EXPECT_EQ(wire.text(12, Kind::I64), std::to_string(static_cast<std::int64_t>(uptime))) << "the same 64 bits";
    EXPECT_EQ(wire.text(21, Kind::I32), "-3");
}

TEST(PelkoEntityFormats, AmplifierReadsItsRelationsInItsOwnOrder)
{
    World world;
    // The channel ids out of uuid order: the list keeps the file's order in both forms.
    const std::string c1 = "30000000-0000-4000-8000-000000000001", c2 = "10000000-0000-4000-8000-000000000002",
                      c3 = "20000000-0000-4000-8000-000000000003";
    // The channel objects stand in the reverse of the amplifier's list, so a list built in loading
    // order would also show up as wrong.
    world.service->deserialize({{Amplifier::CLASS_NAME, {{{"id", Id}, {"channel", {c1, c2, c3}}}}},
                                {AmplifierChannel::CLASS_NAME, {{{"id", c3}}, {{"id", c2}}, {{"id", c1}}}}});
    auto* amplifier = world.db().get<Amplifier>(UuidFromS(Id));
    ASSERT_TRUE(amplifier);
    EXPECT_EQ(world.json(amplifier).at("channel"), json({c1, c2, c3}));
    EXPECT_EQ(RawTable(world.wire(amplifier)).text(1, Kind::Strs), c1 + "," + c2 + "," + c3);

    // "type" before "firmwareUpdate", "rack" before "errorFlags": the first bad key is the error.
    EXPECT_THROW(readAs<Amplifier>(world, {{"type", "no uuid"}, {"firmwareUpdate", 5}}), boost::bad_lexical_cast);
    // Each object has two bad values that fail differently: text that is no uuid gives a
    // bad_lexical_cast, and a number in place of text gives a type_error. The exception thus tells
    // which key was read first. The JSON object sorts its keys, which would put "errorFlags"
    // before "rack", so the order must come from the amplifier's reader.
    EXPECT_THROW(readAs<Amplifier>(world, {{"errorFlags", "no uuid"}, {"rack", 5}}), json::type_error);
}

TEST(PelkoEntityFormats, RunTimeClassesKeepOnlyWhatTheFileNeeds)
{
    World world;
    // Every value set here differs from the constructed one, so a value that wrongly reached the
    // file would be noticed after loading.
    auto update = std::make_shared<FirmwareUpdate>(random_uuid());
    update->setState(FW_UPDATING, false);
    update->setFilename("fw-2.1.bin", false);
    update->setProgress(0.5, false);
    update->setLog("erasing\nwriting\n", false);
    auto flags = std::make_shared<ErrorFlags>(random_uuid());
    flags->setFlags("E12", false);
    auto type = std::make_shared<AmplifierType>(random_uuid());
    type->setModel("D40", false);
    type->setInternal(true, false);
    auto device = std::make_shared<DiscoveredDevice>(random_uuid());
    device->setName("D40 front", false);
    device->setFindActive(true, false);
    for (const auto& entity : std::vector<std::shared_ptr<quibel::server::Entity>>{update, flags, type, device})
        world.db().add(entity);

    const json document = world.service->serialize();
    // The whole document is compared, so an extra key or class fails too. The amplifier type and
    // the device do not appear at all, and the error flags keep only their id. The outer
    // parentheses are needed because the macro would otherwise split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(document, (json{{FirmwareUpdate::CLASS_NAME, {{{"id", update->strId()}, {"log", "erasing\nwriting\n"}}}},
                              {ErrorFlags::CLASS_NAME, {{{"id", flags->strId()}}}}}));
    // A second world, so that what is found after loading can only have come from the document.
    World loading;
    loading.service->deserialize(document);
    const auto* loaded = loading.db().get<FirmwareUpdate>(update->id());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getLog(), "erasing\nwriting\n");
    // The state, file name and progress were not written, so they are back at their constructed
    // values, while the log has survived.
    EXPECT_EQ(loaded->getState(), FW_IDLE);
    EXPECT_EQ(loaded->getFilename(), "");
    EXPECT_EQ(loaded->getProgress(), 0.0);
    EXPECT_EQ(loading.db().get<ErrorFlags>(flags->id())->getFlags(), "");

    // Objects of the classes never written are read all the same, with their few keys.
    const auto readType = readAs<AmplifierType>(world, {{"model", "X"}, {"internal", true}});
    // Both keys were in the object and were passed over without an error. For the device below,
    // "findActive" is taken and "name" is passed over.
    EXPECT_EQ(readType->getModel(), "");
    EXPECT_FALSE(readType->getInternal());
    const auto readDevice = readAs<DiscoveredDevice>(world, {{"findActive", true}, {"name", "x"}});
    EXPECT_TRUE(readDevice->getFindActive());
    EXPECT_EQ(readDevice->getName(), "");

    // The device has no type yet, so the wire carries the nil id until one is attached.
    EXPECT_EQ(RawTable(world.wire(device.get())).text(1, Kind::Str), Nil);
    device->setType(type.get());
    EXPECT_EQ(RawTable(world.wire(device.get())).text(1, Kind::Str), type->strId());
}

TEST(PelkoEntityFormats, RackKeepsStoredAmplifiersAndSendsTheAttachedOnes)
{
    // Two of the four ids in the rack's list are no amplifiers: no object has the id of missing,
    // and delay belongs to an entity of another class.
    const std::string rackId = "50000000-0000-4000-8000-000000000005", a = "a0000000-0000-4000-8000-00000000000a",
                      b = "b0000000-0000-4000-8000-00000000000b", missing = "c0000000-0000-4000-8000-00000000000c",
                      delay = "d0000000-0000-4000-8000-00000000000d";
    World world;
    world.service->deserialize({{AmplifierRack::CLASS_NAME,
                                 {{{"id", rackId}, {"amplifier", {a, missing, delay, b}}, {"gpiSupported", true}}}},
                                {Amplifier::CLASS_NAME, {{{"id", a}}, {{"id", b}}}},
                                {Delay::CLASS_NAME, {{{"id", delay}}}}});
    const auto* rack = world.db().get<AmplifierRack>(UuidFromS(rackId));
    ASSERT_TRUE(rack);
    EXPECT_TRUE(rack->getGpiSupported());
    EXPECT_FALSE(rack->getStandby()) << "a missing key leaves the constructed value";
    // The file gets the stored list back whole and in order, with the ids that led to no
    // amplifier, so loading and saving a project does not shorten it.
    EXPECT_EQ(world.json(rack).at("amplifier"), json({a, missing, delay, b}));
    EXPECT_EQ(RawTable(world.wire(rack)).text(1, Kind::Strs), a + "," + b) << "neither the missing id nor a delay";

    AmplifierRack empty(random_uuid());
    EXPECT_EQ(world.json(&empty).at("amplifier"), json::array());
    const RawTable table(world.wire(&empty));
    // In a flatbuffers table an offset of 0 means that the field is absent. The offset is checked
    // as well as the text, to tell an empty list from one that was not sent.
    ASSERT_NE(table.fieldOffset(1), 0u) << "an empty vector is still sent";
    EXPECT_EQ(table.text(1, Kind::Strs), "");
}

TEST(PelkoEntityFormats, FaderKeepsItsRequestedGainAndChildrenGains)
{
    World saving;
    auto fader = std::make_shared<RelativeFader>(random_uuid());
    fader->setMinValue(-80.0, false);
    fader->setMaxValue(0.0, false);
    fader->setGain(0.0, false);
    // The requested gain lies above the maximum of 0, so a load that limited it to the range would
    // be caught. The gain stays at 0 beside it, which shows that the two are kept apart.
    fader->setUigain(6.5, false);
    fader->setChildrenGains({1.5, -2.25, 3.0}, false);
    saving.db().add(fader);

    const json document = saving.service->serialize();
    const json& object = document.at(RelativeFader::CLASS_NAME).at(0);
    EXPECT_EQ(object.at("uigain"), 6.5);
    EXPECT_EQ(object.at("children_gains"), json({1.5, -2.25, 3.0}));
    World loading;
    loading.service->deserialize(document);
    auto* loaded = loading.db().get<RelativeFader>(fader->id());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getUigain(), 6.5);
    EXPECT_EQ(loaded->getGain(), 0.0);
    EXPECT_EQ(loaded->getChildrenGains(), (std::vector<double>{1.5, -2.25, 3.0}));
    const RawTable wire(loading.wire(loaded));
    // One more field here would mean that the requested gain had reached the wire.
    EXPECT_EQ(wire.fieldCount(), 8u) << "uigain is not sent";
    EXPECT_EQ(wire.text(1, Kind::F64), "0");
    // The three gains travel as doubles in field 7, in the order in which they were set.
    EXPECT_EQ(wire.text(7, Kind::Doubles), "1.5,-2.25,3");

    loaded->setChildrenGains({}, false);
    EXPECT_EQ(loading.json(loaded).at("children_gains"), json::array());
    const RawTable empty(loading.wire(loaded));
    // As with the rack's list, an empty vector must be present and not merely read as empty.
    ASSERT_NE(empty.fieldOffset(7), 0u);
    EXPECT_EQ(empty.text(7, Kind::Doubles), "");

    // JSON holds no NaN: the list is left out, and loads as no gains.
    loaded->setChildrenGains({1.0, std::nan("")}, false);
    const json withNaN = loading.json(loaded);
    EXPECT_FALSE(withNaN.contains("children_gains"));
    // The missing key leaves the list as constructed, which is empty.
    EXPECT_TRUE(readAs<RelativeFader>(loading, withNaN)->getChildrenGains().empty());
}

TEST(PelkoEntityFormats, SceneRelationsFromStoredIdsAndAttachedPresets)
{
    World world;
    Scene scene(random_uuid());
    const json saved = world.json(&scene);
    for (const char* key : {"gpi1Preset", "gpi2Preset", "selected"})
        EXPECT_EQ(saved.at(key), Nil) << key;
    const auto read = std::dynamic_pointer_cast<Scene>(world.read(Scene::CLASS_NAME, saved));
    // Nil in the file is read as no id at all, and not as a relation to an entity with the nil id.
    EXPECT_FALSE(read->gpi1PresetId() || read->gpi2PresetId() || read->selectedId());

    const auto missing = random_uuid();
    // An id without an entity behind it shows the difference between the two forms: the file
    // writes the stored id, while the wire looks for an attached preset and sends nil.
    scene.setSelectedId(missing);
    EXPECT_EQ(world.json(&scene).at("selected"), quibel::server::UuidToS(missing));
    EXPECT_EQ(RawTable(world.wire(&scene)).text(3, Kind::Str), Nil);
    SystemPreset preset(random_uuid());
    // Here the preset itself is attached, and the wire takes the id from it.
    scene.setGpi2Preset(&preset);
    EXPECT_EQ(RawTable(world.wire(&scene)).text(2, Kind::Str), preset.strId());
}

TEST(PelkoEntityFormats, PresetDataComesBackByteForByteAndStaysOffTheWire)
{
    // This data looks like a saved document itself, with quotes and a line break. It must be kept
    // as plain text, since parsing it and writing it again would lose the line break.
    const std::string document = "{\"pelko::server::Vu\":[{\"id\":\"" + Id + "\",\"input\":-80.0},\n{\"id\":\"" + Id +
                                 "\",\"output\":-12.5}]}\n";
    // The cases are an empty string, the document, and a text with leading spaces, a tab, quotes,
    // a backslash, a two-byte UTF-8 character and a CR LF ending.
    for (const std::string& data : {std::string(), document, std::string("  tabs\tand \"quotes\" \\ \xc3\xa9\r\n")}) {
        // Declared before the two worlds and so destroyed after them: the folder is removed only
        // when neither world is left.
        ProjectFolder folder;
        World saving;
        auto preset = std::make_shared<SystemPreset>(random_uuid());
        preset->setName("Evening", false);
        preset->setData(data, false);
        saving.db().add(preset);
        saving.service->save(folder.container);
        // Checked before loading, so that a failed save is not mistaken for a fault in the load.
        ASSERT_TRUE(saving.service->lastSaveSucceeded());

        World loading;
        ASSERT_TRUE(loading.service->load(folder.container));
        const auto* loaded = loading.db().get<SystemPreset>(preset->id());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getData(), data);
        EXPECT_EQ(loaded->getName(), "Evening");
        // The search finds an empty text in any wire, so the check makes sense only for data with
        // content.
        if (!data.empty()) {
            EXPECT_FALSE(holds(loading.wire(loaded), data));
        }
    }
}

TEST(PelkoEntityFormats, SettingUnitsAndCelsiusBounds)
{
    World world;
    SystemSetting setting(random_uuid());
    // 7 is no unit, and the cast puts it past the enumeration's checks to see what the writer does
    // with it.
    setting.setTemperatureUnit(static_cast<TemperatureUnit>(7), false);
    // An odd unit is written under the last name, which a file may not hold.
    const json odd = world.json(&setting);
    EXPECT_EQ(odd.at("temperatureUnit"), "TEMPERATUREUNIT_MAX");
    EXPECT_THROW(world.read(SystemSetting::CLASS_NAME, odd), std::invalid_argument);
    // The names are matched by case: "ms" is refused, and "MS" on the next line is read.
    EXPECT_THROW(readAs<SystemSetting>(world, {{"defaultDelayUnit", "ms"}}), std::invalid_argument);
    EXPECT_EQ(readAs<SystemSetting>(world, {{"defaultDelayUnit", "MS"}})->getDefaultDelayUnit(), MS);

    // The two pairs agree, since 14 degrees Fahrenheit are -10 Celsius and 122 are 50, but each of
    // the four bounds is set by hand. These values are exact in a float, so comparing them with
    // the doubles in the JSON needs no tolerance.
    setting.setTemperatureUnit(FAHRENHEIT, false);
    setting.setTemperatureMin(14.0f, false);
    setting.setTemperatureMax(122.0f, false);
    setting.setTemperatureMinCelsius(-10.0f, false);
    setting.setTemperatureMaxCelsius(50.0f, false);
    const json saved = world.json(&setting);
    EXPECT_EQ(saved.at("temperatureMinCelsius"), -10.0);
    EXPECT_EQ(saved.at("temperatureMaxCelsius"), 50.0);
    EXPECT_EQ(saved.at("temperatureMin"), 14.0);
    const RawTable wire(world.wire(&setting));
    // The table ends after six fields, and the two Celsius bounds would make it longer.
    EXPECT_EQ(wire.fieldCount(), 6u) << "the Celsius bounds stay in the file";
    EXPECT_EQ(wire.text(1, Kind::I16), "1");
    EXPECT_EQ(wire.text(3, Kind::F32), "14");
    EXPECT_EQ(wire.text(4, Kind::F32), "122");

    // The largest float saves and loads again; a number beyond a float's range is refused.
    const float largest = std::numeric_limits<float>::max();
    const auto huge = readAs<SystemSetting>(world, {{"temperature", largest}, {"temperatureMin", -largest}});
    EXPECT_EQ(huge->getTemperature(), largest);
    EXPECT_EQ(huge->getTemperatureMin(), -largest);
    const json hugeSaved = world.json(huge.get());
    // Saving what was loaded gives the same JSON again, so nothing is lost between float and
    // double at the edge of the range.
    EXPECT_EQ(world.json(world.read(SystemSetting::CLASS_NAME, hugeSaved).get()), hugeSaved);
    // 1e300 is a normal double in JSON but far beyond the largest float, about 3.4e38, and must
    // raise an error instead of loading as infinity.
    EXPECT_THROW(readAs<SystemSetting>(world, {{"temperature", 1e300}}), json::out_of_range);
}

TEST(PelkoEntityFormats, MeterTableIsPatchedInPlaceForEveryLaterMeter)
{
    // Flatbuffers normally leaves out a field that has its default value, and a field that is left
    // out has no bytes to patch. The first meter is therefore the hard case, with nothing but
    // defaults, and the second sets every value to something else.
    World world;
    Vu a(random_uuid()); // all 0 and false: the first table holds every field all the same
    Vu b(random_uuid());
    b.setInput(-12.5, false);
    b.setInputPeak(-3.25, false);
    b.setInputClip(true, false);
    b.setOutput(-20.0, false);
    b.setOutputPeak(-1.5, false);
    b.setOutputClip(true, false);
    b.setReduction(4.75, false);
    b.setImpedanceValid(true, false);
    b.setImpedance(7.5, false);

    // One serializer takes both meters, because the table built for the first is reused for the
    // second. A new serializer for each would never patch anything.
    auto serializer = world.db().serializer<EntityFlatbufferSerializer>(&a);
    std::vector<std::uint8_t> first, second;
    serializer->setOutputData(&first);
    serializer->serialize(&a);
    // Switching the target keeps the first meter's bytes in the other vector, to be compared with
    // at the end.
    serializer->setOutputData(&second);
    serializer->serialize(&b);
    // Ids have the same length as text, so the new one fits exactly over the old one and the table
    // does not grow.
    EXPECT_EQ(second.size(), first.size());
    const auto* root = verifiedRoot<fbs::Vu>(second);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id()->str(), b.strId());
    EXPECT_EQ(root->input(), -12.5);
    EXPECT_EQ(root->inputPeak(), -3.25);
    EXPECT_TRUE(root->inputClip());
    EXPECT_EQ(root->output(), -20.0);
    EXPECT_EQ(root->outputPeak(), -1.5);
    EXPECT_TRUE(root->outputClip());
    EXPECT_EQ(root->reduction(), 4.75);
    EXPECT_TRUE(root->impedanceValid());
    EXPECT_EQ(root->impedance(), 7.5);
    // Nothing of the first meter's id may remain in the patched bytes.
    EXPECT_FALSE(holds(second, a.strId()));
    World fresh;
    EXPECT_EQ(fresh.wire(&b), second) << "the bytes of a table built for B alone";

    // Patching back must also write the zeros and the false flags. If defaults were skipped here,
    // the second meter's values would stay in the table.
    serializer->serialize(&a);
    EXPECT_EQ(second, first);
    Delay other(random_uuid());
    serializer->serialize(&other); // another class: nothing written
    // The vector still holds the first meter's bytes, neither cleared nor partly overwritten.
    EXPECT_EQ(second, first);
}
