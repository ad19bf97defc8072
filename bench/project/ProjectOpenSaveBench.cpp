// Opening and saving a show as the user does it: "/projectLoad" and "/projectSave" of a real
// .vesk sent to the product server over Hux by a client that takes in every event, timed until
// the answer. The shows are made as the product makes them: amplifiers added to the rack through
// the workflow (at most eight fit), each with its driver's files, and a fault journal recorded
// by the server's own journal.
//
// Beside each figure, in the same iteration, its floor, written with zlib alone (no zip library,
// none of the product's code): for a save the same entries deflated at zlib's default level 6
// plus one fsync of the archive; for an open the archive's entries inflated into memory plus the
// parse of its JSON entries. Aims: a save within 1.5 times its floor at every size; an open
// without a journal within 3 times its floor; and growth (1 to 8 amplifiers, 0 to 10,000 journal
// entries at 8) costing per amplifier and per entry at most twice what the floor spends on it.
//
// Also: the longest wait of a request while a recovery copy is written, beside the longest wait
// of the same requests with no copy running (aim: 20 ms, with an empty and with a full journal),
// and the wake-ups of the idle server stack with an empty project (aim: 20 a second at most).

#include "../support/ProcessUsage.h"
#include "../support/RackWorkflow.h"
#include "../support/ZlibZip.h"

#include <pelko-server/Application.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/service/FaultJournalService.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <quibelserver-common/ArchiveEntries.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int GET = 1;
constexpr int PUT = 2;

std::string projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return vesk::bench::finished(builder);
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string entitiesJson(const fs::path& tree)
{
    for (fs::recursive_directory_iterator it(tree), end; it != end; ++it)
        if (it->path().filename() == quibel::server::SerializeService::FILENAME_ENTITIES_JSON)
            return it->path().string();
    throw std::runtime_error("no entities.json in the archive");
}

// The save's floor: the entries deflated at zlib's default level, and the one fsync that makes
// the archive durable.
void zipFromMemory(const std::map<std::string, std::string>& entries, const std::string& archive)
{
    vesk::bench::zlibzip::write(entries, archive, Z_DEFAULT_COMPRESSION);
}

// The open's floor: the archive's entries inflated into memory, and each JSON entry parsed.
void unzipAndParse(const std::string& archive)
{
    for (const auto& [name, bytes] : vesk::bench::zlibzip::read(archive)) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0)
            continue;
        const nlohmann::json parsed = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(parsed.size());
    }
}

// The product server as the launcher runs it (with its recovery keeper), a client that said
// hello, and a show of the given size saved once by the server itself.
struct Show {
    Show(int amplifiers, int journalEntries = 0)
        : scratch(fs::temp_directory_path() / fs::unique_path("vesk-bench-%%%%-%%%%"))
    {
        fs::create_directories(scratch);
        file = (scratch / "show.vesk").string();
        app->setRecoveryFolder((scratch / "recovery").string());
        app->create();
        app->run();
        peer = std::make_unique<apptest::Peer>(app->getEndpoint());
        peer->hello();
        for (int slot = 1; slot <= amplifiers; ++slot)
            addAmplifier(slot);
        record(journalEntries);
        // So the show is a file as the server writes it.
        saveAs(file);
    }
    ~Show()
    {
        peer.reset();
        app->teardown();
        fs::remove_all(scratch);
    }

    void addAmplifier(int slot)
    {
        vesk::bench::addAmplifierToRack(*peer, slot);
        peer->events().clear();
    }

    // Entries of a show that has run for a while, recorded by the server's journal as the
    // amplifiers' flags rise and fall, round the amplifiers and their channels.
    void record(int entries)
    {
        if (entries <= 0)
            return;
        static const char* const events[] = {"clip", "peak limit", "speaker limit", "open load", "protect"};
        app->getGlobals()->get<quibel::server::EntityContext>()->work([&](quibel::server::EntityContext& c) {
            const auto journal = c.services()->get<pelko::server::FaultJournalService>();
            const auto amplifiers = c.db()->all<pelko::server::Amplifier>();
            if (!journal)
                throw std::runtime_error("no fault journal");
            for (int i = 0; i < entries; ++i) {
                const auto* amplifier = amplifiers.empty() ? nullptr : amplifiers[std::size_t(i) % amplifiers.size()];
                const char* event = events[(i / 2) % 5];
                journal->record(amplifier, std::strcmp(event, "protect") == 0 ? "" : (i / 10) % 2 ? "B" : "A", event,
                                i % 2 ? "fell" : "rose");
            }
        });
        peer->events().clear();
    }

