/*
 * Checks the unit conversions and axis mappings against tables of inputs and expected results.
 * Most tests loop over an array of cases and attach the inputs to a failure, so a broken row can
 * be found from the output alone. Error cases pass through errorOf, which turns an exception into
 * its text for comparison. The tests share no state and can run in any order.
 */
#include <quibelcommon-math/Conversions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

using namespace quibel::common;

namespace {

// Only std::runtime_error is turned into text. An exception of another type leaves the helper and
// fails the test, and a call that does not throw yields "no error", which matches none of the
// expected messages.
std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(Conversions, DelayUnits)
{
    struct Case {
        DELAYUNIT from;
        DELAYUNIT to;
        double value;
        double temperature;
        double expected;
    };
    // One millisecond at 48000 samples per second is 48 samples. Metres follow the speed of sound,
    // 331.3 * sqrt(1 + 20 / 273.15) = 343.2146 at 20 degrees, and feet divide that by 0.3048.
    // Centimetres stay at 33130 per second at both 20 and -10 degrees. From metres to feet the
    // temperature cancels out.
    const Case cases[] = {
        {MS, SAMPLES, 1.0, 20.0, 48.0},
        {SAMPLES, MS, 48.0, 20.0, 1.0},
        {S, US, 0.5, 0.0, 500000.0},
        {US, MS, 1500.0, 0.0, 1.5},
        {S, METER, 1.0, 20.0, 343.21462061},
        {S, METER, 1.0, 0.0, 331.3},
        {S, FEET, 1.0, 0.0, 1086.9422572178478},
        {S, INCH, 1.0, 0.0, 13043.307086614173},
        {S, CM, 1.0, 20.0, 33130.0},
        {S, CM, 1.0, -10.0, 33130.0},
        {METER, FEET, 1.0, 25.0, 1.0 / 0.3048},
        {MS, METER, 10.0, 20.0, 3.4321462061},
        {FEET, MS, 1086.9422572178478, 0.0, 1000.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to << " of " << k.value << " at " << k.temperature);
        // The tolerance is relative, as the expected values run from 1 to 500000.
        EXPECT_NEAR(convertDelay(k.from, k.to, k.value, 48000, k.temperature), k.expected, 1e-7 * std::fabs(k.expected));
        // Going through seconds in two calls must agree with the direct conversion.
        const double seconds = convertDelayToSeconds(k.from, k.value, 48000, k.temperature);
        EXPECT_NEAR(convertSecondsToDelay(k.to, seconds, 48000, k.temperature), k.expected, 1e-7 * std::fabs(k.expected));
    }
}

TEST(Conversions, UnknownDelayUnitHasFactorZero)
{
    // A factor of zero shows differently by direction: seconds are multiplied by it and give 0,
    // while a delay is divided by it and gives infinity, without an exception.
    const auto unknown = static_cast<DELAYUNIT>(8);
    EXPECT_EQ(convertSecondsToDelay(unknown, 2.0, 48000, 20.0), 0.0);
    EXPECT_TRUE(std::isinf(convertDelayToSeconds(unknown, 2.0, 48000, 20.0)));
    EXPECT_EQ(convertDelay(MS, unknown, 2.0, 48000, 20.0), 0.0);
}

TEST(Conversions, Temperatures)
{
    struct Case {
        double value;
        TEMPERATUREUNIT from;
        TEMPERATUREUNIT to;
        double expected;
    };
    const auto unknown = static_cast<TEMPERATUREUNIT>(3);
    // Equal units return the value untouched, even when the unit is unknown, so 17.5 stays 17.5.
    // With just one unknown unit the result is 0.
    const Case cases[] = {
        {100.0, TEMPERATURE_CELSIUS, TEMPERATURE_FAHRENHEIT, 212.0},
        {212.0, TEMPERATURE_FAHRENHEIT, TEMPERATURE_CELSIUS, 100.0},
        {0.0, TEMPERATURE_KELVIN, TEMPERATURE_CELSIUS, -273.15},
        {0.0, TEMPERATURE_CELSIUS, TEMPERATURE_KELVIN, 273.15},
        {32.0, TEMPERATURE_FAHRENHEIT, TEMPERATURE_KELVIN, 273.15},
        {273.15, TEMPERATURE_KELVIN, TEMPERATURE_FAHRENHEIT, 32.0},
        {-40.0, TEMPERATURE_CELSIUS, TEMPERATURE_CELSIUS, -40.0},
        {17.5, unknown, unknown, 17.5},
        {17.5, unknown, TEMPERATURE_CELSIUS, 0.0},
        {17.5, TEMPERATURE_KELVIN, unknown, 0.0},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(convertTemperature(k.value, k.from, k.to), k.expected, 1e-9)
            << k.value << " from " << k.from << " to " << k.to;
}

TEST(Conversions, Voltages)
{
    // 0 dBu is sqrt(0.6) volts, about 0.7746. For a sine, the peak is sqrt(2) times the RMS value
    // and peak to peak is twice that.
    EXPECT_DOUBLE_EQ(calculate_dBu2Vrms(0.0), 0.7745966692414834);
    EXPECT_DOUBLE_EQ(calculate_Vrms2dBu(0.7745966692414834), 0.0);
    EXPECT_NEAR(calculate_Vrms2dBu(calculate_dBu2Vrms(4.0)), 4.0, 1e-12);
    EXPECT_DOUBLE_EQ(calculate_Vrms2Vpp(1.0), 2.8284271247461903);
    EXPECT_DOUBLE_EQ(calculate_Vpp2Vrms(2.8284271247461903), 1.0);
    EXPECT_DOUBLE_EQ(calculate_Vrms2Vpk(1.0), 1.4142135623730951);
    EXPECT_DOUBLE_EQ(calculate_Vpk2Vrms(1.4142135623730951), 1.0);
    // The logarithm of zero volts comes back as negative infinity, not as an error.
    EXPECT_EQ(calculate_Vrms2dBu(0.0), -std::numeric_limits<double>::infinity());
}

TEST(Conversions, AxisMappings)
{
    struct Case {
        const char* name;
        double (*map)(double, double, double, double, double);
        double value, domainMin, domainMax, rangeMin, rangeMax;
        double expected;
    };
    // Values outside the domain are clamped to its ends, and either interval may run downwards.
    // For lin2lin, 2 in 10..0 lies at (2 - 10) / (0 - 10) = 0.8, hence 80. For lin2log, 0.5 gives
    // 20 * 1000^0.5 = 632.46. For log2lin, 200 is one of three decades above 20, so a range of
    // 1..0 gives 2/3.
    const Case cases[] = {
        {"lin2lin", lin2lin, 5, 0, 10, 0, 100, 50},
        {"lin2lin", lin2lin, 15, 0, 10, 0, 100, 100},
        {"lin2lin", lin2lin, -5, 0, 10, 0, 100, 0},
        {"lin2lin", lin2lin, 5, 0, 10, 100, 0, 50},
        {"lin2lin", lin2lin, 2, 0, 10, 100, 0, 80},
        {"lin2lin", lin2lin, 2, 10, 0, 0, 100, 80},
        {"lin2lin", lin2lin, 12, 10, 0, 100, 0, 100},
        {"lin2log", lin2log, 0.5, 0, 1, 20, 20000, 632.4555320336759},
        {"lin2log", lin2log, 0, 0, 1, 20, 20000, 20},
        {"lin2log", lin2log, 1, 0, 1, 20, 20000, 20000},
        {"lin2log", lin2log, 2, 0, 1, 20, 20000, 20000},
        {"lin2log", lin2log, -1, 0, 1, 20, 20000, 20},
        {"lin2log", lin2log, 0, 0, 1, 20000, 20, 20000},
        {"lin2log", lin2log, 0.25, 1, 0, 20, 20000, 3556.5588200778},
        {"lin2log", lin2log, 0, 1, 0, 20000, 20, 20},
        {"log2lin", log2lin, 632.4555320336758, 20, 20000, 0, 1, 0.5},
        {"log2lin", log2lin, 20, 20, 20000, 0, 1, 0},
        {"log2lin", log2lin, 10, 20, 20000, 0, 1, 0},
        {"log2lin", log2lin, 40000, 20, 20000, 0, 1, 1},
        {"log2lin", log2lin, 200, 20, 20000, 1, 0, 2.0 / 3.0},
        {"log2lin", log2lin, 200, 20000, 20, 1, 0, 1.0 / 3.0},
        {"log2lin", log2lin, 20000, 20000, 20, 1, 0, 1},
    };
    // The tolerance is relative for large results but never below 1e-9, so that an expected 0 can
    // still be met.
    for (const Case& k : cases)
        EXPECT_NEAR(k.map(k.value, k.domainMin, k.domainMax, k.rangeMin, k.rangeMax), k.expected,
                    1e-9 * std::max(1.0, std::fabs(k.expected)))
            << k.name << "(" << k.value << ", " << k.domainMin << ", " << k.domainMax << ", " << k.rangeMin << ", "
            << k.rangeMax << ")";
}

TEST(Conversions, AxisMappingErrorTexts)
{
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The texts are compared exactly, including the trailing space after domainMax, the six
    // decimals and the missing "for" before rangeMin. The last row shows that log2lin checks its
    // value before it compares the domain ends.
    const Case cases[] = {
        {[] { lin2lin(1, 3, 3, 0, 1); }, "function lin2lin domainMin equals domainMax "},
        {[] { lin2log(0.5, 0, 1, 0, 1); }, "function lin2log invalid value rangeMin: 0.000000"},
        {[] { lin2log(0.5, 0, 1, -2.5, 1); }, "function lin2log invalid value rangeMin: -2.500000"},
        {[] { lin2log(0.5, 0, 1, 1, 0); }, "function lin2log invalid value for rangeMax: 0.000000"},
        {[] { lin2log(0.5, 2, 2, 1, 10); }, "function lin2log domainMin equals domainMax "},
        {[] { log2lin(1, 0, 1, 0, 1); }, "function log2lin invalid value for domainMin: 0.000000"},
        {[] { log2lin(1, 1, -3, 0, 1); }, "function log2lin invalid value for domainMax: -3.000000"},
        {[] { log2lin(-1, 1, 10, 0, 1); }, "function log2lin invalid value for value: -1.000000"},
        {[] { log2lin(1, 10, 10, 0, 1); }, "function log2lin domainMin equals domainMax "},
        // Validation order: the range of lin2log, then its domain.
        {[] { lin2log(0.5, 2, 2, 0, 0); }, "function lin2log invalid value rangeMin: 0.000000"},
        {[] { log2lin(0, 10, 10, 0, 1); }, "function log2lin invalid value for value: 0.000000"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(errorOf(k.call), k.message);
}

TEST(Conversions, OrderOfMagnitude)
{
    struct Case {
        double x;
        double expected;
    };
    // The result is the largest power of ten not above x: 999.9 still gives 100 and 0.05 gives
    // 0.01. Zero and negative input, which have no logarithm, give 0.
    const Case cases[] = {{350, 100}, {0.05, 0.01}, {1, 1}, {999.9, 100}, {0, 0}, {-5, 0}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(orderOfMagnitude(k.x), k.expected) << k.x;
}
