// Opening and saving a show as the user does it: "/projectLoad" and "/projectSave" of a real
// .vesk sent to the product server over Hux by a client that takes in every event, timed until
// the answer. Beside each, in the same iteration, its floor: the same archive unpacked (open) or
// packed (save) by the same zip library at the same compression level, plus the JSON library's
// parse (open) or dump (save) of the same entities.json. Aims: open within 2.5 and save within 2
// times the floor, at 100 and at 400 amplifiers, growing linearly from 10 to 400; the open show
// holding at most twice the memory of its parsed document.

#include "../support/ProjectFill.h"

#include <pelko-server/Application.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include "TestPeer.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int PUT = 2;

std::string projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(quibel::server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string entitiesJson(const fs::path& tree)
{
    for (fs::recursive_directory_iterator it(tree), end; it != end; ++it)
        if (it->path().filename() == quibel::server::SerializeService::FILENAME_ENTITIES_JSON)
            return it->path().string();
    throw std::runtime_error("no entities.json in the archive");
}

// The product server as the launcher runs it, a client that said hello, and a show of the given
// size saved once by the server itself.
struct Show {
    explicit Show(int amplifiers)
        : scratch(fs::temp_directory_path() / fs::unique_path("vesk-bench-%%%%-%%%%"))
    {
        fs::create_directories(scratch);
        file = (scratch / "show.vesk").string();
        app->create();
        app->run();
        peer = std::make_unique<apptest::Peer>(app->getEndpoint());
        peer->hello();
        // The server's own empty project with its entities made in a bare database (the server's
        // services follow each entity added one by one), then opened and saved by the server, so
        // the show is a file as the server writes it.
        const std::string made = (scratch / "made.vesk").string();
        if (put("/projectSave", made) != 200)
            throw std::runtime_error("the empty project could not be saved");
        makeShow(amplifiers, scratch / "made", made);
        if (put("/projectLoad", made) != 200 || put("/projectSave", file) != 200)
            throw std::runtime_error("the show could not be made");
    }
    ~Show()
    {
        peer.reset();
        app->teardown();
        fs::remove_all(scratch);
    }

    static void makeShow(int amplifiers, const fs::path& folder, const std::string& archive)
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

    int argc = 0;
    std::shared_ptr<pelko::server::Application> app = std::make_shared<pelko::server::Application>(argc, nullptr);
    std::unique_ptr<apptest::Peer> peer;
    std::size_t events = 0; // what the client took in before the last answer
    fs::path scratch;
    std::string file;
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void report(benchmark::State& state, const Show& show, double figure, double floor)
{
    state.counters["events"] = static_cast<double>(show.events);
    state.counters["file_kb"] = static_cast<double>(fs::file_size(show.file)) / 1024.0;
    std::size_t entities = 0;
    show.app->getGlobals()->get<quibel::server::EntityContext>()->work(
        [&](quibel::server::EntityContext& c) { entities = c.db()->size(); });
    state.counters["entities"] = static_cast<double>(entities);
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

void BM_ProjectOpen(benchmark::State& state)
{
    Show show(static_cast<int>(state.range(0)));
    const quibel::server::HostInterface host;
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
        host.unzip(show.file, tree.string());
        {
            const std::string text = readAll(entitiesJson(tree));
            const nlohmann::json parsed = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(parsed.size());
        }
        floor += since(t0);
        fs::remove_all(tree);
        state.SetIterationTime(opened);
    }
    report(state, show, figure, floor);
    reportMemory(state, show);
}
BENCHMARK(BM_ProjectOpen)->Arg(10)->Arg(100)->Arg(400)->ArgNames({"amplifiers"})->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ProjectSave(benchmark::State& state)
{
    Show show(static_cast<int>(state.range(0)));
    const quibel::server::HostInterface host;
    if (show.put("/projectLoad", show.file) != 200)
        throw std::runtime_error("the show did not open");
    // The floor packs what the save packs: the show's own files, unpacked once.
    const fs::path tree = show.scratch / "tree";
    host.unzip(show.file, tree.string());
    const nlohmann::json document = nlohmann::json::parse(readAll(entitiesJson(tree)));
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

        t0 = Clock::now();
        {
            const std::string text = document.dump(1);
            benchmark::DoNotOptimize(text.data());
        }
        host.zip(tree.string(), floorArchive);
        floor += since(t0);
        fs::remove(floorArchive);
        state.SetIterationTime(saved);
    }
    report(state, show, figure, floor);
}
BENCHMARK(BM_ProjectSave)->Arg(10)->Arg(100)->Arg(400)->ArgNames({"amplifiers"})->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
