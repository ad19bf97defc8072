#pragma once
// Conversion between the design software's FIR record and the amplifier's 24-bit block.
// A failed conversion mutes: it zeroes the taps and writes its reason into the text.

#include <quibeldevices-common/DspRecords.h>
#include <quibeldevices-common/FirBlock.h>
#include <quibeldevices-common/FirFile.h>
#include <quibeldevices-common/quibeldevices-common_export.h>

namespace quibel::devices::common::legacy_dsp {

// 0 ok, 1 no memory, 2 order above 512, 3 a tap too large, 4 all taps too small.
// Bit 7 (bypass) of the block's scale byte is kept.
QUIBELDEVICES_COMMON_EXPORT int FIR_kelvora2amp_2(const fir_kelvora* in, FIR_PRM2* out);
// `out` has room for 513 taps. 0 ok, 1 no memory, 2 order not 512, 3 shift above 23.
QUIBELDEVICES_COMMON_EXPORT int FIR_amp2kelvora_2(const FIR_PRM2* in, fir_kelvora* out);

// The same for the older block form.
QUIBELDEVICES_COMMON_EXPORT int FIR_kelvora2amp(const fir_kelvora* in, fir_amp* out);
QUIBELDEVICES_COMMON_EXPORT int FIR_amp2kelvora(const fir_amp* in, fir_kelvora* out);

// The pass-through filter every speaker setting starts from.
QUIBELDEVICES_COMMON_EXPORT quibel::common::Fir defaultFir();

} // namespace quibel::devices::common::legacy_dsp
