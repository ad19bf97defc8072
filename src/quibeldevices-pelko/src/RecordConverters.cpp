/*
 * Translates between packed parameter records and the value types the rest of the program works
 * with, one pair of functions for each kind of setting. The speaker setting pair sits on top and
 * builds its result from the smaller converters for delay, equalizer, filter, crossover and
 * limiter. Reading maps unknown codes to a default rather than failing, and struct records are
 * written from a zeroed start. The FIR bypass flag shares a byte with the scale, so it is handled
 * in the speaker setting pair and not in the FIR converters themselves.
 */
#include <quibeldevices-pelko/RecordConverters.h>

#include <quibeldevices-common/BitFields.h>
#include <quibeldevices-common/FirConversion.h>

#include <quibelcommon-common/Utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quibel::devices::pelko {

using namespace quibel::common;
namespace dsp = quibel::devices::common::legacy_dsp;

namespace {

// Highest filter order a block can hold. A filter has one more tap than its order, so a full block
// has 513 coefficients.
constexpr int kBlockOrder = 512;
constexpr std::size_t kHeaderLength = 41;
constexpr std::uint8_t kFirBypassBit = 0x80;

template <typename T>
T zeroed()
{
    // memset needs a T that is plain data. Whatever a converter leaves unset then goes out as 0
    // rather than as stack contents.
    T t;
    std::memset(&t, 0, sizeof t);
    return t;
}

DELAYUNIT toDelayUnit(std::uint8_t code)
{
    // Code 5 and every unknown code land on CM, so an unknown code such as 9 is written back as 5
    // by fromDelayUnit.
    switch (code) {
    case 0: return MS;
    case 1: return SAMPLES;
    case 2: return FEET;
    case 3: return INCH;
    case 4: return METER;
    case 6: return US;
    case 7: return S;
    default: return CM;
    }
}

std::uint8_t fromDelayUnit(DELAYUNIT unit)
{
    switch (unit) {
    case US: return 6;
    case MS: return 0;
    case S: return 7;
    case SAMPLES: return 1;
    case FEET: return 2;
    case INCH: return 3;
    case METER: return 4;
    default: return 5;
    }
}

// Ties each FIR_Allocate to an FIR_Release, so the early returns in toFir and fromFir need no
// cleanup of their own.
struct FirRecordDeleter {
    void operator()(dsp::fir_kelvora* fir) const { dsp::FIR_Release(fir); }
};
using FirRecord = std::unique_ptr<dsp::fir_kelvora, FirRecordDeleter>;

// Text up to the first NUL, at most `size` characters.
std::string boundedText(const char* text, std::size_t size)
{
    // std::find stops at text + size when there is no NUL, so a completely filled field is read
    // whole and never overrun. putBoundedText cuts by bytes and may split a multi-byte character,
    // hence the pass through utf8::valid.
    return quibel::common::utf8::valid(std::string(text, std::find(text, text + size, '\0')));
}

void putBoundedText(char* field, std::size_t size, const std::string& text)
{
    // Clearing first pads short text with NULs. Text of size bytes or more leaves no terminator,
    // so readers must bound the read as boundedText does.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// The "%c%d" scan of a preset name: how many items were read, and the two items.
int scanPresetName(const std::string& name, char& letter, long& number)
{
    // letter is written only when at least 1 is returned, and number only when 2 is returned.
    if (name.empty())
        return 0;
    letter = name[0];
    std::size_t i = 1;
    // Blanks between letter and number are skipped, so "U 7" scans like "U7". The cast matters
    // because isspace is undefined for negative char values.
    while (i < name.size() && std::isspace(static_cast<unsigned char>(name[i])))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) {
        negative = name[i] == '-';
        ++i;
    }
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return 1;
    // Clamping at each digit keeps the next multiplication small, at most 10000009, so a long run
    // of digits cannot overflow. Scanning ends at the first non-digit and ignores the rest: "U07x"
    // gives 7.
    long value = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        value = std::min(value * 10 + (name[i] - '0'), 1000000L); // beyond every valid number
    number = negative ? -value : value;
    return 2;
}

} // namespace

