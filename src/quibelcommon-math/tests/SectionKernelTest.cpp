// The vector kernel against a plain evaluation with the standard library, section by section.
#include "SectionKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quibel::common;

namespace {

constexpr double kPi = 3.141592653589793;

// Four parallel arrays over the same points: sine and cosine of w and of 2w, w being the angle per
// sample. view() hands out bare pointers and takes the length from sin1, so all four must be
// equally long, and the Grid must outlive the view and not grow meanwhile.
struct Grid {
    std::vector<double> sin1, sin2, cos1, cos2;
    kernel::GridView view() const { return {sin1.data(), sin2.data(), cos1.data(), cos2.data(), sin1.size()}; }
};

// 20 Hz .. 20 kHz at 48 kHz, a point count that leaves a tail for either width.
Grid logGrid(std::size_t n = 4099)
{
    Grid g;
    for (std::size_t i = 0; i < n; ++i) {
        // Equal ratios between points: i = 0 gives 20 Hz and i = n - 1 gives 20 * 1000 = 20000 Hz.
        // n must be at least 2, as n = 1 would compute 0 / 0.
        const double w = 2.0 * kPi * 20.0 * std::pow(1000.0, double(i) / double(n - 1)) / 48000.0;
        g.sin1.push_back(std::sin(w));
        g.sin2.push_back(std::sin(2 * w));
        g.cos1.push_back(std::cos(w));
        g.cos2.push_back(std::cos(2 * w));
    }
    return g;
}

// Takes off one turn at most, so 190 becomes -170 while exactly 180 stays. That is enough for
// reference(), where a wrapped sum plus one atan2 result stays within -360..360.
double wrap(double degrees)
{
    return degrees > 180.0 ? degrees - 360.0 : degrees < -180.0 ? degrees + 360.0 : degrees;
}

// The calculation as it was written first: log10 and atan2 per section, the phase wrapped after each.
void reference(const Coefficients* sections, int count, const Grid& g, std::vector<double>& m, std::vector<double>& p)
{
    // Decibels and phases of cascaded sections add up, so both start at 0.
    m.assign(g.sin1.size(), 0.0);
    p.assign(g.sin1.size(), 0.0);
    for (int s = 0; s < count; ++s) {
        const Coefficients& c = sections[s];
        for (std::size_t i = 0; i < m.size(); ++i) {
            // Numerator and denominator are both multiplied by z^2, which cancels in the ratio and
            // leaves positive angles. The z^2 term of the denominator has no coefficient, so
            // sections must arrive divided by a0.
            const double nr = c.b2 + c.b1 * g.cos1[i] + c.b0 * g.cos2[i];
            const double ni = c.b1 * g.sin1[i] + c.b0 * g.sin2[i];
            const double dr = c.a2 + c.a1 * g.cos1[i] + g.cos2[i];
            const double di = c.a1 * g.sin1[i] + g.sin2[i];
            // 10 rather than 20, because the ratio is of squared magnitudes; an all-zero numerator
            // gives minus infinity.
            m[i] += 10.0 * std::log10((ni * ni + nr * nr) / (di * di + dr * dr));
            // Numerator times conjugate denominator: one atan2 yields the phase difference, then
            // radians become degrees.
            p[i] = wrap(p[i] + std::atan2(ni * dr - nr * di, nr * dr + ni * di) * 57.29577951308232);
        }
    }
}

// Peaking section of gain dB at f Hz (48 kHz).
Coefficients peaking(double f, double dB, double q)
{
    // A is the square root of the linear gain, since the centre gain is A * A: 12 dB gives A of
    // about 1.995 and a gain of about 3.98.
    const double A = std::pow(10.0, dB / 40.0);
    const double w = 2 * kPi * f / 48000.0;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha / A;
    // The order is a1, a2, b0, b1, b2.
    return {-2 * std::cos(w) / a0, (1 - alpha / A) / a0, (1 + alpha * A) / a0, -2 * std::cos(w) / a0,
            (1 - alpha * A) / a0};
}

Coefficients lowPass2(double f, double q)
{
    const double w = 2 * kPi * f / 48000.0;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    const double b = (1 - std::cos(w)) / 2 / a0;
    return {-2 * std::cos(w) / a0, (1 - alpha) / a0, b, 2 * b, b};
}

Coefficients highPass1(double f)
{
    const double K = std::tan(kPi * f / 48000.0);
    // The zero a2 and b2 let a first-order filter run as an ordinary section.
    return {(K - 1) / (K + 1), 0.0, 1 / (K + 1), -1 / (K + 1), 0.0};
}

struct Case {
    const char* name;
    std::vector<Coefficients> sections;
};

} // namespace

