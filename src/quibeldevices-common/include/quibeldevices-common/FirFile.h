#pragma once
// FIR texts of the system-design software: readers and writers for files and strings,
// scrambled as the software stores them, into its own record or the common Fir value.
// Procedural on purpose: int results, records freed with FIR_Release, no exceptions.

#include <quibeldevices-common/DspRecords.h>
#include <quibeldevices-common/quibeldevices-common_export.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quibel::devices::common::legacy_dsp {

// Allocated in one zero-filled block with its taps at the end.
struct fir_kelvora {
    std::uint8_t type; // FIRTYPE
    std::uint16_t order; // order + 1 taps follow
    float fs;
    float fhp;
    float flp;
    float slope;
    char text[41]; // bytes after the NUL are kept and written back
    double taps[]; // tap 0 first
};

static_assert(offsetof(fir_kelvora, order) == 2);
static_assert(offsetof(fir_kelvora, text) == 20);
static_assert(offsetof(fir_kelvora, taps) == 64);

// A zero-filled record with room for `tapCount` taps, or null; free it with FIR_Release.
QUIBELDEVICES_COMMON_EXPORT fir_kelvora* FIR_Allocate(std::size_t tapCount);
QUIBELDEVICES_COMMON_EXPORT void FIR_Release(fir_kelvora* fir);

// 0 read; 1 not read. `*out` must be null and stays null on failure.
QUIBELDEVICES_COMMON_EXPORT int FIR_ReadFromFile(const char* path, fir_kelvora** out);
// A plain list of tap values, one per line; N values give order N - 1.
QUIBELDEVICES_COMMON_EXPORT int FIR_ReadFromUnencryptedFile(const char* path, fir_kelvora** out);

// 1 read, 0 not read; `out` is untouched when not read, its bypass always.
QUIBELDEVICES_COMMON_EXPORT int FIR_ReadFromMemory(const std::string& text, quibel::common::Fir& out);
// A new record or null.
QUIBELDEVICES_COMMON_EXPORT fir_kelvora* FIR_ReadFromMemory(std::string text);

// 0 written; 1 not written (no record, a value too large for its fixed-width field, or the
// file could not be created); 2 an existing file could not be replaced. A failed write leaves
// an existing file as it was.
QUIBELDEVICES_COMMON_EXPORT int FIR_WriteToFile(const char* path, const fir_kelvora* fir);
// 0; 1 for a null record or a value too large for its field. `out` is untouched when not written.
QUIBELDEVICES_COMMON_EXPORT int FIR_WriteToMemory(std::string& out, const fir_kelvora* fir);
// 0; 1 for an order outside 0..65534 or a value too large for its field. Missing coefficients
// are written as 0.
QUIBELDEVICES_COMMON_EXPORT int FIR_WriteToMemory(std::string& out, const quibel::common::Fir& fir);

} // namespace quibel::devices::common::legacy_dsp
