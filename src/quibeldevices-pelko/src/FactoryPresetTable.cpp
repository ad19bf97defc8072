/*
 * Builds the table of factory presets once and translates between a preset's position on an
 * amplifier and its row in that table. kRows holds what sets the rows apart; buildTable expands it
 * through fillChannel and fillSpeakerSetting into full records that share one encoded pass-through
 * FIR block. The hardware id selects one of four row lists whose entries are indices into kRows,
 * so the order of kRows and the lists must change together. The translation functions count from
 * kFirstFactoryPreset, while slots count from 0.
 */
#include <quibeldevices-pelko/FactoryPresetTable.h>

#include <quibeldevices-common/FirConversion.h>
#include <quibeldevices-common/FirFile.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace quibel::devices::pelko {

namespace dsp = quibel::devices::common::legacy_dsp;

namespace {

constexpr std::uint8_t kInputA = 0x80;
constexpr std::uint8_t kInputB = 0x40;

constexpr std::uint8_t kEqPeaking = 0;
constexpr std::uint8_t kEqLowShelf = 1;
constexpr std::uint8_t kEqHighPass = 3;

// A band's flag word: type in bits 0-2, bypass in bit 3, slope in bits 4-5.
constexpr std::uint16_t eqFlags(std::uint8_t type, bool bypass, std::uint8_t slope)
{
    // A high-pass (3), active, with slope 2 gives 3 | 0 | 32 = 0x23; the neutral band gives 0x10.
    // The comparison in peq() takes the word apart by the same bits.
    return static_cast<std::uint16_t>(type | (bypass ? 0x08 : 0) | (slope << 4));
}

constexpr PEQ_PRM band(float frequency, float gain, float quality, std::uint16_t flags)
{
    return PEQ_PRM{frequency, gain, quality, flags, 0};
}

// Every band of every factory row is an active band of this kind unless a row says otherwise.
constexpr PEQ_PRM neutralBand(float frequency)
{
    return band(frequency, 0.0f, 0.707f, eqFlags(kEqPeaking, false, 1));
}

constexpr float kUserEqFrequencies[5] = {50.0f, 100.0f, 500.0f, 1000.0f, 5000.0f};
constexpr float kSpeakerEqFrequencies[6] = {20.0f, 62.0f, 250.0f, 1000.0f, 4000.0f, 16000.0f};

// Crossover filters by type code: 0 off, 14 Butterworth 18 dB, 17 Linkwitz-Riley 24 dB.
constexpr XOVER_PRM kHipassOff{20.0f, 0};
constexpr XOVER_PRM kLopassOff{20000.0f, 0};
constexpr XOVER_PRM kOff20{20.0f, 0};
constexpr XOVER_PRM kHp50{50.0f, 14};
constexpr XOVER_PRM kButter18At100{100.0f, 14};
constexpr XOVER_PRM kLinkwitz24At100{100.0f, 17};

// What one factory row sets beyond the values that all rows share.
struct RowSpec {
    const char* title;
    std::uint16_t channelMode;
    std::uint8_t inputsB; // channel A always plays input A
    XOVER_PRM hipass[2]; // channels A, B
    XOVER_PRM lopass[2];
    std::uint8_t voltageLimiter; // setting 0..3
    bool lpnEq; // high-pass at 70 Hz and +12 dB low shelf at 120 Hz in speaker bands 0 and 1
};

// A row's index here is its number in the row lists below, so a row inserted in the middle would
// shift the presets that the lists name. In the "Sub + Top" rows channel A gets the low-pass and
// channel B the high-pass, both at 100 Hz.
constexpr RowSpec kRows[kFactoryPresetRows] = {
    {"Linear Dual", 0, kInputB, {kHipassOff, kHipassOff}, {kLopassOff, kLopassOff}, 0, false},
    {"Linear Mono A", 0, kInputA, {kHipassOff, kHipassOff}, {kLopassOff, kLopassOff}, 0, false},
    {"Stereo Linked", 2, kInputB, {kHipassOff, kHipassOff}, {kLopassOff, kLopassOff}, 0, false},
    {"LPN Stereo", 2, kInputB, {kHipassOff, kHipassOff}, {kLopassOff, kLopassOff}, 0, true},
    {"Sub + Top #1", 0, kInputB, {kHipassOff, kButter18At100}, {kButter18At100, kLopassOff}, 0, false},
    {"Sub Stereo #1", 0, kInputB, {kHipassOff, kHipassOff}, {kButter18At100, kButter18At100}, 0, false},
    {"Top Stereo #1", 0, kInputB, {kButter18At100, kButter18At100}, {kLopassOff, kLopassOff}, 0, false},
    {"Sub + Top #2", 0, kInputB, {kHipassOff, kLinkwitz24At100}, {kLinkwitz24At100, kLopassOff}, 0, false},
    {"Sub Stereo #2", 0, kInputB, {kHipassOff, kHipassOff}, {kLinkwitz24At100, kLinkwitz24At100}, 0, false},
    // Its switched-off low-passes store 20 Hz; type 0 passes everything whatever the frequency.
    {"Top Stereo #2", 0, kInputB, {kLinkwitz24At100, kLinkwitz24At100}, {kOff20, kOff20}, 0, false},
    {"HP50Hz-Dual", 0, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 0, false},
    {"HP50Hz-Mono", 0, kInputA, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 0, false},
    {"HP50Hz-Stereo", 2, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 0, false},
    {"70V-Single", 1, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 1, false},
    {"70V-Dual", 0, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 1, false},
    {"70V-Mono", 0, kInputA, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 1, false},
    {"100V-Single", 1, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 2, false},
    {"100V-Dual", 0, kInputB, {kHp50, kHp50}, {kLopassOff, kLopassOff}, 2, false},
};

struct FirRecordDeleter {
    void operator()(dsp::fir_kelvora* fir) const { dsp::FIR_Release(fir); }
};

// The bypassed pass-through block: a unit impulse encoded into a block whose bypass bit is
// set. Its header is blank-padded and its slope 40 dB, unlike the other pass-through values.
FIR_PRM thruFirBlock()
{
    constexpr char kHeader[] = "Kelvora FIR-Filter=Thru";
    // The owning pointer releases the record on each way out, also when the encoding fails and
    // throws.
    std::unique_ptr<dsp::fir_kelvora, FirRecordDeleter> design(dsp::FIR_Allocate(513));
    if (!design)
        throw std::bad_alloc();
    design->type = 255;
    design->order = 512;
    design->fs = 48000.0f;
    design->fhp = 1600.0f;
    design->flp = 16000.0f;
    design->slope = 40.0f;
    // The blanks go in first and the header is then copied without its terminating zero, so the
    // text field holds no zero byte after the header.
    std::memset(design->text, ' ', sizeof design->text);
    std::memcpy(design->text, kHeader, sizeof kHeader - 1);
    design->taps[0] = 1.0;

    FIR_PRM block{};
    // Bit 7 of scale is the bypass, the same bit that the preset comparison reports as "FIR
    // bypass".
    block.scale = 0x80;
    if (dsp::FIR_kelvora2amp_2(design.get(), &block) != 0)
        throw std::logic_error("pass-through FIR block could not be encoded");
    return block;
}

void fillSpeakerSetting(SPEAKER_SETTING& s, const RowSpec& spec, int channel, const FIR_PRM& fir)
{
    copyChannelName(s.name, "linear");
    for (std::size_t b = 0; b < 6; ++b)
        s.eq[b] = neutralBand(kSpeakerEqFrequencies[b]);
    // Has to follow the loop, which would otherwise overwrite these two bands with neutral ones.
    if (spec.lpnEq) {
        s.eq[0] = band(70.0f, 0.0f, 1.0f, eqFlags(kEqHighPass, false, 2));
        s.eq[1] = band(120.0f, 12.0f, 0.707f, eqFlags(kEqLowShelf, false, 2));
    }
    s.hipass = spec.hipass[channel];
    s.lopass = spec.lopass[channel];
    // Crossover delay 0.0 ms active, normal polarity, 0 dB trim: all zero bytes.
    s.fir = fir;
    // The leading 1 in this record and the next is the flag word with its bypass bit set: both
    // limiters are stored with values but switched out.
    s.peakLimiter = PEAK_LIMITER_PRM{1, 0.0f, 100.0f, 1.0f};
    s.tempLimiter = TEMP_LIMITER_PRM{1, 0.1f, 50000.0f, 0.1f, 50000.0f, 20.0f, 2.0f, 10000, 10000, 1, 552, 0, 0, 0};
    // The nil identifier.
}

void fillChannel(OUTPUTCHAN_PRESET& c, const RowSpec& spec, int channel, const FIR_PRM& fir)
{
    c.routing.inputs = channel == 0 ? kInputA : spec.inputsB;
    // Output delay 0.0 ms, active: all zero bytes.
    c.graphicEq.quality = 4.3f; // flat, symmetrical Q, switched off
    for (std::size_t b = 0; b < 5; ++b)
        c.userEq[b] = neutralBand(kUserEqFrequencies[b]);
    fillSpeakerSetting(c.speaker, spec, channel, fir);
    c.level = 0.0f;
    // The setting lands in bits 1-2, so setting 2 is stored as 4, and bit 0, the mute, stays
    // clear.
    c.flags = static_cast<std::uint32_t>((spec.voltageLimiter << 1) & 0x06); // mute off
}

FactoryPresetTable buildTable()
{
    // Encoded once and copied into both channels of each row, since the block is the same
    // throughout.
    const FIR_PRM fir = thruFirBlock();
    FactoryPresetTable table{}; // every byte that no field sets stays 0
    for (std::size_t r = 0; r < kFactoryPresetRows; ++r) {
        DEVICE_PRESET& row = table[r];
        const RowSpec& spec = kRows[r];
        row.formatId = 2014;
        row.formatVersion = 2;
        copyPresetTitle(row.title, spec.title);
        row.channelMode = spec.channelMode;
        for (int channel = 0; channel < 2; ++channel)
            fillChannel(row.channel[channel], spec, channel, fir);
    }
    return table;
}

} // namespace

