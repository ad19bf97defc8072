// Unpacking project archives of 10,000, 40,000 and 90,000 small entries (fifty to a folder, as
// an amplifier's files are), all three timed in each iteration. Aim: linear growth, so each
// growth figure (time ratio over entry ratio against the 10,000-entry archive) stays within 1.3.

#include <quibelserver-common/HostInterface.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <array>
#include <chrono>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::array<std::size_t, 3> kEntries = {10000, 40000, 90000};

// A real tree zipped by the host interface, as a project save makes it.
std::string makeArchive(const quibel::server::HostInterface& host, const fs::path& scratch, std::size_t entries)
{
    const fs::path tree = scratch / ("tree-" + std::to_string(entries));
    const std::string record(100, 'x');
    for (std::size_t i = 0; i < entries; ++i) {
        const fs::path folder = tree / ("d" + std::to_string(i / 50));
        if (i % 50 == 0)
            fs::create_directories(folder);
        std::ofstream((folder / ("f" + std::to_string(i))).string(), std::ios::binary) << record;
    }
    const std::string archive = (scratch / ("a-" + std::to_string(entries) + ".zip")).string();
    host.zip(tree.string(), archive);
    fs::remove_all(tree);
    return archive;
}

void BM_UnzipGrowth(benchmark::State& state)
{
    const quibel::server::HostInterface host;
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("vesk-bench-%%%%-%%%%");
    fs::create_directories(scratch);
    std::array<std::string, kEntries.size()> archives;
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        archives[i] = makeArchive(host, scratch, kEntries[i]);

    std::array<double, kEntries.size()> seconds{};
    for (auto _ : state) {
        double iteration = 0;
        for (std::size_t i = 0; i < kEntries.size(); ++i) {
            const fs::path target = scratch / "out";
            fs::create_directories(target);
            const auto t0 = Clock::now();
            host.unzip(archives[i], target.string());
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            seconds[i] += s;
            iteration += s;
            fs::remove_all(target);
        }
        state.SetIterationTime(iteration);
    }
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        state.counters["ms_" + std::to_string(kEntries[i] / 1000) + "k"] = seconds[i] * 1e3 / state.iterations();
    for (std::size_t i = 1; i < kEntries.size(); ++i)
        state.counters["growth_" + std::to_string(kEntries[i] / 1000) + "k"] =
            (seconds[i] / seconds[0]) / (double(kEntries[i]) / double(kEntries[0]));
    fs::remove_all(scratch);
}
BENCHMARK(BM_UnzipGrowth)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
