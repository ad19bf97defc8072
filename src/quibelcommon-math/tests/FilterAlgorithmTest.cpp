/*
 * Checks the Bode-plot calculation by plotting filters on small logarithmic grids and comparing
 * the curves at points where the level is known. A test builds its filters as local objects, puts
 * their addresses into a BodePlotCalculation and runs it, after which each item holds its own
 * magnitude and phase and the sum holds those of the items not bypassed. Because only pointers are
 * stored, a filter must outlive the last calculation that uses it, and a change to it shows in the
 * next run. Later tests cover errors, recalculating a single item and concurrent use.
 */
#include <quibelcommon-math/FilterAlgorithm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quibel::common;

namespace {

// This is the geometric mean of 20 and 20000, so it is the middle point of a three-point
// logarithmic grid over the default range.
const double kMiddleOf20To20000 = 632.4555320336759; // 20 * sqrt(1000)

// A default XOverFilter is bypassed, so the helper switches it on unless told otherwise. The
// category is a plain integer, which lets a test pass a value that names no band.
XOverFilter xover(XOVERTYPE type, double freq, std::int32_t category, bool bypass = false)
{
    XOverFilter x;
    x.bypass = bypass;
    x.type = type;
    x.freq = freq;
    x.category = category;
    return x;
}

// A grid whose first point is `first`, so a filter set there is evaluated at its own frequency.
BodePlotCalculation gridFrom(double first, std::int32_t points = 3)
{
    // The first grid point is the given frequency itself, so a level at the corner can be read
    // from index 0 without interpolation. From 1000 Hz, three points fall at 1000, about 4472 and
    // 20000 Hz.
    BodePlotCalculation c;
    c.minFrequency = first;
    c.maxFrequency = 20000.0;
    c.resolution = points;
    return c;
}

// Items are appended, not replaced: a second call on the same calculation would plot the first
// items again. Tests that replot call calculateBodePlotLogarithmic directly.
void run(BodePlotCalculation& c, std::vector<CalculationItem*> items)
{
    for (CalculationItem* item : items)
        c.items.emplace_back(item);
    FilterAlgorithm::calculateBodePlotLogarithmic(c);
}

// The calculation is taken by reference so that a test can inspect which curves were written
// before the exception.
std::string errorOf(BodePlotCalculation& c)
{
    try {
        FilterAlgorithm::calculateBodePlotLogarithmic(c);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Derives from CalculationItem but is neither an EqFilter nor an XOverFilter, so no filter design
// matches it.
struct Unknown : CalculationItem {};

} // namespace

TEST(FilterAlgorithm, DefaultCalculationYieldsAFlatSumOnTheFullGrid)
{
    BodePlotCalculation c;
    EXPECT_EQ(c.minFrequency, 20.0);
    EXPECT_EQ(c.maxFrequency, 20000.0);
    EXPECT_EQ(c.sampleRate, 48000.0);
    EXPECT_EQ(c.resolution, 4096);
    FilterAlgorithm::calculateBodePlotLogarithmic(c);
    EXPECT_TRUE(c.items.empty());
    EXPECT_EQ(c.sum.item, nullptr);
    // Exact comparison works here because with no items nothing is added to the zeros the sum
    // starts from.
    EXPECT_EQ(c.sum.magnitude, std::vector<double>(4096, 0.0));
    EXPECT_EQ(c.sum.phase, std::vector<double>(4096, 0.0));
}

TEST(FilterAlgorithm, FilterDescriptionDefaults)
{
    // A default filter is bypassed, so it adds nothing to the sum until it is switched on.
    EqFilter eq;
    EXPECT_TRUE(eq.bypass);
    EXPECT_EQ(eq.type, EQ_PEQ);
    EXPECT_EQ(eq.freq, 0.0);
    EXPECT_EQ(eq.quality, 0.5);
    EXPECT_EQ(eq.slope, SLOPE_NULL_SLOPE);
    // Without a slope argument the constructor chooses one by type: a high-pass gets six dB, while
    // a PEQ, which ignores its slope, gets the null slope.
    EXPECT_EQ(EqFilter(false, EQ_HIPASS, 100, 0, 1).slope, SLOPE_SIX_DB_SLOPE);
    EXPECT_EQ(EqFilter(false, EQ_PEQ, 100, 0, 1).slope, SLOPE_NULL_SLOPE);
    XOverFilter x;
    EXPECT_TRUE(x.bypass);
    EXPECT_EQ(x.type, XOVER_THRU);
    EXPECT_EQ(x.category, XOVERCATEGORY_LOPASS);
}

TEST(FilterAlgorithm, BadResolutionIsRefusedBeforeAnyCurveChanges)
{
    struct Case {
        std::int32_t resolution;
        const char* message;
    };
    // A single point cannot hold both ends of the range, and a negative count has no meaning. Zero
    // is accepted and has its own test below.
    const Case cases[] = {
        {1, "function calculateTwiddleFactorsLog invalid value for resolution: 1"},
        {-3, "function calculateTwiddleFactorsLog invalid value for resolution: -3"},
    };
    for (const Case& k : cases) {
        EqFilter eq(false, EQ_PEQ, 1000, 6, 1);
        BodePlotCalculation c;
        c.resolution = k.resolution;
        c.items.emplace_back(&eq);
        // The 42 is a marker: finding it intact after the exception proves that the resolution is
        // checked before an item's curve is resized or written.
        c.items[0].magnitude = {42.0};
        EXPECT_EQ(errorOf(c), k.message);
        EXPECT_EQ(c.items[0].magnitude, std::vector<double>{42.0});
        EXPECT_TRUE(c.sum.magnitude.empty());
    }
}

TEST(FilterAlgorithm, ResolutionZeroLeavesEveryCurveEmpty)
{
    EqFilter eq(false, EQ_PEQ, 1000, 6, 1);
    BodePlotCalculation c;
    // Unlike 1, zero points is a valid request. It must neither throw nor leave old values behind.
    c.resolution = 0;
    run(c, {&eq});
    EXPECT_TRUE(c.items[0].magnitude.empty());
    EXPECT_TRUE(c.items[0].phase.empty());
    EXPECT_TRUE(c.sum.magnitude.empty());
}

// The three-point grid is 20, 632.4555 and 20000 Hz: a boost centred on each point peaks there.
TEST(FilterAlgorithm, ThreePointGridAndBoostAtItsOwnFrequency)
{
    struct Case {
        EQTYPE type;
        double centre;
        std::size_t point;
        double gain;
    };
    // The grid index in each row belongs to its centre frequency. Boosts and cuts are both
    // covered, because a design may use different formulas for the two signs.
    const Case cases[] = {
        {EQ_PEQ, 20.0, 0, 6.0},
        {EQ_PEQ, kMiddleOf20To20000, 1, 6.0},
        {EQ_PEQ, 20000.0, 2, 6.0},
        {EQ_PEQ, kMiddleOf20To20000, 1, -6.0},
        {EQ_PROPORTIONAL_Q, kMiddleOf20To20000, 1, 6.0},
        {EQ_PROPORTIONAL_Q, kMiddleOf20To20000, 1, -6.0},
        {EQ_CONSTANT_Q, kMiddleOf20To20000, 1, 6.0},
        {EQ_CONSTANT_Q, kMiddleOf20To20000, 1, -6.0},
        {EQ_BANDPASS, kMiddleOf20To20000, 1, 6.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " at " << k.centre << " gain " << k.gain);
        EqFilter eq(false, k.type, k.centre, k.gain, 1.4);
        BodePlotCalculation c;
        c.resolution = 3;
        run(c, {&eq});
        ASSERT_EQ(c.items[0].magnitude.size(), 3u);
        EXPECT_NEAR(c.items[0].magnitude[k.point], k.gain, 1e-4);
        // At its centre such a filter has a purely real, positive response, so the phase is zero
        // however large the gain.
        EXPECT_NEAR(c.items[0].phase[k.point], 0.0, 1e-6);
        // The other two points lie far from the centre.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == k.point)
                continue;
            // A boost must have fallen by more than 0.5 dB at the other points and a cut must have
            // risen by as much. For a gain of -6 they have to lie above -5.5. This catches a
            // filter that changes the level everywhere.
            if (k.gain > 0)
                EXPECT_LT(c.items[0].magnitude[i], k.gain - 0.5) << "point " << i;
            else
                EXPECT_GT(c.items[0].magnitude[i], k.gain + 0.5) << "point " << i;
        }
    }
}

// One calculation object replotted with a different grid each time: the curves follow every change.
TEST(FilterAlgorithm, ReplottingFollowsEveryGridParameter)
{
    struct Case {
        double minFrequency;
        double maxFrequency;
        double sampleRate;
        std::int32_t resolution;
    };
    // Each row changes one parameter of the row before: minimum, maximum, sample rate, then
    // resolution. The last row repeats its predecessor, so an unchanged grid is covered as well.
    const Case cases[] = {
        {20, 20000, 48000, 64}, {100, 20000, 48000, 64}, {100, 10000, 48000, 64},
        {100, 10000, 96000, 64}, {100, 10000, 96000, 17}, {100, 10000, 96000, 17},
    };
    // Both filters and the calculation live outside the loop, so anything kept from one grid is
    // still there when the next is plotted. Assigning to a filter keeps its address, and the
    // stored pointers stay valid.
    EqFilter atMin;
    EqFilter atMax;
    BodePlotCalculation c;
    c.items.emplace_back(&atMin);
    c.items.emplace_back(&atMax);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.minFrequency << " " << k.maxFrequency << " " << k.sampleRate << " "
                                        << k.resolution);
        // One filter sits on each end of the grid. If the sines and cosines were left over from
        // the previous row, the peaks would miss the first or last point and the 6 dB checks would
        // fail.
        atMin = EqFilter(false, EQ_PEQ, k.minFrequency, 6, 2);
        atMax = EqFilter(false, EQ_PEQ, k.maxFrequency, 6, 2);
        c.minFrequency = k.minFrequency;
        c.maxFrequency = k.maxFrequency;
        c.sampleRate = k.sampleRate;
        c.resolution = k.resolution;
        FilterAlgorithm::calculateBodePlotLogarithmic(c);
        ASSERT_EQ(c.items[1].magnitude.size(), static_cast<std::size_t>(k.resolution));
        EXPECT_NEAR(c.items[0].magnitude.front(), 6.0, 1e-4);
        EXPECT_NEAR(c.items[1].magnitude.back(), 6.0, 1e-4);
    }
}

