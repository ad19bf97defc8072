// Undo and redo at the Hux boundary of the running product server: a run of mixed updates is
// taken back one unit at a time to the very file saved before it and applied again to the file
// saved after it; the steps of a drag are one unit.

#include "ProductServer.h"

#include <pelko-server/controller/WorkflowController.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <map>

namespace pelko::server::test {
namespace {

namespace fs = boost::filesystem;
using apptest::Bytes;

struct Update {
    std::string resource;
    std::string id;
    std::vector<Field> fields;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / fs::unique_path("vesk-history-%%%%-%%%%");
        fs::create_directories(folder);
        project = (folder / "stage.vesk").string();
    }
    void TearDown() override
    {
        server.teardown();
        fs::remove_all(folder);
    }

    int put(const std::string& resource, const std::string& target, const Bytes& payload = {})
    {
        return server.peer->respond(PUT, resource, target, payload).status;
    }
    // Sent as the client sends it; applied once the worker has run what the server queued.
    void send(const Update& update)
    {
        server.peer->request(PUT, update.resource, update.id, table(update.fields));
        server.peer->sync();
        server.onWorker([] {});
    }
    // Every entry of a save of the project, with its bytes.
    std::map<std::string, std::string> saved()
    {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, project.c_str()));
        EXPECT_EQ(put("application", "/projectSave",
                      Bytes(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize())),
                  200);
        std::map<std::string, std::string> entries;
        const quibel::server::HostInterface host;
        for (const std::string& name : host.zipls(project)) {
            const std::vector<char> bytes = host.zipread(project, name);
            entries[name] = std::string(bytes.begin(), bytes.end());
        }
        return entries;
    }
    std::string labels(const std::string& step, int& status)
    {
        const auto response = server.peer->respond(PUT, "history", step);
        status = response.status;
        if (response.payload.empty())
            return "<none>";
        const auto* history = flatbuffers::GetRoot<quibel::server::fbs::History>(response.payload.data());
        return (history->undoLabel() ? history->undoLabel()->str() : "") + "|"
               + (history->redoLabel() ? history->redoLabel()->str() : "");
    }
    // An amplifier of the first type in slot 0: faders, EQ bands and delays to change.
    int placeAmplifier(std::int32_t slot = 0)
    {
        std::string typeId;
        server.onWorker([&] { typeId = server.db().first<AmplifierType>()->strId(); });
        return put(WorkflowController::RESOURCE_NAME, "/createAmplifierTypeInRack",
                   table({{0, slot}, {1, typeId}}));
    }
    int step(const std::string& which)
    {
        int status = 0;
        labels(which, status);
        return status;
    }
    template <typename E>
    std::vector<std::string> ids()
    {
        std::vector<std::string> found;
        server.onWorker([&] {
            for (const E* entity : server.db().all<E>())
                found.push_back(entity->strId());
        });
        return found;
    }

    ProductServer server;
    fs::path folder;
    std::string project;
};

TEST_F(HistoryTest, MixedChangesUndoToTheFileBeforeAndRedoToTheFileAfter)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    const auto bands = ids<PEQFilterPoint>();
    const auto delays = ids<Delay>();
    ASSERT_FALSE(faders.empty());
    ASSERT_FALSE(bands.empty());
    ASSERT_FALSE(delays.empty());
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "|");
    const auto before = saved();

    // Thirty changes, each of other fields than the one before it.
    std::vector<Update> changes;
    for (int n = 0; n < 10; ++n) {
        changes.push_back({RelativeFader::CLASS_NAME, faders[n % faders.size()], {{0, faders[n % faders.size()]}, {1, -1.0 - n}}});
        changes.push_back({PEQFilterPoint::CLASS_NAME, bands[n % bands.size()],
                           {{0, bands[n % bands.size()]}, {3, 1000.0 + 100 * n}, {4, 0.5 * n}}});
        changes.push_back(n % 2 ? Update{RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {4, n % 4 == 1}}}
                                : Update{Delay::CLASS_NAME, delays[n % delays.size()],
                                         {{0, delays[n % delays.size()]}, {3, 0.001 * (n + 1)}}});
    }
    ASSERT_EQ(changes.size(), 30u);
    for (const Update& change : changes)
        send(change);
    const auto after = saved();
    EXPECT_NE(after, before);
    // The first and last changes are of the first fader, a channel's or a group's.
    const auto namesTheFader = [](const std::string& label, const std::string& before) {
        return label.rfind(before + "level Untitled Ch", 0) == 0 || label.rfind(before + "level Control Group", 0) == 0;
    };
    const std::string last = labels("/labels", status);
    EXPECT_TRUE(namesTheFader(last, "")) << last;

    for (int n = 0; n < 30; ++n)
        ASSERT_EQ(step("/undo"), 200) << n;
    EXPECT_EQ(step("/undo"), 403) << "nothing is left to undo";
    const std::string first = labels("/labels", status);
    EXPECT_TRUE(namesTheFader(first, "|")) << first;
    EXPECT_EQ(saved(), before);

    for (int n = 0; n < 30; ++n)
        ASSERT_EQ(step("/redo"), 200) << n;
    EXPECT_EQ(step("/redo"), 403);
    EXPECT_EQ(saved(), after);
}

