// One full Bode-plot response: ten PEQ bands and a crossover pair, as the equaliser screen draws it.
// Target: under 0.5 ms for the 4096-point grid on one core (the floor of every Bode-plot redraw).

#include <quibelcommon-math/FilterAlgorithm.h>

#include <benchmark/benchmark.h>

#include <vector>

using namespace quibel::common;

static void BM_BodePlotTenBandsAndCrossover(benchmark::State& state)
{
    std::vector<EqFilter> bands;
    const double centres[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    double gain = -6.0;
    for (double f : centres) {
        bands.emplace_back(false, EQ_PEQ, f, gain, 1.4);
        gain += 1.5;
    }
    XOverFilter high;
    high.bypass = false;
    high.type = XOVER_LINKWITZ_TWENTYFOUR_DB;
    high.freq = 80;
    high.category = XOVERCATEGORY_HIPASS;
    XOverFilter low = high;
    low.freq = 12000;
    low.category = XOVERCATEGORY_LOPASS;

    BodePlotCalculation calculation;
    calculation.resolution = static_cast<std::int32_t>(state.range(0));
    for (EqFilter& band : bands)
        calculation.items.emplace_back(&band);
    calculation.items.emplace_back(&high);
    calculation.items.emplace_back(&low);

    for (auto _ : state) {
        FilterAlgorithm::calculateBodePlotLogarithmic(calculation);
        benchmark::DoNotOptimize(calculation.sum.magnitude.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BodePlotTenBandsAndCrossover)->Arg(4096)->Arg(512)->Unit(benchmark::kMicrosecond);