TEST(FilterAlgorithm, NotchCutsDeepAtItsFrequency)
{
    // The gain is 0 because the depth of a notch does not come from it. At the centre the response
    // is zero in theory and rounding decides how deep it gets, so only an upper bound is checked.
    EqFilter eq(false, EQ_NOTCH, kMiddleOf20To20000, 0, 2);
    BodePlotCalculation c;
    c.resolution = 3;
    run(c, {&eq});
    EXPECT_LT(c.items[0].magnitude[1], -100.0);
    EXPECT_NEAR(c.items[0].magnitude[0], 0.0, 0.01);
}

TEST(FilterAlgorithm, ZeroGainPeqIsFlatWhateverItsQuality)
{
    // At 0 dB the numerator and denominator of a PEQ are the same, so they cancel at every
    // frequency and the quality has no effect.
    for (double q : {0.3, 1.0, 12.0}) {
        EqFilter eq(false, EQ_PEQ, 1000, 0, q);
        BodePlotCalculation c;
        c.resolution = 256;
        run(c, {&eq});
        for (std::size_t i = 0; i < 256; ++i) {
            // ASSERT stops at the first wrong point, where EXPECT could report up to 256 of them.
            ASSERT_NEAR(c.items[0].magnitude[i], 0.0, 1e-9) << "Q " << q << " point " << i;
            ASSERT_NEAR(c.items[0].phase[i], 0.0, 1e-7) << "Q " << q << " point " << i;
        }
    }
}