TEST_F(HistoryTest, ADragIsOneStepAndANewChangeEndsTheRedo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    ASSERT_GE(faders.size(), 2u);
    send({RelativeFader::CLASS_NAME, faders[1], {{0, faders[1]}, {4, true}}});
    const auto before = saved();
    for (int n = 1; n <= 50; ++n)
        send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -0.2 * n}}});
    const auto dragged = saved();
    EXPECT_NE(dragged, before);
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(saved(), before);
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_EQ(saved(), dragged);
    // The mute before the drag is the next unit; a new change after an undo drops the redo.
    ASSERT_EQ(step("/undo"), 200);
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(step("/undo"), 403);
    send({RelativeFader::CLASS_NAME, faders[1], {{0, faders[1]}, {1, -3.0}}});
    EXPECT_EQ(step("/redo"), 403);
    ASSERT_EQ(step("/undo"), 200);
}

// A label names the kind of change and what the user knows the changed thing by: a channel's
// blocks by its amplifier and its label, a group's by the group's label.
TEST_F(HistoryTest, LabelsNameWhatTheyChange)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const std::string group = boost::uuids::to_string(quibel::server::random_uuid());
    ASSERT_EQ(put(WorkflowController::RESOURCE_NAME, "/createControlGroup",
                  table({{0, group}, {1, std::string("Front Fill")}})),
              200);
    std::string amplifier, channel, fader, band, limiter, groupFader;
    server.onWorker([&] {
        const Amplifier* placed = server.db().first<Amplifier>();
        amplifier = placed->strId();
        for (const AmplifierChannel* c : placed->channels()) {
            if (c->getIndex() == 0) {
                channel = c->strId();
                fader = c->getFader()->strId();
                band = c->getPeq()->eqs().front()->strId();
                limiter = c->getPeakLimiter()->strId();
            }
        }
        groupFader = server.db().get<ControlGroup>(quibel::server::UuidFromS(group))->getFader()->strId();
    });
    ASSERT_FALSE(channel.empty());
    int status = 0;
    // A rename is named by the name the thing had.
    send({Amplifier::CLASS_NAME, amplifier, {{0, amplifier}, {8, std::string("Stage Left")}}});
    EXPECT_EQ(labels("/labels", status), "amplifier Untitled|");
    send({AmplifierChannel::CLASS_NAME, channel, {{0, channel}, {8, std::string("A")}}});
    EXPECT_EQ(labels("/labels", status), "channel Stage Left Ch0|");
    send({RelativeFader::CLASS_NAME, fader, {{0, fader}, {1, -6.0}}});
    EXPECT_EQ(labels("/labels", status), "level Stage Left A|");
    send({PEQFilterPoint::CLASS_NAME, band, {{0, band}, {4, 3.0}}});
    EXPECT_EQ(labels("/labels", status), "EQ band Stage Left A|");
    send({PeakLimiter::CLASS_NAME, limiter, {{0, limiter}, {4, true}}});
    EXPECT_EQ(labels("/labels", status), "limiter Stage Left A|");
    send({RelativeFader::CLASS_NAME, groupFader, {{0, groupFader}, {1, -2.0}}});
    EXPECT_EQ(labels("/labels", status), "level Front Fill|");
    EXPECT_EQ(labels("/undo", status), "limiter Stage Left A|level Front Fill");
    EXPECT_EQ(status, 200);
}

