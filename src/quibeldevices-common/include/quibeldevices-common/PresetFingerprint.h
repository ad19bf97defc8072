#pragma once
// Change checksum of a stored preset, the same one the amplifier reports for its own.

#include <quibeldevices-common/quibeldevices-common_export.h>

#include <cstdint>

namespace quibel::devices::common::legacy_dsp {

// Over the first size / 4 little-endian words; trailing bytes are ignored.
QUIBELDEVICES_COMMON_EXPORT std::uint32_t preset_calc_fingerprint(const std::uint32_t* words, std::uint64_t size);

} // namespace quibel::devices::common::legacy_dsp
