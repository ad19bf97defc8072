/*
 * Compiles one kernel body at two, four and eight lanes, each copy in its own namespace so the
 * identically named functions do not collide, and wraps each in a function of the shared
 * signature. On x86-64 with a GNU-compatible compiler, best() asks the processor which extensions
 * it has and returns the widest copy it can run. Elsewhere all three wrappers run the two-lane
 * copy.
 */
#include "SectionKernel.h"

#include <cstring>
#include <limits>

// One body, three widths: the baseline build runs everywhere, AVX2 and AVX-512 where the processor has them.
namespace quibel::common::kernel {

namespace narrow {
#define QB_LANES 2
#include "SectionKernel.inc"
#undef QB_LANES
} // namespace narrow

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
// The body must be included between push_options and pop_options, or AVX2 instructions would
// spread into code that also runs on older processors.
#define QB_LANES 4
#include "SectionKernel.inc"
#undef QB_LANES
} // namespace wide
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
namespace widest {
#define QB_LANES 8
#include "SectionKernel.inc"
#undef QB_LANES
} // namespace widest
#pragma GCC pop_options

void evaluateWidest(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase)
{
    widest::evaluate(sections, count, grid, magnitude, phase);
}

void evaluateWide(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase)
{
    wide::evaluate(sections, count, grid, magnitude, phase);
}

EvaluateFunction best()
{
    // Both AVX-512 subsets are required because the eight-lane copy is compiled for both. The
    // static keeps the answer of the first call.
    static const EvaluateFunction chosen = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
                                               ? &evaluateWidest
                                               : __builtin_cpu_supports("avx2") ? &evaluateWide : &evaluateNarrow;
    return chosen;
}
#else
void evaluateWidest(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase)
{
    narrow::evaluate(sections, count, grid, magnitude, phase);
}

void evaluateWide(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase)
{
    narrow::evaluate(sections, count, grid, magnitude, phase);
}

EvaluateFunction best()
{
    return &evaluateNarrow;
}
#endif

void evaluateNarrow(const Coefficients* sections, int count, const GridView& grid, double* magnitude, double* phase)
{
    narrow::evaluate(sections, count, grid, magnitude, phase);
}

} // namespace quibel::common::kernel