// Level of each crossover at its own frequency, the same for low- and high-pass.
TEST(FilterAlgorithm, CrossoverLevelAtItsCorner)
{
    struct Case {
        XOVERTYPE type;
        double dB;
    };
    // A second-order section has a gain equal to its Q at the corner, so Q 0.5 gives 20 *
    // log10(0.5) = -6.0206 dB, Q 1.0 gives 0 and Q 2.0 gives +6.0206. Butterworth filters of any
    // order are at half power there, -3.0103 dB. The 24 dB Linkwitz filter is two Butterworth
    // sections in a row, which doubles that to -6.0206.
    const Case cases[] = {
        {XOVER_THRU, 0.0},
        {XOVER_SIX_DB, -3.0103},
        {XOVER_TWELVE_DB_Q_05, -6.0206},
        {XOVER_TWELVE_DB_Q_06, -4.4370},
        {XOVER_TWELVE_DB_Q_07, -3.0980},
        {XOVER_TWELVE_DB_Q_08, -1.9382},
        {XOVER_TWELVE_DB_Q_10, 0.0},
        {XOVER_TWELVE_DB_Q_12, 1.5836},
        {XOVER_TWELVE_DB_Q_15, 3.5218},
        {XOVER_TWELVE_DB_Q_20, 6.0206},
        {XOVER_BESSEL_TWELVE_DB, -2.9137},
        {XOVER_BUTTERWORTH_TWELVE_DB, -3.0103},
        {XOVER_LINKWITZ_TWELVE_DB, -6.0206},
        {XOVER_BESSEL_EIGHTEEN_DB, -3.0099},
        {XOVER_BUTTERWORTH_EIGHTEEN_DB, -3.0103},
        {XOVER_BESSEL_TWENTYFOUR_DB, -3.0108},
        {XOVER_BUTTERWORTH_TWENTYFOUR_DB, -3.0109},
        {XOVER_LINKWITZ_TWENTYFOUR_DB, -6.0206},
    };
    for (const Case& k : cases) {
        for (std::int32_t category : {XOVERCATEGORY_LOPASS, XOVERCATEGORY_HIPASS}) {
            SCOPED_TRACE(testing::Message() << "type " << k.type << " category " << category);
            XOverFilter x = xover(k.type, 1000.0, category);
            BodePlotCalculation c = gridFrom(1000.0);
            run(c, {&x});
            EXPECT_NEAR(c.items[0].magnitude[0], k.dB, 1e-4);
        }
    }
}

