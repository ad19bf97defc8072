// The items named as differing between what going online writes to an amplifier and what the
// amplifier holds: each field by the name the user knows, with both values.

#include <quibeldevices-pelko/ConfigurationPreview.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quibel::devices::pelko;

using Texts = std::vector<std::string>;

// Keeps the order of the differences, so the comparisons below check the order of the list as well
// as its wording.
Texts texts(const std::vector<Difference>& differences)
{
    Texts out;
    for (const Difference& d : differences)
        out.push_back(d.text());
    return out;
}

// Starts from two equal presets, changes the amplifier's copy and expects exactly the listed
// texts. An extra entry fails the case just as a missing one does.
TEST(PresetDifferences, EachFieldIsNamedWithItsChannelAndBothValuesOnlyWhereItDiffers)
{
    // The description appears in failure messages, the function alters the amplifier's copy, and
    // the texts are expected in the order given.
    struct Case {
        const char* what;
        std::function<void(DEVICE_PRESET&)> change;
        Texts named;
    };
    // Channels 0 and 1 appear as A and B, and bands are counted from one: userEq[4] is band 5 and
    // bandGain[30] is band 31. FIR taps and the thermal model are named without values, since
    // their texts end after the channel.
    const Case cases[] = {
        {"nothing", [](DEVICE_PRESET&) {}, {}},
        {"level", [](DEVICE_PRESET& p) { p.channel[0].level = -6.5f; }, {"level A: project 0.0 dB, amplifier -6.5 dB"}},
        {"mute", [](DEVICE_PRESET& p) { p.channel[1].flags |= 1u; }, {"mute B: project off, amplifier on"}},
        {"PEQ band gain", [](DEVICE_PRESET& p) { p.channel[1].userEq[1].gain = 3; },
         {"PEQ B band 2 gain: project 0.0 dB, amplifier 3.0 dB"}},
        {"PEQ band bypass", [](DEVICE_PRESET& p) { p.channel[0].userEq[4].flags = 8; },
         {"PEQ A band 5 bypass: project off, amplifier on"}},
        {"GEQ band", [](DEVICE_PRESET& p) { p.channel[0].graphicEq.bandGain[30] = 2; },
         {"GEQ A band 31: project 0.0 dB, amplifier 2.0 dB"}},
        {"delay", [](DEVICE_PRESET& p) { p.channel[1].delay.value = 1.5f; },
         {"delay B: project 0.00 ms, amplifier 1.50 ms"}},
        {"routing", [](DEVICE_PRESET& p) { p.channel[0].routing.inputs = 0x40; },
         {"routing A: project none, amplifier B"}},
        {"high pass", [](DEVICE_PRESET& p) { p.channel[0].speaker.hipass.frequency = 80; },
         {"crossover A high-pass frequency: project 0 Hz, amplifier 80 Hz"}},
        {"crossover delay", [](DEVICE_PRESET& p) { p.channel[1].speaker.delay.value = 2; },
         {"crossover B delay: project 0.00 ms, amplifier 2.00 ms"}},
        {"limiter", [](DEVICE_PRESET& p) { p.channel[1].speaker.peakLimiter.threshold = -3; },
         {"limiter B threshold: project 0.0 dB, amplifier -3.0 dB"}},
        {"speaker EQ", [](DEVICE_PRESET& p) { p.channel[0].speaker.eq[2].gain = 1; },
         {"speaker PEQ A band 3 gain: project 0.0 dB, amplifier 1.0 dB"}},
        {"trim", [](DEVICE_PRESET& p) { p.channel[1].speaker.trim = -1; }, {"trim B: project 0.0 dB, amplifier -1.0 dB"}},
        {"polarity", [](DEVICE_PRESET& p) { p.channel[1].speaker.flags = 1; },
         {"polarity B: project normal, amplifier inverted"}},
        {"FIR taps", [](DEVICE_PRESET& p) { p.channel[0].speaker.fir.taps[100] = 7; }, {"FIR A"}},
        {"thermal model", [](DEVICE_PRESET& p) { p.channel[0].speaker.tempLimiter.z = 8; }, {"thermal limiter A"}},
        {"title", [](DEVICE_PRESET& p) { std::strcpy(p.title.text, "Show"); },
         {"preset title: project none, amplifier \"Show\""}},
        {"channel mode", [](DEVICE_PRESET& p) { p.channelMode = 1; }, {"channel mode: project 0, amplifier 1"}},
        // Only more places tell these apart.
        {"level by a hair", [](DEVICE_PRESET& p) { p.channel[0].level = -0.0001f; },
         {"level A: project 0.0000 dB, amplifier -0.0001 dB"}},
        {"level A and PEQ B band 2",
         [](DEVICE_PRESET& p) {
             // Changed in the opposite order to the expected texts: the list follows the order of
             // the comparison, channel A before B, not the order of the edits.
             p.channel[1].userEq[1].gain = 3;
             p.channel[0].level = -6;
         },
         {"level A: project 0.0 dB, amplifier -6.0 dB", "PEQ B band 2 gain: project 0.0 dB, amplifier 3.0 dB"}},
        {"mute, level and limiter bypass of A",
         [](DEVICE_PRESET& p) {
             // Here too the edits run backwards; level, mute and limiter are still expected in
             // that order.
             p.channel[0].speaker.peakLimiter.flags = 1;
             p.channel[0].flags |= 1u;
             p.channel[0].level = -1;
         },
         {"level A: project 0.0 dB, amplifier -1.0 dB", "mute A: project off, amplifier on",
          "limiter A bypass: project off, amplifier on"}},
    };
    // Value-initialised, so the project side reads 0.0, off or none in the texts above.
    const DEVICE_PRESET project{};
    for (const Case& c : cases) {
        // A new copy for each case, so that no change carries over into the next.
        DEVICE_PRESET amplifier{};
        c.change(amplifier);
        EXPECT_EQ(texts(presetDifferences(project, amplifier)), c.named) << c.what;
        // Swapping the sides exchanges the two values in a text, so just the number of differences
        // is compared.
        EXPECT_EQ(presetDifferences(amplifier, project).size(), c.named.size()) << c.what << ", the other way";
    }
}

