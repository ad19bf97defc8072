// The serial driver's object map, initial data, property families and presets, driven
// through the public interface and checked against the mirror and the queues.

#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::devices;
using namespace quibel::devices::pelko;
using quibel::common::ParametricEq;

namespace {

// Exposes what the driver keeps protected.
struct Driver : PelkoDriver {
    using PelkoDriver::PelkoDriver;
    using PelkoDriver::data;
    using PelkoDriver::get_factory_preset_count;
    using PelkoDriver::get_preset_count;
    using PelkoDriver::resetRealtimeData;
};

// Each driver gets a fresh random id and the TBX protocol. The model number decides which factory
// presets the driver offers, so tests that depend on that list pass it explicitly; the others run
// as model 0.
std::unique_ptr<Driver> makeDriver(std::uint8_t model = 0)
{
    return std::make_unique<Driver>(boost::uuids::random_generator()(), PROTOCOL_TBX, model);
}

// What identifies a parameter in the object map. Several objects may share one Id, for example the
// eight parts of the device setting at {1, 6, 0}, so equality means the same parameter address and
// not the same object.
struct Id {
    std::uint16_t address;
    std::uint32_t objectId;
    std::uint32_t subIndex;
    bool operator==(const Id& o) const
    {
        return address == o.address && objectId == o.objectId && subIndex == o.subIndex;
    }
};

// An object that is not a TBXObject, or a null pointer, fails the cast and yields address 0xFFFF.
// That must differ from {0, 0, 0}, which is a real identity here: the local values carry it.
Id idOf(const std::shared_ptr<common::IObject>& object)
{
    const auto* t = dynamic_cast<const tbx::TBXObject*>(object.get());
    return t ? Id{t->address(), t->tbxObjectId(), t->subIndex()} : Id{0xFFFF, 0, 0};
}

// Every queued object, oldest first; the queue is emptied.
std::vector<Id> drain(common::ObjectMessageQeue<common::IObject>& queue)
{
    std::vector<Id> ids;
    // Popping until tryPop() yields null leaves the queue empty, so a later drain in the same test
    // sees only what was queued since.
    while (auto object = queue.tryPop())
        ids.push_back(idOf(object));
    return ids;
}

// strnlen bounds the read by the field size, so a title that fills the whole field without a
// terminating zero is still read correctly.
std::string titleOf(const DEVICE_PRESET& preset)
{
    return std::string(preset.title.text, ::strnlen(preset.title.text, sizeof preset.title.text));
}

// Compares raw bytes, so every field counts, and 0.0 and -0.0 would count as different although
// the driver's float setters treat them as equal.
bool samePreset(const DEVICE_PRESET& a, const DEVICE_PRESET& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(PelkoDriverMap, SerialObjectListHoldsEveryParameterWithItsIdentity)
{
    auto driver = makeDriver();
    // The exact total catches an object added or dropped anywhere in the map, including those the
    // cases below do not name. A change to the map has to change this number too.
    ASSERT_EQ(driver->objects.size(), 601u);
    EXPECT_EQ(driver->state, common::OFFLINE);
    EXPECT_EQ(driver->getDevice(), "");
    EXPECT_EQ(driver->getVersion(), "");

    const auto count = [&](Id id) {
        std::size_t n = 0;
        for (const auto& object : driver->objects)
            n += idOf(object) == id;
        return n;
    };
    // Returns the first match in map order. Where several objects share an Id, the flags and type
    // checks below therefore look at the first of them only, and the count covers the rest.
    const auto find = [&](Id id) -> std::shared_ptr<common::IObject> {
        for (const auto& object : driver->objects)
            if (idOf(object) == id)
                return object;
        return nullptr;
    };
    // One expected identity: how many objects carry it, the flags of the first one, and a check of
    // its concrete template type.
    struct Case {
        const char* what;
        Id id;
        std::size_t times;
        std::uint32_t flags;
        std::function<bool(common::IObject*)> typed;
    };
    // The argument is a null pointer passed only for its type; the returned check casts to that
    // type and never uses the pointer's value. This allows a different TBXObjectT instantiation in
    // every table row.
    const auto is = [](auto* typed) {
        return [](common::IObject* o) { return dynamic_cast<decltype(typed)>(o) != nullptr; };
    };
    using tbx::TBXObjectT;
    // The ids follow a pattern: channel 1 adds 0x1000 to the single values and 0x100 to the band
    // records. User band 2 gain of channel 0 is 0x3004A + 6 * 2 = 0x30056, so channel 1 has
    // 0x31056. The 8 for the device setting is the record, the name, two GPI presets, and a
    // minimum and maximum load for each of two channels.
    const std::vector<Case> cases = {
        {"device setting, its name, GPI presets and load limits", {1, 6, 0}, 8, 0x23,
         is((TBXObjectT<PelkoData, DEVICE_SETTING>*)nullptr)},
        {"channel 1 speaker setting", {1, 0x2107, 0}, 1, 8, is((TBXObjectT<DEVICE_PRESET, SPEAKER_SETTING>*)nullptr)},
        {"channel 1 mute", {1, 0x3108F, 0}, 1, 8, is((TBXObjectT<DEVICE_PRESET, bool>*)nullptr)},
        {"channel 1 user band 2 gain, 4 bytes", {1, 0x31056, 0}, 1, 8, is((TBXObjectT<DEVICE_PRESET, float>*)nullptr)},
        {"channel 1 user band 3", {1, 0x2108, 3}, 1, 8, is((TBXObjectT<DEVICE_PRESET, PEQ_PRM>*)nullptr)},
        {"channel 0 speaker band 5", {1, 0x2001, 5}, 1, 8, is((TBXObjectT<DEVICE_PRESET, PEQ_PRM>*)nullptr)},
        {"both channel blocks", {1, 9, 0}, 2, 8, is((TBXObjectT<PelkoData, OUTPUTCHAN_PRESET>*)nullptr)},
        {"channel 1 description, 32-byte text", {1, 0x31096, 0}, 1, 8,
         is((TBXObjectT<DEVICE_PRESET, std::string>*)nullptr)},
        {"user preset 49", {1, 13, 49}, 1, 0, is((TBXObjectT<PelkoData, DEVICE_PRESET>*)nullptr)},
        {"factory preset 17", {1, 14, 17}, 1, 0, is((TBXObjectT<PelkoData, DEVICE_PRESET>*)nullptr)},
        {"user title 49", {1, 36, 49}, 1, 0, is((TBXObjectT<PelkoData, DEVICE_PRESET::TITLE>*)nullptr)},
        {"factory title 17", {1, 37, 17}, 1, 0, is((TBXObjectT<PelkoData, DEVICE_PRESET::TITLE>*)nullptr)},
        {"both standby states", {1, 49, 0}, 2, 4, is((TBXObjectT<PelkoData, unsigned char>*)nullptr)},
        {"load preset", {1, 18, 0}, 1, 0x20, is((TBXObjectT<DEVICE_SETTING, short>*)nullptr)},
        {"store preset", {1, 19, 0}, 1, 0, is((TBXObjectT<DEVICE_SETTING, short>*)nullptr)},
        {"air temperature", {1, 65536, 0}, 1, 0x20, is((TBXObjectT<DEVICE_SETTING, float>*)nullptr)},
        {"audible preset", {1, 7, 0}, 1, 0x0B, is((TBXObjectT<PelkoData, DEVICE_PRESET>*)nullptr)},
        {"find", {1, 50, 0}, 1, 0x44, is((TBXObjectT<PelkoData, FIND_PARAMS>*)nullptr)},
        {"preset title", {1, 65537, 0}, 1, 8, is((TBXObjectT<DEVICE_PRESET, DEVICE_PRESET::TITLE>*)nullptr)},
        {"local values: protocol, debounced meter and flags, meters, holds, channel flags", {0, 0, 0}, 3 + 2 * 6, 0,
         [](common::IObject*) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count(c.id), c.times);
        const auto object = find(c.id);
        // Must be an ASSERT: the next checks dereference the object, and a missing identity would
        // crash the test instead of failing it.
        ASSERT_TRUE(object);
        EXPECT_EQ(object->flags, c.flags);
        EXPECT_TRUE(c.typed(object.get()));
    }
    // Sub index = band for the band records, 0 for the band's single values.
    for (std::uint32_t band = 0; band < 5; ++band) {
        EXPECT_EQ(count({1, 0x2008, band}), 1u);
        // Each band takes a block of six ids, so bands 0 to 4 start at 0x3004A, 0x30050, 0x30056,
        // 0x3005C and 0x30062. The band is part of the object id here, which is why the sub index
        // stays 0.
        EXPECT_EQ(count({1, 0x3004A + 6 * band, 0}), 1u);
    }
}

TEST(PelkoDriverMap, FreshDriverHoldsTheInitialData)
{
    auto driver = makeDriver();
    EXPECT_EQ(driver->loadpreset(), "F01");
    EXPECT_EQ(driver->storepreset(), "F01");
    EXPECT_EQ(driver->initialpreset(), "");
    EXPECT_EQ(driver->gpipreset(0), "U01");
    EXPECT_EQ(driver->gpipreset(1), "U01");
    EXPECT_EQ(driver->standby(), 0);
    EXPECT_EQ(driver->airtemp(), 20.0f);
    EXPECT_EQ(driver->remotecontrol(), 1);
    EXPECT_FALSE(driver->bridged());
    EXPECT_FALSE(driver->linked());
    EXPECT_EQ(driver->revision(), "");
    EXPECT_EQ(driver->pelkoprotocol(), PROTOCOL_TBX);
    EXPECT_EQ(driver->hardwareid(), 0);
    EXPECT_TRUE(samePreset(driver->audiblepreset(), factoryPresetTable()[0]));
    // One write mark for each of the 50 user presets; factory presets have none.
    EXPECT_EQ(driver->presetsToWrite(), std::vector<bool>(50, false));

    // The whole record is compared byte by byte with a hand-built image, so the test also pins
    // field offsets. Moving or resizing a field breaks it even if every getter still returns the
    // right value.
    const DEVICE_SETTING s = driver->devicesetting();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&s);
    std::uint8_t expected[152] = {};
    expected[2] = 1;
    const float f20 = 20.0f, f1 = 1.0f, f30 = 30.0f;
    std::memcpy(expected + 4, &f20, 4);
    // Both bytes 0xFF make a 16-bit -1, which initialpreset() shows as an empty string.
    expected[38] = expected[39] = 0xFF; // no initial preset
    // Preset numbers 0 to 49 are user presets and 50 upwards are factory table rows, so row 0 is
    // stored as 50.
    expected[40] = 50; // F01 is table row 0
    expected[48] = 0x14;
    expected[52] = 5;
    expected[53] = 10;
    // The per-channel part repeats every 48 bytes: minimum load 1.0 at 88 and 136, maximum load
    // 30.0 at 92 and 140.
    for (int c = 0; c < 2; ++c) {
        std::memcpy(expected + 88 + 48 * c, &f1, 4);
        std::memcpy(expected + 92 + 48 * c, &f30, 4);
    }
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(driver->loadmin(1), 1.0f);
    EXPECT_EQ(driver->loadmax(0), 30.0f);

    // Each channel takes 36 of the 72 bytes, with four level bytes at offset 8, hence 8 to 11 and
    // 44 to 47. 0x80 is -128 as a signed byte, the value of a blank meter; the remaining bytes
    // start at zero.
    const SUPERMETER meter = driver->supermeter();
    const auto* m = reinterpret_cast<const std::uint8_t*>(&meter);
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ(m[i], (i >= 8 && i < 12) || (i >= 44 && i < 48) ? 0x80 : 0) << i;
    EXPECT_EQ(driver->inputvu(1), -128.0f);
    // The debounced copy has to start out identical to the live meter, byte for byte.
    EXPECT_EQ(std::memcmp(&meter, &driver->data.debouncedSuperMeter, sizeof meter), 0);
}

// A model sees its own ordered selection of table rows. Slots past the end of that selection still
// hold a preset, namely row 0, but do not count as factory presets.
TEST(PelkoDriverPresets, FactorySlotsFollowTheModelList)
{
    struct Case {
        std::uint8_t model;
        std::vector<int> rows; // slots 0..17
        int factoryCount;
        int presetCount;
    };
    const std::vector<int> tail8(8, 0);
    std::vector<int> model0 = {0, 1, 2, 10, 11, 12, 3, 14, 15, 17};
    model0.insert(model0.end(), tail8.begin(), tail8.end());
    std::vector<int> model7 = {0, 1, 2, 10, 11, 12, 3, 13};
    // Appends ten zeros, count first and then value, filling the eight rows of model 7 up to 18
    // slots.
    model7.insert(model7.end(), 10, 0);
    std::vector<int> model9 = {0, 1, 2, 4, 5, 6, 7, 8, 9, 3};
    model9.insert(model9.end(), tail8.begin(), tail8.end());
    // The preset count is the 50 user presets plus the length of the model's list: 50 + 8 = 58 for
    // model 7 and 50 + 10 = 60 for models 0 and 9.
    for (const Case& c : std::vector<Case>{{0, model0, 10, 60}, {7, model7, 8, 58}, {9, model9, 10, 60}}) {
        SCOPED_TRACE(int(c.model));
        auto driver = makeDriver(c.model);
        for (unsigned int slot = 0; slot < 18; ++slot)
            EXPECT_EQ(titleOf(driver->factorypreset(slot)), titleOf(factoryPresetTable()[c.rows[slot]])) << slot;
        EXPECT_EQ(driver->get_factory_preset_count(), c.factoryCount);
        EXPECT_EQ(driver->get_preset_count(), c.presetCount);
    }
}

// Two numberings meet here: the visible number is 50 plus the slot in the model's list, the stored
// number is 50 plus the table row. The two functions convert between them, and both answer -1 for
// a number outside the factory range.
TEST(PelkoDriverPresets, TranslationsAndTransfersByModel)
{
    struct Case {
        std::uint8_t model;
        int visible;
        int row; // translateToPresetIndex(visible)
        int tableNumber;
        int shown; // translateFromPresetIndex(tableNumber)
    };
    // Model 7, visible 57: slot 7 holds row 13, so the stored number is 63, and 63 leads back to
    // 57. Visible 58 is past its eight rows and gives -1. Row 13 is not in the list of model 0, so
    // there 63 falls back to 50, the first factory preset, whereas 49 and 68 lie outside the range
    // and give -1.
    const std::vector<Case> cases = {
        {7, 57, 63, 63, 57}, {7, 58, -1, 50, 50}, {0, 59, 67, 63, 50}, {0, 49, -1, 68, -1},
        {9, 59, 53, 53, 59}, {0, 53, 60, 60, 53}, {9, 50, 50, 49, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.visible));
        auto driver = makeDriver(c.model);
        EXPECT_EQ(driver->translateToPresetIndex(c.visible), c.row);
        EXPECT_EQ(driver->translateFromPresetIndex(c.tableNumber), c.shown);
    }

