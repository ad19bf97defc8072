/*
 * Tests value objects that show packed records of the PelkoData mirror in a converted form, such
 * as a ParametricEq, a flag word, a delay or a preset name. A set converts the value, stores it
 * through the object's accessors, and then signals the change and refreshes the parent above and
 * the children below. Raw and converted signals are separate, since a stored change need not alter
 * the converted value. The fixtures link small trees of such objects and write the signals into a
 * journal, so the tests can check their order as well as their number.
 */
#include "MirrorObject.h"

#include <quibeldevices-pelko/ValueObjects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::devices::pelko;
using quibel::common::Delay;
using quibel::common::EQTYPE;
using quibel::common::ParametricEq;
using quibel::devices::common::VariableValueObject;

namespace {

using PresetObject = VariableValueObject<PelkoData, DEVICE_PRESET>;
using SettingObject = VariableValueObject<PelkoData, DEVICE_SETTING>;

// The audible preset with one user band of channel 0 below it, and the band's type below
// the band, as the object map links them.
struct BandTree : ::testing::Test {
    // Declared before the objects whose accessors work on it, so it is destroyed after them.
    std::unique_ptr<PelkoData> data = std::make_unique<PelkoData>();
    std::vector<std::string> journal;
    std::shared_ptr<PresetObject> preset;
    std::shared_ptr<EQObject> band;
    std::shared_ptr<EQTypeObject> type;

    void SetUp() override
    {
        *data = PelkoData{};
        preset = std::make_shared<PresetObject>(
            *data, [](const PelkoData& d, int, int) { return d.audiblePreset; },
            [](PelkoData& d, int, int, const DEVICE_PRESET& v) { d.audiblePreset = v; }, 0, 0, nullptr);
        // The two indexes reach the accessors as channel and band, both 0 here. The last argument
        // names the parent, which is refreshed after a set.
        band = std::make_shared<EQObject>(
            data->audiblePreset, [](const DEVICE_PRESET& p, int c, int b) { return p.channel[c].userEq[b]; },
            [](DEVICE_PRESET& p, int c, int b, const PEQ_PRM& v) { p.channel[c].userEq[b] = v; }, 0, 0, preset);
        // The link downwards. The constructor argument covers the way up, and the tests need both
        // directions.
        preset->addChild(band);
        type = std::make_shared<EQTypeObject>(
            data->audiblePreset,
            [](const DEVICE_PRESET& p, int c, int b) {
                // The type takes up the low three bits of the band's flags.
                return static_cast<std::uint8_t>(p.channel[c].userEq[b].flags & 0x07);
            },
            [](DEVICE_PRESET& p, int c, int b, const std::uint8_t& v) {
                auto& flags = p.channel[c].userEq[b].flags;
                // Replaces the type bits and keeps the others: flags 0x0A with type 1 become 0x09.
                flags = static_cast<std::uint16_t>((flags & ~0x07) | (v & 0x07));
            },
            0, 0, band);
        band->addChild(type);

        // The listeners share one journal, so the order between different objects can be checked
        // too.
        preset->onChanged([this] { journal.push_back("preset changed"); });
        band->onChanged([this] { journal.push_back("band changed"); });
        band->onValueChanged([this](PEQ_PRM) { journal.push_back("band valueChanged"); });
        band->convertedValueChanged.connect([this](const ParametricEq& eq) {
            journal.push_back("band converted " + std::to_string(eq.type));
        });
        type->onChanged([this] { journal.push_back("type changed"); });
        type->convertedValueChanged.connect(
            [this](EQTYPE t) { journal.push_back("type converted " + std::to_string(t)); });
    }

    // Direct access to the record behind the band object. A write through it raises no signal
    // until an object is refreshed.
    PEQ_PRM& bandData() { return data->audiblePreset.channel[0].userEq[0]; }
};

// A value that survives packing unchanged. Its type has the number 1, which is the 1 in the
// journal entries.
ParametricEq shelf()
{
    return ParametricEq(false, quibel::common::EQ_LOSHELV, 100.0, 3.0, 0.5, quibel::common::SLOPE_SIX_DB_SLOPE);
}

} // namespace