EQTYPE toEqType(std::uint8_t code)
{
    return code >= 1 && code <= 5 ? static_cast<EQTYPE>(code) : EQ_PEQ;
}

std::uint8_t fromEqType(EQTYPE type)
{
    // A type outside 1 to 5 is written as 0, which toEqType reads back as EQ_PEQ.
    return type >= 1 && type <= 5 ? static_cast<std::uint8_t>(type) : 0;
}

SLOPETYPE toSlopeType(std::uint8_t code)
{
    switch (code) {
    case 1: return SLOPE_SIX_DB_SLOPE;
    case 2: return SLOPE_TWELVE_DB_SLOPE;
    default: return SLOPE_NULL_SLOPE;
    }
}

std::uint8_t fromSlopeType(SLOPETYPE slope)
{
    switch (slope) {
    case SLOPE_SIX_DB_SLOPE: return 1;
    case SLOPE_TWELVE_DB_SLOPE: return 2;
    default: return 0;
    }
}

XOVERTYPE toXOverType(std::uint8_t code)
{
    return code >= 1 && code <= 17 ? static_cast<XOVERTYPE>(code) : XOVER_THRU;
}

std::uint8_t fromXOverType(XOVERTYPE type)
{
    return type >= 1 && type <= 17 ? static_cast<std::uint8_t>(type) : 0;
}

ParametricEq toParametricEq(const PEQ_PRM& prm)
{
    ParametricEq eq;
    eq.frequency = prm.frequency;
    eq.gain = prm.gain;
    eq.quality = prm.quality;
    // Bits 0 to 2 of flags hold the type, bit 3 the bypass and bits 4 to 5 the slope. For example
    // 0x2B is type 3, bypassed, with slope code 2, the twelve dB slope.
    eq.type = toEqType(prm.flags & 0x07);
    eq.bypass = (prm.flags & 0x08) != 0;
    eq.slope = toSlopeType((prm.flags >> 4) & 0x03);
    return eq;
}

PEQ_PRM fromParametricEq(const ParametricEq& eq)
{
    auto prm = zeroed<PEQ_PRM>();
    prm.frequency = static_cast<float>(eq.frequency);
    prm.gain = static_cast<float>(eq.gain);
    prm.quality = static_cast<float>(eq.quality);
    // Must mirror the bit layout read in toParametricEq. The bits above the slope are written as
    // 0, so they do not survive a round trip.
    prm.flags = static_cast<std::uint16_t>(fromEqType(eq.type) | (eq.bypass ? 0x08 : 0)
                                           | (fromSlopeType(eq.slope) << 4));
    return prm;
}

XOver toXOver(const XOVER_PRM& prm)
{
    // Only the low byte of type selects the crossover; anything above it is ignored.
    return XOver(toXOverType(static_cast<std::uint8_t>(prm.type & 0xFF)), prm.frequency);
}

XOVER_PRM fromXOver(const XOver& xover)
{
    auto prm = zeroed<XOVER_PRM>();
    prm.frequency = static_cast<float>(xover.frequency);
    prm.type = fromXOverType(xover.type);
    return prm;
}

Delay toDelay(const DELAY_PRM& prm)
{
    Delay delay;
    delay.value = prm.value;
    delay.unit = toDelayUnit(prm.unit);
    delay.bypass = (prm.flags & 0x01) != 0;
    return delay;
}

DELAY_PRM fromDelay(const Delay& delay)
{
    auto prm = zeroed<DELAY_PRM>();
    prm.value = delay.value;
    prm.unit = fromDelayUnit(delay.unit);
    prm.flags = delay.bypass ? 1 : 0;
    return prm;
}

Limiter toLimiter(const PEAK_LIMITER_PRM& prm)
{
    // Positional initialisation: the order must match the member order of Limiter, or values end
    // up in the wrong fields.
    return Limiter{(prm.flags & 0x01) != 0, prm.threshold, prm.attackTime, prm.releaseTime};
}