TEST(FilterAlgorithm, CrossoverCategoryPicksTheBand)
{
    struct Case {
        std::int32_t category;
        bool passesLows;
    };
    // A category that names neither band, here 7, acts as a low-pass instead of raising an error.
    const Case cases[] = {{XOVERCATEGORY_LOPASS, true}, {XOVERCATEGORY_HIPASS, false}, {7, true}};
    for (const Case& k : cases) {
        XOverFilter x = xover(XOVER_LINKWITZ_TWENTYFOUR_DB, 2000.0, k.category);
        BodePlotCalculation c;
        c.resolution = 2; // 20 Hz and 20 kHz
        run(c, {&x});
        const double low = c.items[0].magnitude[0];
        const double high = c.items[0].magnitude[1];
        if (k.passesLows) {
            EXPECT_NEAR(low, 0.0, 0.01) << "category " << k.category;
            EXPECT_LT(high, -40.0) << "category " << k.category;
        } else {
            // The limit is stricter for the high-pass because 20 Hz is two decades below the
            // corner, while 20 kHz is only one decade above it.
            EXPECT_LT(low, -60.0) << "category " << k.category;
            EXPECT_NEAR(high, 0.0, 0.01) << "category " << k.category;
        }
    }
}

TEST(FilterAlgorithm, ShelvesAndPassFiltersReachTheirLevelsAtTheEnds)
{
    struct Case {
        EQTYPE type;
        SLOPETYPE slope;
        double gain;
        double at20Hz;
        double at20kHz;
        double tolerance;
    };
    // Corner 1 kHz, Q 0.707.
    const Case cases[] = {
        {EQ_LOSHELV, SLOPE_SIX_DB_SLOPE, 6.0, 6.0, 0.0, 0.1},
        {EQ_LOSHELV, SLOPE_SIX_DB_SLOPE, -6.0, -6.0, 0.0, 0.1},
        {EQ_LOSHELV, SLOPE_TWELVE_DB_SLOPE, 6.0, 6.0, 0.0, 0.01},
        {EQ_LOSHELV, SLOPE_TWELVE_DB_SLOPE, -6.0, -6.0, 0.0, 0.01},
        {EQ_HISHELV, SLOPE_SIX_DB_SLOPE, 6.0, 0.0, 6.0, 0.1},
        {EQ_HISHELV, SLOPE_SIX_DB_SLOPE, -6.0, 0.0, -6.0, 0.1},
        {EQ_HISHELV, SLOPE_TWELVE_DB_SLOPE, 6.0, 0.0, 6.0, 0.01},
        {EQ_HISHELV, SLOPE_TWELVE_DB_SLOPE, -6.0, 0.0, -6.0, 0.01},
        {EQ_ALLPASS, SLOPE_SIX_DB_SLOPE, 6.0, 0.0, 0.0, 1e-9},
        {EQ_ALLPASS, SLOPE_TWELVE_DB_SLOPE, 6.0, 0.0, 0.0, 1e-9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " slope " << k.slope << " gain " << k.gain);
        EqFilter eq(false, k.type, 1000.0, k.gain, 0.707, k.slope);
        BodePlotCalculation c;
        // Two points are just the ends of the range, 20 Hz and 20 kHz, far enough from 1 kHz for a
        // shelf to level out.
        c.resolution = 2;
        run(c, {&eq});
        EXPECT_NEAR(c.items[0].magnitude[0], k.at20Hz, k.tolerance);
        EXPECT_NEAR(c.items[0].magnitude[1], k.at20kHz, k.tolerance);
    }

    // Pass filters at their corner; a twelve-dB pass filter with Q 1/sqrt(2) is a Butterworth.
    struct Corner {
        EQTYPE type;
        SLOPETYPE slope;
        double dB;
    };
    const Corner corners[] = {
        {EQ_HIPASS, SLOPE_SIX_DB_SLOPE, -3.0103},
        {EQ_HIPASS, SLOPE_TWELVE_DB_SLOPE, -3.0103},
        {EQ_LOPASS, SLOPE_SIX_DB_SLOPE, -3.0103},
        {EQ_LOPASS, SLOPE_TWELVE_DB_SLOPE, -3.0103},
    };
    for (const Corner& k : corners) {
        // With this Q the twelve-dB filter has a corner gain of 0.7071, which is -3.0103 dB and
        // equals the level of a first-order filter. One expected value therefore serves both
        // slopes.
        EqFilter eq(false, k.type, 1000.0, 0, 0.7071067811865476, k.slope);
        BodePlotCalculation c = gridFrom(1000.0);
        run(c, {&eq});
        EXPECT_NEAR(c.items[0].magnitude[0], k.dB, 1e-4) << "type " << k.type << " slope " << k.slope;
    }
}

