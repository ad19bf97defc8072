#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/RecordConverters.h>

#include <quibeldevices-common/FirConversion.h>
#include <quibeldevices-common/FirFile.h>
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quibel::devices::pelko;
using namespace quibel::common;
namespace dsp = quibel::devices::common::legacy_dsp;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kChannelA = 0x028;
constexpr std::size_t kChannelB = 0x83C;
constexpr std::size_t kSpeaker = 0x0EC; // in the channel block
constexpr std::size_t kFir = kSpeaker + 0x094;
constexpr std::size_t kLimiters = kSpeaker + 0x6D8;

// The row offsets that the cases below name.
constexpr std::size_t kSpeakerA = offsetof(DEVICE_PRESET, channel) + offsetof(OUTPUTCHAN_PRESET, speaker);
static_assert(offsetof(DEVICE_PRESET, channel) + sizeof(OUTPUTCHAN_PRESET) == kChannelB);
static_assert(kSpeakerA + offsetof(SPEAKER_SETTING, eq) == 0x128);
static_assert(kSpeakerA + offsetof(SPEAKER_SETTING, hipass) == 0x188);
static_assert(kSpeakerA + offsetof(SPEAKER_SETTING, lopass) == 0x190);
static_assert(kSpeakerA + offsetof(SPEAKER_SETTING, fir) == kChannelA + kFir);
static_assert(kSpeakerA + offsetof(SPEAKER_SETTING, peakLimiter) == kChannelA + kLimiters);
static_assert(kChannelA + offsetof(OUTPUTCHAN_PRESET, flags) == 0x838);
static_assert(kChannelB + offsetof(OUTPUTCHAN_PRESET, flags) == 0x104C);

// "DE 07 .." to bytes; "00*19" repeats a byte.
Bytes hex(const char* text)
{
    Bytes out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned value = 0;
        unsigned count = 1;
        int used = 0;
        if (std::sscanf(p, "%2x*%u%n", &value, &count, &used) == 2 || std::sscanf(p, "%2x%n", &value, &used) == 1) {
            out.insert(out.end(), count, static_cast<std::uint8_t>(value));
            p += used;
        } else {
            throw std::invalid_argument(std::string("bad hex at ") + p);
        }
    }
    return out;
}

const std::uint8_t* rowBytes(std::size_t row)
{
    return reinterpret_cast<const std::uint8_t*>(&factoryPresetTable()[row]);
}

Bytes slice(const std::uint8_t* base, std::size_t from, std::size_t to) // inclusive
{
    return Bytes(base + from, base + to + 1);
}

std::string offsetsText(const std::vector<std::size_t>& offsets)
{
    std::string out;
    char buf[32];
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t j = i;
        while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1)
            ++j;
        if (j == i)
            std::snprintf(buf, sizeof buf, "0x%03zx ", offsets[i]);
        else
            std::snprintf(buf, sizeof buf, "0x%03zx-0x%03zx ", offsets[i], offsets[j]);
        out += buf;
        i = j + 1;
    }
    return out;
}

struct Range {
    std::size_t from, to; // inclusive
};

std::vector<std::size_t> expand(const std::vector<Range>& ranges)
{
    std::vector<std::size_t> out;
    for (const Range& r : ranges)
        for (std::size_t o = r.from; o <= r.to; ++o)
            out.push_back(o);
    return out;
}

const Bytes kRow0Head = hex("DE 07 02 00 4C 69 6E 65 61 72 20 44 75 61 6C 00*19 00 00 00 00 00 00");

