// Opening and saving a show as the user does it: "/projectLoad" and "/projectSave" of a real
// .vesk sent to the product server over Hux by a client that takes in every event, timed until
// the answer. The shows users have are made as the product makes them: amplifiers added to the
// rack through the workflow (at most eight fit), each with its driver's files. Larger shows,
// made straight in a database without driver files, check the growth.
//
// Beside each figure, in the same iteration, its floor: for a save the same entries zipped from
// memory by the same zip library at the same level plus one fsync of the archive; for an open
// the same archive unpacked by the same zip library plus the parse of its JSON entries. Aims: at
// eight amplifiers save within 2 and open within 2.5 times the floor; the synthetic shows
// growing linearly from 100 to 400 amplifiers, the open one holding at most twice the memory of
// its parsed document (drivers hold their value trees besides).
//
// Also: the longest wait of a request while a recovery copy of eight amplifiers is written,
// beside the longest wait of the same requests with no copy running (aim: 20 ms), and the
// wake-ups of the idle server stack with an empty project (aim: 20 a second at most).

#include "../support/ProcessUsage.h"
#include "../support/ProjectFill.h"

#include <pelko-server/Application.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/fbs/Pelko_generated.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <quibelserver-common/ArchiveEntries.h>

#include "TestPeer.h"

#include <benchmark/benchmark.h>

#include <Poco/DateTime.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Decompress.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int GET = 1;
constexpr int PUT = 2;

enum class Made { Workflow, Database };

std::string finished(flatbuffers::FlatBufferBuilder& builder)
{
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

std::string projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return finished(builder);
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

void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        throw std::runtime_error("cannot sync " + path);
    ::close(fd);
}