// A move in the rack is one unit: undone, the amplifier it swapped places with is back too.
TEST_F(HistoryTest, AMoveInTheRackUndoesToTheFileBefore)
{
    ASSERT_EQ(placeAmplifier(0), 200);
    ASSERT_EQ(placeAmplifier(1), 200);
    std::string moved;
    server.onWorker([&] {
        for (const Amplifier* amplifier : server.db().all<Amplifier>())
            if (amplifier->getIndex() == 0)
                moved = amplifier->strId();
    });
    ASSERT_FALSE(moved.empty());
    send({Amplifier::CLASS_NAME, moved, {{0, moved}, {8, std::string("Stage Left")}}});
    const auto before = saved();
    ASSERT_EQ(put(WorkflowController::RESOURCE_NAME, "/rearrangeAmplifierInRack",
                  table({{0, std::int32_t(1)}, {1, moved}})),
              200);
    const auto after = saved();
    EXPECT_NE(after, before);
    int status = 0;
    EXPECT_EQ(labels("/labels", status), "move Stage Left|");
    ASSERT_EQ(step("/undo"), 200);
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(labels("/labels", status), "amplifier Untitled|move Stage Left");
    ASSERT_EQ(step("/redo"), 200);
    EXPECT_EQ(saved(), after);
}

// A load and a new project start without history.
TEST_F(HistoryTest, ANewProjectHasNothingToUndo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    ASSERT_FALSE(faders.empty());
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -4.0}}});
    int status = 0;
    EXPECT_NE(labels("/labels", status), "|");
    saved();
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -5.0}}});
    ASSERT_EQ(put("application", "/projectNew", Bytes()), 200);
    EXPECT_EQ(labels("/labels", status), "|");
    EXPECT_EQ(step("/undo"), 403);
}

// Going online with writing keeps what can be undone; with reading the devices' values replace
// the project's, and nothing before them can be undone.
TEST_F(HistoryTest, GoingOnlineWithReadingLeavesNothingToUndo)
{
    ASSERT_EQ(placeAmplifier(), 200);
    const auto faders = ids<RelativeFader>();
    ASSERT_FALSE(faders.empty());
    send({RelativeFader::CLASS_NAME, faders[0], {{0, faders[0]}, {1, -4.0}}});
    int status = 0;
    const std::string label = labels("/labels", status);
    ASSERT_NE(label, "|");
    ASSERT_EQ(put("application", "/projectGoOnlineWriting"), 200);
    EXPECT_EQ(labels("/labels", status), label);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
    ASSERT_EQ(put("application", "/projectGoOnlineReading"), 200);
    EXPECT_EQ(labels("/labels", status), "|");
    EXPECT_EQ(step("/undo"), 403);
    ASSERT_EQ(put("application", "/projectGoOffline"), 200);
}

// A recovery copy is a save that no client hears of: the application state keeps its status
// (no change signal, so no event) and its save path, and the user's file is not written.
TEST_F(HistoryTest, ARecoveryCopyIsQuiet)
{
    ASSERT_EQ(placeAmplifier(), 200);
    saved();
    int statusChanges = 0;
    boost::signals2::scoped_connection watch;
    server.onWorker([&] {
        watch = server.db().first<quibel::server::ApplicationState>()->onStateChanged(
            [&](quibel::server::ApplicationStatus, bool) { ++statusChanges; });
    });
    const std::string copy = (folder / "copy.vesk").string();
    ASSERT_TRUE(server.app->saveRecoveryCopy(copy));
    std::string savePath;
    server.onWorker([&] {
        savePath = server.db().first<quibel::server::ApplicationState>()->getProjectSavePath();
        watch.disconnect();
    });
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(savePath, project);
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_EQ(quibel::server::HostInterface().zipls(copy), quibel::server::HostInterface().zipls(project));
}

} // namespace
} // namespace pelko::server::test