    void saveAs(const std::string& path)
    {
        if (put("/projectSave", path) != 200)
            throw std::runtime_error("the show could not be saved");
    }

    int put(const std::string& target, const std::string& path)
    {
        const int status = peer->respond(PUT, "application", target, projectPayload(path)).status;
        events = peer->events().size();
        peer->events().clear();
        return status;
    }

    std::size_t entityCount()
    {
        std::size_t entities = 0;
        app->getGlobals()->get<quibel::server::EntityContext>()->work(
            [&](quibel::server::EntityContext& c) { entities = c.db()->size(); });
        return entities;
    }

    int argc = 0;
    std::shared_ptr<pelko::server::Application> app = std::make_shared<pelko::server::Application>(argc, nullptr);
    std::unique_ptr<apptest::Peer> peer;
    std::size_t events = 0; // what the client took in before the last answer
    fs::path scratch;
    std::string file;
};

void report(benchmark::State& state, Show& show, double figure, double floor)
{
    state.counters["events"] = static_cast<double>(show.events);
    state.counters["file_kb"] = static_cast<double>(fs::file_size(show.file)) / 1024.0;
    const auto entries = archiveentries::read(show.file);
    std::size_t unpacked = 0;
    for (const auto& entry : entries)
        unpacked += entry.second.size();
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["unpacked_kb"] = static_cast<double>(unpacked) / 1024.0;
    state.counters["entities"] = static_cast<double>(show.entityCount());
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = figure * 1e3 / n;
    state.counters["floor_ms"] = floor * 1e3 / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;
}

// What the heap holds in use, mapped blocks too.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The process's resident memory: what the heap has not given back counts too.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0;
    double resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The memory the open show holds (the heap in use with it open, less that with a new project
// open) beside what its parsed document takes as the JSON library holds it. Aim: within 2.
void reportMemory(benchmark::State& state, Show& show)
{
    const double open = heapInUse();
    state.counters["resident_mb"] = residentBytes() / 1e6;
    if (show.put("/projectNew", std::string()) != 200) {
        state.SkipWithError("no new project");
        return;
    }
    const double empty = heapInUse();
    const fs::path tree = show.scratch / "memory";
    quibel::server::HostInterface().unzip(show.file, tree.string());
    double document = 0;
    {
        const std::string text = readAll(entitiesJson(tree));
        const double before = heapInUse();
        const nlohmann::json parsed = nlohmann::json::parse(text);
        document = heapInUse() - before;
        benchmark::DoNotOptimize(parsed.size());
    }
    fs::remove_all(tree);
    state.counters["held_mb"] = (open - empty) / 1e6;
    state.counters["document_mb"] = document / 1e6;
    state.counters["held_to_document"] = document > 0 ? (open - empty) / document : 0.0;
}

// Seconds the server takes to open file, the project open before being that same file.
double reopen(Show& show, const std::string& file, benchmark::State& state)
{
    const auto t0 = Clock::now();
    if (show.put("/projectLoad", file) != 200)
        state.SkipWithError("the show did not open");
    return since(t0);
}

double openFloor(const std::string& file)
{
    const auto t0 = Clock::now();
    unzipAndParse(file);
    return since(t0);
}

// Seconds the server takes to save the open project as target, and its floor: what that save
// wrote, packed again from memory.
std::pair<double, double> saveAndFloor(Show& show, const std::string& target, benchmark::State& state)
{
    auto t0 = Clock::now();
    if (show.put("/projectSave", target) != 200)
        state.SkipWithError("the show was not saved");
    const double saved = since(t0);
    const auto entries = archiveentries::read(target);
    const std::string floorArchive = (show.scratch / "floor.vesk").string();
    t0 = Clock::now();
    zipFromMemory(entries, floorArchive);
    const double floor = since(t0);
    fs::remove(floorArchive);
    return {saved, floor};
}

void BM_ProjectOpen(benchmark::State& state)
{
    Show show(static_cast<int>(state.range(0)));
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        const double opened = reopen(show, show.file, state);
        figure += opened;
        floor += openFloor(show.file);
        state.SetIterationTime(opened);
    }
    report(state, show, figure, floor);
    reportMemory(state, show);
}
BENCHMARK(BM_ProjectOpen)->Arg(1)->Arg(8)->ArgNames({"amplifiers"})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& state)
{
    Show show(static_cast<int>(state.range(0)));
    if (show.put("/projectLoad", show.file) != 200)
        throw std::runtime_error("the show did not open");
    const std::string target = (show.scratch / "saved.vesk").string();
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto [saved, floored] = saveAndFloor(show, target, state);
        figure += saved;
        floor += floored;
        state.SetIterationTime(saved);
    }
    report(state, show, figure, floor);
}
BENCHMARK(BM_ProjectSave)->Arg(1)->Arg(8)->ArgNames({"amplifiers"})->UseManualTime()->Unit(benchmark::kMillisecond);