TEST(FilterAlgorithm, BypassedItemsHaveCurvesButStayOutOfTheSum)
{
    // The bypassed boost is larger than the active one, so if it leaked into the sum the
    // difference would be plain.
    EqFilter bypassed(true, EQ_PEQ, kMiddleOf20To20000, 6, 1);
    EqFilter active(false, EQ_PEQ, kMiddleOf20To20000, 3, 1);
    XOverFilter bypassedXover = xover(XOVER_LINKWITZ_TWENTYFOUR_DB, 1000, XOVERCATEGORY_LOPASS, true);
    BodePlotCalculation c;
    c.resolution = 3;
    run(c, {&bypassed, &active, &bypassedXover});
    EXPECT_NEAR(c.items[0].magnitude[1], 6.0, 1e-4);
    EXPECT_LT(c.items[2].magnitude[2], -40.0);
    // The sum must match exactly: one curve added to zeros is that curve, without rounding.
    EXPECT_EQ(c.sum.magnitude, c.items[1].magnitude);
    EXPECT_EQ(c.sum.phase, c.items[1].phase);

    active.bypass = true;
    // The second run must start the sum from zero again. If it added to the earlier result, the 3
    // dB boost would still be there.
    FilterAlgorithm::calculateBodePlotLogarithmic(c);
    EXPECT_EQ(c.sum.magnitude, std::vector<double>(3, 0.0));
    EXPECT_EQ(c.sum.phase, std::vector<double>(3, 0.0));
}

