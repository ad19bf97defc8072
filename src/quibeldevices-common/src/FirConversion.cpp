/*
 * Converts a FIR filter between a record of double taps and two block forms of 513 fixed-point
 * taps of 24 bits. The public functions choose a tap codec and width, and toBlock or fromBlock
 * does the work for both forms. Blocks hold the taps in reverse, scaled by one common power of two
 * that the scale byte records; its top bit is a bypass flag that encoding leaves alone. Where a
 * filter cannot be converted, the target gets zero taps and a message in its text, and the result
 * is not 0.
 */
#include <quibeldevices-common/FirConversion.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quibel::devices::common::legacy_dsp {

namespace {

constexpr int kBlockOrder = 512;
constexpr std::size_t kBlockTaps = kBlockOrder + 1;
constexpr std::size_t kTextLength = 41;
constexpr double kLsb = 1.0 / 8388608.0; // 2^-23
constexpr std::int32_t kMax24 = 0x7FFFFF;
constexpr std::int32_t kMin24 = -0x800000;
constexpr std::uint8_t kBypassBit = 0x80;
constexpr std::uint8_t kMultipliedBit = 0x40;
constexpr std::uint8_t kShiftMask = 0x3F;
// The largest magnitude encodeTaps accepts, 8388607, needs 23 halvings to come down to 1 - 2^-23,
// so no greater shift is ever written.
constexpr int kMaxShift = 23;

struct OutMessages {
    const char* noMemory;
    const char* orderTooHigh;
    const char* tapTooLarge;
    const char* tapsTooSmall;
};
constexpr OutMessages kBlockMessages{"no RAM allocated, MUTED!", "FIR-Order>Maximum, MUTED!",
                                     "DSP can't handle FIR, MUTED!", "DSP can't handle FIR, MUTED!"};
constexpr OutMessages kOldBlockMessages{"no mem for FIR_COEFF_tmp", "FIR-Order>AMP FIR-Order",
                                        "FIR not to handle with 24Bit", "FIR not to handle with 24Bit"};

struct InMessages {
    const char* noMemory;
    const char* order;
    const char* shift;
};
constexpr InMessages kInMessages{"no mem for FIR_COEFF_tmp", "fir order problem", "fir shift problem"};

using FixedTaps = std::array<std::int32_t, kBlockTaps>;

// strncpy fills the rest of the 41 bytes with zeros, so nothing of an earlier, longer text
// remains.
void setText(char* text, const char* message)
{
    std::strncpy(text, message, kTextLength);
}

// Nearest 24-bit step with halves rounded upward, after cutting toward zero at 2^-24.
std::int32_t toFixed24(double x)
{
    const long long t = static_cast<long long>(std::trunc(x * 16777216.0));
    const long long u = t + 1;
    // Halves u toward minus infinity, which plain division would not do for negatives. With x at
    // 1.5 steps, t is 3 and v is 2; at -1.5 steps, t is -3, u is -2 and v is -1.
    long long v = u >= 0 ? u / 2 : -((-u + 1) / 2);
    if (v > kMax24)
        v = kMax24;
    if (v < kMin24)
        v = kMin24;
    return static_cast<std::int32_t>(v);
}

double fromFixed24(std::uint32_t raw)
{
    std::int32_t v = static_cast<std::int32_t>(raw & 0xFFFFFFu);
    // Bit 23 is the sign: 0xFFFFFF becomes -1 and 0x800000 becomes -8388608.
    if (v & 0x800000)
        v -= 0x1000000;
    return v * kLsb;
}

// Reverses and right-aligns the taps into 513 entries, scales them into the 24-bit
// range and records the scaling in `scale` (bit 7 kept). Returns the result code.
int encodeTaps(const fir_kelvora& in, std::uint8_t& scale, FixedTaps& fixed)
{
    if (in.order > kBlockOrder)
        return 2;
    std::array<double, kBlockTaps> work{};
    // With order 2, entries 510, 511 and 512 receive taps 2, 1 and 0; the entries before them stay
    // zero.
    for (int k = 0; k <= in.order; ++k)
        work[static_cast<std::size_t>(kBlockOrder - in.order + k)] = in.taps[in.order - k];

    double c = 0.0;
    for (double w : work) {
        // std::max would pass over a NaN, since comparing with it is false, so such taps must be
        // caught here.
        if (!std::isfinite(w))
            return 3;
        c = std::max(c, std::fabs(w));
    }
    if (c > 8388607.0)
        return 3;

    double factor = 1.0;
    // Halves until the peak fits: a peak of 3 goes to 1.5 and 0.75, giving shift 2 and factor
    // 0.25. A peak just inside the limit ends with shift 0.
    if (c > 1.0 - 2 * kLsb) {
        int d = 0;
        while (c > 1.0 - kLsb) {
            c /= 2;
            ++d;
        }
        scale = static_cast<std::uint8_t>((scale & kBypassBit) | d);
        factor = std::ldexp(1.0, -d);
    } else if (c < kLsb) {
        // A filter whose taps are all zero ends here too, because its peak is 0.
        return 4;
    } else {
        // Doubles until the peak leaves the range, then records one step less: 0.3 goes to 0.6 and
        // 1.2, so n is 2, the stored shift 1 and the factor 2.
        int n = 0;
        while (c < 1.0 - kLsb) {
            c *= 2;
            ++n;
        }
        scale = static_cast<std::uint8_t>((scale & kBypassBit) | kMultipliedBit | (n - 1));
        factor = std::ldexp(1.0, n - 1);
    }
    for (std::size_t i = 0; i < kBlockTaps; ++i)
        fixed[i] = toFixed24(work[i] * factor);
    return 0;
}

const char* failureText(int result, const OutMessages& m)
{
    switch (result) {
    case 1: return m.noMemory;
    case 2: return m.orderTooHigh;
    case 3: return m.tapTooLarge;
    default: return m.tapsTooSmall;
    }
}

// Factor that turns a stored tap back into its coefficient; false for an unusable shift.
bool decodeFactor(std::uint8_t scale, double& factor)
{
    // Undoes the scaling of encodeTaps: scale 0x41 gives 0.5, which takes a stored 0.6 back to
    // 0.3. The bypass bit has no influence.
    const int shift = scale & kShiftMask;
    if (shift > kMaxShift)
        return false;
    factor = (scale & kMultipliedBit) ? std::ldexp(1.0, -shift) : std::ldexp(1.0, shift);
    return true;
}

// The record must have room for 513 taps, whatever order it carried before; fromBlock needs the
// same room when it succeeds.
void muteRecord(fir_kelvora& out, const char* message)
{
    out.order = kBlockOrder;
    setText(out.text, message);
    std::fill(out.taps, out.taps + kBlockTaps, 0.0);
}

void putBigEndian24(std::uint8_t* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v) & 0xFFFFFFu;
    p[0] = static_cast<std::uint8_t>(u >> 16);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u);
}