    // F10 (number 59) is a factory preset of model 0 only.
    for (std::uint8_t model : {std::uint8_t(0), std::uint8_t(7)}) {
        auto driver = makeDriver(model);
        driver->transferDevicePresetToAudiblePreset(59);
        // Model 7 has only eight factory presets, so the transfer does nothing and the audible
        // preset keeps its initial content, table row 0. On model 0 slot 9 is table row 17.
        const DEVICE_PRESET expected = model == 0 ? driver->factorypreset(9) : factoryPresetTable()[0];
        EXPECT_TRUE(samePreset(driver->audiblepreset(), expected)) << int(model);
    }
}

// The name a user sees counts along the model's list, while the device setting stores the table
// row. Reading the name back must reverse the translation, otherwise F05 on model 0 would show up
// as F12.
TEST(PelkoDriverPresets, FactoryPresetNameIsStoredAsTheTableRow)
{
    auto driver = makeDriver(0);
    std::vector<std::string> announced;
    driver->onLoadPresetValueChanged([&](const std::string& name) { announced.push_back(name); });
    EXPECT_TRUE(driver->setLoadPreset("F05"));
    EXPECT_EQ(driver->data.deviceSetting.presetNumber, 50 + 11); // fifth of model 0's list
    EXPECT_EQ(driver->loadpreset(), "F05");
    // Loading a preset by name also copies its content into the audible preset, here row 11.
    EXPECT_TRUE(samePreset(driver->audiblepreset(), factoryPresetTable()[11]));
    EXPECT_EQ(announced, std::vector<std::string>{"F05"});

    // A device setting from the amplifier names the table row; the name shows the model's number.
    announced.clear();
    DEVICE_SETTING s = driver->devicesetting();
    // 60 is table row 10, which sits in slot 3 of model 0's list and is therefore announced as
    // F04, not F11.
    s.presetNumber = 60;
    EXPECT_TRUE(driver->setDeviceSetting(s));
    EXPECT_EQ(announced, std::vector<std::string>{"F04"});
    EXPECT_EQ(driver->loadpreset(), "F04");
}

