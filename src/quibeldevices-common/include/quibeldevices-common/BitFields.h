#pragma once
// One bit of a flag array, under the amplifier's two bit numberings. The index is
// not checked against the array: the caller passes one inside it.

#include <quibeldevices-common/quibeldevices-common_export.h>

#include <cstdint>

namespace quibel::devices::common {

// Most-significant-first: index 0 is mask 0x80 of byte 0.
QUIBELDEVICES_COMMON_EXPORT std::uint8_t getonebit(const std::uint8_t* bits, std::uint16_t n);
QUIBELDEVICES_COMMON_EXPORT void setonebit(std::uint8_t* bits, std::uint16_t n, char value);

// Least-significant-first: index n is bit n of a little-endian word.
QUIBELDEVICES_COMMON_EXPORT std::uint8_t rgetonebit(const std::uint8_t* bits, std::uint16_t n);
QUIBELDEVICES_COMMON_EXPORT void rsetonebit(std::uint8_t* bits, std::uint16_t n, char value);

} // namespace quibel::devices::common