TEST(SectionKernel, BothWidthsMatchThePlainEvaluation)
{
    const Case cases[] = {
        {"boost", {peaking(1000, 12, 1.4)}},
        {"deep narrow cut", {peaking(63, -18, 40)}},
        {"near Nyquist", {peaking(19500, 6, 0.4)}},
        {"all-pass ring", {{-1.9, 0.95, 0.95, -1.9, 1.0}}},
        {"steep low-pass", {lowPass2(100, 0.707), lowPass2(100, 0.707)}},
        {"band of two", {highPass1(80), lowPass2(12000, 2.0)}},
        {"flat", {{0.0, 0.0, 1.0, 0.0, 0.0}}},
        {"inverting", {{0.0, 0.0, -1.0, 0.0, 0.0}}},
    };
    const Grid g = logGrid();
    std::vector<std::pair<const char*, kernel::EvaluateFunction>> widths = {{"narrow", &kernel::evaluateNarrow}};
#if defined(__x86_64__)
    // Without this check, an unsupported processor could hit an illegal instruction.
    if (__builtin_cpu_supports("avx2"))
        widths.emplace_back("wide", &kernel::evaluateWide);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        widths.emplace_back("widest", &kernel::evaluateWidest);
#endif
    for (const Case& k : cases) {
        std::vector<double> m0, p0;
        reference(k.sections.data(), int(k.sections.size()), g, m0, p0);
        for (const auto& [width, evaluate] : widths) {
            SCOPED_TRACE(testing::Message() << k.name << " " << width);
            // The 99.0 filling exposes points the kernel skips or adds to instead of overwriting.
            std::vector<double> m(g.sin1.size(), 99.0), p(g.sin1.size(), 99.0);
            evaluate(k.sections.data(), int(k.sections.size()), g.view(), m.data(), p.data());
            for (std::size_t i = 0; i < m.size(); ++i) {
                ASSERT_NEAR(m[i], m0[i], 1e-9) << "point " << i;
                // -180 and +180 are one angle.
                const double d = std::fabs(p[i] - p0[i]);
                // For -180 against +180, d is 360 and the second distance is 0. A NaN phase fails
                // too, as it is never less than the limit.
                ASSERT_LT(std::min(d, std::fabs(d - 360.0)), 1e-9) << "point " << i << ": " << p[i] << " vs " << p0[i];
            }
        }
    }
}

TEST(SectionKernel, SilentSectionIsMinusInfinityAndTinyGridsWork)
{
    const Coefficients silent{0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t n : {1u, 2u, 3u, 5u}) {
        // One point is raised to two because logGrid divides by n - 1.
        const Grid g = logGrid(n < 2 ? 2 : n);
        std::vector<double> m(g.sin1.size()), p(g.sin1.size());
        kernel::best()(&silent, 1, g.view(), m.data(), p.data());
        for (std::size_t i = 0; i < m.size(); ++i) {
            // Compared exactly, because the difference of two equal infinities is NaN and no
            // tolerance would accept it.
            EXPECT_EQ(m[i], -std::numeric_limits<double>::infinity()) << n;
            EXPECT_EQ(p[i], 0.0) << n;
        }
    }
    // A NaN coefficient stays visible as NaN instead of turning into a plausible number.
    const Coefficients broken{std::nan(""), 0.0, 1.0, 0.0, 0.0};
    const Grid g = logGrid(8);
    std::vector<double> m(8), p(8);
    kernel::best()(&broken, 1, g.view(), m.data(), p.data());
    EXPECT_TRUE(std::isnan(m[0]));
    EXPECT_TRUE(std::isnan(p[0]));
}