// Channel block bytes 0x000..0x0EB of channel A, row 0.
const Bytes kChannelHead = hex("80 00*15 "
                               "00*128 "
                               "9A 99 89 40 00 00 00 00 00 00 00 00 00 00 48 42 "
                               "00 00 00 00 F4 FD 34 3F 10 00 00 00 00 00 C8 42 "
                               "00 00 00 00 F4 FD 34 3F 10 00 00 00 00 00 FA 43 "
                               "00 00 00 00 F4 FD 34 3F 10 00 00 00 00 00 7A 44 "
                               "00 00 00 00 F4 FD 34 3F 10 00 00 00 00 40 9C 45 "
                               "00 00 00 00 F4 FD 34 3F 10 00 00 00");

// Speaker setting bytes 0x000..0x093.
const Bytes kSpeakerHead = hex("6C 69 6E 65 61 72 00*14 "
                               "00 00 A0 41 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 78 42 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 7A 43 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 7A 44 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 7A 45 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 7A 46 00 00 00 00 F4 FD 34 3F 10 00 00 00 "
                               "00 00 A0 41 00 00 00 00 00 40 9C 46 00 00 00 00 "
                               "00*16");

// Peak limiter, thermal limiter, identifier.
const Bytes kLimiterImage = hex("01 00 00 00 00 00 00 00 00 00 C8 42 00 00 80 3F "
                                "01 00 00 00 CD CC CC 3D 00 50 43 47 CD CC CC 3D "
                                "00 50 43 47 00 00 A0 41 00 00 00 40 10 27 10 27 "
                                "01 00 28 02 00 00 00 00 "
                                "00*16");

// The pass-through block written out byte by byte.
Bytes thruFirImage()
{
    Bytes b = hex("FF 00 00 02 00 80 3B 47 00 00 C8 44 00 00 7A 46 00 00 20 42");
    for (char c : std::string("Kelvora FIR-Filter=Thru"))
        b.push_back(static_cast<std::uint8_t>(c));
    b.insert(b.end(), 18, 0x20);
    b.insert(b.end(), {0, 0, 0, 0x81});
    b.insert(b.end(), 1601 - 65, 0);
    b.insert(b.end(), {0x40, 0, 0});
    return b;
}

struct DesignDeleter {
    void operator()(dsp::fir_kelvora* fir) const { dsp::FIR_Release(fir); }
};
using Design = std::unique_ptr<dsp::fir_kelvora, DesignDeleter>;

std::string titleOf(const DEVICE_PRESET& row)
{
    return std::string(row.title.text, strnlen(row.title.text, sizeof row.title.text));
}

} // namespace

TEST(FactoryPresetTable, RowsLieBackToBack)
{
    const FactoryPresetTable& table = factoryPresetTable();
    const auto* base = reinterpret_cast<const std::uint8_t*>(&table);
    for (std::size_t k = 0; k < kFactoryPresetRows; ++k)
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&table[k]) - base, static_cast<std::ptrdiff_t>(4176 * k));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&table[17]) + sizeof(DEVICE_PRESET) - base, 75168);
    EXPECT_EQ(&factoryPresetTable(), &table);
}

TEST(FactoryPresetTable, Row0GoldenBytes)
{
    const std::uint8_t* row = rowBytes(0);
    EXPECT_EQ(slice(row, 0, 0x027), kRow0Head);
    EXPECT_EQ(slice(row, kChannelA, kChannelA + 0x0EB), kChannelHead);
    EXPECT_EQ(slice(row, kChannelA + 0x80C, kChannelA + 0x813), Bytes(8, 0));
    EXPECT_EQ(slice(row, kChannelA + kSpeaker, kChannelA + kSpeaker + 0x093), kSpeakerHead);
    EXPECT_EQ(slice(row, kChannelA + kFir, kChannelA + kFir + 1603), thruFirImage());
    EXPECT_EQ(slice(row, kChannelA + kLimiters, kChannelA + kLimiters + 71), kLimiterImage);

    // Channel B differs from channel A only in its routing byte.
    Bytes a = slice(row, kChannelA, kChannelA + 2067);
    Bytes b = slice(row, kChannelB, kChannelB + 2067);
    EXPECT_EQ(b[0], 0x40);
    b[0] = a[0];
    EXPECT_EQ(a, b);
}