// Each entry gives the number of positions and then the row index for each position. In the second
// list, position offset 3 plays row 10, "HP50Hz-Dual". Where the count is below the array's
// length, the elements past it are filler and must not be read as rows.
constexpr std::array<FactoryPresetRowList, 4> factoryPresetRowLists{{
    {10, {0, 1, 2, 4, 5, 6, 7, 8, 9, 3}},
    {8, {0, 1, 2, 10, 11, 12, 3, 13}},
    {10, {0, 1, 2, 10, 11, 12, 3, 14, 15, 16}},
    {10, {0, 1, 2, 10, 11, 12, 3, 14, 15, 17}},
}};

const FactoryPresetTable& factoryPresetTable()
{
    // Built on the first call, and by one thread only if several arrive together. If buildTable
    // throws, the next call tries again.
    static const FactoryPresetTable table = buildTable();
    return table;
}

const FactoryPresetRowList& factoryPresetRowList(std::uint8_t hardwareId)
{
    // Ids from 8 up share the first list, 7 and 5 have one each, and the rest, 0 to 4 and 6, fall
    // through to the last.
    if (hardwareId >= 8)
        return factoryPresetRowLists[0];
    if (hardwareId == 7)
        return factoryPresetRowLists[1];
    if (hardwareId == 5)
        return factoryPresetRowLists[2];
    return factoryPresetRowLists[3];
}