PEAK_LIMITER_PRM fromLimiter(const Limiter& limiter)
{
    auto prm = zeroed<PEAK_LIMITER_PRM>();
    prm.flags = limiter.bypass ? 1 : 0;
    prm.threshold = limiter.threshold;
    prm.attackTime = limiter.attack;
    prm.releaseTime = limiter.release;
    return prm;
}

ThermoLimiter toThermoLimiter(const TEMP_LIMITER_PRM& prm)
{
    ThermoLimiter t;
    t.bypass = (prm.flags & 0x01) != 0;
    t.rvc = prm.r_vc;
    t.cvc = prm.c_vc;
    t.rm = prm.r_m;
    t.cm = prm.c_m;
    t.z = prm.z;
    t.brms = prm.brms;
    t.ctime = prm.ctime;
    t.atime = prm.atime;
    t.rtime = prm.rtime;
    t.tmax = prm.t_max;
    t.twall = prm.t_wall;
    t.tknee = prm.t_knee;
    return t;
}

TEMP_LIMITER_PRM fromThermoLimiter(const ThermoLimiter& t)
{
    auto prm = zeroed<TEMP_LIMITER_PRM>();
    prm.flags = t.bypass ? 1 : 0;
    prm.r_vc = t.rvc;
    prm.c_vc = t.cvc;
    prm.r_m = t.rm;
    prm.c_m = t.cm;
    prm.z = t.z;
    prm.brms = t.brms;
    // The casts below narrow without a range check, so times and tmax must fit 16 bits, and twall
    // and tknee 8 bits.
    prm.ctime = static_cast<std::uint16_t>(t.ctime);
    prm.atime = static_cast<std::uint16_t>(t.atime);
    prm.rtime = static_cast<std::uint16_t>(t.rtime);
    prm.t_max = static_cast<std::uint16_t>(t.tmax);
    prm.t_wall = static_cast<std::uint8_t>(t.twall);
    prm.t_knee = static_cast<std::uint8_t>(t.tknee);
    return prm;
}

// Gives the default filter when the order is too high, the allocation fails or the conversion
// reports an error. Fields are copied only after the conversion succeeds, so a result is never
// half default and half record. Bypass is left to the caller.
Fir toFir(const FIR_PRM& prm)
{
    Fir fir = dsp::defaultFir();
    if (prm.order > kBlockOrder)
        return fir;
    // Sized for a full block whatever the order, because the assign below reads all 513 taps. A
    // filter of order 100 therefore also comes back with 513 coefficients.
    FirRecord record(dsp::FIR_Allocate(kBlockOrder + 1));
    if (!record || dsp::FIR_amp2kelvora_2(&prm, record.get()) != 0)
        return fir;
    fir.type = static_cast<FIRTYPE>(prm.type);
    fir.order = prm.order;
    fir.fs = prm.fs;
    fir.fhp = prm.fhp;
    fir.flp = prm.flp;
    fir.slope = prm.slope;
    fir.header = boundedText(prm.header, kHeaderLength);
    fir.coefficients.assign(record->taps, record->taps + kBlockOrder + 1);
    return fir;
}

