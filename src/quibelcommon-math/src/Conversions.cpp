/*
 * Converts delays, temperatures and voltage levels and maps values between linear and logarithmic
 * axes, without any shared state. The delay conversions go through seconds with one
 * units-per-second factor from delayFactor. The axis mappings check their bounds first, throwing
 * on bad ones, then compute the position and end in clampToRange, so a value outside the domain
 * lands on the nearer end of the range.
 */
#include <quibelcommon-math/Conversions.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quibel::common {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// Volts RMS at 0 dBu, the square root of 0.6.
constexpr double kDbuReference = 0.7745966692414834;

// Units per second.
double delayFactor(DELAYUNIT unit, std::uint32_t sampleRate, double temperature)
{
    // Speed of sound relative to 0 degrees Celsius.
    const double k = std::sqrt(1.0 + temperature * 0.0036609921288669233);
    switch (unit) {
    case US:
        return 1000000.0;
    case MS:
        return 1000.0;
    case S:
        return 1.0;
    case SAMPLES:
        return sampleRate;
    case FEET:
        return 1086.9422572178478 * k;
    case INCH:
        return 13043.307086614173 * k;
    case CM:
        // No temperature term here: stored centimetre delays were made with this factor.
        return 33130.0;
    case METER:
        return 331.3 * k;
    }
    // Reached only for a value that matches no case; converting from a valid unit to such a unit
    // then gives 0.
    return 0.0;
}

// %f prints six decimals, so a bound of 0 ends the message with 0.000000; snprintf cuts a very
// large number to fit the buffer.
[[noreturn]] void fail(const char* text, double value)
{
    char number[64];
    std::snprintf(number, sizeof number, "%f", value);
    throw std::runtime_error(std::string(text) + number);
}

// Takes the bounds in either order. A NaN fails both comparisons and is returned as it is.
double clampToRange(double r, double rangeMin, double rangeMax)
{
    const double lo = rangeMin < rangeMax ? rangeMin : rangeMax;
    const double hi = rangeMin < rangeMax ? rangeMax : rangeMin;
    if (r < lo)
        return lo;
    if (r > hi)
        return hi;
    return r;
}

} // namespace

double convertSecondsToDelay(DELAYUNIT unit, double seconds, std::uint32_t sampleRate, double temperature)
{
    return seconds * delayFactor(unit, sampleRate, temperature);
}

double convertDelayToSeconds(DELAYUNIT unit, double delay, std::uint32_t sampleRate, double temperature)
{
    return delay / delayFactor(unit, sampleRate, temperature);
}

double convertDelay(DELAYUNIT from, DELAYUNIT to, double value, std::uint32_t sampleRate, double temperature)
{
    // Goes through seconds: 48 samples at 48000 Hz are 0.001 s, which is 1 in milliseconds.
    return value / delayFactor(from, sampleRate, temperature) * delayFactor(to, sampleRate, temperature);
}

double convertTemperature(double value, TEMPERATUREUNIT from, TEMPERATUREUNIT to)
{
    if (from == to)
        return value;
    if (from == TEMPERATURE_KELVIN && to == TEMPERATURE_CELSIUS)
        return value - 273.15;
    // For example 273.15 K gives 491.67 - 459.67 = 32 degrees Fahrenheit.
    if (from == TEMPERATURE_KELVIN && to == TEMPERATURE_FAHRENHEIT)
        return value * 1.8 - 459.67;
    if (from == TEMPERATURE_CELSIUS && to == TEMPERATURE_FAHRENHEIT)
        return value * 1.8 + 32.0;
    if (from == TEMPERATURE_CELSIUS && to == TEMPERATURE_KELVIN)
        return value + 273.15;
    if (from == TEMPERATURE_FAHRENHEIT && to == TEMPERATURE_CELSIUS)
        return (value - 32.0) / 1.8;
    if (from == TEMPERATURE_FAHRENHEIT && to == TEMPERATURE_KELVIN)
        return (value + 459.67) / 1.8;
    return 0.0;
}

double calculate_Vpk2Vrms(double x)
{
    return x / kSqrt2;
}

double calculate_Vrms2Vpk(double x)
{
    return kSqrt2 * x;
}

