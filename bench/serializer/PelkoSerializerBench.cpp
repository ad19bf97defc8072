// The product serializers: a meter's wire table patched in place against a full rebuild, and a
// project of 100 amplifiers with two channels and all their blocks (about 12,700 entities) saved
// and loaded through the serialize service, against the JSON library's own parse and dump. Then
// the entities files that a load refuses from its parse (100,000 levels deep, 200 MiB of tiny
// values): aim, each answered within a few seconds, and the process's peak resident memory grown
// by no more than the 100-amplifier load's own peak, which runs first.

#include <pelko-server/entity/Entities.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/LimiterFaderServices.h>

#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include "../support/ProjectFill.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pelko::server;
using quibel::server::random_uuid;
using Clock = std::chrono::steady_clock;

namespace {

struct World {
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    std::shared_ptr<quibel::server::SerializeService> service;
    World()
    {
        registerAllSerializers(context->db());
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        service = std::make_shared<quibel::server::SerializeService>(context->db(), context->zg(), loop,
                                                                      context->services().get());
    }
};

void setMeter(Vu& meter, double level)
{
    meter.setInput(level, true);
    meter.setInputPeak(level + 3.0, true);
    meter.setInputClip(level > -1.0, true);
    meter.setOutput(level - 6.0, true);
    meter.setOutputPeak(level - 3.0, true);
    meter.setOutputClip(false, true);
    meter.setReduction(1.5, true);
    meter.setImpedanceValid(true, true);
    meter.setImpedance(7.8, true);
}

void BM_MeterPatched(benchmark::State& state)
{
    // The registered one: the meter's serializers are internal to the library.
    auto database = std::make_shared<quibel::server::Database>();
    registerAllSerializers(database);
    const auto serializer = database->serializer<quibel::server::EntityFlatbufferSerializer>(std::string(Vu::CLASS_NAME));
    std::vector<std::uint8_t> out;
    serializer->setOutputData(&out);
    Vu meters[2] = {Vu(random_uuid()), Vu(random_uuid())};
    setMeter(meters[0], -80.0);
    setMeter(meters[1], -12.0);
    std::size_t n = 0;
    for (auto _ : state) {
        const Vu& meter = meters[n++ & 1];
        serializer->serialize(&meter);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MeterPatched);

// What every call would cost without the cached table: the whole table built again.
void BM_MeterRebuilt(benchmark::State& state)
{
    flatbuffers::FlatBufferBuilder builder(1024);
    std::vector<std::uint8_t> out;
    Vu meters[2] = {Vu(random_uuid()), Vu(random_uuid())};
    setMeter(meters[0], -80.0);
    setMeter(meters[1], -12.0);
    std::size_t n = 0;
    for (auto _ : state) {
        const Vu& meter = meters[n++ & 1];
        builder.Clear();
        builder.ForceDefaults(true);
        const auto id = builder.CreateString(meter.strId());
        builder.Finish(fbs::CreateVu(builder, id, meter.getInput(), meter.getInputPeak(), meter.getInputClip(),
                                     meter.getOutput(), meter.getOutputPeak(), meter.getOutputClip(),
                                     meter.getReduction(), meter.getImpedanceValid(), meter.getImpedance()));
        out.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MeterRebuilt);

// Figure: the save and the load, the loaded context destroyed. Floor, timed in the same
// iteration: the JSON library parsing the saved "entities.json" and dumping it again, its
// document destroyed. Aim: ratio_to_floor within 2.
void BM_ProjectSaveAndLoad(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    auto container = std::make_shared<quibel::server::FileContainer>(std::make_shared<quibel::server::HostInterface>(),
                                                                     pattern, true);
    World saving;
    vesk::bench::fillProject(*saving.context->db(), 100);
    state.counters["entities"] = static_cast<double>(saving.context->db()->all().size());
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        saving.service->save(container);
        auto loading = std::make_unique<World>();
        if (!saving.service->lastSaveSucceeded() || !loading->service->load(container))
            state.SkipWithError("save or load failed");
        benchmark::DoNotOptimize(loading->context.get());
        loading.reset(); // torn down inside the figure, as the floor's document is inside its own
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        figure += seconds;

        const std::vector<char> bytes = container->loadBinary(quibel::server::SerializeService::FILENAME_ENTITIES_JSON);
        t0 = Clock::now();
        {
            const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
            const std::string text = parsed.dump(1);
            benchmark::DoNotOptimize(text.data());
        }
        floor += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ProjectSaveAndLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

// Figure: the bounded reader (each text within its bound, bad UTF-8 repaired, each key once)
// parsing the 100-amplifier "entities.json", from the bytes in memory (file:0) and from the
// file (file:1). Floor, timed in the same iteration: the JSON library's own parse of the same
// bytes (from the file: read into memory, then parsed). Aim: ratio_to_floor within 1.2.
void BM_EntitiesFileParse(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    const auto container = std::make_shared<quibel::server::FileContainer>(
        std::make_shared<quibel::server::HostInterface>(), pattern, true);
    {
        World saving;
        vesk::bench::fillProject(*saving.context->db(), 100);
        saving.service->save(container);
        if (!saving.service->lastSaveSucceeded())
            throw std::runtime_error("the project could not be saved");
    }
    const std::string file = pattern + "/" + quibel::server::SerializeService::FILENAME_ENTITIES_JSON;
    const bool fromFile = state.range(0) != 0;
    const auto bytes = container->loadBinary(quibel::server::SerializeService::FILENAME_ENTITIES_JSON);
    const std::string text(bytes.begin(), bytes.end());
    const quibel::server::JsonBounds bounds = quibel::server::SerializeService::fileBounds();
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            const nlohmann::json read =
                fromFile ? quibel::server::parseBoundedJsonFile(file, std::uint64_t(1) << 30,
                                                                nlohmann::json::value_t::discarded, bounds)
                         : quibel::server::parseBoundedJson(text, bounds);
            benchmark::DoNotOptimize(read.size());
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        figure += seconds;
        t0 = Clock::now();
        {
            std::string held;
            if (fromFile) {
                std::ifstream in(file, std::ios::binary);
                held.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            const nlohmann::json parsed = nlohmann::json::parse(fromFile ? held : text);
            benchmark::DoNotOptimize(parsed.size());
        }
        floor += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_mb"] = static_cast<double>(text.size()) / 1e6;
    state.counters["floor_ms"] = floor * 1e3 / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_EntitiesFileParse)->Arg(0)->Arg(1)->ArgNames({"file"})->UseManualTime()->Unit(benchmark::kMillisecond);

// The first load of a process, in a heap nothing has used yet (as right after vesk starts): this
// program started again with the folder of a saved project in VESK_BENCH_FIRST_LOAD loads it
// (or, with VESK_BENCH_FIRST_FLOOR, parses it and dumps it again) once, before main, prints the
// seconds it took and ends.
const bool firstInProcess = [] {
    const char* load = std::getenv("VESK_BENCH_FIRST_LOAD");
    const char* floor = std::getenv("VESK_BENCH_FIRST_FLOOR");
    if (!load && !floor)
        return false;
    auto container = std::make_shared<quibel::server::FileContainer>(
        std::make_shared<quibel::server::HostInterface>(), load ? load : floor, true);
    bool ok = true;
    const auto t0 = Clock::now();
    if (load) {
        auto loading = std::make_unique<World>();
        ok = loading->service->load(container);
        loading.reset();
    } else {
        const std::vector<char> bytes = container->loadBinary(quibel::server::SerializeService::FILENAME_ENTITIES_JSON);
        const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
        const std::string text = parsed.dump(1);
        benchmark::DoNotOptimize(text.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%.9f\n", ok ? seconds : -1.0);
    std::fflush(stdout);
    std::_Exit(0);
}();

// The number a fresh run of this program prints with the variable set to value (the seconds of a
// first load, a peak size); negative: failed.
double inFreshProcess(const char* variable, const std::string& value)
{
    // Through the shell, whose own /proc/self/exe is not this program.
    const std::string command =
        std::string(variable) + "='" + value + "' '" + std::filesystem::read_symlink("/proc/self/exe").string() + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return -1.0;
    double number = -1.0;
    if (std::fscanf(child, "%lf", &number) != 1)
        number = -1.0;
    return pclose(child) == 0 ? number : -1.0;
}

// A figure and its floor, each the number a fresh run prints; false, the benchmark skipped, when
// either run failed.
bool figureAndFloor(benchmark::State& state, const char* figureVariable, const std::string& figureValue,
                    const char* floorVariable, const std::string& floorValue, double& figure, double& floor)
{
    figure = inFreshProcess(figureVariable, figureValue);
    floor = inFreshProcess(floorVariable, floorValue);
    if (figure >= 0 && floor >= 0)
        return true;
    state.SkipWithError("the fresh process failed");
    return false;
}

// Figure: the first load of a process, in a fresh heap, its context destroyed. Floor: the JSON
// library's first parse and dump of the same file in a fresh process of its own.
void BM_ProjectFirstLoad(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    {
        World saving;
        vesk::bench::fillProject(*saving.context->db(), 100);
        saving.service->save(std::make_shared<quibel::server::FileContainer>(
            std::make_shared<quibel::server::HostInterface>(), pattern, true));
        if (!saving.service->lastSaveSucceeded())
            throw std::runtime_error("the project could not be saved");
    }
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        double loaded = 0;
        double parsed = 0;
        if (!figureAndFloor(state, "VESK_BENCH_FIRST_LOAD", pattern, "VESK_BENCH_FIRST_FLOOR", pattern, loaded, parsed))
            break;
        state.SetIterationTime(loaded);
        figure += loaded;
        floor += parsed;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor * 1e3 / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_ProjectFirstLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The two halves: the document built and written, and read and resolved.
void BM_ProjectDocument(benchmark::State& state)
{
    World saving;
    vesk::bench::fillProject(*saving.context->db(), 100);
    const nlohmann::json document = saving.service->serialize();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(saving.service->serialize());
        } else {
            auto loading = std::make_unique<World>();
            loading->service->deserialize(document);
            state.PauseTiming();
            loading.reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ProjectDocument)->Arg(0)->Arg(1)->ArgNames({"load"})->Unit(benchmark::kMillisecond);

double peakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_RefusedEntitiesFile(benchmark::State& state)
{
    state.counters["peak_rss_before_mib"] = peakResidentMiB();
    const std::string entities = "entities.json";
    // Shapes 3 and 4: one text of 480 MiB, the second with a byte that is no UTF-8 at its start.
    constexpr std::uint64_t kLongText = std::uint64_t(480) << 20;
    const std::string archive = state.range(0) == 0   ? archivefixture::deeplyNested(entities, Delay::CLASS_NAME, "delay")
                                : state.range(0) == 1 ? archivefixture::denseNumbers(entities)
                                : state.range(0) == 2 ? archivefixture::denseObjects(entities)
                                                      : archivefixture::longText(entities, kLongText, state.range(0) == 4);
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    const auto host = std::make_shared<quibel::server::HostInterface>();
    const std::string file = pattern + "/refused.vesk";
    std::ofstream(file, std::ios::binary) << archive;
    const double before = peakResidentMiB();
    for (auto _ : state) {
        const std::string folder = pattern + "/unpacked";
        host->unzip(file, folder);
        World loading;
        const auto container = std::make_shared<quibel::server::FileContainer>(host, folder, true);
        if (loading.service->load(container))
            state.SkipWithError("the file was not refused");
        std::filesystem::remove_all(folder);
    }
    const double growth = peakResidentMiB() - before;
    state.counters["peak_rss_growth_mib"] = growth;
    // Against the longest text a document may hold, which bounds what a refused one costs.
    state.counters["growth_to_text_bound"] = growth / (double(quibel::server::JsonBounds{}.textBytes) / (1 << 20));
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_RefusedEntitiesFile)->DenseRange(0, 4)->ArgNames({"shape"})->Unit(benchmark::kMillisecond);

// This program started again with a JSON file in VESK_BENCH_TEXT_PEAK reads it with the bounds
// once, before main, prints its peak resident size in MiB and ends.
const bool textPeakInProcess = [] {
    const char* file = std::getenv("VESK_BENCH_TEXT_PEAK");
    if (!file)
        return false;
    try {
        benchmark::DoNotOptimize(quibel::server::parseBoundedJsonFile(file, std::uint64_t(1) << 30));
    } catch (const quibel::server::JsonBoundsError&) {
    }
    std::printf("%.3f\n", peakResidentMiB());
    std::fflush(stdout);
    std::_Exit(0);
}();

// Figure: the peak of a fresh process refusing a document with one text of 480 MiB (arg 1: with a
// byte that is no UTF-8 at its start). Floor: the peak of a fresh process reading a text at the
// bound, the largest the reader takes. Aim: ratio_to_floor within 2.
void BM_LongTextPeak(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder");
    const auto write = [&pattern](const std::string& name, const std::string& start, std::uint64_t bytes) {
        const std::string path = pattern + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << "{\"x\":\"" << start;
        const std::string block(1 << 20, 't');
        for (std::uint64_t written = 0; written < bytes; written += block.size())
            out.write(block.data(), std::streamsize(std::min<std::uint64_t>(block.size(), bytes - written)));
        out << "\"}";
        return path;
    };
    const std::string refused = write("refused.json", state.range(0) ? "\xFF" : "", std::uint64_t(480) << 20);
    const std::string floorFile = write("floor.json", "", quibel::server::JsonBounds{}.textBytes);
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        double peak = 0;
        double floorPeak = 0;
        if (!figureAndFloor(state, "VESK_BENCH_TEXT_PEAK", refused, "VESK_BENCH_TEXT_PEAK", floorFile, peak, floorPeak))
            break;
        figure += peak;
        floor += floorPeak;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["peak_mib"] = figure / n;
    state.counters["floor_peak_mib"] = floor / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_LongTextPeak)->Arg(0)->Arg(1)->ArgNames({"bad_byte"})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