// Growth as a user's show grows: one server with two files of it, the small one and the large
// one, both opened (or saved) in every iteration beside their floors; journal:0 grows from 1 to 8
// amplifiers, journal:1 from an empty to a full fault journal (10,000 entries) at 8. Per unit
// (an amplifier, a journal entry) the figure grows by (large - small) / units, the floor by its
// own difference; aim: ratio_per_unit within 2.
enum class Grows { Amplifiers, Journal };

struct GrowingShow {
    explicit GrowingShow(Grows grows)
        : show(grows == Grows::Amplifiers ? 1 : 8)
        , small(show.file)
        , large((show.scratch / "large.vesk").string())
        , units(grows == Grows::Amplifiers ? 7 : int(pelko::server::FaultJournalService::MAXIMUM_ENTRIES))
    {
        if (grows == Grows::Amplifiers) {
            for (int slot = 2; slot <= 8; ++slot)
                show.addAmplifier(slot);
        } else {
            show.record(units);
        }
        show.saveAs(large);
    }

    Show show;
    std::string small;
    std::string large;
    int units;
};

void reportGrowth(benchmark::State& state, const GrowingShow& growing, const double (&figure)[2],
                  const double (&floor)[2])
{
    const double n = static_cast<double>(state.iterations());
    const char* names[] = {"small", "large"};
    for (int i = 0; i < 2; ++i) {
        state.counters[std::string(names[i]) + "_ms"] = figure[i] * 1e3 / n;
        state.counters[std::string(names[i]) + "_floor_ms"] = floor[i] * 1e3 / n;
        state.counters[std::string(names[i]) + "_ratio"] = floor[i] > 0 ? figure[i] / floor[i] : 0.0;
    }
    const double perUnit = (figure[1] - figure[0]) / n / growing.units;
    const double floorPerUnit = (floor[1] - floor[0]) / n / growing.units;
    state.counters["per_unit_us"] = perUnit * 1e6;
    state.counters["floor_per_unit_us"] = floorPerUnit * 1e6;
    state.counters["ratio_per_unit"] = floorPerUnit > 0 ? perUnit / floorPerUnit : 0.0;
    state.counters["large_file_kb"] = static_cast<double>(fs::file_size(growing.large)) / 1024.0;
}

// Both files of the growing show opened in turn in every iteration (the same file open before,
// as in BM_ProjectOpen), each then measured with its floor by measure(file).
template <typename Measure>
void growth(benchmark::State& state, GrowingShow& growing, Measure measure)
{
    const std::string* files[] = {&growing.small, &growing.large};
    double figure[2] = {0, 0};
    double floor[2] = {0, 0};
    for (auto _ : state) {
        double timed = 0;
        for (int i = 0; i < 2; ++i) {
            if (growing.show.put("/projectLoad", *files[i]) != 200)
                state.SkipWithError("the show did not open");
            const auto [measured, floored] = measure(*files[i]);
            figure[i] += measured;
            timed += measured;
            floor[i] += floored;
        }
        state.SetIterationTime(timed);
    }
    reportGrowth(state, growing, figure, floor);
}