// The save's floor: the entries zipped from memory at the level the product uses, and the one
// fsync that makes the archive durable.
void zipFromMemory(const std::map<std::string, std::string>& entries, const std::string& archive)
{
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        Poco::Zip::Compress compress(out, true);
        const Poco::DateTime now;
        for (const auto& [name, bytes] : entries) {
            if (!name.empty() && name.back() == '/') {
                compress.addDirectory(Poco::Path(name, Poco::Path::PATH_UNIX), now);
                continue;
            }
            std::istringstream in(bytes);
            compress.addFile(in, now, Poco::Path(name, Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_DEFLATE,
                             Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        compress.close();
        if (!out.flush())
            throw std::runtime_error("cannot write " + archive);
    }
    syncFile(archive);
}

// The open's floor: the archive unpacked by the zip library, and each JSON entry parsed.
void unzipAndParse(const std::string& archive, const fs::path& tree)
{
    {
        std::ifstream in(archive, std::ios::binary);
        Poco::Zip::Decompress decompress(in, Poco::Path::forDirectory(tree.string()), false, true);
        decompress.decompressAllFiles();
    }
    for (fs::recursive_directory_iterator it(tree), end; it != end; ++it) {
        if (it->path().extension() != ".json")
            continue;
        const nlohmann::json parsed = nlohmann::json::parse(readAll(it->path().string()));
        benchmark::DoNotOptimize(parsed.size());
    }
}

// The product server as the launcher runs it (with its recovery keeper), a client that said
// hello, and a show of the given size saved once by the server itself.
struct Show {
    Show(int amplifiers, Made made)
        : scratch(fs::temp_directory_path() / fs::unique_path("vesk-bench-%%%%-%%%%"))
    {
        fs::create_directories(scratch);
        file = (scratch / "show.vesk").string();
        app->setRecoveryFolder((scratch / "recovery").string());
        app->create();
        app->run();
        peer = std::make_unique<apptest::Peer>(app->getEndpoint());
        peer->hello();
        if (made == Made::Workflow) {
            for (int slot = 1; slot <= amplifiers; ++slot)
                addAmplifier(slot);
        } else {
            // The server's own empty project with its entities made in a bare database, then
            // opened by the server.
            const std::string filled = (scratch / "filled.vesk").string();
            if (put("/projectSave", filled) != 200)
                throw std::runtime_error("the empty project could not be saved");
            fill(amplifiers, scratch / "filled", filled);
            if (put("/projectLoad", filled) != 200)
                throw std::runtime_error("the show could not be opened");
        }
        // So the show is a file as the server writes it.
        if (put("/projectSave", file) != 200)
            throw std::runtime_error("the show could not be saved");
    }
    ~Show()
    {
        peer.reset();
        app->teardown();
        fs::remove_all(scratch);
    }

    // As the rack screen does it: an amplifier of the first type offered, into the slot.
    void addAmplifier(int slot)
    {
        const auto types = peer->respond(GET, pelko::server::AmplifierType::CLASS_NAME, "");
        const auto ids = apptest::listedIds(types.payload);
        if (types.status != 200 || ids.empty())
            throw std::runtime_error("no amplifier types");
        flatbuffers::FlatBufferBuilder b;
        b.Finish(pelko::server::fbs::CreateWorkflowCreateAmplifierTypeInRackDirect(b, static_cast<std::uint32_t>(slot),
                                                                                   ids.front().c_str()));
        const auto answer = peer->respond(PUT, pelko::server::WorkflowController::RESOURCE_NAME,
                                          "/createAmplifierTypeInRack", finished(b));
        if (answer.status != 200)
            throw std::runtime_error("the amplifier could not be added");
        peer->events().clear();
    }

    static void fill(int amplifiers, const fs::path& folder, const std::string& archive)
    {
        const auto host = std::make_shared<quibel::server::HostInterface>();
        host->unzip(archive, folder.string());
        const fs::path entities = fs::path(entitiesJson(folder)).parent_path();
        auto context = std::make_shared<quibel::server::EntityContext>();
        pelko::server::registerAllSerializers(context->db());
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        quibel::server::SerializeService service(context->db(), context->zg(), loop, context->services().get());
        vesk::bench::fillProject(*context->db(), amplifiers);
        service.save(std::make_shared<quibel::server::FileContainer>(host, entities.string(), false));
        if (!service.lastSaveSucceeded())
            throw std::runtime_error("the show's entities could not be written");
        fs::remove(archive);
        host->zip(folder.string(), archive);
        fs::remove_all(folder);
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

void projectOpen(benchmark::State& state, Made made)
{
    Show show(static_cast<int>(state.range(0)), made);
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (show.put("/projectLoad", show.file) != 200)
            state.SkipWithError("the show did not open");
        const double opened = since(t0);
        figure += opened;

        const fs::path tree = show.scratch / "floor";
        t0 = Clock::now();
        unzipAndParse(show.file, tree);
        floor += since(t0);
        fs::remove_all(tree);
        state.SetIterationTime(opened);
    }
    report(state, show, figure, floor);
    reportMemory(state, show);
}

void projectSave(benchmark::State& state, Made made)
{
    Show show(static_cast<int>(state.range(0)), made);
    if (show.put("/projectLoad", show.file) != 200)
        throw std::runtime_error("the show did not open");
    const std::string target = (show.scratch / "saved.vesk").string();
    const std::string floorArchive = (show.scratch / "floor.vesk").string();
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (show.put("/projectSave", target) != 200)
            state.SkipWithError("the show was not saved");
        const double saved = since(t0);
        figure += saved;

        // What this save wrote, packed again from memory.
        const auto entries = archiveentries::read(target);
        t0 = Clock::now();
        zipFromMemory(entries, floorArchive);
        floor += since(t0);
        fs::remove(floorArchive);
        state.SetIterationTime(saved);
    }
    report(state, show, figure, floor);
}

void BM_ProjectOpen(benchmark::State& state) { projectOpen(state, Made::Workflow); }
BENCHMARK(BM_ProjectOpen)->Arg(1)->Arg(8)->ArgNames({"amplifiers"})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& state) { projectSave(state, Made::Workflow); }
BENCHMARK(BM_ProjectSave)->Arg(1)->Arg(8)->ArgNames({"amplifiers"})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProjectOpenGrowth(benchmark::State& state) { projectOpen(state, Made::Database); }
BENCHMARK(BM_ProjectOpenGrowth)->Arg(100)->Arg(400)->ArgNames({"amplifiers"})->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ProjectSaveGrowth(benchmark::State& state) { projectSave(state, Made::Database); }
BENCHMARK(BM_ProjectSaveGrowth)->Arg(100)->Arg(400)->ArgNames({"amplifiers"})->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
    Show show(static_cast<int>(state.range(0)), Made::Workflow);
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
BENCHMARK(BM_RecoveryCopyRequestWait)->Arg(8)->ArgNames({"amplifiers"})->Iterations(5)->UseManualTime()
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
    Show show(0, Made::Workflow);
    // Start-up work (the first scans, the empty project's copy state) is over by then.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto span = std::chrono::seconds(state.range(0));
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