// Compared by value, not by the records' bytes: padding, -0.0 and NaN payloads are no difference.
TEST(PresetDifferences, ReservedBytesAndTheSignOfZeroAreNoDifference)
{
    DEVICE_PRESET project{};
    project.channel[0].level = 0.0f;
    // Two NaNs with different payloads: NaN is unequal even to itself, so a plain comparison with
    // == would name this gain as a difference.
    project.channel[1].userEq[0].gain = std::nanf("1");
    DEVICE_PRESET amplifier{};
    // The reserved fields set from here on lie at several depths: preset, channel, band, routing
    // and speaker.
    amplifier.reserved = 0xDEADBEEF;
    amplifier.channel[0].level = -0.0f;
    amplifier.channel[0].reserved = 7;
    amplifier.channel[0].userEq[2].reserved = 9;
    amplifier.channel[1].routing.reserved1 = 3;
    amplifier.channel[1].speaker.reserved = 4;
    amplifier.channel[1].userEq[0].gain = std::nanf("2");
    // Makes sure that the bytes really differ; otherwise the empty list below would prove nothing.
    ASSERT_NE(std::memcmp(&project, &amplifier, sizeof project), 0);
    EXPECT_EQ(texts(presetDifferences(project, amplifier)), Texts{});
}

// Unlike in a preset, reserved bytes count here: the amplifier's differing bytes are gathered
// under one general entry.
TEST(SettingDifferences, StandbyGpiPresetsAndTheNameAreNamedAndTheRestIsTheDeviceSettings)
{
    struct Case {
        const char* what;
        std::function<void(DEVICE_SETTING&)> change;
        Texts named;
    };
    // GPI presets are stored from zero and shown from one, so 0 reads U01 and 2 reads U03. Both
    // inputs are listed even when one of them differs.
    const Case cases[] = {
        {"nothing", [](DEVICE_SETTING&) {}, {}},
        {"standby", [](DEVICE_SETTING& s) { s.standby = 1; }, {"standby: project off, amplifier on"}},
        {"GPI presets", [](DEVICE_SETTING& s) { s.gpiPreset[1] = 2; }, {"GPI presets: project U01, U01, amplifier U01, U03"}},
        {"name", [](DEVICE_SETTING& s) { std::strcpy(s.name.text, "Stage Left"); },
         {"name: project none, amplifier \"Stage Left\""}},
        {"load limit", [](DEVICE_SETTING& s) { s.loadMax1 = 16; }, {"load limit B high: project 0.0 Ohm, amplifier 16.0 Ohm"}},
        {"the amplifier's own bytes", [](DEVICE_SETTING& s) { s.reserved55[3] = 1; }, {"device settings"}},
        {"more than one", [](DEVICE_SETTING& s) {
             // A named field and a reserved byte together give two entries, the general one last.
             s.standby = 1;
             s.reserved144[0] = 2;
         },
         {"standby: project off, amplifier on", "device settings"}},
    };
    const DEVICE_SETTING project{};
    for (const Case& c : cases) {
        DEVICE_SETTING amplifier{};
        c.change(amplifier);
        EXPECT_EQ(texts(settingDifferences(project, amplifier)), c.named) << c.what;
    }
}

// Over the serial link going online also writes the bridge switch and the marked user presets.
TEST(ConfigurationPreview, EverythingGoingOnlineWritesTakesPart)
{
    WrittenConfiguration project;
    project.serial = true;
    project.bridged = true;
    // Pairs of a zero-based preset index and a number to compare. Index 2 holds the same number on
    // both sides and stays unnamed; index 4 differs and appears as U05.
    project.userPresets = {{2, 0x1234}, {4, 0x5678}};
    HeldConfiguration held;
    held.answered = true;
    held.presetRead = true;
    held.preset.channel[0].level = -3;
    held.setting.standby = 1;
    held.bridged = false;
    held.userPresets = {{2, 0x1234}, {4, 0x9999}};
    // The order is preset, settings, bridge switch, then user presets.
    EXPECT_EQ(texts(previewOf(project, held).differences),
              (Texts{"level A: project 0.0 dB, amplifier -3.0 dB", "standby: project off, amplifier on",
                     "bridged: project on, amplifier off", "user preset U05"}));
    EXPECT_TRUE(previewOf(project, held).present);

    // A network amplifier has no such switches in what going online writes.
    project.serial = false;
    // The bridge and user preset entries drop out, although their values still differ; level and
    // standby remain.
    EXPECT_EQ(previewOf(project, held).differences.size(), 2u);
    // Without an answer nothing is compared: the held values still differ, yet the list is empty
    // and the preview counts as not present.
    held.answered = false;
    EXPECT_FALSE(previewOf(project, held).present);
    EXPECT_TRUE(previewOf(project, held).differences.empty());
}

} // namespace