TEST(FilterAlgorithm, SumAddsCurvesPointByPointWithoutWrappingThePhase)
{
    EqFilter peq(false, EQ_PEQ, 1000, 6, 1);
    XOverFilter low = xover(XOVER_BUTTERWORTH_TWELVE_DB, 5000, XOVERCATEGORY_LOPASS);
    EqFilter allpassA(false, EQ_ALLPASS, 1000, 0, 0.707, SLOPE_TWELVE_DB_SLOPE);
    // Two equal all-passes are used because one stays within 180 degrees by definition. Close to
    // the centre each turns by nearly 180 degrees, so together they go well past it.
    EqFilter allpassB = allpassA;
    BodePlotCalculation c;
    c.resolution = 512;
    run(c, {&peq, &low, &allpassA, &allpassB});
    bool beyond180 = false;
    for (std::size_t i = 0; i < 512; ++i) {
        // The expected value is built in item order starting from zero, since floating-point
        // addition in another order could round differently and break the exact comparison.
        double magnitude = 0.0;
        double phase = 0.0;
        for (const auto& item : c.items) {
            magnitude += item.magnitude[i];
            phase += item.phase[i];
            // Each item's own phase stays within 180 degrees. Only the sum over items may leave
            // that range.
            ASSERT_LE(std::fabs(item.phase[i]), 180.0);
        }
        ASSERT_EQ(c.sum.magnitude[i], magnitude);
        ASSERT_EQ(c.sum.phase[i], phase);
        // Without this flag the test would also pass for curves that never reach 180 degrees,
        // where wrapping and not wrapping look the same.
        beyond180 = beyond180 || std::fabs(c.sum.phase[i]) > 180.0;
    }
    EXPECT_TRUE(beyond180) << "two all-passes near their centre should sum past 180 degrees";
}

// Past its corner each section of a 24 dB low-pass turns by more than 90 degrees; the running
// sum of the two is wrapped back into range (e.g. -234 becomes +126).
TEST(FilterAlgorithm, SecondSectionWrapsTheRunningPhase)
{
    XOverFilter x = xover(XOVER_LINKWITZ_TWENTYFOUR_DB, 1000, XOVERCATEGORY_LOPASS);
    BodePlotCalculation c;
    // The whole grid lies above the corner. At 2000 Hz each section turns by about -137 degrees,
    // so the running phase of -274 becomes +86, and at 4000 Hz it ends near +40. Without wrapping
    // both values would be negative.
    c.minFrequency = 2000;
    c.maxFrequency = 4000;
    c.resolution = 2;
    run(c, {&x});
    for (double p : c.items[0].phase) {
        EXPECT_GT(p, 0.0);
        EXPECT_LE(p, 180.0);
    }
}

