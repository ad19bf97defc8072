/*
 * Pins the enum conversions of the entity model from two sides. The first test feeds hand-picked
 * texts and out-of-range numbers to the parsers and to toString, and expects both to fall back to
 * the enum's MAX entry instead of failing. The second expands the enum lists themselves through
 * ROUND_TRIP, so a newly listed enumerator is covered without a new row here. Fixed totals at its
 * end catch changes that a list checked only against itself would let pass.
 */
#include <pelko-server/entity/Enumerations.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pelko::server;

TEST(Enumerations, NamesAndParsersUseTheExactTexts)
{
    // The parsers return different enum types. Wrapping each call in a function that yields
    // std::int32_t lets one table hold them all.
    struct Case {
        std::string what;
        std::function<std::int32_t()> value;
        std::int32_t expected;
    };
    // Matching is exact: case, a trailing space, a mere beginning or an added letter all miss. A
    // miss gives the MAX value, so "S" parses to 2 while "S " parses to 8, which is
    // DELAYUNITTYPE_MAX.
    const Case parse[] = {
        {"AmplifierState DISCOVERED", [] { return toAmplifierState("DISCOVERED"); }, 1},
        {"AmplifierState in lower case", [] { return toAmplifierState("discovered"); }, 3},
        {"ConnectionInterface USB_TBX", [] { return toConnectionInterface("USB_TBX"); }, 0},
        {"ConnectionInterface TCP_OCA", [] { return toConnectionInterface("TCP_OCA"); }, 1},
        {"ConnectionInterface only a beginning", [] { return toConnectionInterface("TCP"); }, 2},
        {"FirmwareUpdateState FW_ERROR", [] { return toFirmwareUpdateState("FW_ERROR"); }, 3},
        {"DelayUnitType S", [] { return toDelayUnitType("S"); }, 2},
        {"DelayUnitType ms", [] { return toDelayUnitType("ms"); }, 8},
        {"DelayUnitType SX", [] { return toDelayUnitType("SX"); }, 8},
        {"DelayUnitType empty", [] { return toDelayUnitType(""); }, 8},
        {"DelayUnitType with a space", [] { return toDelayUnitType("S "); }, 8},
        {"GEQFilterType GEQ_TYP_PROP_Q", [] { return toGEQFilterType("GEQ_TYP_PROP_Q"); }, 2},
        {"PEQFilterType NOTCH", [] { return toPEQFilterType("NOTCH"); }, 10},
        {"PEQSlopeType TWELVE_DB_SLOPE", [] { return toPEQSlopeType("TWELVE_DB_SLOPE"); }, 2},
        {"XOverFilterType LINKWZ24", [] { return toXOverFilterType("XOVER_TYP_LINKWZ24"); }, 17},
        {"XOverFilterType one letter changed", [] { return toXOverFilterType("XOVER_TYP_LINKWZ25"); }, 18},
        {"XOverFilterType one letter added", [] { return toXOverFilterType("XOVER_TYP_LINKWZ24A"); }, 18},
        {"TemperatureUnit FAHRENHEIT", [] { return toTemperatureUnit("FAHRENHEIT"); }, 1},
        {"TemperatureUnit celsius", [] { return toTemperatureUnit("celsius"); }, 2},
    };
    for (const auto& c : parse)
        EXPECT_EQ(c.value(), c.expected) << c.what;

    struct Name {
        std::string text;
        std::string expected;
    };
    // Numbers below zero and above MAX both print as the MAX name: for PEQFilterType, 11 is MAX
    // itself and 12 lies beyond it, yet the text is the same.
    const Name names[] = {
        {toString(static_cast<AmplifierState>(7)), "AMPLIFIERSTATE_MAX"},
        {toString(AMPLIFIERSTATE_MAX), "AMPLIFIERSTATE_MAX"},
        {toString(static_cast<ConnectionInterface>(-1)), "CONNECTIONINTERFACE_MAX"},
        {toString(FW_UPDATED), "FW_UPDATED"},
        {toString(static_cast<PEQFilterType>(11)), "PEQFILTERTYPE_MAX"},
        {toString(static_cast<PEQFilterType>(12)), "PEQFILTERTYPE_MAX"},
        {toString(XOVER_TYP_S12Q05), "XOVER_TYP_S12Q05"},
        {toString(CELSIUS), "CELSIUS"},
        {toString(static_cast<TemperatureUnit>(2)), "TEMPERATUREUNIT_MAX"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.text, n.expected);
}

// Every enumerator's text parses back to it, and the values run from 0 up to MAX.
#define ROUND_TRIP_VALUE(NAME, value)                                                              \
    EXPECT_EQ(static_cast<std::int32_t>(NAME), next++) << #NAME;                                   \
    EXPECT_EQ(toString(NAME), #NAME);                                                              \
    EXPECT_EQ(parse(#NAME), NAME);
// The list macro passes only NAME and value on, so the enum's parser is bound to the local name
// parse first. next must start at 0 and ends equal to MAX when the values have no gap.
#define ROUND_TRIP(Enum, MAX)                                                                         \
    {                                                                                                 \
        std::int32_t next = 0;                                                                        \
        const auto parse = [](const std::string& text) { return to##Enum(text); };                    \
        PELKO_ENUM_##Enum(ROUND_TRIP_VALUE) EXPECT_EQ(static_cast<std::int32_t>(MAX), next) << #Enum; \
        EXPECT_EQ(toString(MAX), #MAX);                                                               \
        ++count;                                                                                      \
    }

TEST(Enumerations, EveryEnumeratorRoundTrips)
{
    // Incremented once per expanded enum, so the expected 9 fails when an enum joins or leaves the
    // list.
    int count = 0;
    PELKO_ENUMERATIONS(ROUND_TRIP)
    EXPECT_EQ(count, 9);
    // Round trips still pass after an enumerator is added; these literal sizes do not.
    EXPECT_EQ(DELAYUNITTYPE_MAX, 8);
    EXPECT_EQ(XOVERFILTERTYPE_MAX, 18);
    EXPECT_EQ(PEQFILTERTYPE_MAX, 11);
}