double calculate_Vpp2Vrms(double x)
{
    // Peak to peak is twice the peak of a sine, hence the divisor of two times the root of 2.
    return x / (kSqrt2 + kSqrt2);
}

double calculate_Vrms2Vpp(double x)
{
    return kSqrt2 * (x + x);
}

double calculate_dBu2Vrms(double x)
{
    // 20 dBu gives 10 * 0.7746 = 7.746 V.
    return std::pow(10.0, x / 20.0) * kDbuReference;
}

double calculate_Vrms2dBu(double x)
{
    return 20.0 * std::log10(x / kDbuReference);
}

double lin2lin(double value, double domainMin, double domainMax, double rangeMin, double rangeMax)
{
    if (domainMin == domainMax)
        throw std::runtime_error("function lin2lin domainMin equals domainMax ");
    // Fraction of the way from domainMin to domainMax, also for a falling domain. With value 2,
    // domain 0 to 10 and range 100 to 0, t is 0.2 and r is 100 - 0.2 * 100 = 80.
    const double t = domainMin < domainMax ? (value - domainMin) / (domainMax - domainMin)
                                           : (domainMin - value) / (domainMin - domainMax);
    const double r = rangeMin < rangeMax ? t * (rangeMax - rangeMin) + rangeMin : rangeMin - t * (rangeMin - rangeMax);
    return clampToRange(r, rangeMin, rangeMax);
}

double lin2log(double value, double domainMin, double domainMax, double rangeMin, double rangeMax)
{
    // Written as "not above zero" so that a NaN bound is refused too.
    if (!(rangeMin > 0.0))
        fail("function lin2log invalid value rangeMin: ", rangeMin);
    if (!(rangeMax > 0.0))
        fail("function lin2log invalid value for rangeMax: ", rangeMax);
    if (domainMin == domainMax)
        throw std::runtime_error("function lin2log domainMin equals domainMax ");

    const double g = std::fabs(domainMax - domainMin);
    const bool rising = rangeMin < rangeMax;
    const double lo = rising ? rangeMin : rangeMax;
    const double hi = rising ? rangeMax : rangeMin;
    // Distance from the domain end that maps to lo, so the power below always grows from the
    // smaller bound. Value 5 in 0 to 10 onto 20 to 20000 gives t = 5, exponent 5 * 3 / 10 = 1.5
    // and r = 20 * 31.62, about 632.
    double t;
    if (domainMin < domainMax)
        t = rising ? value - domainMin : domainMax - value;
    else
        t = rising ? domainMin - value : value - domainMax;
    const double r = lo * std::pow(10.0, t * (std::log10(hi) - std::log10(lo)) / g);
    return clampToRange(r, rangeMin, rangeMax);
}

double log2lin(double value, double domainMin, double domainMax, double rangeMin, double rangeMax)
{
    if (!(domainMin > 0.0))
        fail("function log2lin invalid value for domainMin: ", domainMin);
    if (!(domainMax > 0.0))
        fail("function log2lin invalid value for domainMax: ", domainMax);
    // A value of zero or below throws instead of being clamped, because it has no logarithm.
    if (!(value > 0.0))
        fail("function log2lin invalid value for value: ", value);
    if (domainMin == domainMax)
        throw std::runtime_error("function log2lin domainMin equals domainMax ");

    double r;
    // Both branches describe the same line, anchored at opposite ends. Value 200 in 20 to 20000
    // onto 0 to 3 gives 1 * 3 / 3 + 0 = 1.
    if (domainMin < domainMax || rangeMin < rangeMax)
        r = std::log10(value / domainMin) * (rangeMax - rangeMin) / (std::log10(domainMax) - std::log10(domainMin)) +
            rangeMin;
    else
        r = std::log10(value / domainMax) * (rangeMin - rangeMax) / (std::log10(domainMin) - std::log10(domainMax)) +
            rangeMax;
    return clampToRange(r, rangeMin, rangeMax);
}

double orderOfMagnitude(double x)
{
    // 350 has the logarithm 2.54, floored to 2, giving 100; 0.02 gives 0.01. A NaN fails the
    // comparison and gives 0.
    if (x > 0.0)
        return std::pow(10.0, std::floor(std::log10(x)));
    return 0.0;
}

} // namespace quibel::common
