#pragma once

// Delay, temperature and voltage units, and the mappings between linear and logarithmic axes.

#include <quibelcommon-math/DspEnums.h>
#include <quibelcommon-math/quibelcommon-math_export.h>

#include <cstdint>

namespace quibel::common {

enum TEMPERATUREUNIT : std::int32_t {
    TEMPERATURE_KELVIN = 0,
    TEMPERATURE_CELSIUS = 1,
    TEMPERATURE_FAHRENHEIT = 2,
};

// Distance units are the way sound travels in that time at `temperature` degrees Celsius;
// a unit outside US..METER has the factor 0.
QUIBELCOMMON_MATH_EXPORT double convertSecondsToDelay(DELAYUNIT unit, double seconds, std::uint32_t sampleRate,
                                                      double temperature);
QUIBELCOMMON_MATH_EXPORT double convertDelayToSeconds(DELAYUNIT unit, double delay, std::uint32_t sampleRate,
                                                      double temperature);
QUIBELCOMMON_MATH_EXPORT double convertDelay(DELAYUNIT from, DELAYUNIT to, double value, std::uint32_t sampleRate,
                                             double temperature);

// 0 for a unit outside the three scales (unless both units are the same).
QUIBELCOMMON_MATH_EXPORT double convertTemperature(double value, TEMPERATUREUNIT from, TEMPERATUREUNIT to);

QUIBELCOMMON_MATH_EXPORT double calculate_Vpk2Vrms(double x);
QUIBELCOMMON_MATH_EXPORT double calculate_Vrms2Vpk(double x);
QUIBELCOMMON_MATH_EXPORT double calculate_Vpp2Vrms(double x);
QUIBELCOMMON_MATH_EXPORT double calculate_Vrms2Vpp(double x);
QUIBELCOMMON_MATH_EXPORT double calculate_dBu2Vrms(double x);
QUIBELCOMMON_MATH_EXPORT double calculate_Vrms2dBu(double x);

// Each mapping sends domainMin to rangeMin and domainMax to rangeMax and clamps to the range;
// invalid bounds throw std::runtime_error.
QUIBELCOMMON_MATH_EXPORT double lin2lin(double value, double domainMin, double domainMax, double rangeMin,
                                        double rangeMax);
// Linear position onto a logarithmic range.
QUIBELCOMMON_MATH_EXPORT double lin2log(double value, double domainMin, double domainMax, double rangeMin,
                                        double rangeMax);
// Logarithmic value onto a linear range.
QUIBELCOMMON_MATH_EXPORT double log2lin(double value, double domainMin, double domainMax, double rangeMin,
                                        double rangeMax);

// 10^floor(log10 x) for x > 0, else 0.
QUIBELCOMMON_MATH_EXPORT double orderOfMagnitude(double x);

} // namespace quibel::common