void BM_ProjectOpenGrowth(benchmark::State& state)
{
    GrowingShow growing(static_cast<Grows>(state.range(0)));
    growth(state, growing, [&](const std::string& file) {
        const double opened = reopen(growing.show, file, state);
        return std::make_pair(opened, openFloor(file));
    });
}
BENCHMARK(BM_ProjectOpenGrowth)->Arg(int(Grows::Amplifiers))->Arg(int(Grows::Journal))->ArgNames({"journal"})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProjectSaveGrowth(benchmark::State& state)
{
    GrowingShow growing(static_cast<Grows>(state.range(0)));
    const std::string target = (growing.show.scratch / "saved.vesk").string();
    growth(state, growing, [&](const std::string&) { return saveAndFloor(growing.show, target, state); });
}
BENCHMARK(BM_ProjectSaveGrowth)->Arg(int(Grows::Amplifiers))->Arg(int(Grows::Journal))->ArgNames({"journal"})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// Requests one after another, each timed to its answer, until told to stop; the longest wait.
// A show of one entity: the request goes through the entity worker, as every update does.
double longestWait(Show& show, const std::string& resource, const std::string& id, const std::atomic<bool>& stop,
                   int atLeast, int& answered)
{
    double longest = 0;
    answered = 0;
    while (answered < atLeast || !stop) {
        const auto t0 = Clock::now();
        if (show.peer->respond(GET, resource, id).status != 200)
            throw std::runtime_error("a request was not answered");
        longest = std::max(longest, since(t0));
        ++answered;
    }
    show.peer->events().clear();
    return longest;
}

// A recovery copy written as the keeper writes it (on a thread of its own, through the
// application), while a client's requests go on.
void BM_RecoveryCopyRequestWait(benchmark::State& state)
{
    Show show(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string resource = pelko::server::PEQFilterPoint::CLASS_NAME;
    const auto points = apptest::listedIds(show.peer->respond(GET, resource, "").payload);
    if (points.empty()) {
        state.SkipWithError("no equaliser bands");
        return;
    }
    const std::string copy = (show.scratch / "copy.vesk").string();
    double waited = 0;
    double floor = 0;
    double copies = 0;
    int requests = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        bool copied = false;
        const auto t0 = Clock::now();
        std::thread keeper([&] {
            // What the keeper does: take the copy's data, then pack it.
            const auto taken = show.app->takeRecoveryCopy();
            if (taken.write) {
                taken.write(copy);
                copied = true;
            }
            done = true;
        });
        int answered = 0;
        const double longest = longestWait(show, resource, points.front(), done, 1, answered);
        keeper.join();
        const double copyTime = since(t0);
        if (!copied)
            state.SkipWithError("no recovery copy");
        // The same number of requests with no copy running.
        std::atomic<bool> none{true};
        int unused = 0;
        floor = std::max(floor, longestWait(show, resource, points.front(), none, answered, unused));
        waited = std::max(waited, longest);
        copies += copyTime;
        requests += answered;
        state.SetIterationTime(longest);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["longest_wait_ms"] = waited * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["copy_ms"] = copies * 1e3 / n;
    state.counters["requests_per_copy"] = requests / n;
}
BENCHMARK(BM_RecoveryCopyRequestWait)->Args({8, 0})->Args({8, int(pelko::server::FaultJournalService::MAXIMUM_ENTRIES)})
    ->ArgNames({"amplifiers", "journal"})->Iterations(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Voluntary and involuntary context switches of the process's threads but the calling one.
double switchesOfOtherThreads()
{
    const std::string self = std::to_string(::gettid());
    double switches = 0;
    for (fs::directory_iterator it("/proc/self/task"), end; it != end; ++it) {
        if (it->path().filename() != self)
            switches += vesk::bench::threadSwitches(it->path().string());
    }
    return switches;
}

// The server stack left alone with an empty project and a client connected: wake-ups of its
// threads (this thread only sleeps meanwhile) and its CPU time, per second of a measured span.
void BM_IdleServerWakeups(benchmark::State& state)
{
    Show show(0);
    // Start-up work (the first scans, the empty project's copy state) is over by then.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The smoke run (VESK_BENCH_SMOKE) only checks that the benchmark runs to its end.
    const auto span = std::chrono::seconds(std::getenv("VESK_BENCH_SMOKE") ? 1 : state.range(0));
    double wakeups = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double switches0 = switchesOfOtherThreads();
        const double cpu0 = vesk::bench::processCpuSeconds("/proc/self");
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        const double seconds = since(t0);
        wakeups += (switchesOfOtherThreads() - switches0) / seconds;
        cpu += (vesk::bench::processCpuSeconds("/proc/self") - cpu0) / seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wakeups_per_s"] = wakeups / n;
    state.counters["cpu_percent"] = 100 * cpu / n;
}
BENCHMARK(BM_IdleServerWakeups)->Arg(10)->ArgNames({"seconds"})->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