TEST(PelkoDriverPresets, ClearAndWriteMarks)
{
    auto driver = makeDriver(7);
    // Differs from table row 0 in a single level, so each set below is a real change and returns
    // true, and a cleared slot can be told from an untouched one.
    DEVICE_PRESET changed = factoryPresetTable()[0];
    changed.channel[0].level = -6.0f;
    ASSERT_TRUE(driver->setUserPreset(49, changed));
    ASSERT_TRUE(driver->setUserPreset(3, changed));
    ASSERT_TRUE(driver->setFactoryPreset(2, changed));

    // None of these numbers names a user preset, and none is the special value -1, so slot 49 must
    // keep its changed content.
    for (int nothing : {50, -2, 51})
        driver->clearPreset(nothing);
    EXPECT_TRUE(samePreset(driver->userpreset(49), changed));
    driver->clearPreset(49);
    EXPECT_TRUE(samePreset(driver->userpreset(49), factoryPresetTable()[0]));
    EXPECT_TRUE(samePreset(driver->userpreset(3), changed));
    // -1 stands for all presets. User slots go back to table row 0, and factory slot 2 goes back
    // to its own row 2 rather than to row 0.
    driver->clearPreset(-1);
    EXPECT_TRUE(samePreset(driver->userpreset(3), factoryPresetTable()[0]));
    EXPECT_TRUE(samePreset(driver->factorypreset(2), factoryPresetTable()[2]));
    // Slot 3 already holds row 0 after the clear, and setting an equal value reports no change.
    EXPECT_FALSE(driver->setUserPreset(3, factoryPresetTable()[0]));

    // -1 marks every user preset, so it has to come before the single mark for 3 is taken away. 50
    // and -2 are out of range and leave the marks as they are.
    driver->setPresetsToWrite(-1, true);
    driver->setPresetsToWrite(3, false);
    driver->setPresetsToWrite(50, false);
    driver->setPresetsToWrite(-2, false);
    std::vector<bool> expected(50, true);
    expected[3] = false;
    EXPECT_EQ(driver->presetsToWrite(), expected);

    driver->transferAudiblePresetToDevicePreset(50);
    driver->transferAudiblePresetToDevicePreset(-1);
    EXPECT_TRUE(samePreset(driver->userpreset(0), factoryPresetTable()[0]));
}

