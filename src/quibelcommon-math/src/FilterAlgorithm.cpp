/*
 * Designs biquad sections from equaliser and crossover settings and evaluates them on a
 * logarithmic frequency grid, giving a dB and a degree curve per item and their sum. A calculation
 * first sets up the thread's grid, then calculateItem picks designEq or designXOver by dynamic
 * type and hands the sections that are not unity to the kernel, and sumItems adds the curves last.
 * The grid must match the calculation before a view of it is built, as the view only holds
 * pointers into its tables. Recalculating one item reuses the other items' stored curves and
 * rebuilds the sum from all of them.
 */
#include <quibelcommon-math/FilterAlgorithm.h>

#include "SectionKernel.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quibel::common {

// The virtual destructor makes the type polymorphic, which the dynamic_cast dispatch below depends
// on.
CalculationItem::~CalculationItem() = default;

// Starts bypassed, so contributes keeps it out of the sum until the caller enables it.
EqFilter::EqFilter() : EqFilter(true, EQ_PEQ, 0.0, 0.0, 0.5, SLOPE_NULL_SLOPE) {}

EqFilter::EqFilter(bool bypass, EQTYPE type, double freq, double gain, double quality)
    : EqFilter(bypass, type, freq, gain, quality, type != EQ_PEQ ? SLOPE_SIX_DB_SLOPE : SLOPE_NULL_SLOPE)
{
}

EqFilter::EqFilter(bool bypass, EQTYPE type, double freq, double gain, double quality, SLOPETYPE slope)
    : CalculationItem(bypass), type(type), freq(freq), gain(gain), quality(quality), slope(slope)
{
}

EqFilter::~EqFilter() = default;

XOverFilter::XOverFilter() : CalculationItem(true), type(XOVER_THRU), freq(0.0), category(XOVERCATEGORY_LOPASS) {}

XOverFilter::~XOverFilter() = default;

