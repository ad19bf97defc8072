#pragma once
// The inner loop of the Bode-plot calculation: the response of one filter (one or two cascaded
// biquad sections) at every point of a grid, in a form the compiler turns into vector code.

#include <quibelcommon-math/FilterAlgorithm.h>

#include <cstddef>

namespace quibel::common::kernel {

// Sines and cosines of w and 2w at every grid point.
struct GridView {
    const double* sin1;
    const double* sin2;
    const double* cos1;
    const double* cos2;
    std::size_t size;
};

// Magnitude in dB and phase in degrees (-180..180) of the cascade of `count` (1 or 2) sections.
using EvaluateFunction = void (*)(const Coefficients* sections, int count, const GridView& grid,
                                  double* magnitude, double* phase);

// Eight lanes with AVX-512, four with AVX2, two with the x86-64 baseline; `best` picks by what
// the processor has.
void evaluateWidest(const Coefficients* sections, int count, const GridView& grid, double* magnitude,
                    double* phase);
void evaluateWide(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase);
void evaluateNarrow(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase);
EvaluateFunction best();

} // namespace quibel::common::kernel