TEST_F(BandTree, PackedFormAlreadyStoredChangesNothing)
{
    bandData() = fromParametricEq(shelf());
    // The new value is compared in its packed form with the stored record, so an equal one is
    // neither stored nor announced.
    EXPECT_FALSE(band->setValue(shelf()));
    EXPECT_TRUE(journal.empty());
}

TEST_F(BandTree, NewValueAnnouncedOnceParentRefreshedOnceChildRefreshed)
{
    EXPECT_TRUE(band->setValue(shelf()));
    // The band's raw signals come first, then the parent and then the child; the band's own
    // converted signal closes the round, after the type below it has been refreshed.
    const std::vector<std::string> expected = {"band changed",   "band valueChanged", "preset changed",
                                               "type changed",   "type converted 1",  "band converted 1"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(toParametricEq(bandData()), shelf());
}

TEST_F(BandTree, ValueEqualToTheAnnouncedOneIsStoredWithoutConvertedSignal)
{
    ASSERT_TRUE(band->setValue(shelf()));
    // No refresh follows, so the band still takes the shelf with gain 3 as the value it announced
    // last.
    bandData().gain = 9.0f; // behind the object's back
    journal.clear();
    // The record differs, 9 against 3, so the value is stored and the raw signal fires. The
    // converted value equals the one last announced, so that signal stays away.
    EXPECT_TRUE(band->setValue(shelf()));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "band valueChanged"), 1);
    // rfind with position 0 matches at the start of the text, so this counts entries by prefix.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& s) { return s.rfind("band converted", 0) == 0; }),
              0);
    EXPECT_EQ(bandData().gain, 3.0f);
}

TEST_F(BandTree, ValueThatDoesNotSurviveIsAnnouncedConvertedBack)
{
    ParametricEq notch = shelf();
    // The packed record cannot hold this type; it comes back as EQ_PEQ.
    notch.type = quibel::common::EQ_NOTCH;
    std::vector<ParametricEq> announced;
    band->convertedValueChanged.connect([&](const ParametricEq& eq) { announced.push_back(eq); });

    EXPECT_TRUE(band->setValue(notch));
    // Listeners receive what was really stored, not what was asked for.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].type, quibel::common::EQ_PEQ);

    journal.clear();
    // The first refresh after such a set announces the converted value once more; the second one
    // finds nothing new and stays silent.
    band->refreshAndNotifyParent();
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].type, quibel::common::EQ_PEQ);
    EXPECT_EQ(journal.front(), "band changed");

    band->refreshAndNotifyParent();
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(BandTree, IgnoredBitsAndUnchangedConversionStopTheWalk)
{
    bandData() = fromParametricEq(shelf());
    // Brings the values kept by both objects in line with the record written above, so the signals
    // of this first refresh do not count below.
    band->refreshAndNotifyChildren();
    type->refreshAndNotifyChildren();
    journal.clear();

    // Changes the stored bytes without changing the ParametricEq read from them, so neither the
    // walk up nor the walk down may signal anything.
    bandData().flags |= 0x0400; // a bit the conversion does not read
    bandData().reserved = 7;
    band->refreshAndNotifyParent();
    band->refreshAndNotifyChildren();
    EXPECT_TRUE(journal.empty());

    // The band changes but its type does not: the type stays silent.
    bandData().gain = 1.0f;
    // The flags are untouched, so the type compares equal and the walk ends there.
    band->refreshAndNotifyChildren();
    EXPECT_EQ(journal, (std::vector<std::string>{"band changed", "band converted 1"}));
}

TEST_F(BandTree, WholePresetWalksDownToTheConvertingObjects)
{
    DEVICE_PRESET next = data->audiblePreset;
    next.channel[0].userEq[0] = fromParametricEq(shelf());
    EXPECT_TRUE(preset->setValue(next));
    // A refresh from above raises no valueChanged on the band. Its converted signal also comes
    // before the child is refreshed, whereas a set on the band itself sends it last.
    const std::vector<std::string> expected = {"preset changed", "band changed", "band converted 1",
                                               "type changed",   "type converted 1"};
    EXPECT_EQ(journal, expected);
}