FIR_PRM fromFir(const Fir& fir)
{
    auto prm = zeroed<FIR_PRM>();
    // An order the block cannot hold is refused without sizing anything by it: the
    // conversion then mutes the block and says why in its header.
    const bool fits = fir.order >= 0 && fir.order <= kBlockOrder;
    // Order 3 needs 4 taps. A refused order gets a single tap, just enough to have a record to
    // pass on.
    const std::size_t taps = fits ? static_cast<std::size_t>(fir.order) + 1 : 1;
    FirRecord record(dsp::FIR_Allocate(taps));
    if (!record)
        return prm;
    record->type = static_cast<std::uint8_t>(fir.type & 0xFF);
    // 0xFFFF lies above kBlockOrder, so a negative or oversized order stays recognisable as
    // invalid instead of wrapping into a plausible one.
    record->order = fits ? static_cast<std::uint16_t>(fir.order) : 0xFFFF;
    record->fs = fir.fs;
    record->fhp = fir.fhp;
    record->flp = fir.flp;
    record->slope = fir.slope;
    putBoundedText(record->text, kHeaderLength, fir.header);
    // Only the coefficients the value has; missing ones stay 0.
    const std::size_t present = fits ? std::min(taps, fir.coefficients.size()) : 0;
    // With order 4, three coefficients are copied as three, while nine are cut to five. This also
    // lets the 513 coefficients from toFir go back in with a lower order.
    std::copy_n(fir.coefficients.begin(), present, record->taps);
    dsp::FIR_kelvora2amp_2(record.get(), &prm);
    // Leaves the bypass bit clear whatever the conversion put there. fir.bypass is not looked at
    // here; fromSpeakerSetting sets the bit afterwards.
    prm.scale = static_cast<std::uint8_t>(prm.scale & ~kFirBypassBit);
    return prm;
}

SPEAKER_SETTING fromSpeakerSetting(const SpeakerSetting& setting)
{
    auto prm = zeroed<SPEAKER_SETTING>();
    prm.delay = fromDelay(setting.delay);
    prm.name = toFixedString20(setting.description);
    for (std::size_t i = 0; i < setting.eq.size(); ++i)
        prm.eq[i] = fromParametricEq(setting.eq[i]);
    // The record has room for one filter, so only the first is written and any others are dropped.
    // Without one, the default filter goes out, not bypassed.
    if (!setting.firs.empty()) {
        prm.fir = fromFir(setting.firs.front());
        if (setting.firs.front().bypass)
            prm.fir.scale = static_cast<std::uint8_t>(prm.fir.scale | kFirBypassBit);
    } else {
        prm.fir = fromFir(dsp::defaultFir());
    }
    prm.hipass = fromXOver(setting.xoverhipass);
    prm.lopass = fromXOver(setting.xoverlopass);
    prm.peakLimiter = fromLimiter(setting.limiter);
    prm.flags = setting.polarity ? 1 : 0;
    prm.tempLimiter = fromThermoLimiter(setting.speakerprotection);
    prm.trim = setting.trim;
    std::memcpy(prm.uuid, setting.uuid.data, sizeof prm.uuid);
    return prm;
}

SpeakerSetting toSpeakerSetting(const SPEAKER_SETTING& prm)
{
    SpeakerSetting setting;
    setting.delay = toDelay(prm.delay);
    setting.description = fromFixedString20(prm.name);
    for (std::size_t i = 0; i < setting.eq.size(); ++i)
        setting.eq[i] = toParametricEq(prm.eq[i]);
    Fir fir = toFir(prm.fir);
    // Has to follow toFir, which does not set bypass. The flag is taken from the record even when
    // toFir fell back to the default filter.
    fir.bypass = (prm.fir.scale & kFirBypassBit) != 0;
    // Replaces the first filter if a new SpeakerSetting already starts with one, so that
    // fromSpeakerSetting, which writes the front entry, picks up this filter.
    if (setting.firs.empty())
        setting.firs.push_back(std::move(fir));
    else
        setting.firs.front() = std::move(fir);
    setting.xoverhipass = toXOver(prm.hipass);
    setting.xoverlopass = toXOver(prm.lopass);
    setting.limiter = toLimiter(prm.peakLimiter);
    setting.polarity = (prm.flags & 0x01) != 0;
    setting.speakerprotection = toThermoLimiter(prm.tempLimiter);
    setting.trim = prm.trim;
    std::memcpy(setting.uuid.data, prm.uuid, sizeof prm.uuid);
    // The record side carries no revision here, so it restarts at 0 and is lost in a round trip.
    setting.revision = 0;
    return setting;
}