std::uint32_t getBigEndian24(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
}

void putLittleEndian32(std::uint8_t* p, std::uint32_t u)
{
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

std::uint32_t getLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)
        | (std::uint32_t{p[3]} << 24);
}

// The two block forms differ in the corner order and the tap width; one template serves both.
template <typename Block>
int toBlock(const fir_kelvora* in, Block* out, char* text, const OutMessages& messages,
            void (*putTap)(std::uint8_t*, std::int32_t), std::size_t tapWidth)
{
    if (!in || !out)
        return 1;
    out->type = in->type;
    out->order = kBlockOrder;
    out->fs = in->fs;
    out->fhp = in->fhp;
    out->flp = in->flp;
    out->slope = in->slope;
    std::strncpy(text, in->text, kTextLength);
    FixedTaps fixed{};
    // The bypass bit is read from the target block, so the caller must have set out->scale before
    // converting.
    const int result = encodeTaps(*in, out->scale, fixed);
    if (result != 0) {
        setText(text, failureText(result, messages));
        out->scale = static_cast<std::uint8_t>(out->scale & kBypassBit);
        std::memset(out->taps, 0, sizeof out->taps);
        return result;
    }
    for (std::size_t i = 0; i < kBlockTaps; ++i)
        putTap(out->taps + i * tapWidth, fixed[i]);
    return 0;
}

template <typename Block>
int fromBlock(const Block* in, const char* text, fir_kelvora* out, std::uint32_t (*getTap)(const std::uint8_t*),
              std::size_t tapWidth)
{
    if (!in || !out)
        return 1;
    out->type = in->type;
    out->order = in->order;
    out->fs = in->fs;
    out->fhp = in->fhp;
    out->flp = in->flp;
    out->slope = in->slope;
    std::strncpy(out->text, text, kTextLength);
    // Blocks are written at full length with order 512, even for shorter filters, so another order
    // means the taps cannot be placed.
    if (in->order != kBlockOrder) {
        muteRecord(*out, kInMessages.order);
        return 2;
    }
    double factor = 1.0;
    if (!decodeFactor(in->scale, factor)) {
        muteRecord(*out, kInMessages.shift);
        return 3;
    }
    // Tap 0 sits last in the block, mirroring the reversal in encodeTaps.
    for (std::size_t k = 0; k < kBlockTaps; ++k)
        out->taps[k] = fromFixed24(getTap(in->taps + (kBlockOrder - k) * tapWidth)) * factor;
    return 0;
}

// The fourth byte stays zero even for negative taps: -1 is stored as FF FF FF 00, and fromFixed24
// restores the sign from bit 23.
void putOldTap(std::uint8_t* p, std::int32_t v)
{
    putLittleEndian32(p, static_cast<std::uint32_t>(v) & 0xFFFFFFu);
}

} // namespace

int FIR_kelvora2amp_2(const fir_kelvora* in, FIR_PRM2* out)
{
    // The text pointer is null only together with the block, and toBlock returns 1 before using
    // it.
    return toBlock(in, out, out ? out->header : nullptr, kBlockMessages, putBigEndian24, 3);
}

int FIR_amp2kelvora_2(const FIR_PRM2* in, fir_kelvora* out)
{
    return fromBlock(in, in ? in->header : nullptr, out, getBigEndian24, 3);
}

int FIR_kelvora2amp(const fir_kelvora* in, fir_amp* out)
{
    return toBlock(in, out, out ? out->text : nullptr, kOldBlockMessages, putOldTap, 4);
}

int FIR_amp2kelvora(const fir_amp* in, fir_kelvora* out)
{
    return fromBlock(in, in ? in->text : nullptr, out, getLittleEndian32, 4);
}

quibel::common::Fir defaultFir()
{
    return quibel::common::Fir(false, 512, quibel::common::FIR_DEF, "Kelvora FIR-Filter=Thru", 0.0f, 1600.0f,
                               16000.0f, 48000.0f);
}

} // namespace quibel::devices::common::legacy_dsp
