#pragma once
// Conversions between the amplifier's packed records and the common value records. Pure:
// every input gives some output and nothing is reported; "to" reads a device record,
// "from" writes one.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-common/DspRecords.h>

#include <cstdint>
#include <string>

namespace quibel::devices::pelko {

QUIBELDEVICES_PELKO_EXPORT quibel::common::EQTYPE toEqType(std::uint8_t code);
QUIBELDEVICES_PELKO_EXPORT std::uint8_t fromEqType(quibel::common::EQTYPE type);
QUIBELDEVICES_PELKO_EXPORT quibel::common::SLOPETYPE toSlopeType(std::uint8_t code);
QUIBELDEVICES_PELKO_EXPORT std::uint8_t fromSlopeType(quibel::common::SLOPETYPE slope);
QUIBELDEVICES_PELKO_EXPORT quibel::common::XOVERTYPE toXOverType(std::uint8_t code);
QUIBELDEVICES_PELKO_EXPORT std::uint8_t fromXOverType(quibel::common::XOVERTYPE type);

QUIBELDEVICES_PELKO_EXPORT quibel::common::ParametricEq toParametricEq(const PEQ_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT PEQ_PRM fromParametricEq(const quibel::common::ParametricEq& eq);
QUIBELDEVICES_PELKO_EXPORT quibel::common::XOver toXOver(const XOVER_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT XOVER_PRM fromXOver(const quibel::common::XOver& xover);
QUIBELDEVICES_PELKO_EXPORT quibel::common::Delay toDelay(const DELAY_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT DELAY_PRM fromDelay(const quibel::common::Delay& delay);
QUIBELDEVICES_PELKO_EXPORT quibel::common::Limiter toLimiter(const PEAK_LIMITER_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT PEAK_LIMITER_PRM fromLimiter(const quibel::common::Limiter& limiter);
QUIBELDEVICES_PELKO_EXPORT quibel::common::ThermoLimiter toThermoLimiter(const TEMP_LIMITER_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT TEMP_LIMITER_PRM fromThermoLimiter(const quibel::common::ThermoLimiter& limiter);
// The block's bypass bit is left to the speaker-setting pair.
QUIBELDEVICES_PELKO_EXPORT quibel::common::Fir toFir(const FIR_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT FIR_PRM fromFir(const quibel::common::Fir& fir);
QUIBELDEVICES_PELKO_EXPORT quibel::common::SpeakerSetting toSpeakerSetting(const SPEAKER_SETTING& prm);
QUIBELDEVICES_PELKO_EXPORT SPEAKER_SETTING fromSpeakerSetting(const quibel::common::SpeakerSetting& setting);

// "A", "B", "A+B" or the empty text.
QUIBELDEVICES_PELKO_EXPORT std::string toRoutingString(const ROUTE_OC_PRM& prm);
QUIBELDEVICES_PELKO_EXPORT ROUTE_OC_PRM fromRoutingString(const std::string& routing);

// 0..49 "U01".."U50", 50..67 "F01".."F18", anything else "".
QUIBELDEVICES_PELKO_EXPORT std::string presetIndexToName(std::int16_t index);
// "" and "NONE" give -1; a name that is not a known preset gives 0 (U01), which stored
// projects rely on.
QUIBELDEVICES_PELKO_EXPORT std::int16_t presetNameToIndex(const std::string& name);

QUIBELDEVICES_PELKO_EXPORT std::uint32_t toChannelFlagBits(const CHANNELFLAGS& flags);
QUIBELDEVICES_PELKO_EXPORT CHANNELFLAGS fromChannelFlagBits(std::uint32_t bits);
// Carries four bits: record bits 7, 10, 9 and 2 (most significant first) as word bits 31 to 28.
QUIBELDEVICES_PELKO_EXPORT std::uint32_t toDeviceFlagBits(const DEVICEFLAGS& flags);
QUIBELDEVICES_PELKO_EXPORT DEVICEFLAGS fromDeviceFlagBits(std::uint32_t bits);

QUIBELDEVICES_PELKO_EXPORT FixedString20 toFixedString20(const std::string& text);
QUIBELDEVICES_PELKO_EXPORT std::string fromFixedString20(const FixedString20& field);

} // namespace quibel::devices::pelko