TEST(FlagObjects, FirstRefreshOfZeroIsSilentAndUncarriedBitsOnlyMoveTheRaw)
{
    auto data = std::make_unique<PelkoData>();
    *data = PelkoData{};
    auto flags = std::make_shared<DeviceFlagObject>(
        *data, [](const PelkoData& d, int, int) { return d.deviceFlags; },
        [](PelkoData& d, int, int, const DEVICEFLAGS& v) { d.deviceFlags = v; }, 0, 0, nullptr);
    std::vector<std::string> journal;
    flags->onChanged([&] { journal.push_back("changed"); });
    flags->onValueChanged([&](DEVICEFLAGS) { journal.push_back("valueChanged"); });
    flags->convertedValueChanged.connect([&](std::uint32_t w) { journal.push_back("converted " + std::to_string(w)); });

    // The stored word is zero and so is the value the object starts with, so there is nothing to
    // announce.
    flags->refreshAndNotifyParent();
    EXPECT_TRUE(journal.empty());

    // These bits have no place in the converted word: the raw signals fire, but the converted
    // value stays 0.
    EXPECT_TRUE(flags->setRawValue(DEVICEFLAGS{{0x02, 0x01}}));
    EXPECT_EQ(journal, (std::vector<std::string>{"changed", "valueChanged"}));
    EXPECT_FALSE(flags->setRawValue(DEVICEFLAGS{{0x02, 0x01}}));

    journal.clear();
    // Adds bit 0 of the first byte, which becomes the top bit of the converted word: 0x80000000,
    // or 2147483648.
    EXPECT_TRUE(flags->setRawValue(DEVICEFLAGS{{0x03, 0x01}}));
    EXPECT_EQ(journal, (std::vector<std::string>{"changed", "valueChanged", "converted 2147483648"}));
    EXPECT_EQ(flags->value(), 0x80000000u);
}

TEST(Binding, UnbindingAndRebinding)
{
    auto data = std::make_unique<PelkoData>();
    *data = PelkoData{};
    // The live and the debounced flag word of channel 0.
    auto first = std::make_shared<ChannelFlagObject>(
        *data, [](const PelkoData& d, int c, int) { return d.channelFlags[c]; },
        [](PelkoData& d, int c, int, const CHANNELFLAGS& v) { d.channelFlags[c] = v; }, 0, 0, nullptr);
    auto second = std::make_shared<ChannelFlagObject>(
        *data, [](const PelkoData& d, int c, int) { return d.debouncedChannelFlags[c]; },
        [](PelkoData& d, int c, int, const CHANNELFLAGS& v) { d.debouncedChannelFlags[c] = v; }, 0, 0, nullptr);
    // One device object for both value objects; the second binding replaces the accessors of the
    // first.
    auto device = std::make_shared<pelkotest::MirrorObject<PelkoData, CHANNELFLAGS>>(*data, 64, 0, 0);

    first->setObject(device);
    second->setObject(device);
    data->channelFlags[0].bits = 0x5678;
    data->debouncedChannelFlags[0].bits = 0x1234;
    device->update();
    // update read the debounced word, not the live 0x5678.
    EXPECT_EQ(device->fetchValue().bits, 0x1234u); // the accessors of the object bound last

    // The driver's change callback: the value the device object holds, stored raw.
    device->updateValue(CHANNELFLAGS{0x80000001u});
    // While an object is bound, the value comes from the device object. The mirror still holds
    // 0x1234 here, which is why the raw set below reports a change.
    EXPECT_EQ(fetchObjectValue(*second).bits, 0x80000001u);
    EXPECT_TRUE(second->setRawValue(fetchObjectValue(*second)));
    EXPECT_EQ(second->value(), 0x80000001u);

    second->setObject(nullptr);
    EXPECT_FALSE(second->object());
    // The raw set above has stored this word in the mirror, so the value stays the same after the
    // binding is gone.
    EXPECT_EQ(fetchObjectValue(*second).bits, 0x80000001u); // from the data when unbound
}