TEST(FactoryPresetTable, FirAndLimitersAreTheSameInAll36Places)
{
    Design design(dsp::FIR_Allocate(513));
    ASSERT_TRUE(design);
    design->type = 255;
    design->order = 512;
    design->fs = 48000.0f;
    design->fhp = 1600.0f;
    design->flp = 16000.0f;
    design->slope = 40.0f;
    std::memset(design->text, ' ', sizeof design->text);
    std::memcpy(design->text, "Kelvora FIR-Filter=Thru", 23);
    design->taps[0] = 1.0;
    FIR_PRM encoded{};
    encoded.scale = 0x80;
    ASSERT_EQ(dsp::FIR_kelvora2amp_2(design.get(), &encoded), 0);
    const auto* encodedBytes = reinterpret_cast<const std::uint8_t*>(&encoded);
    const Bytes encodedImage(encodedBytes, encodedBytes + sizeof encoded);
    EXPECT_EQ(encodedImage, thruFirImage());

    for (std::size_t r = 0; r < kFactoryPresetRows; ++r) {
        for (std::size_t channel : {kChannelA, kChannelB}) {
            const std::uint8_t* row = rowBytes(r);
            EXPECT_EQ(slice(row, channel + kFir, channel + kFir + 1603), encodedImage) << "row " << r;
            EXPECT_EQ(slice(row, channel + kLimiters, channel + kLimiters + 71), kLimiterImage) << "row " << r;

            const FIR_PRM& block = factoryPresetTable()[r].channel[channel == kChannelA ? 0 : 1].speaker.fir;
            Design decoded(dsp::FIR_Allocate(513));
            ASSERT_TRUE(decoded);
            ASSERT_EQ(dsp::FIR_amp2kelvora_2(&block, decoded.get()), 0);
            EXPECT_EQ(decoded->taps[0], 1.0);
            for (std::size_t k = 1; k < 513; ++k)
                ASSERT_EQ(decoded->taps[k], 0.0) << "row " << r << " tap " << k;
        }
    }
}