// One changed gain is reported at every level that contains it, from the value itself through band
// and channel block to the audible preset. At each level the plain signal comes before the one
// that carries the value.
TEST(PelkoDriverProperties, BandGainSignalsClimbTheTreeOnce)
{
    auto driver = makeDriver();
    std::vector<std::string> journal;
    // The text is copied into the returned callback because that callback outlives the call to
    // note; the journal is held by reference and lives as long as the test.
    const auto note = [&](std::string what) { return [&journal, what] { journal.push_back(what); }; };
    driver->onOutputUserEqGainChanged(1, 2, note("gain"));
    driver->onOutputUserEqGainValueChanged(1, 2, [&](float g) { journal.push_back("gain " + std::to_string(g)); });
    driver->onOutputUserEqSettingChanged(1, 2, note("band"));
    driver->onOutputUserEqSettingValueChanged(
        1, 2, [&](ParametricEq eq) { journal.push_back("band " + std::to_string(eq.gain)); });
    driver->onOutputChanPresetChanged(1, note("block"));
    driver->onOutputChanPresetValueChanged(1, [&](OUTPUTCHAN_PRESET) { journal.push_back("block value"); });
    driver->onAudiblePresetChanged(note("audible"));
    driver->onAudiblePresetValueChanged([&](DEVICE_PRESET) { journal.push_back("audible value"); });
    // These listeners must stay silent. Any signal reaching a neighbouring band, the other channel
    // or the title adds an entry and breaks the exact comparison below.
    for (unsigned int band : {0u, 1u, 3u, 4u})
        driver->onOutputUserEqSettingChanged(1, band, note("other band"));
    driver->onOutputChanPresetChanged(0, note("channel 0"));
    driver->onOutputUserEqGainChanged(0, 2, note("channel 0 gain"));
    driver->onPresettitleChanged(note("title"));

    EXPECT_TRUE(driver->setOutputUserEqGain(1, 2, 3.5f));
    const std::vector<std::string> expected = {"gain", "gain 3.500000", "band", "band 3.500000", "block",
                                               "block value", "audible", "audible value"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(driver->outputusereqgain(1, 2), 3.5f);
    EXPECT_EQ(driver->outputusereqsetting(1, 2).gain, 3.5);

    struct Step {
        float gain;
        bool changed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Change is decided by comparing float values, not bytes: -0.0 equals 0.0 and is no change,
    // while NaN never equals itself, so setting it a second time counts as a change again.
    const std::vector<Step> steps = {{3.5f, false}, {0.0f, true}, {-0.0f, false}, {nan, true}, {nan, true}};
    for (const Step& s : steps) {
        journal.clear();
        EXPECT_EQ(driver->setOutputUserEqGain(1, 2, s.gain), s.changed) << s.gain;
        EXPECT_EQ(journal.empty(), !s.changed) << s.gain;
    }
}

// Sets always update the driver's own data, but parameters are queued for the amplifier only in
// the ONLINE state. Which queue is used depends on the kind of parameter.
TEST(PelkoDriverProperties, OnlineSetsQueueTheirOwnParameterOnce)
{
    auto driver = makeDriver();
    driver->stateChanged(common::CONNECTING, "", 0.0f);
    EXPECT_TRUE(driver->setOutputUserEqGain(1, 2, 1.0f));
    EXPECT_TRUE(driver->setDeviceName("Rack 1"));
    // While connecting, both sets succeeded and changed the data, yet nothing may wait in any of
    // the three queues.
    EXPECT_EQ(driver->dspQueue.size() + driver->deviceSettingQueue.size() + driver->writeQueue.size(), 0u);

    std::vector<common::State> states;
    driver->onDeviceStateChanged([&](common::State s, std::string, float) { states.push_back(s); });
    driver->stateChanged(common::ONLINE, "", 0.0f);
    EXPECT_EQ(states, std::vector<common::State>{common::ONLINE});

    // Every step is a new value, from 2.0 to 11.0, but the parameter is queued only once. The
    // enclosing band and channel block are signalled to listeners without being queued.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(driver->setOutputUserEqGain(1, 2, 2.0f + float(i)));
    EXPECT_EQ(drain(driver->dspQueue), (std::vector<Id>{{1, 0x31056, 0}}));

    EXPECT_TRUE(driver->setDeviceName("Rack 2"));
    EXPECT_TRUE(driver->setGpiPreset(1, "U03"));
    EXPECT_TRUE(driver->setAirTemp(31.0f));
    EXPECT_FALSE(driver->setStandby(0));
    // The name and the GPI preset both belong to the device setting and leave a single entry for
    // it. The air temperature has its own parameter, and the unchanged standby value queues
    // nothing.
    EXPECT_EQ(drain(driver->deviceSettingQueue), (std::vector<Id>{{1, 6, 0}, {1, 65536, 0}}));

    // Meters and flags live in the driver only.
    EXPECT_TRUE(driver->setInputVU(0, -20.0f));
    EXPECT_TRUE(driver->setChannelFlags(1, 0x80000000u));
    EXPECT_EQ(driver->writeQueue.size() + driver->dspQueue.size(), 0u);

    // A delay that differs only in its bypass also queues the bypass parameter.
    auto delay = driver->outputdelay(0);
    // Inverting the current value guarantees a difference whatever the initial bypass is.
    delay.bypass = !delay.bypass;
    EXPECT_TRUE(driver->setOutputDelay(0, delay));
    EXPECT_EQ(drain(driver->dspQueue), (std::vector<Id>{{1, 0x30003, 0}, {1, 0x30004, 0}}));
    auto xover = driver->outputxoverdelay(1);
    xover.bypass = !xover.bypass;
    EXPECT_TRUE(driver->setOutputXoverDelay(1, xover));
    EXPECT_EQ(drain(driver->dspQueue), (std::vector<Id>{{1, 0x31001, 0}, {1, 0x31002, 0}}));
}

// Storing copies the audible preset into the named user slot, makes that name the load preset, and
// queues the store number.
TEST(PelkoDriverProperties, StorePresetWritesAndRenamesTheLoadPreset)
{
    struct Case {
        bool audibleChanged;
        std::vector<Id> written;
    };
    // U07 is index 6. If user preset 6 already equals the audible preset, as in a fresh driver,
    // only the store number is queued; otherwise the preset's content goes first and the store
    // number after it.
    for (const Case& c : std::vector<Case>{{false, {{1, 19, 0}}}, {true, {{1, 13, 6}, {1, 19, 0}}}}) {
        SCOPED_TRACE(c.audibleChanged);
        auto driver = makeDriver();
        if (c.audibleChanged) {
            // Done before the driver goes online, so the mute itself queues nothing and only the
            // effect of the store is measured.
            ASSERT_TRUE(driver->setOutputMute(0, true));
        }
        std::vector<std::string> announced;
        driver->onLoadPresetValueChanged([&](const std::string& n) { announced.push_back(n); });
        driver->stateChanged(common::ONLINE, "", 0.0f);
        EXPECT_TRUE(driver->setStorePreset("U07"));
        EXPECT_EQ(drain(driver->writeQueue), c.written);
        EXPECT_EQ(announced, std::vector<std::string>{"U07"});
        EXPECT_EQ(driver->loadpreset(), "U07");
        EXPECT_TRUE(samePreset(driver->userpreset(6), driver->audiblepreset()));

        // The store parameter carries the index 6 as two bytes, low byte first.
        for (const auto& object : driver->objects) {
            if (idOf(object) == Id{1, 19, 0}) {
                // The object holds its own copy of the value, so it is refreshed from the driver's
                // data before the copy is read.
                object->update();
                auto* typed = dynamic_cast<tbx::TBXObjectT<DEVICE_SETTING, short>*>(object.get());
                ASSERT_TRUE(typed);
                std::uint8_t payload[2];
                std::memcpy(payload, &typed->value, 2);
                EXPECT_EQ(payload[0], 0x06);
                EXPECT_EQ(payload[1], 0x00);
            }
        }
        // Repeated: true and queued again.
        EXPECT_TRUE(driver->setStorePreset("U07"));
        // The first store made user preset 6 equal to the audible one, so even in the changed case
        // only the store number follows. Unlike most setters, this one does not drop a repeated
        // value.
        EXPECT_EQ(drain(driver->writeQueue), (std::vector<Id>{{1, 19, 0}}));
    }
}

TEST(PelkoDriverProperties, TextFlagAndBitFieldRules)
{
    auto driver = makeDriver();
    const std::string name31(31, 'n');
    EXPECT_TRUE(driver->setDeviceName(name31));
    // The name is cut to 30 characters before it is compared with the stored one, so repeating the
    // long name is no change.
    EXPECT_EQ(driver->devicename(), name31.substr(0, 30));
    EXPECT_FALSE(driver->setDeviceName(name31));

    const std::string description25 = "abcdefghijklmnopqrstuvwxy";
    std::vector<std::string> descriptions;
    driver->onOutputConfigDescriptionValueChanged(0, [&](std::string d) { descriptions.push_back(d); });
    EXPECT_TRUE(driver->setOutputConfigDescription(0, description25));
    // The description behaves differently from the name: the full 25 characters are compared with
    // the stored 20, so a repeat still counts as a change, and listeners receive the uncut text. A
    // text that fits compares equal, as with "short" below.
    EXPECT_TRUE(driver->setOutputConfigDescription(0, description25));
    EXPECT_EQ(driver->outputconfigdescription(0), description25.substr(0, 20));
    EXPECT_EQ(descriptions, (std::vector<std::string>{description25, description25}));
    EXPECT_TRUE(driver->setOutputConfigDescription(1, "short"));
    EXPECT_FALSE(driver->setOutputConfigDescription(1, "short"));

    struct Routing {
        std::string text;
        std::uint8_t first;
        std::string shown;
    };
    // Input A is bit 0x80 and input B is 0x40, so "A+B" gives 0xC0. "AB" is not a known form and
    // clears the routing. It runs right after "A+B", which shows that old bits do not linger.
    for (const Routing& r : std::vector<Routing>{{"A+B", 0xC0, "A+B"}, {"AB", 0, ""}, {"B", 0x40, "B"}}) {
        driver->setOutputRouting(1, r.text);
        const auto& routing = driver->data.audiblePreset.channel[1].routing;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&routing);
        EXPECT_EQ(bytes[0], r.first) << r.text;
        for (int i = 1; i < 12; ++i)
            EXPECT_EQ(bytes[i], 0) << r.text << i;
        EXPECT_EQ(driver->outputrouting(1), r.shown);
    }

    std::vector<std::string> revisions;
    driver->onRevisionValueChanged([&](std::string text) { revisions.push_back(text); });
    EXPECT_TRUE(driver->setRevision(std::string(70, 'r')));
    EXPECT_EQ(driver->revision(), std::string(64, 'r'));
    // Here listeners receive the text already cut to 64 characters, in contrast to the output
    // description.
    EXPECT_EQ(revisions, std::vector<std::string>{std::string(64, 'r')});

    // Bit 0 is not kept, so 0x1 is reduced to 0, which equals the current flags and is no change.
    // In the next call only the top bit survives.
    EXPECT_FALSE(driver->setDeviceFlags(0x1));
    EXPECT_TRUE(driver->setDeviceFlags(0x80000001u));
    EXPECT_EQ(driver->deviceflags(), 0x80000000u);

    // Levels are stored as whole numbers, so -3.7 becomes -3. The repeated call compares -3.7 with
    // the stored -3 and is a change again.
    EXPECT_TRUE(driver->setInputVU(0, -3.7f));
    EXPECT_TRUE(driver->setInputVU(0, -3.7f));
    EXPECT_EQ(driver->inputvu(0), -3.0f);
    EXPECT_TRUE(driver->setOutputVU(1, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(driver->outputvu(1), 0.0f);

    EXPECT_TRUE(driver->setOutputMute(0, true));
    // The limiter is a single bit: 5 is stored as 1. The comparison uses the value as given, so a
    // second 5 differs from 1 and returns true, while 1 matches. Mute shares the same flag word
    // and must survive, which gives 0x3.
    EXPECT_TRUE(driver->setVoltageLimiter(0, 5));
    EXPECT_EQ(driver->voltagelimiter(0), 1);
    EXPECT_TRUE(driver->setVoltageLimiter(0, 5));
    EXPECT_FALSE(driver->setVoltageLimiter(0, 1));
    EXPECT_TRUE(driver->outputmute(0));
    EXPECT_EQ(driver->data.audiblePreset.channel[0].flags, 0x3u);

    // A user band's type keeps only its three bits; the graphic band bypass is one bit.
    EXPECT_TRUE(driver->setOutputUserEqBypass(0, 2, true));
    // Type 9 leaves the three type bits at 0, and the bypass bit 0x8 set just before in the same
    // flag word must not be disturbed.
    driver->setOutputUserEqType(0, 2, static_cast<quibel::common::EQTYPE>(9));
    const auto& band = driver->data.audiblePreset.channel[0].userEq[2];
    EXPECT_EQ(band.flags & 0x7, 0);
    EXPECT_EQ(band.flags & 0x8, 0x8);

    // The four peak-hold families share one record.
    EXPECT_TRUE(driver->setInputVUPeakHold(0, VUPEAKHOLD{-1.0f, -2.0f}));
    // Set through the input of channel 0 and read through the output of channel 1; -2.0 is the
    // second of the two values written.
    EXPECT_EQ(driver->outputvupeakhold(1).peakHold, -2.0f);
}

// The raw record overloads and the converted ones work on the same data. A raw write is compared,
// announced in the converted form, and visible through the single-value getters.
TEST(PelkoDriverProperties, RawSpeakerFormsShareTheValueObject)
{
    auto driver = makeDriver();
    PEQ_PRM raw{};
    driver->outputspeakereqsetting(1, 5, raw);
    std::vector<ParametricEq> announced;
    driver->onOutputSpeakerEqSettingValueChanged(1, 5, [&](ParametricEq eq) { announced.push_back(eq); });
    // Writing back what was just read must be no change and must not signal, so the list below
    // holds exactly one entry.
    EXPECT_FALSE(driver->setOutputSpeakerEqSetting(1, 5, raw));
    raw.gain = -4.0f;
    EXPECT_TRUE(driver->setOutputSpeakerEqSetting(1, 5, raw));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].gain, -4.0);
    EXPECT_EQ(driver->outputspeakereqgain(1, 5), -4.0f);

    SPEAKER_SETTING speaker{};
    driver->outputspeakersetting(0, speaker);
    EXPECT_FALSE(driver->setOutputSpeakerSetting(0, speaker));
    speaker.trim = 2.0f;
    // Writing the whole speaker record also changes the single trim value that is part of it.
    EXPECT_TRUE(driver->setOutputSpeakerSetting(0, speaker));
    EXPECT_EQ(driver->outputtrim(0), 2.0f);
}

// An index past the end never reaches the data: setters return false, getters return a neutral
// value, and subscribing yields an unconnected connection. Valid are channels 0 and 1, user bands
// 0 to 4, speaker bands 0 to 5, user presets 0 to 49 and factory slots 0 to 17.
TEST(PelkoDriverProperties, IndexOutOfRangeIsRefused)
{
    auto driver = makeDriver();
    EXPECT_FALSE(driver->setOutputMute(2, true));
    EXPECT_FALSE(driver->outputmute(7));
    EXPECT_FALSE(driver->setOutputUserEqGain(0, 5, 1.0f));
    EXPECT_FALSE(driver->setOutputSpeakerEqGain(2, 0, 1.0f));
    EXPECT_EQ(driver->outputspeakereqgain(0, 6), 0.0f);
    EXPECT_FALSE(driver->setUserPreset(50, factoryPresetTable()[1]));
    EXPECT_FALSE(driver->setFactoryPresettitle(18, "x"));
    EXPECT_EQ(driver->gpipreset(2), "");
    EXPECT_FALSE(driver->onOutputLevelChanged(2, [] {}).connected());
    EXPECT_FALSE(driver->onUserPresetValueChanged(99, [](DEVICE_PRESET) {}).connected());
    PEQ_PRM raw{};
    raw.gain = 9.0f;
    EXPECT_FALSE(driver->setOutputSpeakerEqSetting(0, 6, raw));
    // The record still holds gain 9.0 from above, so a result of 0.0 shows that the getter blanks
    // the caller's record for a bad index instead of leaving it untouched.
    driver->outputspeakereqsetting(3, 0, raw);
    EXPECT_EQ(raw.gain, 0.0f);
}

TEST(PelkoDriverRealtime, ResetBlanksMetersAndFlagsInBothForms)
{
    auto driver = makeDriver();
    // Both meter forms and both kinds of flags are given non-blank content first, so the reset has
    // something to change in each. The listeners are added afterwards and hear only the reset.
    SUPERMETER meter{};
    meter.channel[0].inputLevel = -10;
    ASSERT_TRUE(driver->setSuperMeter(meter));
    ASSERT_TRUE(driver->setDebouncedSuperMeter(meter));
    ASSERT_TRUE(driver->setDeviceFlags(0x80000000u));
    ASSERT_TRUE(driver->setDebouncedChannelFlags(1, 0x20000000u));

    std::vector<unsigned int> flagWords;
    driver->onDebouncedChannelFlagsValueChanged(1, [&](unsigned int w) { flagWords.push_back(w); });
    std::vector<unsigned int> deviceWords;
    driver->onDeviceFlagsValueChanged([&](unsigned int w) { deviceWords.push_back(w); });
    int meterSignals = 0;
    driver->onSuperMeterChanged([&] { ++meterSignals; });
    driver->onDebouncedSuperMeterChanged([&] { ++meterSignals; });
    driver->onInputVUValueChanged(0, [&](float) { ++meterSignals; });

    driver->resetRealtimeData();
    EXPECT_EQ(driver->inputvu(0), -128.0f);
    EXPECT_EQ(driver->debouncedsupermeter().channel[1].outputPeakHold, -128);
    EXPECT_EQ(driver->deviceflags(), 0u);
    EXPECT_EQ(driver->debouncedchannelflags(1), 0u);
    EXPECT_EQ(flagWords, std::vector<unsigned int>{0u});
    EXPECT_EQ(deviceWords, std::vector<unsigned int>{0u});
    // One signal each from the live meter, the debounced meter and the input level of channel 0,
    // which changes from -10 to -128.
    EXPECT_EQ(meterSignals, 3);

    // Already blank: nothing to announce.
    driver->resetRealtimeData();
    EXPECT_EQ(meterSignals, 3);
    EXPECT_EQ(flagWords.size(), 1u);
}

// Load limits exist only with the serial protocol. On a network driver they act like an index out
// of range: the set is refused, the value reads 0.0 and the subscription is not connected.
TEST(PelkoDriverMap, NetworkDriverHasNoLoadLimitsAndNoWelcomeTexts)
{
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    auto driver = std::make_unique<Driver>(id, PROTOCOL_AES70, 0);
    EXPECT_EQ(driver->getDevice(), "");
    EXPECT_EQ(driver->getVersion(), "");
    EXPECT_FALSE(driver->setLoadMin(0, 2.0f));
    EXPECT_EQ(driver->loadmax(1), 0.0f);
    EXPECT_FALSE(driver->onLoadMinValueChanged(0, [](float) {}).connected());
    // The session notice of another session leaves the state alone.
    driver->sessionChanged(7, true);
    EXPECT_EQ(driver->state, common::OFFLINE);
}