TEST(DelayObjects, BothSetsRunAndEitherCounts)
{
    auto data = std::make_unique<PelkoData>();
    *data = PelkoData{};
    // Index 1 selects channel 1, which the checks on the stored delay refer to.
    auto delay = std::make_shared<DelayObject>(
        data->audiblePreset, [](const DEVICE_PRESET& p, int c, int) { return p.channel[c].delay; },
        [](DEVICE_PRESET& p, int c, int, const DELAY_PRM& v) { p.channel[c].delay = v; }, 1, 0, nullptr);

    const Delay d{true, 3.0f, quibel::common::MS};
    // Network default: only the converting set counts.
    EXPECT_TRUE(delay->setValue(d));
    // Without a bypass setter the result depends on the delay alone, and that is already stored.
    EXPECT_FALSE(delay->setValue(d));

    std::vector<bool> bypassCalls;
    // Reports a change on each call, so the result of setValue can be told apart from that of the
    // delay.
    delay->bypassSetter = [&](bool bypass) {
        bypassCalls.push_back(bypass);
        return true;
    };
    EXPECT_TRUE(delay->setValue(d)); // the bypass switch changed, the delay did not
    const Delay longer{true, 4.0f, quibel::common::MS};
    EXPECT_TRUE(delay->setValue(longer));
    // Both sets have to run. If the second were skipped once the first had reported a change, the
    // delay would still be 3.
    EXPECT_EQ(data->audiblePreset.channel[1].delay.value, 4.0f); // ran despite the bypass result
    EXPECT_EQ(bypassCalls, (std::vector<bool>{true, true}));
    EXPECT_EQ(data->audiblePreset.channel[1].reserved, 0);
}

namespace {

// A model offering eight of the factory table's rows, in this order.
struct EightPresetModel : IPresetIndexTranslator {
    // Entry k is the table row behind the model's factory preset k, counted from zero: its fourth
    // preset is row 5.
    std::vector<int> rows{0, 1, 2, 5, 8, 9, 12, 17};
    int translateToPresetIndex(int index) override
    {
        // Factory presets start at index 50. Model index 53 gives k = 3, row 5 and so index 55;
        // model index 58 lies beyond the eight rows and gives -1.
        const int k = index - 50;
        return k >= 0 && k < static_cast<int>(rows.size()) ? 50 + rows[static_cast<std::size_t>(k)] : -1;
    }
    int translateFromPresetIndex(int index) override
    {
        // The table covers 50 to 67, that is eighteen rows.
        if (index < 50 || index > 67)
            return -1;
        const auto it = std::find(rows.begin(), rows.end(), index - 50);
        // The way back: 55 is row 5, found at position 3, and becomes 53. A row the model does not
        // offer falls back to 50, its first factory preset.
        return it == rows.end() ? 50 : 50 + static_cast<int>(it - rows.begin());
    }
};

struct PresetNameObjects : ::testing::Test {
    std::unique_ptr<PelkoData> data = std::make_unique<PelkoData>();
    // Declared before the objects that point to it as their driver, so it outlives their use of
    // it.
    EightPresetModel model;
    std::shared_ptr<SettingObject> setting;
    std::shared_ptr<DeviceSettingPresetObject> load;
    std::shared_ptr<DeviceSettingPresetObject> store;
    std::vector<std::string> journal;
    std::vector<int> loadCallbacks;

    void SetUp() override
    {
        *data = PelkoData{};
        setting = std::make_shared<SettingObject>(
            *data, [](const PelkoData& d, int, int) { return d.deviceSetting; },
            [](PelkoData& d, int, int, const DEVICE_SETTING& v) { d.deviceSetting = v; }, 0, 0, nullptr);
        // Load and store share the one preset number of the setting.
        auto make = [&] {
            // Both objects read and write the same field, so a store also changes the number that
            // the load object sees.
            auto o = std::make_shared<DeviceSettingPresetObject>(
                data->deviceSetting, [](const DEVICE_SETTING& s, int, int) { return s.presetNumber; },
                [](DEVICE_SETTING& s, int, int, const std::int16_t& v) { s.presetNumber = v; }, 0, 0, setting);
            setting->addChild(o);
            o->driver = &model;
            return o;
        };
        load = make();
        store = make();
        load->presetIndexCallback = [this](int index) { loadCallbacks.push_back(index); };
        // Storing a preset hands its name on to the load object, which then shows it as well.
        store->presetIndexCallback = [this](int) { load->setPresetName(store->value()); };
        load->onChanged([this] { journal.push_back("load changed"); });
        load->presetNameChanged.connect([this](const std::string& n) { journal.push_back("load " + n); });
        setting->onChanged([this] { journal.push_back("setting changed"); });
    }
};

} // namespace