// Each row is row 0 with only its own fields changed, over all 4176 bytes.
TEST(FactoryPresetTable, RowsDifferFromRow0OnlyWhereTheirFieldsDo)
{
    const struct {
        std::size_t row;
        std::vector<Range> changed;
    } cases[] = {
        {1, {{0x00B, 0x010}, {0x83C, 0x83C}}},
        {2, {{0x004, 0x009}, {0x00B, 0x010}, {0x022, 0x022}}},
        {3,
         {{0x005, 0x00E},
          {0x022, 0x022},
          {0x12A, 0x12B},
          {0x130, 0x132},
          {0x134, 0x134},
          {0x13A, 0x13A},
          {0x13E, 0x13F},
          {0x144, 0x144},
          {0x12A + 0x814, 0x12B + 0x814},
          {0x130 + 0x814, 0x132 + 0x814},
          {0x134 + 0x814, 0x134 + 0x814},
          {0x13A + 0x814, 0x13A + 0x814},
          {0x13E + 0x814, 0x13F + 0x814},
          {0x144 + 0x814, 0x144 + 0x814}}},
        // Subwoofer and top rows: a 100 Hz high-pass changes hp bytes 2-4, a 100 Hz low-pass
        // lp bytes 1-4, a 20 Hz switched-off low-pass lp bytes 1-3.
        {4, {{0x004, 0x00F}, {0x191, 0x194}, {0x99E, 0x9A0}}},
        {5, {{0x004, 0x010}, {0x191, 0x194}, {0x9A5, 0x9A8}}},
        {6, {{0x004, 0x010}, {0x18A, 0x18C}, {0x99E, 0x9A0}}},
        {7, {{0x004, 0x00F}, {0x191, 0x194}, {0x99E, 0x9A0}}},
        {8, {{0x004, 0x010}, {0x191, 0x194}, {0x9A5, 0x9A8}}},
        {9, {{0x004, 0x010}, {0x18A, 0x18C}, {0x191, 0x193}, {0x99E, 0x9A0}, {0x9A5, 0x9A7}}},
        {10, {{0x004, 0x00A}, {0x18A, 0x18C}, {0x99E, 0x9A0}}},
        {11, {{0x004, 0x00E}, {0x18A, 0x18C}, {0x83C, 0x83C}, {0x99E, 0x9A0}}},
        {12, {{0x004, 0x010}, {0x022, 0x022}, {0x18A, 0x18C}, {0x99E, 0x9A0}}},
        {13, {{0x004, 0x00E}, {0x022, 0x022}, {0x18A, 0x18C}, {0x838, 0x838}, {0x99E, 0x9A0}, {0x104C, 0x104C}}},
        {14, {{0x004, 0x00E}, {0x18A, 0x18C}, {0x838, 0x838}, {0x99E, 0x9A0}, {0x104C, 0x104C}}},
        {15, {{0x004, 0x00E}, {0x18A, 0x18C}, {0x838, 0x838}, {0x83C, 0x83C}, {0x99E, 0x9A0}, {0x104C, 0x104C}}},
        {16, {{0x004, 0x00E}, {0x022, 0x022}, {0x18A, 0x18C}, {0x838, 0x838}, {0x99E, 0x9A0}, {0x104C, 0x104C}}},
        {17, {{0x004, 0x00E}, {0x18A, 0x18C}, {0x838, 0x838}, {0x99E, 0x9A0}, {0x104C, 0x104C}}},
    };
    const std::uint8_t* row0 = rowBytes(0);
    for (const auto& c : cases) {
        const std::uint8_t* row = rowBytes(c.row);
        std::vector<std::size_t> differing;
        for (std::size_t o = 0; o < sizeof(DEVICE_PRESET); ++o)
            if (row[o] != row0[o])
                differing.push_back(o);
        EXPECT_EQ(offsetsText(differing), offsetsText(expand(c.changed))) << "row " << c.row;
    }
    // The constant-voltage rows store the switch words 2 and 4, not 1 and 2.
    EXPECT_EQ(rowBytes(13)[0x838], 2);
    EXPECT_EQ(rowBytes(16)[0x104C], 4);
}

