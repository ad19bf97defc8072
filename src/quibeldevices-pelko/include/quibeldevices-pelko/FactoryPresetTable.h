#pragma once
// The amplifier's eighteen factory presets, "Linear Dual" to "100V-Dual", and the row lists
// by which a driver's hardware id picks the eight or ten it offers. Row 0 is the default
// preset. The table is built on first use and never written afterwards, so any thread may
// read it without a lock.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace quibel::devices::pelko {

constexpr std::size_t kFactoryPresetRows = 18;

// Rows lie back to back: row k begins at byte 4176 * k.
using FactoryPresetTable = std::array<DEVICE_PRESET, kFactoryPresetRows>;
static_assert(sizeof(FactoryPresetTable) == 75168);

QUIBELDEVICES_PELKO_EXPORT const FactoryPresetTable& factoryPresetTable();

// Table rows by factory position; entries from `count` on are unused.
struct FactoryPresetRowList {
    std::uint8_t count;
    std::array<std::uint8_t, 10> rows;
};

// Selected by hardware id: 8 and above, 7, 5, any other. Constant data of the library, so
// every user sees the one copy.
QUIBELDEVICES_PELKO_EXPORT extern const std::array<FactoryPresetRowList, 4> factoryPresetRowLists;

// Preset numbers 0..49 are user presets, 50 and up factory presets.
constexpr int kUserPresets = 50;
constexpr int kFirstFactoryPreset = 50;

QUIBELDEVICES_PELKO_EXPORT const FactoryPresetRowList& factoryPresetRowList(std::uint8_t hardwareId);
// 8 for hardware id 7, otherwise 10.
QUIBELDEVICES_PELKO_EXPORT std::int16_t factoryPresetCount(std::uint8_t hardwareId);
// User presets plus factory presets: 58 or 60.
QUIBELDEVICES_PELKO_EXPORT std::int16_t presetCount(std::uint8_t hardwareId);

// Factory position number (50 + position) to table row number (50 + row); -1 out of range.
QUIBELDEVICES_PELKO_EXPORT int factoryPositionToRowNumber(std::uint8_t hardwareId, int positionNumber);
// Table row number to the first position number showing that row; -1 for a row number
// outside 50..67, 50 (the first factory preset) for a row the list does not offer.
QUIBELDEVICES_PELKO_EXPORT int factoryRowToPositionNumber(std::uint8_t hardwareId, int rowNumber);

// The row a factory slot 0..17 holds after a full reset: the list's row below the count,
// row 0 above it.
QUIBELDEVICES_PELKO_EXPORT const DEVICE_PRESET& factorySlotPreset(std::uint8_t hardwareId, std::size_t slot);

// Writes exactly 30 bytes: the text cut to 30, or padded with NUL bytes to 30.
QUIBELDEVICES_PELKO_EXPORT DEVICE_PRESET::TITLE& copyPresetTitle(DEVICE_PRESET::TITLE& destination, const char* text);
// Writes the text's bytes, at most 20, without a terminator; the rest of the field is left
// as it was.
QUIBELDEVICES_PELKO_EXPORT FixedString20& copyChannelName(FixedString20& destination, const char* text);

} // namespace quibel::devices::pelko