TEST(FilterAlgorithm, InvalidSlopesAndUnknownItemsThrow)
{
    struct Case {
        EQTYPE type;
        const char* message;
    };
    const Case cases[] = {
        {EQ_LOSHELV, "loshelv invalid slope"}, {EQ_HISHELV, "hishelv invalid slope"},
        {EQ_HIPASS, "hipass invalid slope"},   {EQ_LOPASS, "lopass invalid slope"},
        {EQ_ALLPASS, "allpass invalid slope"},
    };
    for (const Case& k : cases) {
        // Slope 3 is cast in because no enumerator fits. Each type that depends on the slope names
        // itself in its message.
        EqFilter eq(false, k.type, 1000, 3, 1, static_cast<SLOPETYPE>(3));
        BodePlotCalculation c;
        c.resolution = 8;
        c.items.emplace_back(&eq);
        EXPECT_EQ(errorOf(c), k.message);
    }

    EqFilter peq(false, EQ_PEQ, 1000, 3, 1, static_cast<SLOPETYPE>(3));
    BodePlotCalculation ignored;
    ignored.resolution = 8;
    ignored.items.emplace_back(&peq);
    EXPECT_EQ(errorOf(ignored), "no error") << "a PEQ ignores its slope";

    Unknown unknown;
    // An item of an unknown type and a null pointer must end in the same message, so a null entry
    // is reported and not dereferenced.
    for (CalculationItem* item : {static_cast<CalculationItem*>(&unknown), static_cast<CalculationItem*>(nullptr)}) {
        BodePlotCalculation c;
        c.resolution = 8;
        // A valid item goes first to show how far the calculation gets: its curve of 8 points is
        // complete, while the sum, which needs every item, is still empty.
        c.items.emplace_back(&peq);
        c.items.emplace_back(item);
        EXPECT_EQ(errorOf(c), "dynamic_cast: no matching type for CalculationItem");
        EXPECT_EQ(c.items[0].magnitude.size(), 8u) << "entries before the bad one keep their curves";
        EXPECT_TRUE(c.sum.magnitude.empty());
    }
}

// Nothing to design: such items draw flat and leave the sum finite.
TEST(FilterAlgorithm, UndesignableFiltersAreUnity)
{
    // A null slope differs from the invalid slope 3: it gives a flat line and no exception. The
    // same holds for equalizer types 10 and -1 and for crossover type 18, which match no design.
    // The gain of 6 would show up if one of them were designed after all.
    EqFilter slopeZero[] = {
        EqFilter(false, EQ_LOSHELV, 1000, 6, 1, SLOPE_NULL_SLOPE),
        EqFilter(false, EQ_HISHELV, 1000, 6, 1, SLOPE_NULL_SLOPE),
        EqFilter(false, EQ_HIPASS, 1000, 6, 1, SLOPE_NULL_SLOPE),
        EqFilter(false, EQ_LOPASS, 1000, 6, 1, SLOPE_NULL_SLOPE),
        EqFilter(false, EQ_ALLPASS, 1000, 6, 1, SLOPE_NULL_SLOPE),
        EqFilter(false, static_cast<EQTYPE>(10), 1000, 6, 1, SLOPE_SIX_DB_SLOPE),
        EqFilter(false, static_cast<EQTYPE>(-1), 1000, 6, 1, SLOPE_SIX_DB_SLOPE),
    };
    XOverFilter unknownXover = xover(static_cast<XOVERTYPE>(18), 1000, XOVERCATEGORY_HIPASS);
    BodePlotCalculation c;
    c.resolution = 64;
    std::vector<CalculationItem*> items;
    for (EqFilter& eq : slopeZero)
        items.push_back(&eq);
    items.push_back(&unknownXover);
    run(c, items);
    for (std::size_t n = 0; n < c.items.size(); ++n) {
        // Exact zeros are expected, as a response of one gives 0 dB and 0 degrees without rounding
        // error.
        EXPECT_EQ(c.items[n].magnitude, std::vector<double>(64, 0.0)) << "item " << n;
        EXPECT_EQ(c.items[n].phase, std::vector<double>(64, 0.0)) << "item " << n;
    }
    EXPECT_EQ(c.sum.magnitude, std::vector<double>(64, 0.0));
}