// What the driver's converters read from every row.
TEST(FactoryPresetTable, RowsReadThroughTheConverters)
{
    const XOver hpOff{XOVER_THRU, 20.0}, lpOff{XOVER_THRU, 20000.0}, hp50{XOVER_BUTTERWORTH_EIGHTEEN_DB, 50.0};
    const XOver b18{XOVER_BUTTERWORTH_EIGHTEEN_DB, 100.0}, l24{XOVER_LINKWITZ_TWENTYFOUR_DB, 100.0};
    const XOver lp20{XOVER_THRU, 20.0};
    const struct {
        const char* title;
        int channelMode;
        const char* routingB;
        int voltageLimiter;
        XOver hpA, lpA, hpB, lpB;
    } rows[kFactoryPresetRows] = {
        {"Linear Dual", 0, "B", 0, hpOff, lpOff, hpOff, lpOff},
        {"Linear Mono A", 0, "A", 0, hpOff, lpOff, hpOff, lpOff},
        {"Stereo Linked", 2, "B", 0, hpOff, lpOff, hpOff, lpOff},
        {"LPN Stereo", 2, "B", 0, hpOff, lpOff, hpOff, lpOff},
        {"Sub + Top #1", 0, "B", 0, hpOff, b18, b18, lpOff},
        {"Sub Stereo #1", 0, "B", 0, hpOff, b18, hpOff, b18},
        {"Top Stereo #1", 0, "B", 0, b18, lpOff, b18, lpOff},
        {"Sub + Top #2", 0, "B", 0, hpOff, l24, l24, lpOff},
        {"Sub Stereo #2", 0, "B", 0, hpOff, l24, hpOff, l24},
        {"Top Stereo #2", 0, "B", 0, l24, lp20, l24, lp20},
        {"HP50Hz-Dual", 0, "B", 0, hp50, lpOff, hp50, lpOff},
        {"HP50Hz-Mono", 0, "A", 0, hp50, lpOff, hp50, lpOff},
        {"HP50Hz-Stereo", 2, "B", 0, hp50, lpOff, hp50, lpOff},
        {"70V-Single", 1, "B", 1, hp50, lpOff, hp50, lpOff},
        {"70V-Dual", 0, "B", 1, hp50, lpOff, hp50, lpOff},
        {"70V-Mono", 0, "A", 1, hp50, lpOff, hp50, lpOff},
        {"100V-Single", 1, "B", 2, hp50, lpOff, hp50, lpOff},
        {"100V-Dual", 0, "B", 2, hp50, lpOff, hp50, lpOff},
    };
    const SpeakerSetting defaults;
    for (std::size_t r = 0; r < kFactoryPresetRows; ++r) {
        const DEVICE_PRESET& row = factoryPresetTable()[r];
        const auto& want = rows[r];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(titleOf(row), want.title);
        EXPECT_EQ(row.formatId, 2014);
        EXPECT_EQ(row.formatVersion, 2);
        EXPECT_EQ(row.channelMode, want.channelMode);
        EXPECT_EQ(toRoutingString(row.channel[0].routing), "A");
        EXPECT_EQ(toRoutingString(row.channel[1].routing), want.routingB);
        const XOver hp[2] = {want.hpA, want.hpB}, lp[2] = {want.lpA, want.lpB};
        for (int c = 0; c < 2; ++c) {
            const OUTPUTCHAN_PRESET& channel = row.channel[c];
            EXPECT_EQ((channel.flags >> 1) & 3, static_cast<std::uint32_t>(want.voltageLimiter));
            EXPECT_EQ(channel.flags & 1, 0u); // not muted
            EXPECT_EQ(toXOver(channel.speaker.hipass), hp[c]) << "channel " << c;
            EXPECT_EQ(toXOver(channel.speaker.lopass), lp[c]) << "channel " << c;
            EXPECT_EQ(toDelay(channel.delay), (Delay{false, 0.0f, MS}));
            const SpeakerSetting setting = toSpeakerSetting(channel.speaker);
            EXPECT_EQ(setting.description, "linear");
            EXPECT_EQ(setting.speakerprotection, defaults.speakerprotection);
            EXPECT_EQ(setting.limiter, (Limiter{true, 0.0f, 100.0f, 1.0f}));
            EXPECT_EQ(setting.delay, (Delay{false, 0.0f, MS}));
            EXPECT_TRUE(setting.uuid.is_nil());
        }
    }
}

// The speaker-setting pair keeps what a factory setting holds outside its FIR block.
TEST(FactoryPresetTable, SpeakerSettingsSurviveTheConverters)
{
    for (std::size_t r = 0; r < kFactoryPresetRows; ++r) {
        for (int c = 0; c < 2; ++c) {
            const SPEAKER_SETTING& s = factoryPresetTable()[r].channel[c].speaker;
            const SPEAKER_SETTING back = fromSpeakerSetting(toSpeakerSetting(s));
            const auto* a = reinterpret_cast<const std::uint8_t*>(&s);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&back);
            EXPECT_EQ(slice(b, 0, 0x093), slice(a, 0, 0x093)) << "row " << r << " channel " << c;
            EXPECT_EQ(slice(b, 0x6D8, 0x71F), slice(a, 0x6D8, 0x71F)) << "row " << r << " channel " << c;
        }
    }
}

