#pragma once
// The amplifier's FIR block, byte for byte as the firmware and the stored presets hold it.
// Defined here once; the driver's records include it.

#include <cstddef>
#include <cstdint>

namespace quibel::devices::pelko {

#pragma pack(push, 1)
struct FIR_PRM {
    std::uint8_t type; // FIRTYPE
    std::uint8_t unused0;
    std::uint16_t order; // always 512
    float fs;
    float fhp;
    float flp;
    float slope;
    char header[41];
    std::uint8_t unused1[3];
    // Bits 0-5 shift count; bit 6 set: taps were multiplied by 2^shift (reader multiplies
    // by 2^-shift), clear: divided by it; bit 7 FIR bypass.
    std::uint8_t scale;
    // 513 signed 24-bit big-endian taps in units of 2^-23, coefficient 512 first.
    std::uint8_t taps[513 * 3];
};
#pragma pack(pop)

static_assert(sizeof(FIR_PRM) == 1604);
static_assert(offsetof(FIR_PRM, order) == 2);
static_assert(offsetof(FIR_PRM, fs) == 4);
static_assert(offsetof(FIR_PRM, fhp) == 8);
static_assert(offsetof(FIR_PRM, flp) == 12);
static_assert(offsetof(FIR_PRM, slope) == 16);
static_assert(offsetof(FIR_PRM, header) == 20);
static_assert(offsetof(FIR_PRM, scale) == 64);
static_assert(offsetof(FIR_PRM, taps) == 65);

} // namespace quibel::devices::pelko

namespace quibel::devices::common::legacy_dsp {

// The FIR helpers' name for the same block.
using FIR_PRM2 = quibel::devices::pelko::FIR_PRM;

// Older form of the block: corner frequencies swapped, each tap in the low 24 bits
// of a little-endian word.
#pragma pack(push, 1)
struct fir_amp {
    std::uint8_t type;
    std::uint8_t unused0;
    std::uint16_t order;
    float fs;
    float flp;
    float fhp;
    float slope;
    char text[41];
    std::uint8_t scale;
    std::uint8_t taps[513 * 4];
};
#pragma pack(pop)

static_assert(sizeof(fir_amp) == 2114);
static_assert(offsetof(fir_amp, flp) == 8);
static_assert(offsetof(fir_amp, fhp) == 12);
static_assert(offsetof(fir_amp, text) == 20);
static_assert(offsetof(fir_amp, scale) == 61);
static_assert(offsetof(fir_amp, taps) == 62);

} // namespace quibel::devices::common::legacy_dsp