// One item changed and recalculated alone: every curve and the sum are bit for bit those of a
// full calculation; without kept curves of the grid's size everything is calculated.
TEST(FilterAlgorithm, RecalculatingOneItemGivesTheFullCalculation)
{
    // Ten bands an octave apart run from 31.5 to 16128 Hz, with gains from -6 to 7.5 dB. Band 3 is
    // bypassed. The vector is filled before addresses of its elements are taken, since growing it
    // later would move them.
    std::vector<EqFilter> bands;
    for (int i = 0; i < 10; ++i)
        bands.emplace_back(i == 3, EQ_PEQ, 31.5 * std::pow(2.0, i), -6.0 + 1.5 * i, 1.4);
    XOverFilter high = xover(XOVER_LINKWITZ_TWENTYFOUR_DB, 80, XOVERCATEGORY_HIPASS);
    struct Case {
        const char* name;
        bool calculatedBefore;
        bool itemAdded;
        std::size_t changed;
    };
    // Index 10 is the crossover, which is added after the ten bands. In the last two rows the kept
    // curves are missing altogether or missing for one item, so updating the named item alone
    // would not be enough.
    const Case cases[] = {
        {"a band", true, false, 2},
        {"the bypassed band", true, false, 3},
        {"the crossover", true, false, 10},
        {"nothing kept yet", false, false, 5},
        {"an item added since", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BodePlotCalculation kept;
        kept.resolution = 1024;
        for (auto& b : bands)
            kept.items.emplace_back(&b);
        kept.items.emplace_back(&high);
        if (c.calculatedBefore)
            FilterAlgorithm::calculateBodePlotLogarithmic(kept);
        // Added after the first calculation, this item has no curve yet, although the changed
        // index is 0. Recalculating must notice that and fill it in too.
        EqFilter extra(false, EQ_HISHELV, 5000, 3, 0.7);
        if (c.itemAdded)
            kept.items.emplace_back(&extra);
        // These changes remain for the following rows. That does no harm, because the kept and the
        // full calculation point to the same filters.
        if (c.changed < bands.size())
            bands[c.changed].gain += 4.5;
        else
            high.freq = 120;
        FilterAlgorithm::recalculateBodePlotItem(kept, c.changed);

        BodePlotCalculation full;
        full.resolution = kept.resolution;
        // The reference takes only the pointers, not the curves, so it has to calculate everything
        // from the current settings.
        for (const auto& entry : kept.items)
            full.items.emplace_back(entry.item);
        FilterAlgorithm::calculateBodePlotLogarithmic(full);
        for (std::size_t n = 0; n < full.items.size(); ++n) {
            EXPECT_EQ(kept.items[n].magnitude, full.items[n].magnitude) << n;
            EXPECT_EQ(kept.items[n].phase, full.items[n].phase) << n;
        }
        // Equality to the last bit means the sum has to be added up again from the curves.
        // Subtracting the old curve and adding the new one could leave a rounding difference.
        EXPECT_EQ(kept.sum.magnitude, full.sum.magnitude);
        EXPECT_EQ(kept.sum.phase, full.sum.phase);
    }
}

TEST(FilterAlgorithm, ThreadsCalculateAtOnceWithoutDisturbingEachOther)
{
    // Filters and calculation are local to each call, so the threads share nothing here except
    // what the calculation itself may keep between calls.
    auto calculate = [](std::int32_t resolution) {
        EqFilter peq(false, EQ_PEQ, 1000, 6, 2);
        XOverFilter high = xover(XOVER_LINKWITZ_TWENTYFOUR_DB, 80, XOVERCATEGORY_HIPASS);
        BodePlotCalculation c;
        c.resolution = resolution;
        run(c, {&peq, &high});
        return c.sum.magnitude;
    };
    // The reference curves are made before a thread starts. The two resolutions need different
    // grids, so a grid shared without care would give a wrong length or wrong values.
    const std::vector<double> expectedA = calculate(4096);
    const std::vector<double> expectedB = calculate(333);
    bool sameA = true;
    bool sameB = true;
    // Each flag is written by one thread and read only after join, so it needs no lock. Once a
    // comparison fails, && skips the remaining calculations and the flag stays false.
    std::thread a([&] {
        for (int i = 0; i < 50; ++i)
            sameA = sameA && calculate(4096) == expectedA;
    });
    std::thread b([&] {
        for (int i = 0; i < 200; ++i)
            sameB = sameB && calculate(333) == expectedB;
    });
    a.join();
    b.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}