TEST(FactoryPresetTable, LpnStereoSpeakerBands)
{
    for (int c = 0; c < 2; ++c) {
        const SPEAKER_SETTING& s = factoryPresetTable()[3].channel[c].speaker;
        EXPECT_EQ(toParametricEq(s.eq[0]), ParametricEq(false, EQ_HIPASS, 70.0, 0.0, 1.0, SLOPE_TWELVE_DB_SLOPE));
        EXPECT_EQ(toParametricEq(s.eq[1]),
                  ParametricEq(false, EQ_LOSHELV, 120.0, 12.0, 0.7070000171661377, SLOPE_TWELVE_DB_SLOPE));
        EXPECT_EQ(s.eq[0].flags, 35);
        EXPECT_EQ(s.eq[1].flags, 33);
        const double frequencies[] = {250.0, 1000.0, 4000.0, 16000.0};
        for (int b = 2; b < 6; ++b)
            EXPECT_EQ(toParametricEq(s.eq[b]),
                      ParametricEq(false, EQ_PEQ, frequencies[b - 2], 0.0, 0.7070000171661377, SLOPE_SIX_DB_SLOPE));
    }
}

// The crossover type coding shared by the records, the enumeration and the file names.
TEST(FactoryPresetTable, CrossoverTypeCoding)
{
    const struct {
        std::uint8_t code;
        XOVERTYPE type;
        const char* fileName;
    } coding[] = {
        {0, XOVER_THRU, "OFF"},
        {1, XOVER_SIX_DB, "BUTTER6"},
        {2, XOVER_TWELVE_DB_Q_05, "S12Q05"},
        {3, XOVER_TWELVE_DB_Q_06, "S12Q06"},
        {4, XOVER_TWELVE_DB_Q_07, "S12Q07"},
        {5, XOVER_TWELVE_DB_Q_08, "S12Q08"},
        {6, XOVER_TWELVE_DB_Q_10, "S12Q10"},
        {7, XOVER_TWELVE_DB_Q_12, "S12Q12"},
        {8, XOVER_TWELVE_DB_Q_15, "S12Q15"},
        {9, XOVER_TWELVE_DB_Q_20, "S12Q20"},
        {10, XOVER_BESSEL_TWELVE_DB, "BESSEL12"},
        {11, XOVER_BUTTERWORTH_TWELVE_DB, "BUTTER12"},
        {12, XOVER_LINKWITZ_TWELVE_DB, "LINKWZ12"},
        {13, XOVER_BESSEL_EIGHTEEN_DB, "BESSEL18"},
        {14, XOVER_BUTTERWORTH_EIGHTEEN_DB, "BUTTER18"},
        {15, XOVER_BESSEL_TWENTYFOUR_DB, "BESSEL24"},
        {16, XOVER_BUTTERWORTH_TWENTYFOUR_DB, "BUTTER24"},
        {17, XOVER_LINKWITZ_TWENTYFOUR_DB, "LINKWZ24"},
    };
    for (const auto& c : coding) {
        EXPECT_EQ(static_cast<int>(c.type), c.code);
        EXPECT_EQ(toXOverType(c.code), c.type) << c.fileName;
        EXPECT_EQ(fromXOverType(c.type), c.code) << c.fileName;
        EXPECT_EQ(dsp::to_xovertype(c.fileName), c.type) << c.fileName;
    }
}