std::string toRoutingString(const ROUTE_OC_PRM& prm)
{
    // Only the top two bits select inputs: 0x80 is A, 0x40 is B. The lower six are ignored, and
    // fromRoutingString writes them as 0.
    switch (prm.inputs & 0xC0) {
    case 0x80: return "A";
    case 0x40: return "B";
    case 0xC0: return "A+B";
    default: return "";
    }
}

ROUTE_OC_PRM fromRoutingString(const std::string& routing)
{
    // The match is exact, so "B+A" or "a" leaves no input selected, just like an empty string.
    auto prm = zeroed<ROUTE_OC_PRM>();
    if (routing == "A")
        prm.inputs = 0x80;
    else if (routing == "B")
        prm.inputs = 0x40;
    else if (routing == "A+B")
        prm.inputs = 0xC0;
    return prm;
}

std::string presetIndexToName(std::int16_t index)
{
    char name[8];
    // Indexes 0 to 49 become U01 to U50, and 50 to 67 become F01 to F18. The longest name takes
    // four bytes with its NUL.
    if (index >= 0 && index <= 49)
        std::snprintf(name, sizeof name, "U%02d", index + 1);
    else if (index >= 50 && index <= 67)
        std::snprintf(name, sizeof name, "F%02d", index - 49);
    else
        return "";
    return name;
}

std::int16_t presetNameToIndex(const std::string& name)
{
    char letter = 0;
    long number = 0;
    // "NONE" arrives here because no digit follows its N. It and the empty name give -1, while
    // other names without a number give 0.
    if (scanPresetName(name, letter, number) < 2)
        return name.empty() || name == "NONE" ? -1 : 0;
    if (letter == 'U' && number >= 1 && number <= 50)
        return static_cast<std::int16_t>(number - 1);
    // Inverse of presetIndexToName: F01 gives 50 and F18 gives 67.
    if (letter == 'F' && number >= 1 && number <= 18)
        return static_cast<std::int16_t>(number + 49);
    // Out-of-range numbers and other letters fall back to index 0, the same result as "U01", so
    // callers cannot tell them apart.
    return 0;
}

std::uint32_t toChannelFlagBits(const CHANNELFLAGS& flags)
{
    return flags.bits;
}

CHANNELFLAGS fromChannelFlagBits(std::uint32_t bits)
{
    return CHANNELFLAGS{bits};
}

namespace {
// (record bit, most significant first; word bit, least significant first)
constexpr std::pair<std::uint16_t, std::uint16_t> kDeviceFlagBits[] = {{7, 31}, {9, 29}, {10, 30}, {2, 28}};
} // namespace

std::uint32_t toDeviceFlagBits(const DEVICEFLAGS& flags)
{
    // Only the four bits in the table are carried over; the rest of the word stays 0. The pairs
    // are not a plain shift (9 goes to 29, 10 to 30, but 7 to 31), so each is moved singly.
    std::uint32_t word = 0;
    // The bit helpers work on bytes, so where a word bit lands in the value depends on the byte
    // order of the host.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&word);
    for (const auto& [recordBit, wordBit] : kDeviceFlagBits)
        common::rsetonebit(bytes, wordBit, static_cast<char>(common::getonebit(flags.bytes, recordBit)));
    return word;
}

DEVICEFLAGS fromDeviceFlagBits(std::uint32_t bits)
{
    // Starts cleared because the loop writes just the bits listed in the table.
    DEVICEFLAGS flags{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&bits);
    for (const auto& [recordBit, wordBit] : kDeviceFlagBits)
        common::setonebit(flags.bytes, recordBit, static_cast<char>(common::rgetonebit(bytes, wordBit)));
    return flags;
}

FixedString20 toFixedString20(const std::string& text)
{
    FixedString20 field{};
    putBoundedText(field.data(), field.size(), text);
    return field;
}

std::string fromFixedString20(const FixedString20& field)
{
    return boundedText(field.data(), field.size());
}

} // namespace quibel::devices::pelko