std::int16_t factoryPresetCount(std::uint8_t hardwareId)
{
    return factoryPresetRowList(hardwareId).count;
}

std::int16_t presetCount(std::uint8_t hardwareId)
{
    return static_cast<std::int16_t>(kUserPresets + factoryPresetCount(hardwareId));
}

// With hardware id 7, kFirstFactoryPreset + 3 finds row index 10 and returns kFirstFactoryPreset +
// 10. A number before the first factory preset or past the list's count gives -1.
int factoryPositionToRowNumber(std::uint8_t hardwareId, int positionNumber)
{
    const FactoryPresetRowList& list = factoryPresetRowList(hardwareId);
    if (positionNumber < kFirstFactoryPreset || positionNumber - kFirstFactoryPreset >= list.count)
        return -1;
    return kFirstFactoryPreset + list.rows[static_cast<std::size_t>(positionNumber - kFirstFactoryPreset)];
}

// The reverse of factoryPositionToRowNumber: with hardware id 7, row offset 13 is found at
// position offset 7. A number outside the table gives -1, but a row that exists and is not in this
// amplifier's list gives the first factory position, so callers cannot take that result as proof
// of a match.
int factoryRowToPositionNumber(std::uint8_t hardwareId, int rowNumber)
{
    if (rowNumber < kFirstFactoryPreset || rowNumber - kFirstFactoryPreset >= static_cast<int>(kFactoryPresetRows))
        return -1;
    const FactoryPresetRowList& list = factoryPresetRowList(hardwareId);
    for (std::size_t p = 0; p < list.count; ++p) {
        if (list.rows[p] == rowNumber - kFirstFactoryPreset)
            return kFirstFactoryPreset + static_cast<int>(p);
    }
    return kFirstFactoryPreset;
}

const DEVICE_PRESET& factorySlotPreset(std::uint8_t hardwareId, std::size_t slot)
{
    if (slot >= kFactoryPresetRows)
        throw std::out_of_range("factory preset slot " + std::to_string(slot) + " does not exist");
    const FactoryPresetRowList& list = factoryPresetRowList(hardwareId);
    // A slot past the amplifier's list but within the table falls back to row 0, "Linear Dual";
    // only a slot beyond the table throws.
    return factoryPresetTable()[slot < list.count ? list.rows[slot] : 0];
}

// A null text clears the title. A longer text is cut at the field's size, and one that fills the
// field gets no terminating zero, so readers must bound their search as fixedText() does.
DEVICE_PRESET::TITLE& copyPresetTitle(DEVICE_PRESET::TITLE& destination, const char* text)
{
    const std::size_t n = text ? strnlen(text, sizeof destination.text) : 0;
    if (n)
        std::memcpy(destination.text, text, n);
    std::memset(destination.text + n, 0, sizeof destination.text - n);
    return destination;
}

FixedString20& copyChannelName(FixedString20& destination, const char* text)
{
    const std::size_t n = text ? strnlen(text, destination.size()) : 0;
    if (n)
        std::memcpy(destination.data(), text, n);
    return destination;
}

} // namespace quibel::devices::pelko