TEST_F(PresetNameObjects, NamesStoreTranslatedIndexes)
{
    // User presets count from 0, so U07 is stored as 6. F03 is 52 on both sides, while F04 is 53
    // for the model and 55 in the table. F09 is more than the model has and is stored as -1, shown
    // as an empty name. X12 ends up as U01, and U7 reads the same as U07.
    const struct {
        const char* name;
        std::int16_t stored;
        const char* shown;
    } cases[] = {{"U07", 6, "U07"},  {"F03", 52, "F03"}, {"F04", 55, "F04"}, {"F09", -1, ""},
                 {"NONE", -1, ""},   {"", -1, ""},       {"X12", 0, "U01"},  {"U7", 6, "U07"}};
    for (const auto& c : cases) {
        journal.clear();
        // True is expected even when the number stays the same, as with NONE after F09.
        EXPECT_TRUE(load->setValue(c.name)) << c.name;
        EXPECT_EQ(data->deviceSetting.presetNumber, c.stored) << c.name;
        EXPECT_EQ(load->value(), c.shown) << c.name;
        ASSERT_FALSE(journal.empty());
        // The parent's signal may come after the name; in that case the entry before it is the one
        // to check.
        EXPECT_EQ(journal.back() == "setting changed" ? journal[journal.size() - 2] : journal.back(),
                  std::string("load ") + c.shown)
            << c.name;
    }
    // The callback receives the model's index before translation: 53 for F04, although 55 is
    // stored, and 58 for F09, although -1 is stored.
    EXPECT_EQ(loadCallbacks, (std::vector<int>{6, 52, 53, 58, -1, -1, 0, 6}));
}

TEST_F(PresetNameObjects, SameNameTwiceIsAnnouncedAndCalledBackTwice)
{
    EXPECT_TRUE(load->setValue("U03"));
    journal.clear();
    EXPECT_TRUE(load->setValue("U03"));
    EXPECT_EQ(loadCallbacks, (std::vector<int>{2, 2}));
    // The stored number is unchanged, so neither raw signal appears; the name is still announced,
    // and the callback runs again.
    EXPECT_EQ(journal, (std::vector<std::string>{"load U03"}));
}

TEST_F(PresetNameObjects, SettingChangeAnnouncesTheModelNumberedName)
{
    DEVICE_SETTING next = data->deviceSetting;
    // Row 12 is at position 6 of the model, so the index becomes 56 and the name F07.
    next.presetNumber = 50 + 12; // the model's seventh factory preset
    EXPECT_TRUE(setting->setValue(next));
    const auto changedAt = std::find(journal.begin(), journal.end(), "load changed");
    ASSERT_NE(changedAt, journal.end());
    // The converted name has to follow the raw signal directly.
    EXPECT_EQ(*(changedAt + 1), "load F07");

    // A row the model lacks shows as F01; an index above 67 as the empty name.
    journal.clear();
    // Row 3 is not among the model's rows, so the translation falls back to 50.
    next.presetNumber = 50 + 3;
    setting->setValue(next);
    EXPECT_EQ(load->value(), "F01");
    // Beyond 67 the translation gives -1, which has no name.
    next.presetNumber = 70;
    setting->setValue(next);
    EXPECT_EQ(load->value(), "");
}

TEST_F(PresetNameObjects, StoringAnnouncesTheLoadNameOnlyWhenItsKeptNameChanges)
{
    EXPECT_TRUE(load->setValue("U05"));
    journal.clear();
    // The callback passes U05 on to the load object, which already keeps that name and so stays
    // silent.
    store->setValue("U05");
    // The prefix matches announced user preset names but not the entry for the raw change.
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(),
                             [](const std::string& s) { return s.rfind("load U", 0) == 0; }));

    store->setValue("U09");
    // The shared number and the callback both lead to the load object, yet the new name may be
    // announced just once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "load U09"), 1);
}

TEST_F(PresetNameObjects, WithoutADriverFactoryIndexesPassUntranslated)
{
    // F09 is index 58. With the model attached it would be refused, since the model has eight
    // rows; without a driver it is stored as it is and read back unchanged.
    load->driver = nullptr;
    EXPECT_TRUE(load->setValue("F09"));
    EXPECT_EQ(data->deviceSetting.presetNumber, 58);
    EXPECT_EQ(load->value(), "F09");
}