namespace {

// The design formulas are tuned to these literals; they are not recomputed from ln 10.
constexpr double kPi = 3.141592653589793;
constexpr double kSqrt2 = 1.4142135623730951;
// ln(10) / 20, so exp(gain * kGainToV) is the amplitude ratio of a dB gain; kGainToA is half of it
// and gives the square root of that ratio. For 6 dB they give about 1.995 and 1.413.
constexpr double kGainToV = 0.11512925465;
constexpr double kGainToA = 0.057564627324851;

// Passes the signal unchanged; it also fills the unused second section of a Pair.
constexpr Coefficients kUnity{0.0, 0.0, 1.0, 0.0, 0.0};

// The grid's sines and cosines, shared by every section of one calculation. Kept per thread so
// that repeated plots do not reallocate and two threads can plot at once.
struct Grid {
    // What the table was computed for; the same grid is not computed again.
    std::int32_t n = -1;
    double minFrequency = 0.0;
    double maxFrequency = 0.0;
    double fs = 0.0;
    std::vector<double> sin1;
    std::vector<double> sin2;
    std::vector<double> cos1;
    std::vector<double> cos2;
};

thread_local Grid grid;

void calculateTwiddleFactorsLog(std::int32_t n, double minFrequency, double maxFrequency, double fs)
{
    // One point would divide by n - 1 = 0 below. Zero is accepted and gives empty tables and
    // curves.
    if (n < 0 || n == 1)
        throw std::runtime_error("function calculateTwiddleFactorsLog invalid value for resolution: " +
                                 std::to_string(n));
    if (n == grid.n && minFrequency == grid.minFrequency && maxFrequency == grid.maxFrequency && fs == grid.fs)
        return;
    const auto size = static_cast<std::size_t>(n);
    grid.n = -1; // not valid until filled
    grid.sin1.resize(size);
    grid.sin2.resize(size);
    grid.cos1.resize(size);
    grid.cos2.resize(size);
    const double logSpan = std::log(maxFrequency) - std::log(minFrequency);
    for (std::int32_t i = 0; i < n; ++i) {
        // Evenly spaced in the logarithm: 20 to 20000 Hz with n = 4 gives 20, 200, 2000 and 20000.
        const double f = minFrequency * std::exp(i * logSpan / (n - 1));
        // Radians per sample. The tables hold w and 2w because a biquad has terms in z^-1 and
        // z^-2.
        const double w = 2.0 * f * (kPi / fs);
        grid.sin1[i] = std::sin(w);
        grid.sin2[i] = std::sin(2.0 * w);
        grid.cos1[i] = std::cos(w);
        grid.cos2[i] = std::cos(2.0 * w);
    }
    // Set only once the tables are full: if a resize throws, n stays -1 and the next call fills
    // them again.
    grid.n = n;
    grid.minFrequency = minFrequency;
    grid.maxFrequency = maxFrequency;
    grid.fs = fs;
}

bool isUnity(const Coefficients& c)
{
    // Exact comparison is enough, since flat designs return kUnity itself; a section that is
    // merely close to it is evaluated like any other.
    return c.a1 == 0.0 && c.a2 == 0.0 && c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0;
}

// Common terms of one filter at the calculation's sample rate.
struct Terms {
    // K is the prewarped frequency of the bilinear transform: at a quarter of the sample rate it
    // is 1 and w0 is pi / 2. cw is the cosine of half of w0, not of w0.
    Terms(double f, double gain, double fs)
        : K(std::tan(kPi * f / fs)),
          w0(2.0 * kPi * f / fs),
          cw(std::cos(kPi * f / fs)),
          V(std::exp(gain * kGainToV)),
          A(std::exp(gain * kGainToA))
    {
    }
    double K;
    double w0;
    double cw;
    double V;
    double A;
};

// First-order high-pass with its zero at 0 Hz; dividing by d makes the gain exactly 1 at half the
// sample rate. p scales K and so shifts the corner.
Coefficients highPass1(double K, double p)
{
    const double d = 1.0 + p * K;
    return {(d - 2.0) / d, 0.0, 1.0 / d, -1.0 / d, 0.0};
}

// Mirror of highPass1: the zero lies at half the sample rate and the gain at 0 Hz is 1.
Coefficients lowPass1(double K, double p)
{
    const double b = K / (K + p);
    return {(K - p) / (K + p), 0.0, b, b, 0.0};
}

// High-pass counterpart of the prototype 1 / (1 + p s + q s^2), so p is 1/Q when q is 1. b0 is
// derived from a1 and a2 to make the gain 1 at half the sample rate.
Coefficients highPass2(double K, double p, double q)
{
    const double den = 1.0 + p * K + q * K * K;
    const double a1 = 2.0 * (q * K * K - 1.0) / den;
    const double a2 = (den - 2.0 * p * K) / den;
    const double b0 = (1.0 - a1 + a2) * 0.25;
    return {a1, a2, b0, -2.0 * b0, b0};
}

// Same p and q as highPass2, with b0 chosen for a gain of 1 at 0 Hz. K = 1, p = 1.4142 and q = 1
// give den = 3.4142, a1 = 0, a2 = 0.1716 and b0 = 0.2929.
Coefficients lowPass2(double K, double p, double q)
{
    const double den = K * K + p * K + q;
    const double a1 = 2.0 * (K * K - q) / den;
    const double a2 = (den - 2.0 * p * K) / den;
    const double b0 = (1.0 + a1 + a2) * 0.25;
    return {a1, a2, b0, 2.0 * b0, b0};
}

// Shared shape of the two parametric types: m and d set the boost or cut.
Coefficients peaking(double K, double m, double d)
{
    // The numerator differs from the denominator only by m in place of d, so the gain is 1 at 0 Hz
    // and at half the sample rate, and m / d at the centre frequency.
    const double e = 1.0 + d + K * K;
    const double a1 = 2.0 * (K * K - 1.0) / e;
    return {a1, (1.0 - d + K * K) / e, (1.0 + m + K * K) / e, a1, (1.0 - m + K * K) / e};
}

Coefficients designEq(const EqFilter& eq, double fs)
{
    const Terms t(eq.freq, eq.gain, fs);
    const double K = t.K;
    const double V = t.V;
    const double Q = eq.quality;

    // Called only for the types that read the slope; the parametric, band-pass and notch types
    // ignore it.
    auto checkSlope = [&](const char* message) {
        if (eq.slope != SLOPE_NULL_SLOPE && eq.slope != SLOPE_SIX_DB_SLOPE && eq.slope != SLOPE_TWELVE_DB_SLOPE)
            throw std::runtime_error(message);
    };

    switch (eq.type) {
    case EQ_PEQ: {
        const double Qc = Q * t.cw;
        // m / d is V in both branches. A cut swaps numerator and denominator of the equal boost,
        // so +6 dB and -6 dB at the same frequency and quality cancel out.
        if (V < 1.0)
            return peaking(K, K / Qc, K / (Qc * V));
        return peaking(K, V * K / Qc, K / Qc);
    }
    case EQ_PROPORTIONAL_Q: {
        const double Qc = Q * t.cw;
        // The two literals are reciprocals, so here too a cut is the exact counterpart of the
        // boost, up to their rounding, and m / d is V.
        if (V < 1.0)
            return peaking(K, V * K / (Qc * 0.251188643150958), K / (Qc * 0.251188643150958));
        return peaking(K, 3.98107170553497 * K / Qc, 3.98107170553497 * K / (Qc * V));
    }
    case EQ_CONSTANT_Q: {
        const double A = t.A;
        // alpha is multiplied by A in the numerator and divided by A in the denominator, so the
        // centre gain is A * A, which is V.
        const double alpha = 0.5 * std::sin(t.w0) / (Q * t.cw / A);
        const double den = 1.0 + alpha / A;
        const double a1 = -2.0 * std::cos(t.w0) / den;
        return {a1, (1.0 - alpha / A) / den, (1.0 + alpha * A) / den, a1, (1.0 - alpha * A) / den};
    }
    case EQ_BANDPASS: {
        const double s = std::sin(kPi * eq.freq / fs);
        const double den = s + Q;
        // The numerator b0 * (1 - z^-2) is zero at 0 Hz and at half the sample rate; at the centre
        // frequency the gain is V.
        const double b0 = V * s / den;
        return {-2.0 * Q * std::cos(t.w0) / den, (Q - s) / den, b0, 0.0, -b0};
    }
    case EQ_NOTCH: {
        const double s = std::sin(kPi * eq.freq / fs);
        const double den = s + Q;
        // The numerator is zero at the centre frequency, and V is the gain far from it, at 0 Hz
        // and at half the sample rate.
        const double b0 = V * Q / den;
        return {-2.0 * Q * std::cos(t.w0) / den, (Q - s) / den, b0, -2.0 * Q * V * std::cos(t.w0) / den, b0};
    }
    case EQ_LOSHELV:
        checkSlope("loshelv invalid slope");
        if (eq.slope == SLOPE_SIX_DB_SLOPE) {
            // The gain is n / m = V at 0 Hz and 1 at half the sample rate. Choosing by the sign of
            // the gain makes cut and boost mirror each other.
            const double n = V < 1.0 ? K * V : K;
            const double m = V < 1.0 ? K : K / V;
            return {(m - 1.0) / (m + 1.0), 0.0, (n + 1.0) / (m + 1.0), (n - 1.0) / (m + 1.0), 0.0};
        }
        if (eq.slope == SLOPE_TWELVE_DB_SLOPE) {
            // n and m enter squared at 0 Hz, so each takes the square root of V to reach a gain of
            // V there.
            const double n = V < 1.0 ? K * std::sqrt(V) : K;
            const double m = V < 1.0 ? K : K / std::sqrt(V);
            const double den = 1.0 + kSqrt2 * m + m * m;
            return {2.0 * (m * m - 1.0) / den, (1.0 - kSqrt2 * m + m * m) / den, (1.0 + kSqrt2 * n + n * n) / den,
                    2.0 * (n * n - 1.0) / den, (1.0 - kSqrt2 * n + n * n) / den};
        }
        // Only the null slope gets here, as checkSlope has thrown for unknown ones; the filter
        // then draws flat.
        return kUnity;
    case EQ_HISHELV:
        checkSlope("hishelv invalid slope");
        if (eq.slope == SLOPE_SIX_DB_SLOPE) {
            // Here n / m is 1 / V, which cancels the factor V at 0 Hz and leaves the full gain V
            // at half the sample rate.
            const double n = V < 1.0 ? K / V : K;
            const double m = V < 1.0 ? K : V * K;
            return {(m - 1.0) / (m + 1.0), 0.0, V * (n + 1.0) / (m + 1.0), V * (n - 1.0) / (m + 1.0), 0.0};
        }
        if (eq.slope == SLOPE_TWELVE_DB_SLOPE) {
            const double n = V < 1.0 ? K / std::sqrt(V) : K;
            const double m = V < 1.0 ? K : std::sqrt(V) * K;
            const double den = 1.0 + kSqrt2 * m + m * m;
            return {2.0 * (m * m - 1.0) / den, (den - 2.8284271247461903 * m) / den,
                    V * (1.0 + kSqrt2 * n + n * n) / den, 2.0 * V * (n * n - 1.0) / den,
                    V * (1.0 - kSqrt2 * n + n * n) / den};
        }
        return kUnity;
    case EQ_HIPASS:
        checkSlope("hipass invalid slope");
        // The first-order form has no quality; only the second-order one below uses it, as p =
        // 1/Q.
        if (eq.slope == SLOPE_SIX_DB_SLOPE)
            return highPass1(K, 1.0);
        if (eq.slope == SLOPE_TWELVE_DB_SLOPE)
            return highPass2(K, 1.0 / Q, 1.0);
        return kUnity;
    case EQ_LOPASS:
        checkSlope("lopass invalid slope");
        if (eq.slope == SLOPE_SIX_DB_SLOPE)
            return lowPass1(K, 1.0);
        if (eq.slope == SLOPE_TWELVE_DB_SLOPE)
            return lowPass2(K, 1.0 / Q, 1.0);
        return kUnity;
    case EQ_ALLPASS:
        checkSlope("allpass invalid slope");
        if (eq.slope == SLOPE_SIX_DB_SLOPE) {
            // An all-pass has the denominator's coefficients in reverse order as its numerator, so
            // the magnitude stays 1 and only the phase turns. The second-order case below does the
            // same.
            const double c = (K - 1.0) / (K + 1.0);
            return {c, 0.0, c, 1.0, 0.0};
        }
        if (eq.slope == SLOPE_TWELVE_DB_SLOPE) {
            const double alpha = K / (Q * t.cw);
            const double den = 1.0 + alpha + K * K;
            const double a1 = 2.0 * (K * K - 1.0) / den;
            const double a2 = (1.0 - alpha + K * K) / den;
            return {a1, a2, a2, a1, 1.0};
        }
        return kUnity;
    }
    // An unknown type draws flat instead of sinking the whole sum to minus infinity.
    return kUnity;
}

// Two sections in series: their dB values and phases add.
struct Pair {
    Coefficients first;
    Coefficients second;
};

Pair designXOver(const XOverFilter& xover, double fs)
{
    const double K = std::tan(kPi * xover.freq / fs);
    const bool high = xover.category == XOVERCATEGORY_HIPASS;
    auto order1 = [&](double p) { return high ? highPass1(K, p) : lowPass1(K, p); };
    auto order2 = [&](double p, double q) { return high ? highPass2(K, p, q) : lowPass2(K, p, q); };

    switch (xover.type) {
    case XOVER_THRU:
        return {kUnity, kUnity};
    case XOVER_SIX_DB:
        return {order1(1.0), kUnity};
    // From here to XOVER_TWELVE_DB_Q_20, p is 1/Q with q = 1: 1 / 0.5 = 2.0 here and 1 / 2.0 = 0.5
    // in the last one.
    case XOVER_TWELVE_DB_Q_05:
        return {order2(2.0, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_06:
        return {order2(1.6666666666666667, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_07:
        return {order2(1.4285714285714286, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_08:
        return {order2(1.25, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_10:
        return {order2(1.0, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_12:
        return {order2(0.8333333333333334, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_15:
        return {order2(0.6666666666666666, 1.0), kUnity};
    case XOVER_TWELVE_DB_Q_20:
        return {order2(0.5, 1.0), kUnity};
    case XOVER_BESSEL_TWELVE_DB:
        return {order2(1.3617, 0.681), kUnity};
    case XOVER_BUTTERWORTH_TWELVE_DB:
        return {order2(kSqrt2, 1.0), kUnity};
    // Two equal first-order sections, each about -3 dB at the crossover frequency, give -6 dB
    // together.
    case XOVER_LINKWITZ_TWELVE_DB:
        return {order1(1.0), order1(1.0)};
    case XOVER_BESSEL_EIGHTEEN_DB:
        return {order2(0.9996, 0.4772), order1(0.756)};
    case XOVER_BUTTERWORTH_EIGHTEEN_DB:
        return {order2(1.0, 1.0), order1(1.0)};
    case XOVER_BESSEL_TWENTYFOUR_DB:
        return {order2(1.3397, 0.4889), order2(0.7743, 0.389)};
    // At the corner the two sections have the gains 1 / 1.8478 and 1 / 0.7654, together 0.707 or
    // about -3 dB.
    case XOVER_BUTTERWORTH_TWENTYFOUR_DB:
        return {order2(1.8478, 1.0), order2(0.7654, 1.0)};
    case XOVER_LINKWITZ_TWENTYFOUR_DB:
        return {order2(kSqrt2, 1.0), order2(kSqrt2, 1.0)};
    }
    // A type that matches no case draws flat, like XOVER_THRU.
    return {kUnity, kUnity};
}

bool contributes(const CalculationItem* item)
{
    // A null item fails both casts, so bypass is not read through a null pointer.
    return (dynamic_cast<const EqFilter*>(item) || dynamic_cast<const XOverFilter*>(item)) && !item->bypass;
}

// Fills one item's curves; the grid must be set up for the calculation.
void calculateItem(BodePlotCalculationResults& entry, double fs, const kernel::GridView& view,
                   kernel::EvaluateFunction evaluate)
{
    // A null item or an unknown class throws before this entry's curves are touched. Bypass is not
    // checked here: a bypassed item still gets its own curves and is left out only of the sum.
    Pair sections{kUnity, kUnity};
    if (const auto* eq = dynamic_cast<const EqFilter*>(entry.item))
        sections.first = designEq(*eq, fs);
    else if (const auto* xover = dynamic_cast<const XOverFilter*>(entry.item))
        sections = designXOver(*xover, fs);
    else
        throw std::runtime_error("dynamic_cast: no matching type for CalculationItem");

    // A unity section is exactly 0 dB and 0 degrees: leaving it out changes nothing.
    Coefficients active[2];
    int count = 0;
    for (const Coefficients& section : {sections.first, sections.second})
        if (!isUnity(section))
            active[count++] = section;
    if (count == 0) {
        entry.magnitude.assign(view.size, 0.0);
        entry.phase.assign(view.size, 0.0);
        return;
    }
    // The kernel writes through raw pointers, so both curves need their full size first.
    entry.magnitude.resize(view.size);
    entry.phase.resize(view.size);
    evaluate(active, count, view, entry.magnitude.data(), entry.phase.data());
}

// Four at a time in vector registers; the sums per point are those of the plain loop.
void addInto(double* total, const double* term, std::size_t n)
{
    using V = double __attribute__((vector_size(4 * sizeof(double))));
    std::size_t i = 0;
    // The bound keeps a block from reading past the end: 10 points take two blocks, and the loop
    // below adds the last 2.
    for (; i + 4 <= n; i += 4) {
        V a;
        V b;
        // memcpy because the vectors' storage need not have the alignment that V requires.
        std::memcpy(&a, total + i, sizeof a);
        std::memcpy(&b, term + i, sizeof b);
        a += b;
        std::memcpy(total + i, &a, sizeof a);
    }
    for (; i < n; ++i)
        total[i] += term[i];
}

// The sum from the items' kept curves, always in item order from zero: a sum kept up to date
// by subtracting and adding would drift from what a full calculation gives.
void sumItems(BodePlotCalculation& calculation, std::size_t n)
{
    calculation.sum.item = nullptr;
    calculation.sum.magnitude.assign(n, 0.0);
    calculation.sum.phase.assign(n, 0.0);
    for (const BodePlotCalculationResults& entry : calculation.items) {
        if (!contributes(entry.item))
            continue;
        // Reads n values from the entry, so each contributing item's curves must already have the
        // grid's size; both callers see to that.
        addInto(calculation.sum.magnitude.data(), entry.magnitude.data(), n);
        addInto(calculation.sum.phase.data(), entry.phase.data(), n);
    }
}

} // namespace

// The sum is built last, so an item that throws leaves the old sum in place while the items before
// it already have new curves.
void FilterAlgorithm::calculateBodePlotLogarithmic(BodePlotCalculation& calculation)
{
    calculateTwiddleFactorsLog(calculation.resolution, calculation.minFrequency, calculation.maxFrequency,
                               calculation.sampleRate);
    const std::size_t n = grid.sin1.size();
    const kernel::GridView view{grid.sin1.data(), grid.sin2.data(), grid.cos1.data(), grid.cos2.data(), n};
    const kernel::EvaluateFunction evaluate = kernel::best();
    for (BodePlotCalculationResults& entry : calculation.items)
        calculateItem(entry, calculation.sampleRate, view, evaluate);
    sumItems(calculation, n);
}

void FilterAlgorithm::recalculateBodePlotItem(BodePlotCalculation& calculation, std::size_t index)
{
    // A negative resolution would wrap to a huge size, hence the sign check in the next line; the
    // full calculation then throws for it.
    const auto n = static_cast<std::size_t>(calculation.resolution);
    bool kept = index < calculation.items.size() && calculation.resolution >= 0;
    // Only sizes are compared. After a change of the frequency limits or the sample rate the
    // caller needs a full calculation, or old and new curves would be added together.
    for (const BodePlotCalculationResults& entry : calculation.items)
        kept = kept && entry.magnitude.size() == n && entry.phase.size() == n;
    if (!kept) {
        calculateBodePlotLogarithmic(calculation);
        return;
    }
    // Another calculation on this thread may have refilled the grid since; if not, this returns at
    // once.
    calculateTwiddleFactorsLog(calculation.resolution, calculation.minFrequency, calculation.maxFrequency,
                               calculation.sampleRate);
    const kernel::GridView view{grid.sin1.data(), grid.sin2.data(), grid.cos1.data(), grid.cos2.data(), n};
    calculateItem(calculation.items[index], calculation.sampleRate, view, kernel::best());
    sumItems(calculation, n);
}

} // namespace quibel::common