TEST(FactoryPresetNumbering, ListsAndCounts)
{
    const struct {
        std::uint8_t hardwareId;
        std::size_t list;
        int factoryCount, presetCount;
    } cases[] = {{0, 3, 10, 60}, {4, 3, 10, 60}, {5, 2, 10, 60},  {6, 3, 10, 60},
                 {7, 1, 8, 58},  {8, 0, 10, 60}, {9, 0, 10, 60},  {255, 0, 10, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(&factoryPresetRowList(c.hardwareId), &factoryPresetRowLists[c.list]) << int(c.hardwareId);
        EXPECT_EQ(factoryPresetCount(c.hardwareId), c.factoryCount) << int(c.hardwareId);
        EXPECT_EQ(presetCount(c.hardwareId), c.presetCount) << int(c.hardwareId);
    }
}

TEST(FactoryPresetNumbering, PositionAndRowNumbers)
{
    enum Direction { ToRow, ToPosition };
    const struct {
        std::uint8_t hardwareId;
        Direction direction;
        int number, expected;
    } cases[] = {
        {7, ToRow, 57, 63},      {7, ToRow, 58, -1},       {0, ToRow, 50, 50},       {0, ToRow, 59, 67},
        {0, ToRow, 49, -1},      {0, ToRow, -1, -1},       {0, ToRow, 60, -1},       {5, ToRow, 59, 66},
        {9, ToRow, 53, 54},      {0, ToPosition, 53, 56},  {0, ToPosition, 54, 50},  {0, ToPosition, 68, -1},
        {0, ToPosition, 49, -1}, {0, ToPosition, 67, 59},  {9, ToPosition, 53, 59},  {7, ToPosition, 63, 57},
        {7, ToPosition, 67, 50}, {255, ToPosition, 50, 50}, {0, ToRow, -2147483647 - 1, -1},
    };
    for (const auto& c : cases) {
        const int got = c.direction == ToRow ? factoryPositionToRowNumber(c.hardwareId, c.number)
                                             : factoryRowToPositionNumber(c.hardwareId, c.number);
        EXPECT_EQ(got, c.expected) << "id " << int(c.hardwareId) << (c.direction == ToRow ? " to row " : " to position ")
                                   << c.number;
    }
}

TEST(FactoryPresetNumbering, SlotsAfterAFullReset)
{
    const struct {
        std::uint8_t hardwareId;
        std::vector<std::size_t> rows; // slots 0..17
    } cases[] = {
        {7, {0, 1, 2, 10, 11, 12, 3, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 1, 2, 10, 11, 12, 3, 14, 15, 17, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, {0, 1, 2, 10, 11, 12, 3, 14, 15, 16, 0, 0, 0, 0, 0, 0, 0, 0}},
        {8, {0, 1, 2, 4, 5, 6, 7, 8, 9, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        for (std::size_t slot = 0; slot < kFactoryPresetRows; ++slot)
            EXPECT_EQ(&factorySlotPreset(c.hardwareId, slot), &factoryPresetTable()[c.rows[slot]])
                << "id " << int(c.hardwareId) << " slot " << slot;
    EXPECT_THROW(factorySlotPreset(0, 18), std::out_of_range);
}

TEST(FactoryPresetText, TitleRule)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const struct {
        std::string text;
        std::string expected; // all 30 bytes
    } cases[] = {
        {"", std::string(30, '\0')},
        {"Linear Dual", "Linear Dual" + std::string(19, '\0')},
        {thirty, thirty},
        {thirty + "X", thirty},
    };
    for (const auto& c : cases) {
        DEVICE_PRESET::TITLE title;
        std::memset(title.text, 0xAA, sizeof title.text);
        EXPECT_EQ(&copyPresetTitle(title, c.text.c_str()), &title);
        EXPECT_EQ(std::string(title.text, sizeof title.text), c.expected) << c.text;
    }
}

TEST(FactoryPresetText, NameRuleLeavesTheRestOfTheField)
{
    const std::string twenty = "abcdefghijklmnopqrst";
    const std::string untouched(20, '\xAA');
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {twenty, twenty},
        {twenty + "uvw", twenty},
        {"linear", "linear" + untouched.substr(6)},
        {"", untouched},
    };
    for (const auto& c : cases) {
        FixedString20 field;
        field.fill('\xAA');
        EXPECT_EQ(&copyChannelName(field, c.text.c_str()), &field);
        EXPECT_EQ(std::string(field.data(), field.size()), c.expected) << c.text;
    }
}
