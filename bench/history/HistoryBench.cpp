// What undo costs a workflow edit: the product server as the launcher runs it, a full rack of 8
// amplifiers added through the workflow (each with its driver and the driver's files), and one
// edit and its opposite run on the entity worker, once as undoable units of the history and once
// bare, without a history, in the same iteration: the bare pair is the floor. Aim: an undoable
// edit within 2 times the bare one. Beside it, what a unit holds on the heap, what undoing 100
// units costs and adds to the heap, and what is left once the history is cleared.

#include <pelko-server/Application.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/workflow/WorkflowService.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-common/ZipFixture.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;
using pelko::server::WorkflowService;
using quibel::server::EntityContext;
using quibel::server::HistoryService;

namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The server with a full rack, a control group and the first configuration group holding the
// first amplifier's channels, and a speaker-setting file on disk.
struct Rack {
    Rack()
        : scratch(fs::temp_directory_path() / fs::unique_path("vesk-history-bench-%%%%-%%%%"))
    {
        fs::create_directories(scratch);
        speakerFile = (scratch / "Cabinet.sps").string();
        std::ofstream(speakerFile, std::ios::binary)
            << zipfixture::archive({zipfixture::stored("cab.sps", "Eq1=0,PEQ,6 dB,100 Hz,-3 dB,1.4\r\n"
                                                                  "XOver=BUTTER12,80 Hz,LINKWZ24,5000 Hz\r\n"
                                                                  "Limiter2=0,30 dB,200 ms,5 ms\r\n"
                                                                  "Description=Cabinet\r\n")});
        app->create();
        app->run();
        context = app->getGlobals()->get<EntityContext>();
        work([&](WorkflowService& workflow, EntityContext& c) {
            const auto type = c.db()->first<pelko::server::AmplifierType>()->id();
            for (std::uint32_t slot = 1; slot <= WorkflowService::kMaxAmplifiers; ++slot)
                workflow.createAmplifierTypeInRack(slot, type);
            const auto amplifiers = c.db()->all<pelko::server::Amplifier>();
            if (amplifiers.size() != WorkflowService::kMaxAmplifiers)
                throw std::runtime_error("the rack is not full");
            for (const pelko::server::Amplifier* amplifier : amplifiers)
                for (const pelko::server::AmplifierChannel* channel : amplifier->channels())
                    channels.push_back(channel->id());
            configGroup = c.db()->first<pelko::server::ConfigGroup>()->id();
            controlGroup = quibel::server::random_uuid();
            workflow.controlGroupCreate(controlGroup, "Fills");
            workflow.configGroupSelectChannel(configGroup, channels[0], true);
            workflow.configGroupSelectChannel(configGroup, channels[1], true);
            for (const pelko::server::SystemPreset* preset : c.db()->all<pelko::server::SystemPreset>())
                if (preset->getName() == "U1")
                    systemPreset = preset->id();
            history = c.services()->get<HistoryService>();
            history->clear();
        });
    }
    ~Rack()
    {
        app->teardown();
        fs::remove_all(scratch);
    }

    void work(const std::function<void(WorkflowService&, EntityContext&)>& body)
    {
        context->work([&](EntityContext& c) { body(*c.services()->get<WorkflowService>(), c); });
    }
    // The edit, with or without the history; seconds on the entity worker.
    double timed(const std::function<void(WorkflowService&)>& edit, bool undoable)
    {
        double seconds = 0;
        context->work([&](EntityContext& c) {
            const auto resolver = c.services();
            if (!undoable)
                resolver->remove<HistoryService>();
            const auto t0 = Clock::now();
            edit(*resolver->get<WorkflowService>());
            seconds = since(t0);
            if (!undoable)
                resolver->add(history);
        });
        return seconds;
    }

    int argc = 0;
    std::shared_ptr<pelko::server::Application> app = std::make_shared<pelko::server::Application>(argc, nullptr);
    std::shared_ptr<EntityContext> context;
    std::shared_ptr<HistoryService> history;
    fs::path scratch;
    std::string speakerFile;
    std::vector<boost::uuids::uuid> channels;
    boost::uuids::uuid configGroup{}, controlGroup{}, systemPreset{};
};

// An edit and its opposite, which leave the rack as it was.
std::function<void(WorkflowService&)> editPair(Rack& rack, int kind)
{
    const auto third = rack.channels[4];
    switch (kind) {
    case 0:
        return [&rack, third](WorkflowService& w) {
            w.controlGroupSelectChannel(rack.controlGroup, third, true);
            w.controlGroupSelectChannel(rack.controlGroup, third, false);
        };
    case 1:
        return [&rack, third](WorkflowService& w) {
            w.configGroupSelectChannel(rack.configGroup, third, true);
            w.configGroupSelectChannel(rack.configGroup, third, false);
        };
    case 2:
        return [](WorkflowService& w) {
            const auto id = quibel::server::random_uuid();
            w.controlGroupCreate(id, "Delays");
            w.controlGroupDestroy(id);
        };
    case 3:
        return [&rack](WorkflowService& w) {
            w.storeSystemPreset(rack.systemPreset, "verse", 0);
            w.clearSystemPreset(rack.systemPreset);
        };
    default:
        return [&rack](WorkflowService& w) {
            w.configGroupLoadSpeakerSettingByFilename(rack.configGroup, rack.speakerFile);
            w.configGroupClearSpeakerSetting(rack.configGroup);
        };
    }
}

const char* const kEdits[] = {"control group member", "configuration group member", "control group",
                              "system preset", "speaker setting"};

void BM_UndoableWorkflowEdit(benchmark::State& state)
{
    Rack rack;
    const int kind = static_cast<int>(state.range(0));
    const auto edit = editPair(rack, kind);
    state.SetLabel(kEdits[kind]);
    double figure = 0;
    double floor = 0;
    for (auto _ : state) {
        floor += rack.timed(edit, false);
        const double undoable = rack.timed(edit, true);
        figure += undoable;
        state.SetIterationTime(undoable);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = figure * 1e3 / n;
    state.counters["floor_ms"] = floor * 1e3 / n;
    state.counters["ratio_to_floor"] = floor > 0 ? figure / floor : 0.0;

    // What the units of these edits hold, what undoing them all adds to the heap and takes, and
    // what clearing the history leaves.
    constexpr int kPairs = 50;
    rack.work([&](WorkflowService&, EntityContext&) { rack.history->clear(); });
    const double empty = heapInUse();
    for (int i = 0; i < kPairs; ++i)
        rack.timed(edit, true);
    const double held = heapInUse();
    double undoing = 0;
    rack.work([&](WorkflowService&, EntityContext&) {
        const auto t0 = Clock::now();
        while (rack.history->undo() == HistoryService::Replay::Done) {
        }
        undoing = since(t0);
    });
    const double undone = heapInUse();
    rack.work([&](WorkflowService&, EntityContext&) { rack.history->clear(); });
    state.counters["unit_kb"] = (held - empty) / (2.0 * kPairs) / 1024.0;
    state.counters["undo_ms"] = undoing * 1e3 / (2.0 * kPairs);
    state.counters["undo_heap_kb"] = (undone - held) / 1024.0;
    state.counters["left_after_clear_kb"] = (heapInUse() - empty) / 1024.0;
}
BENCHMARK(BM_UndoableWorkflowEdit)->DenseRange(0, 4)->ArgNames({"edit"})->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
