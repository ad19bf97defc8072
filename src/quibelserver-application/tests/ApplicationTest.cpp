/*
 * Runs a complete application inside the test process and checks it from the outside: requests go
 * through a connected peer to the application's own endpoint, and the answers, events, log lines
 * and files on disk are compared with what is expected. The fixture builds the application, runs
 * it and connects the peer before a test body starts, then drops the peer and tears the
 * application down after it. Entity data belongs to the entity worker, so tests read and change it
 * in jobs passed to the context's work(), while the module state is read straight from the root
 * module. Helpers build request payloads, archives and recovery copies by hand, so that damaged,
 * newer or foreign input can be offered as well.
 */
#include "TestPeer.h"

#include <quibelserver-application/Application.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/ProjectChangeService.h>
#include <quibelserver-application/RecoveryKeeper.h>

#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Migration.h>
#include <quibelserver-common/UserWords.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-module/RootModule.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-log/LineSink.h>

#include <boost/filesystem.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quibel::server;
using namespace apptest;

namespace {

// Two separate sets of numbers: the first line holds the request methods handed to the peer, the
// second the event types compared with Event::type. GET and CHANGED are both 1 without clashing,
// because one is sent with a request and the other is read from an event.
constexpr int GET = 1, PUT = 2, POST = 3, DEL = 4, SUB = 5, UNSUB = 6;
constexpr int CHANGED = 1, ADDED = 3, REMOVED = 4;
const std::string StateResource = "quibel::server::ApplicationState";
const std::string NotificationResource = "quibel::server::Notification";
// Folder of the module inside an archive, and likewise inside the working directory. Its
// content.json and entities.json lie below it, next to the archive's own top-level content.json.
const std::string ModuleFolder = "39d94a34-246a-4f4a-a9ec-997ca69e0e96";

// As the product does: derived, with the root reachable.
class TestApplication : public Application {
public:
    // The version given here is the project format that the tests measure files against: a save
    // writes it as schemaVersion [1,0,1], an archive marked 1.1.0 is refused as newer, and one
    // marked 1.0.0 has to be migrated first.
    TestApplication()
        : Application(argc, nullptr, std::make_tuple(1, 0, 1))
    {
    }
    using Application::getRoot;
    // Static, because the base class constructor receives it before any non-static member of this
    // class would be initialised.
    static int argc;
};
int TestApplication::argc = 0;

// An empty path still puts a path field into the table, with an empty string in it. That differs
// from sending no payload at all; the save command answers 400 to both.
Bytes projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// The builder must be finished before this is called, since the buffer pointer is only valid then.
// The size goes along with the pointer because a flatbuffer holds zero bytes and cannot be
// measured as a C string.
Bytes bytesOf(flatbuffers::FlatBufferBuilder& builder)
{
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// Gives null when the bytes do not verify as a T, so callers test the pointer before they read a
// field. The table is not a copy: it points into the payload, and must not be used once the
// payload, or the event list holding it, has been cleared or changed.
template <typename T>
const T* tableOf(const Bytes& payload)
{
    flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    return verifier.VerifyBuffer<T>(nullptr) ? flatbuffers::GetRoot<T>(payload.data()) : nullptr;
}

std::string textOf(const boost::uuids::uuid& id)
{
    return boost::uuids::to_string(id);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random part of the name keeps test runs that happen at the same time out of each
        // other's files.
        folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("apptest-%%%%-%%%%");
        boost::filesystem::create_directories(folder);
        start();
    }

    // A fresh application and its peer; with a recovery folder, where it keeps and finds copies.
    void start(const boost::filesystem::path& recovery = {})
    {
        app = std::make_shared<TestApplication>();
        // Set between construction and create(), so that the folder is already known when the
        // start-up steps run. With an empty path the setter is not called at all and the
        // application keeps its own default.
        if (!recovery.empty())
            app->setRecoveryFolder(recovery.string());
        app->create();
        app->run();
        peer = std::make_unique<Peer>(app->getEndpoint());
        peer->hello();
        // Start-up events still queued when the peer became known are no part of a test.
        peer->events().clear();
    }

    // The running application ends as the program ends it, and another starts.
    void restart(const boost::filesystem::path& recovery)
    {
        // The old application must be torn down before start() runs, because start() overwrites
        // app and with it the fixture's handle to the running one. The test folder stays, so files
        // written before the restart are there for the next run to find.
        peer.reset();
        app->teardown();
        start(recovery);
    }

    // Runs after a failed ASSERT too, and after tests that have already torn the application down;
    // a second teardown does nothing more. The error_code overload keeps a folder that cannot be
    // removed from throwing out of the clean-up.
    void TearDown() override
    {
        peer.reset();
        app->teardown();
        app.reset();
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder, ignored);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    Module::State state() { return app->getRoot()->getCurrentState(); }

    // Looked up anew on each call, because restart() and some tests put another application in
    // place of the first. A context held across such a change would belong to the old one.
    std::shared_ptr<EntityContext> context() { return app->getRoot()->globals()->get<EntityContext>(); }

    // The one application state, read on the entity worker.
    std::string stateId()
    {
        // The job fills a local variable by reference, which relies on work() returning only after
        // the job has run. With no project open there is no state entity, and the result is an
        // empty string, as the unload test expects.
        std::string id;
        context()->work([&](EntityContext& c) {
            if (auto* s = c.db()->first<ApplicationState>())
                id = s->strId();
        });
        return id;
    }

    // Asks over the wire rather than in the entity store, so it checks what a client sees. The
    // index is followed by changed events, which land in the peer's event list. The status is
    // checked with EXPECT because ASSERT can only be used in a function that returns void.
    std::vector<std::string> indexedStates()
    {
        const auto response = peer->respond(GET, StateResource, "");
        EXPECT_EQ(response.status, 200);
        return listedIds(response.payload);
    }

    // A member rather than a local of the tests, so that it exists before SetUp starts the
    // application and the start-up lines are captured as well.
    LogCapture log;
    boost::filesystem::path folder;
    std::shared_ptr<TestApplication> app;
    std::unique_ptr<Peer> peer;
};

TEST_F(ApplicationTest, StartsOfflineWithAnUntitledProjectAndLogsItsSteps)
{
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    // Only lines that contain one of these fragments are compared, so other log output may come in
    // between. What is fixed is the order of the steps and that nothing else matches.
    const auto lines = log.matching({"Application instantiated", "Application created", "Application changed state to ",
                                     "Application running"});
    const std::vector<std::string> expected{"Application instantiated",
                                            "Application created",
                                            "Application changed state to READY",
                                            "Application changed state to CREATE",
                                            "Application changed state to INITIALIZE",
                                            "Application changed state to REGISTER_PLUGIN_INTERFACES",
                                            "Application changed state to REGISTER_PLUGINS",
                                            "Application changed state to PROJECT_LOAD",
                                            "Application changed state to OPERATING_OFFLINE",
                                            "Application running"};
    // Fatal, because the loop below indexes both lists by the same counter.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
        // The text follows the "(line)" of the prefix directly.
        EXPECT_NE(lines[i].find(")" + expected[i]), std::string::npos) << lines[i];
    }
    EXPECT_TRUE(app->getEndpoint().rfind("tcp://localhost:", 0) == 0) << app->getEndpoint();
    // Both calls have to give the same object, not merely equal text, so a caller may keep the
    // reference.
    EXPECT_EQ(&app->getEndpoint(), &app->getEndpoint());
}

TEST_F(ApplicationTest, IndexAndShowAnswerAndAreFollowedByChangedEvents)
{
    const auto ids = indexedStates();
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(ids[0], stateId());
    // The answer yields the ids; the content of the state comes in a changed event after it, which
    // therefore has to be awaited before its table can be read.
    ASSERT_TRUE(peer->awaitEvent([&](const Event& e) { return e.type == CHANGED && textOf(e.uuid) == ids[0]; }));
    const auto* changed = tableOf<fbs::ApplicationState>(peer->events().back().payload);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(peer->events().back().resource, StateResource);
    EXPECT_EQ(changed->projectName()->str(), "Untitled");
    EXPECT_EQ(changed->state(), OFFLINE);
    // Clears the index's event so that the one awaited after the show is the show's own. From here
    // on the changed pointer must not be read, as it points into the payload just dropped.
    peer->events().clear();

    const auto shown = peer->respond(GET, StateResource, ids[0]);
    ASSERT_EQ(shown.status, 200);
    const auto* table = tableOf<fbs::ApplicationState>(shown.payload);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->id()->str(), ids[0]);
    EXPECT_EQ(table->projectName()->str(), "Untitled");
    EXPECT_EQ(table->state(), OFFLINE);
    EXPECT_EQ(table->projectSavePath()->str(), "");
    // The event is matched byte for byte against the answer, so a client that only listens to
    // events gets the same table as the one that asked.
    ASSERT_TRUE(peer->awaitEvent([&](const Event& e) { return e.type == CHANGED && e.payload == shown.payload; }));

    // No notification is kept: an empty list and no event.
    const auto notifications = peer->respond(GET, NotificationResource, "");
    ASSERT_EQ(notifications.status, 200);
    EXPECT_TRUE(listedIds(notifications.payload).empty());

    struct Case {
        const char* what;
        int method;
        std::string resource;
        std::string target;
        int status;
    };
    // The three statuses part the failures: 400 for a target that cannot be read as an id, 404 for
    // a well-formed id that this resource does not have, and 501 for an action the resource does
    // not offer. The state's real id gives 404 on the notification resource, so an id only counts
    // within its own resource.
    const Case cases[] = {
        {"show of a target that is no uuid", GET, StateResource, "abc", 400},
        {"show of an unknown uuid", GET, StateResource, "0e5a1c4b-6a1d-4c59-9c7b-2f0d6f0d2a11", 404},
        {"show of the state on the notification resource", GET, NotificationResource, ids[0], 404},
        {"create", POST, StateResource, "", 501},
        {"destroy", DEL, StateResource, ids[0], 501},
        {"subscribe", SUB, NotificationResource, "", 501},
        {"unsubscribe", UNSUB, NotificationResource, "", 501},
        {"get on the commands", GET, "application", "", 501},
        {"unknown command", PUT, "application", "/projectExplode", 501},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peer->respond(c.method, c.resource, c.target).status, c.status) << c.what;
    EXPECT_NE(log.waitFor("Bad show request with bad id"), "");
    // That something did not arrive cannot be awaited, so a sync comes before the list is
    // examined. Events left by the show are accepted by their payload; one from a refused request
    // would differ.
    peer->sync();
    for (const auto& e : peer->events())
        EXPECT_EQ(e.payload, shown.payload) << "only the show's changed event is expected";
}

// Shows of ids that are no uuid, sent over and over, are each refused and add a few lines a
// second to the launcher's log file, not one line each.
TEST_F(ApplicationTest, AFloodOfBadShowIdsAddsLittleToTheLog)
{
    namespace logns = quibel::common::log;
    const boost::filesystem::path logFolder = folder / "log";
    boost::filesystem::create_directories(logFolder);
    // Sends the log to files for this test only, until terminateDefaultSink() below. The files are
    // read after that call, when the sink no longer writes to them.
    logns::initializeDefaultSink(logns::test::lineSinkConfig(logFolder, "log_%5N.log"));
    // In batches, so that no answer waits behind a full queue.
    for (int batch = 0; batch < 200; ++batch) {
        boost::uuids::uuid last{};
        // 200 batches of 200 make 40,000 refused requests. Only the last id of each batch is
        // awaited, and the collected answers are dropped after each batch so that they do not pile
        // up.
        for (int i = 0; i < 200; ++i)
            last = peer->request(GET, StateResource, "bad id " + std::to_string(i));
        Response answer;
        ASSERT_TRUE(peer->awaitResponse(last, answer)) << batch;
        EXPECT_EQ(answer.status, 400);
        peer->responses().clear();
    }
    logns::terminateDefaultSink();

    std::string text;
    for (const auto& entry : boost::filesystem::directory_iterator(logFolder)) {
        std::ifstream in(entry.path().string(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // 100 KiB are 102,400 bytes, about two and a half for each of the 40,000 requests. One line
    // for each could not fit, while the check after it makes sure that the refusal is still logged
    // at all.
    EXPECT_LT(text.size(), 100u * 1024u);
    EXPECT_NE(text.find("Bad show request with bad id"), std::string::npos);
}

// Holds the entity worker in one job until opened, so that requests queue behind it.
class WorkerGate {
public:
    explicit WorkerGate(EntityContext& worker)
    {
        // The job takes a copy of the shared future, which keeps the shared state alive even if
        // the gate object is destroyed before the job wakes. The wait is limited to 60 seconds, so
        // a gate left closed cannot hold the worker for good.
        std::shared_future<void> opened = m_open.get_future().share();
        worker.post([opened](EntityContext&) { opened.wait_for(std::chrono::seconds(60)); });
    }
    // Opens on every way out of the scope, so a failed ASSERT does not leave the worker held while
    // the fixture tears down.
    ~WorkerGate() { open(); }
    void open()
    {
        // The exchange lets only the first call through. Tests open the gate themselves and the
        // destructor opens it again, and a second set_value on the same promise would throw.
        if (!m_opened.exchange(true))
            m_open.set_value();
    }

private:
    std::promise<void> m_open;
    std::atomic<bool> m_opened{false};
};

Bytes projectNameUpdate(const std::string& id, const std::string& name)
{
    // The strings have to be created before the table is begun, because flatbuffers does not allow
    // a string to be built inside an open table. Only the id and the name are set: an update that
    // carries the state or the save path is refused with 400.
    flatbuffers::FlatBufferBuilder builder;
    const auto idText = builder.CreateString(id);
    const auto nameText = builder.CreateString(name);
    fbs::ApplicationStateBuilder table(builder);
    table.add_id(idText);
    table.add_projectName(nameText);
    builder.Finish(table.Finish());
    return bytesOf(builder);
}

// One peer cannot have more than a bounded number of requests in progress: the rest are
// answered 503 at once, and another peer is served as before.
TEST_F(ApplicationTest, APeerWithTooManyRequestsInProgressGets503AndOthersAreServed)
{
    // Read before the gate closes. stateId() runs a job on the entity worker and would otherwise
    // wait behind the gate itself.
    const std::string id = stateId();
    Peer flooding(app->getEndpoint());
    constexpr int Held = static_cast<int>(HuxServer::kMaxInFlightPerPeer);
    // Forty more than the limit. The requests are sent in order, so those with an index below Held
    // are admitted and wait for the worker, and the forty from Held onwards are turned away.
    constexpr int Sent = Held + 40;
    std::vector<boost::uuids::uuid> requests;
    {
        WorkerGate gate(*context());
        for (int i = 0; i < Sent; ++i)
            requests.push_back(flooding.request(GET, StateResource, id));
        // Answered while every admitted request still waits behind the gate.
        for (int i = Held; i < Sent; ++i) {
            Response answer;
            ASSERT_TRUE(flooding.awaitResponse(requests[static_cast<std::size_t>(i)], answer)) << i;
            EXPECT_EQ(answer.status, 503) << i;
        }
        // Sent while the gate is still closed and the flooding peer is at its limit. If the limit
        // were shared between peers, this request would get 503 as well; instead it waits its turn
        // and is answered 200 once the gate opens.
        const auto other = peer->request(GET, StateResource, id);
        gate.open();
        Response answer;
        ASSERT_TRUE(peer->awaitResponse(other, answer));
        EXPECT_EQ(answer.status, 200);
    }
    // The admitted requests were only delayed: with the gate open, each is answered as usual.
    for (int i = 0; i < Held; ++i) {
        Response answer;
        ASSERT_TRUE(flooding.awaitResponse(requests[static_cast<std::size_t>(i)], answer)) << i;
        EXPECT_EQ(answer.status, 200) << i;
    }
    // Done with, they no longer count: the peer is served again.
    EXPECT_EQ(flooding.respond(GET, StateResource, id).status, 200);
}

// Requests of a peer that has gone while they waited for the entity worker are dropped there:
// its edits are not made.
TEST_F(ApplicationTest, RequestsOfAPeerThatHasGoneAreNotRun)
{
    const std::string id = stateId();
    const auto hux = app->getRoot()->globals()->get<HuxServer>();
    ASSERT_NE(hux, nullptr);
    // Closed before the edits are sent, so that they queue behind it and cannot be carried out
    // while their peer is still connected. The id above is read first for the same reason.
    WorkerGate gate(*context());
    {
        // Lives only for this block: leaving it closes the connection while the twenty edits still
        // wait for the worker.
        Peer gone(app->getEndpoint());
        for (int i = 0; i < 20; ++i)
            gone.request(PUT, StateResource, "", projectNameUpdate(id, "from a closed peer"));
        gone.sync(); // every one of them read and handed to its controller
    }
    // The server learns that a peer has gone when a send to it fails: events go to every peer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two peers are known at first, the fixture's and the one that has gone. Events are published
    // until the count falls to one, with a deadline so that a server that does not notice fails
    // the check below instead of hanging the test.
    while (hux->peerCount() > 1 && std::chrono::steady_clock::now() < deadline) {
        auto event = std::make_shared<HuxEvent>();
        event->eventType = CHANGED;
        event->resource = NotificationResource;
        hux->publish(event);
        peer->sync();
    }
    ASSERT_EQ(hux->peerCount(), 1u);
    // Opened only after the server has forgotten the peer. Opened earlier, the edits could run
    // while the peer still counted as connected, and the name would change.
    gate.open();
    EXPECT_NE(log.waitFor("its peer has gone"), "");
    std::string name;
    // This job is queued behind the twenty edits, so the name is read after they have been dealt
    // with.
    context()->work([&](EntityContext& c) { name = c.db()->first<ApplicationState>()->getProjectName(); });
    EXPECT_EQ(name, "Untitled");
}

TEST_F(ApplicationTest, UpdatesAreCheckedBeforeTheyChangeTheState)
{
    const std::string id = stateId();
    // Builds an update from just the parts that are given: a null pointer leaves the field out of
    // the table altogether, which is not the same as an empty string. The strings come first, as
    // they cannot be created once the table is open.
    const auto update = [](const char* id, const char* name, bool withState, const char* savePath) {
        flatbuffers::FlatBufferBuilder builder;
        const auto idText = id ? builder.CreateString(id) : 0;
        const auto nameText = name ? builder.CreateString(name) : 0;
        const auto pathText = savePath ? builder.CreateString(savePath) : 0;
        fbs::ApplicationStateBuilder table(builder);
        if (id)
            table.add_id(idText);
        if (name)
            table.add_projectName(nameText);
        // This overload of AddElement takes no default value, so the field is present in the table
        // whatever number it holds. The generated setter would leave out a value equal to the
        // default, and it is the presence of the field that gets the update refused.
        if (withState)
            builder.AddElement<std::int16_t>(fbs::ApplicationState::VT_STATE, 7);
        if (savePath)
            table.add_projectSavePath(pathText);
        builder.Finish(table.Finish());
        return bytesOf(builder);
    };
    struct Case {
        const char* what;
        Bytes payload;
        int status;
    };
    // The first three payloads are not tables at all. Two bytes cannot hold the four-byte root
    // offset, and the garbage begins with ff ff ff 7f, which reads as the offset 2147483647, far
    // beyond its 30 bytes. The others are valid tables whose content is refused.
    const Case cases[] = {
        {"empty payload", Bytes(), 400},
        {"too short", Bytes("\x01\x02", 2), 400},
        {"garbage", Bytes("\xff\xff\xff\x7f garbage that is no table", 30), 400},
        {"no id", update(nullptr, "x", false, nullptr), 400},
        {"id that is no uuid", update("not-a-uuid", "x", false, nullptr), 400},
        {"state is read-only", update(id.c_str(), "x", true, nullptr), 400},
        {"save path is read-only", update(id.c_str(), "x", false, "/tmp/elsewhere.vesk"), 400},
        {"unknown entity", update("0e5a1c4b-6a1d-4c59-9c7b-2f0d6f0d2a11", "x", false, nullptr), 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peer->respond(PUT, StateResource, "", c.payload).status, c.status) << c.what;
    // None of the refused updates may have reached the clients as a change.
    peer->sync();
    EXPECT_TRUE(peer->events().empty());

    // A valid update is answered by the changed event alone.
    peer->request(PUT, StateResource, "", update(id.c_str(), "Concert hall", false, nullptr));
    ASSERT_TRUE(peer->awaitEvent([](const Event& e) { return e.type == CHANGED; }));
    peer->sync();
    // No response belongs to the accepted update, so a client must not wait for one; refused
    // updates do get a response with a status.
    EXPECT_TRUE(peer->responses().empty());
    ASSERT_EQ(peer->events().size(), 1u);
    const auto* table = tableOf<fbs::ApplicationState>(peer->events()[0].payload);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->projectName()->str(), "Concert hall");
    EXPECT_EQ(table->state(), OFFLINE);
}

TEST_F(ApplicationTest, SaveWritesTheArchiveAndLoadReadsItBack)
{
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave").status, 400);
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload("")).status, 400);

    const std::string file = path("show.vesk");
    const Bytes payload = projectPayload(file);
    const auto saved = peer->respond(PUT, "application", "/projectSave", payload);
    ASSERT_EQ(saved.status, 200);
    // The answer repeats the request's payload byte for byte, so the client can tell which path it
    // is about. A load that succeeds answers with an empty payload instead.
    EXPECT_EQ(saved.payload, payload);
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);

    const HostInterface host;
    const auto content = host.zipread(file, ModuleFolder + "/content.json");
    // The version is written as an array of three numbers, the same ones that TestApplication
    // hands to its base class.
    EXPECT_EQ(nlohmann::json::parse(content.begin(), content.end())["schemaVersion"], nlohmann::json({1, 0, 1}));
    const auto entities = host.zipread(file, ModuleFolder + "/entities.json");
    const auto document = nlohmann::json::parse(entities.begin(), entities.end());
    ASSERT_EQ(document[StateResource].size(), 1u);
    // Saving names the project after the file, without folder or extension: show.vesk turns
    // Untitled into show. The save path is already inside the file that it names.
    EXPECT_EQ(document[StateResource][0]["projectName"], "show");
    EXPECT_EQ(document[StateResource][0]["projectSavePath"], file);
    EXPECT_EQ(document[StateResource][0]["id"], stateId());

    const std::string savedId = stateId();
    // The new project gets another state id, so finding the saved id again after the load proves
    // that it came from the file and was not simply left in memory.
    EXPECT_EQ(peer->respond(PUT, "application", "/projectNew").status, 200);
    EXPECT_NE(stateId(), savedId);

    const auto loaded = peer->respond(PUT, "application", "/projectLoad", payload);
    EXPECT_EQ(loaded.status, 200);
    EXPECT_TRUE(loaded.payload.empty());
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    EXPECT_EQ(indexedStates(), std::vector<std::string>{savedId});
}

// Writes an archive of the given files with the host's own zip.
void writeArchive(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files)
{
    const HostInterface host;
    const std::string source = host.createTemporaryDirectory();
    for (const auto& [name, text] : files) {
        // Names may contain folders, such as the module folder in front of entities.json, so the
        // parent is created before the file. The temporary output stream closes at the end of its
        // statement, which puts the text on disk before the folder is zipped.
        const auto target = boost::filesystem::path(source) / name;
        boost::filesystem::create_directories(target.parent_path());
        std::ofstream(target.string()) << text;
    }
    host.zip(source, archive);
    host.remove(source);
}

// A file refused once unpacked (newer, damaged) is judged before the open project is given up:
// the answer is 403, the notification gives the reason, and the open project stays.
TEST_F(ApplicationTest, RefusedLoadsAnswer403AndKeepTheOpenProject)
{
    const std::string openId = stateId();
    const std::string truncated = path("truncated.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(truncated)).status, 200);
    // A zip archive keeps its index at the end, so cutting off the second half loses the index
    // while the beginning still looks like a zip.
    boost::filesystem::resize_file(truncated, boost::filesystem::file_size(truncated) / 2);

    const std::string newer = path("newer.vesk");
    writeArchive(newer, {{"content.json", R"({"schemaVersion":[1,1,0]})"},
                         {ModuleFolder + "/content.json", R"({"schemaVersion":[1,1,0]})"}});
    // Here only the module's version is newer; the archive's own content.json is one that could be
    // read. The reason is the same as for the file above, so the version of each part counts, not
    // just the top one.
    const std::string newerModule = path("newer-module.vesk");
    const std::string foreignId = "6f1e0c52-3c38-4b4e-9d55-0b8a3a9a0d42";
    writeArchive(newerModule,
                 {{"content.json", R"({"schemaVersion":[1,0,1]})"},
                  {ModuleFolder + "/content.json", R"({"schemaVersion":[1,1,0]})"},
                  {ModuleFolder + "/entities.json",
                   R"({"quibel::server::ApplicationState":[{"id":")" + foreignId + R"(","projectName":"New"}]})"}});

    // The first entity has a proper id and only the second is broken. The file must be refused as
    // a whole: the first entity may not turn up in the open project.
    const std::string corrupt = path("corrupt.vesk");
    writeArchive(corrupt, {{"content.json", R"({"schemaVersion":[1,0,1]})"},
                           {ModuleFolder + "/content.json", R"({"schemaVersion":[1,0,1]})"},
                           {ModuleFolder + "/entities.json",
                            R"({"quibel::server::ApplicationState":[{"id":")" + foreignId + R"("},{"id":"x"}]})"}});

    const std::string songs = path("songs.vesk");
    std::ofstream(songs) << "a list of songs, not a project\n";

    // The user is told why, in words: the start of the reason each file gives.
    const std::pair<std::string, std::string> cases[] = {
        {path("missing.vesk"), "the file does not exist"},
        {songs, "not a VESK project (not a zip archive)"},
        {truncated, "damaged: the zip archive is cut short or its index is broken"},
        {newer, "made by a newer version of VESK (project format 1.1.0; this version reads up to 1.0.1)"},
        {newerModule, "made by a newer version of VESK (project format 1.1.0; this version reads up to 1.0.1)"},
        {corrupt, "damaged: entities.json holds a value that is not an id"},
    };
    std::vector<Event> seen;
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        // The events are kept in seen before they are cleared, because the notice about a too old
        // application is looked for after the loop, over all the files together.
        seen.insert(seen.end(), peer->events().begin(), peer->events().end());
        peer->events().clear();
        const Bytes payload = projectPayload(file);
        const auto answer = peer->respond(PUT, "application", "/projectLoad", payload);
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(answer.payload, payload);
        EXPECT_EQ(state(), Module::OPERATING_OFFLINE);

        // The user is told, in words: a notification comes and goes.
        const std::string told = "Couldn't load project " + file + ": ";
        const std::string text = told + reason;
        boost::uuids::uuid notice{};
        // The message is compared from its start, so text may follow the reason. The predicate
        // also records the notification's id, which the next check needs to match the removal with
        // this very notification and not with one from another file.
        ASSERT_TRUE(peer->awaitEvent([&](const Event& e) {
            const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
            if (!table || table->message()->str().rfind(text, 0) != 0)
                return false;
            EXPECT_EQ(e.resource, NotificationResource);
            EXPECT_EQ(table->type(), 0);
            // Only the part after the path is checked for words that are not meant for the user,
            // because the path itself is the user's own text.
            EXPECT_EQ(userwords::notForTheUser(table->message()->str().substr(told.size())), "") << table->message()->str();
            notice = e.uuid;
            return true;
        }));
        ASSERT_TRUE(peer->awaitEvent([&](const Event& e) { return e.type == REMOVED && e.uuid == notice; }));

        // Never the refused file's content: the open project.
        const auto ids = indexedStates();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(ids[0], openId);
        // Each refusal leaves two log lines: first the text shown to the user, then the general
        // one. The fragments cannot match the same line by accident, since the first has the path
        // right after the word project and the second has a colon in between.
        const auto lines = log.matching({text, "Couldn't load project: " + file});
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(")" + text), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("Couldn't load project: "), std::string::npos) << lines[1];
    }
    seen.insert(seen.end(), peer->events().begin(), peer->events().end());
    EXPECT_NE(log.waitFor("Application is too old 1.0.1 to be able to open this project file1.1.0"), "");
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Event& e) {
        const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
        return table &&
               table->message()->str() ==
                   "Your application version is too old to open this file. Please upgrade your application";
    }));

    // The refusal did not touch the newer file: a later save cannot have overwritten it.
    const HostInterface host;
    // Read back from the disk after the refusals: the entities of the newer file are still those
    // written above.
    const auto content = host.zipread(newerModule, ModuleFolder + "/entities.json");
    EXPECT_NE(std::string(content.begin(), content.end()).find(foreignId), std::string::npos);
}

// A recovery copy that cannot be opened is refused by the name the user knows its project by,
// never by the place the copy was kept in.
TEST_F(ApplicationTest, ARefusedRestoreNamesTheProjectNotItsCopy)
{
    const std::string saved = path("Main hall.vesk");
    // The project is named by its path if it has one and by its project name otherwise. With a
    // path the message says Main hall.vesk with its folder, without one just Main hall.
    const struct Case {
        const char* what;
        std::string projectPath;
        std::string named;
    } cases[] = {
        {"a saved project", saved, saved},
        {"a project never saved", "", "Main hall"},
    };
    const boost::filesystem::path recovery = folder / "recovery";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy a run that died left, damaged since.
        boost::filesystem::remove_all(recovery);
        const boost::filesystem::path copy = recovery / (std::string(RecoveryKeeper::FOLDER_PREFIX) + "aaaa-0000-0000-0001");
        boost::filesystem::create_directories(copy);
        writeArchive((copy / RecoveryKeeper::ARCHIVE_NAME).string(),
                     {{"content.json", R"({"schemaVersion":[1,0,1]})"},
                      {ModuleFolder + "/content.json", R"({"schemaVersion":[1,0,1]})"},
                      {ModuleFolder + "/entities.json", R"({"quibel::server::ApplicationState":[{"id":"x"}]})"}});
        // The origin record lies beside the archive in the copy's folder and carries the name and
        // path of the project. The message has to take its words from here, as the archive itself
        // cannot be opened.
        std::ofstream((copy / RecoveryKeeper::ORIGIN_NAME).string())
            << nlohmann::json{{"projectName", "Main hall"}, {"projectPath", c.projectPath}}.dump();
        // The copy is put in place first and the application started afterwards, so this run meets
        // it as something an earlier run left behind.
        restart(recovery);

        EXPECT_EQ(peer->respond(PUT, "recovery", "/restore").status, 403);
        const std::string told = "Couldn't restore project " + c.named + ": ";
        std::string message;
        ASSERT_TRUE(peer->awaitEvent([&](const Event& e) {
            // Looks for any message that begins with Couldn't, which is looser than the text
            // expected below. A wrongly named project then fails with both texts shown instead of
            // running into a timeout.
            const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
            if (!table || table->message()->str().rfind("Couldn't ", 0) != 0)
                return false;
            message = table->message()->str();
            return true;
        }));
        EXPECT_EQ(message, told + "damaged: entities.json holds a value that is not an id");
        EXPECT_EQ(message.find(recovery.string()), std::string::npos) << message;
        EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    }
}

// An upgrade step that fails on a container with a damaged record.
class FailingMigration : public Migration {
public:
    // The version is the one this step leads to, so it is due for a project at 1.0.0 and not for
    // one already at 1.0.1.
    FailingMigration()
        : Migration(std::make_tuple(1, 0, 1))
    {
    }

protected:
    void doUp(std::shared_ptr<FileContainer> container) override
    {
        if (container->exists("damaged.json"))
            throw std::runtime_error("step failed");
    }
};

TEST_F(ApplicationTest, AFailingMigrationFailsTheLoad)
{
    // Registered in a job on the entity worker, like the other uses of the context, and before the
    // load that is meant to run into it.
    context()->work([](EntityContext& c) { c.migrations.add(std::make_shared<FailingMigration>()); });
    const std::string old = path("old.vesk");
    // The damaged record lies in the module's folder, and the step asks for it by its bare name:
    // the container it is given starts at that folder.
    writeArchive(old, {{"content.json", R"({"schemaVersion":[1,0,0]})"},
                       {ModuleFolder + "/content.json", R"({"schemaVersion":[1,0,0]})"},
                       {ModuleFolder + "/damaged.json", "{}"}});
    const auto answer = peer->respond(PUT, "application", "/projectLoad", projectPayload(old));
    EXPECT_EQ(answer.status, 403);
    EXPECT_NE(log.waitFor("step failed"), "");
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    EXPECT_EQ(indexedStates().size(), 1u);
}

TEST_F(ApplicationTest, AFailedEntityFileWriteKeepsThePreviousArchive)
{
    const std::string file = path("kept.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
    const HostInterface host;
    const auto before = host.readAll(file);

    // The entity file's place is taken by a folder: writing it must fail.
    const auto entities = boost::filesystem::path(app->getRoot()->getWorkingDirectory()->path()) / ModuleFolder /
                          "entities.json";
    // The folder is given content of its own, so neither opening the path for writing, nor
    // removing it plainly, nor renaming a file over it can succeed.
    boost::filesystem::remove(entities);
    boost::filesystem::create_directories(entities / "blocker");
    const auto answer = peer->respond(PUT, "application", "/projectSave", projectPayload(file));
    EXPECT_EQ(answer.status, 403);
    // The archive is compared as bytes, so a rewrite with the same entities but another packing
    // would be noticed too.
    EXPECT_EQ(host.readAll(file), before);
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
}

// A project name whose bytes are not UTF-8, from a client or from the file's name, is kept as
// valid UTF-8: the project still saves.
TEST_F(ApplicationTest, AProjectNameThatIsNotUtf8StillSaves)
{
    // The byte FC is u with two dots in Latin-1 but cannot occur in UTF-8. It is replaced by EF BF
    // BD, the encoding of the replacement character U+FFFD, while the letters around it stay.
    peer->request(PUT, StateResource, "", projectNameUpdate(stateId(), "B\xFChne"));
    ASSERT_TRUE(peer->awaitEvent([](const Event& e) { return e.type == CHANGED; }));
    std::string name;
    context()->work([&](EntityContext& c) { name = c.db()->first<ApplicationState>()->getProjectName(); });
    EXPECT_EQ(name, "B\xEF\xBF\xBDhne");

    // The same byte in the path is kept for the file system: the archive is written and read under
    // the name as given. Only the project name taken from it is made valid, and parsing would
    // throw here if entities.json held ill-formed UTF-8.
    const std::string file = path("B\xFChne 2.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
    const auto entities = HostInterface().zipread(file, ModuleFolder + "/entities.json");
    const auto document = nlohmann::json::parse(entities.begin(), entities.end());
    EXPECT_EQ(document[StateResource][0]["projectName"], "B\xEF\xBF\xBDhne 2");
}

// The log says why the system refused a file, not only that it did: here the module's folder of
// the working directory is read-only when the project is saved.
TEST_F(ApplicationTest, ASaveIntoAReadOnlyFolderLogsTheSystemsReason)
{
    const std::string file = path("show.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
    // Permissions do not bind root; sysfs refuses new files to everyone.
    const bool root = ::geteuid() == 0;
    const boost::filesystem::path readOnly = root ? boost::filesystem::path("/sys/kernel") : folder / "locked";
    if (!root) {
        boost::filesystem::create_directories(readOnly);
        boost::filesystem::permissions(readOnly, boost::filesystem::perms(0555));
    }
    const auto module = boost::filesystem::path(app->getRoot()->getWorkingDirectory()->path()) / ModuleFolder;
    // The module's folder is swapped for a link to the read-only one, so the application writes to
    // its usual path and the system refuses it there.
    boost::filesystem::remove_all(module);
    boost::filesystem::create_directory_symlink(readOnly, module);

    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 403);
    const std::string line = log.waitFor("state failed: ");
    EXPECT_NE(line.find(": Permission denied"), std::string::npos) << line;
    // Removes the link only, not the folder it points to. That matters when the target is a system
    // folder.
    boost::filesystem::remove(module);
    if (!root)
        boost::filesystem::permissions(readOnly, boost::filesystem::perms(0755));
}

// A full disk: a small tmpfs, filled up before the save. Mounting needs the right to; without it
// the case is skipped and says so.
TEST_F(ApplicationTest, ASaveOntoAFullDiskLogsTheSystemsReason)
{
    const boost::filesystem::path disk = folder / "disk";
    boost::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Unmounts when the test ends, also after a failed check, and so before the fixture removes
    // the folder. MNT_DETACH takes the mount out of the tree even if something still uses it. The
    // reference stays valid because disk is declared first and therefore destroyed last.
    struct Unmount {
        const boost::filesystem::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    {
        std::ofstream filler((disk / "filler").string(), std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after each block makes a failed write show at once rather than sit in the
        // stream's buffer: the flush sets the error, and the next write ends the loop. At most 16
        // blocks of 4096 bytes fit into 64k.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    const std::string file = (disk / "show.vesk").string();
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 403);
    const std::string line = log.waitFor("failed: ");
    EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    // No half-written file may be left under the project's name.
    EXPECT_FALSE(boost::filesystem::exists(file));
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
}

// Refused from what the file itself says before anything is unpacked: the open project, with
// its name and its state, stays as it was.
TEST_F(ApplicationTest, ALoadRefusedBeforeUnpackingKeepsTheOpenProject)
{
    const std::string id = stateId();
    const std::string truncated = path("truncated.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(truncated)).status, 200);
    // Renamed after the save and not before, because saving names the project after its file, here
    // truncated. The name Main hall is then something that only the open project has, and shows
    // below that it was not replaced.
    context()->work([](EntityContext& c) {
        c.services()->get<ApplicationStateService>()->setProjectName(c.db()->first<ApplicationState>(), "Main hall", false);
    });
    boost::filesystem::resize_file(truncated, boost::filesystem::file_size(truncated) / 2);
    const std::string foreign = path("foreign.vesk");
    // Starts with the four bytes of a zip entry header but has no archive behind them, so looking
    // at the beginning alone is not enough to refuse it.
    std::ofstream(foreign, std::ios::binary) << "PK\x03\x04 this is not a zip archive";
    const std::string crowded = path("crowded.vesk");
    {
        std::vector<zipfixture::Entry> entries;
        // Counts up to and including the limit, which makes one entry more than is allowed. The
        // entries are empty and numbered, so it is their number that gets the file refused, not
        // their size.
        for (std::size_t i = 0; i <= HostInterface::kMaxEntries; ++i)
            entries.push_back(zipfixture::stored(std::to_string(i), ""));
        std::ofstream(crowded, std::ios::binary) << zipfixture::archive(entries);
    }
    // The last path has an empty file name and so stands for the test's folder itself, a directory
    // in place of a file.
    for (const std::string& file : {path("missing.vesk"), truncated, foreign, crowded, path("")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(peer->respond(PUT, "application", "/projectLoad", projectPayload(file)).status, 403);
        EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
        EXPECT_EQ(stateId(), id);
        std::string name;
        context()->work([&](EntityContext& c) { name = c.db()->first<ApplicationState>()->getProjectName(); });
        EXPECT_EQ(name, "Main hall");
    }
}

// A teardown that starts while a refused load is being answered: the new empty project that
// follows a refusal is no step of the teardown, whichever of the two reaches the tree first.
TEST_F(ApplicationTest, ALoadRefusedWhileTearingDownStartsNoProjectInTheTeardown)
{
    // Once the refusal is known, the launcher tears down; the refusal is answered only when the
    // teardown has taken the tree past its operating states.
    class TornDuringRefusal : public TestApplication {
    public:
        // Lets the real load run and steps in only when a named file was refused: it then starts
        // the teardown on another thread and holds back the answer until the tree has reached
        // DEREGISTER_PLUGINS. An empty path stands for a new empty project; such loads are counted
        // once a refusal has happened.
        bool doProjectLoad(const std::string& path) override
        {
            if (path.empty() && refused)
                ++loadsAfterTheRefusal;
            const bool loaded = TestApplication::doProjectLoad(path);
            if (!path.empty() && !loaded) {
                refused = true;
                std::promise<void> pastOperating;
                // Connected before the teardown thread starts, so the state change cannot be
                // missed. It is declared after the promise and is therefore disconnected before
                // the promise goes, which the slot uses by reference.
                boost::signals2::scoped_connection watch = getRoot()->onStateChange([&, root = getRoot().get()] {
                    if (root->getCurrentState() == Module::DEREGISTER_PLUGINS)
                        pastOperating.set_value();
                });
                {
                    // The test's thread looks at tearing under the same mutex, so the thread
                    // object must be assigned while it is held.
                    std::lock_guard<std::mutex> lock(mutex);
                    tearing = std::thread([this] { teardown(); });
                }
                started.notify_all();
                pastOperating.get_future().wait();
            }
            return loaded;
        }
        std::atomic<bool> refused{false};
        std::atomic<int> loadsAfterTheRefusal{0};
        std::mutex mutex;
        std::condition_variable started;
        std::thread tearing;
    };
    peer.reset();
    app->teardown();
    const auto torn = std::make_shared<TornDuringRefusal>();
    // The fixture's handle is replaced too, so state(), context() and TearDown() work on this
    // application.
    app = torn;
    app->create();
    app->run();
    peer = std::make_unique<Peer>(app->getEndpoint());
    peer->hello();

    EXPECT_EQ(peer->respond(PUT, "application", "/projectLoad", projectPayload(path("missing.vesk"))).status, 403);
    std::thread tearing;
    {
        std::unique_lock<std::mutex> lock(torn->mutex);
        ASSERT_TRUE(torn->started.wait_for(lock, 10s, [&] { return torn->tearing.joinable(); }));
        // The thread is moved out so that it can be joined without holding the mutex. It has to be
        // joined somewhere: destroying a thread object that is still joinable ends the process.
        tearing = std::move(torn->tearing);
    }
    // Teardown ends with the server thread, after the refusal's handler has returned.
    tearing.join();
    EXPECT_EQ(torn->loadsAfterTheRefusal, 0);
    EXPECT_EQ(state(), Module::SHUTDOWN);
}

// The working folders of the projects go into a folder of the test's own, so the ones left
// behind can be counted.
class OwnTemporaryFolderTest : public ApplicationTest {
protected:
    // The variable is set before the base SetUp, which starts the application and with it the
    // first project. The test's own folder is made there too and so also ends up inside this one.
    void SetUp() override
    {
        temporary = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("apptmp-%%%%-%%%%");
        boost::filesystem::create_directories(temporary);
        if (const char* before = std::getenv("TMPDIR"))
            previous = before;
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ApplicationTest::SetUp();
    }
    void TearDown() override
    {
        // The application goes first, while the variable still points to the folder it has used.
        // The old value is put back after that, or the variable removed if there was none to
        // remember.
        ApplicationTest::TearDown();
        if (previous.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", previous.c_str(), 1);
        boost::system::error_code ignored;
        boost::filesystem::remove_all(temporary, ignored);
    }
    // The working folders that the host interface makes.
    std::vector<std::string> workingFolders() const
    {
        std::vector<std::string> found;
        // Only direct children with the prefix of the working folders count. The fixture's own
        // apptest folder lies in the same place and is left out by its name.
        for (const auto& entry : boost::filesystem::directory_iterator(temporary)) {
            const std::string name = entry.path().filename().string();
            if (boost::filesystem::is_directory(entry.path()) && name.rfind("vesk-project-", 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }

    boost::filesystem::path temporary;
    std::string previous;
};

// Small archives whose entities file nests 100,000 levels deep or unpacks to 200 MiB of tiny
// values: each is refused from its parse with the bound it passed, the process lives on, a new
// project follows, and the refused file's working folder is gone.
TEST_F(OwnTemporaryFolderTest, AnEntitiesFileBeyondTheParseBoundsIsRefused)
{
    const std::string entities = ModuleFolder + "/entities.json";
    // The reason names the bound that was passed: 64 levels for the nested file, 2000000 values
    // for the two dense ones. The log is searched for it, so a file refused on other grounds would
    // not pass.
    const struct Case {
        const char* name;
        std::string archive;
        const char* reason;
    } cases[] = {
        {"deep", archivefixture::deeplyNested(entities, StateResource, "projectName"), "nests deeper than 64 levels"},
        {"numbers", archivefixture::denseNumbers(entities), "holds more than 2000000 values"},
        {"objects", archivefixture::denseObjects(entities), "holds more than 2000000 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".vesk");
        std::ofstream(file, std::ios::binary) << c.archive;
        const auto answer = peer->respond(PUT, "application", "/projectLoad", projectPayload(file));
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
        const auto ids = indexedStates();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_NE(ids[0], "6f1e0c52-3c38-4b4e-9d55-0b8a3a9a0d42");
        EXPECT_NE(log.waitFor(c.reason), "");
        // Exactly one working folder may exist, that of the project now open. A folder left by the
        // refused file would make the list longer, and one left by an earlier case would show up
        // here as well.
        EXPECT_EQ(workingFolders(), std::vector<std::string>{app->getRoot()->getWorkingDirectory()->path()});
        boost::filesystem::remove(file);
    }
}

TEST_F(ApplicationTest, RefusedSaveAnswers403AndKeepsTheProject)
{
    const std::string id = stateId();
    // The parent folder is missing, so the project itself can be written to its working directory
    // but the archive has nowhere to go.
    const std::string file = path("no-such-folder/show.vesk");
    const Bytes payload = projectPayload(file);
    const auto answer = peer->respond(PUT, "application", "/projectSave", payload);
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.payload, payload);
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    EXPECT_EQ(stateId(), id);
    EXPECT_FALSE(boost::filesystem::exists(file));
    // Where the project was last saved is still nowhere.
    std::string savedAt = "?";
    context()->work([&](EntityContext& c) { savedAt = c.db()->first<ApplicationState>()->getProjectSavePath(); });
    EXPECT_EQ(savedAt, "");
    EXPECT_TRUE(peer->awaitEvent([&](const Event& e) {
        const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
        return table && table->message()->str() == "Couldn't save project " + file + ": the folder no longer exists";
    }));
}

// The same table as projectPayload() makes, with a flag set at the end that lets a save write over
// a file changed on disk. Where the plain payload gets 409, this one gets 200.
Bytes replacingPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::CreateProjectDirect(builder, nullptr, path.c_str(), nullptr, true));
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// As a sync tool or another run replaces a file: written beside it and renamed over it.
void replaceFromOutside(const std::string& file, const std::string& text)
{
    // The stream is closed before the rename, so the complete text appears under the name at once.
    // The path then leads to another inode, unlike a file written in place, which keeps its own.
    std::ofstream(file + ".tmp", std::ios::binary) << text;
    boost::filesystem::rename(file + ".tmp", file);
}

// Gives an empty string for a file that cannot be opened, so comparing with a text that is not
// empty also tells that the file is there.
std::string contentOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Another program's change to the project's file since it was loaded or saved here is not
// written over unasked: the save answers 409 and leaves the file's bytes and the project
// unsaved; told to replace it, it saves. The run's own saves, one after another, ask nothing.
TEST_F(ApplicationTest, ASaveOverAFileChangedOnDiskAsksBeforeItWritesOverTheChange)
{
    const auto unsaved = [&] {
        bool value = false;
        context()->work([&](EntityContext& c) { value = c.db()->first<ApplicationState>()->getUnsaved(); });
        return value;
    };
    // Marks the project as changed without altering any entity, enough for the tests to tell
    // whether a save went through.
    const auto edit = [&] {
        context()->work([](EntityContext& c) { c.services()->get<ProjectChangeService>()->markUnsaved(); });
    };
    const auto saveAnswer = [&](const std::string& file) {
        return peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status;
    };
    const std::string outside = "the set list another program wrote\n";
    // The changes differ in what they leave to be noticed: the rename gives the path a new inode,
    // writing in place keeps the inode and alters the content. The last case has the file loaded
    // rather than saved before the change, so a load must remember the file as well.
    const struct Case {
        const char* what;
        bool loaded; // else saved last by this run
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"replaced by a rename", false, [&](const std::string& file) { replaceFromOutside(file, outside); }},
        {"written in place", false, [&](const std::string& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << outside; }},
        {"replaced after the load", true, [&](const std::string& file) { replaceFromOutside(file, outside); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("show.vesk");
        ASSERT_EQ(saveAnswer(file), 200);
        edit();
        ASSERT_EQ(saveAnswer(file), 200) << "a second save of this run asked";
        if (c.loaded) {
            ASSERT_EQ(peer->respond(PUT, "application", "/projectLoad", projectPayload(file)).status, 200);
        }
        // Marked again just before the change, because the save or load above cleared the mark.
        // The refused save must leave it set, which is checked further down.
        edit();
        c.change(file);
        peer->events().clear();

        const Bytes payload = projectPayload(file);
        const auto asked = peer->respond(PUT, "application", "/projectSave", payload);
        EXPECT_EQ(asked.status, 409);
        EXPECT_EQ(asked.payload, payload);
        EXPECT_EQ(contentOf(file), outside);
        EXPECT_TRUE(unsaved());
        EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
        // Asked again until the user answers.
        EXPECT_EQ(saveAnswer(file), 409);

        EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", replacingPayload(file)).status, 200);
        // A zip archive begins with PK and the other program's text does not, so the first two
        // bytes tell whose content is in the file.
        EXPECT_EQ(contentOf(file).rfind("PK", 0), 0u) << "not replaced by the project";
        EXPECT_FALSE(unsaved());
        edit();
        EXPECT_EQ(saveAnswer(file), 200) << "the replaced file asked again";
        // No failure was told: the question is the client's to ask.
        peer->respond(GET, StateResource, "");
        // The index request just above gives events sent earlier the time to arrive before the
        // list is searched.
        for (const Event& e : peer->events()) {
            const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
            EXPECT_TRUE(!table || table->message()->str().rfind("Couldn't", 0) != 0) << table->message()->str();
        }
        // The next case uses the same path. Removing the file and beginning a new project keeps
        // this case's file and save path from counting there.
        boost::filesystem::remove(file);
        ASSERT_EQ(peer->respond(PUT, "application", "/projectNew").status, 200);
    }
}

// A file that went from the disk holds nobody's work: it is saved without a question, and the
// user is told it was made again. Save As writes over whatever is there: its dialog asked.
TEST_F(ApplicationTest, AProjectFileGoneOrChosenAgainIsSavedWithoutAQuestion)
{
    const std::string file = path("show.vesk");
    ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
    // Removed, not altered: there is nothing to lose at the path, so the answer is 200 and a
    // notification instead of the 409 for a changed file.
    boost::filesystem::remove(file);
    peer->events().clear();
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
    EXPECT_TRUE(boost::filesystem::is_regular_file(file));
    EXPECT_TRUE(peer->awaitEvent([&](const Event& e) {
        const auto* table = e.type == ADDED ? tableOf<fbs::Notification>(e.payload) : nullptr;
        return table && table->message()->str()
                            == "Saved project " + file + ": the file had gone from the disk since it was opened, and is made again";
    }));

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "changed by another program\n";
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", replacingPayload(file)).status, 200);
    EXPECT_EQ(contentOf(file).rfind("PK", 0), 0u);
    // Another file of that name is not the project's own: nothing to compare it with.
    const std::string other = path("other.vesk");
    // This file was not written by the application either, yet the plain payload suffices. The
    // comparison is made only with the file the project was last loaded from or saved to, and that
    // is still show.vesk.
    std::ofstream(other, std::ios::binary) << "another show\n";
    EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(other)).status, 200);
}

// A restored copy holds work its file never got; the file is taken as it stood when the copy was
// taken. Saved since, by another run or program, the first save of the restored work asks before
// it replaces that save; not saved since, it saves without a question.
TEST_F(ApplicationTest, TheFirstSaveOfARestoredCopyAsksWhenItsFileWasSavedAfterTheCopy)
{
    const std::string file = path("show.vesk");
    const boost::filesystem::path recovery = folder / "recovery";
    // Both rounds lay out the same copy and differ only in whether the project's file is replaced
    // between the copy and the restart.
    for (const bool savedAfter : {false, true}) {
        SCOPED_TRACE(savedAfter ? "saved after the copy" : "not saved since");
        ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
        // The copy a run that died left, taken after the file's save: work the file does not hold.
        context()->work([](EntityContext& c) { c.db()->first<ApplicationState>()->setProjectName("CrashEdit", false); });
        boost::filesystem::remove_all(recovery);
        const boost::filesystem::path copy = recovery / (std::string(RecoveryKeeper::FOLDER_PREFIX) + "aaaa-0000-0000-0002");
        boost::filesystem::create_directories(copy);
        // The copy's archive is made by an ordinary save into the copy's folder, which gives a
        // complete archive without running the keeper itself.
        const std::string archive = (copy / RecoveryKeeper::ARCHIVE_NAME).string();
        ASSERT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(archive)).status, 200);
        // Taken after the project's own save and before the outside change, so it describes the
        // file as it stood when the copy was made. The origin record carries its time, size,
        // device and inode to the next run; taken any later, it would match the replaced file and
        // no question would be asked.
        const FileStamp stamp = FileStamp::of(file);
        std::ofstream((copy / RecoveryKeeper::ORIGIN_NAME).string())
            << nlohmann::json{{"projectName", "show"}, {"projectPath", file}, {"fileModified", stamp.modified},
                              {"fileSize", stamp.size}, {"fileDevice", stamp.device}, {"fileInode", stamp.inode}}
                   .dump();
        const std::string outside = "saved by another run\n";
        if (savedAfter)
            replaceFromOutside(file, outside);
        restart(recovery);

        ASSERT_EQ(peer->respond(PUT, "recovery", "/restore").status, 200);
        if (savedAfter) {
            // The refusal comes from the stamp in the origin record alone, as this run has not
            // saved or loaded the file itself.
            EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 409);
            EXPECT_EQ(contentOf(file), outside);
            EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", replacingPayload(file)).status, 200);
        } else {
            EXPECT_EQ(peer->respond(PUT, "application", "/projectSave", projectPayload(file)).status, 200);
        }
        EXPECT_EQ(contentOf(file).rfind("PK", 0), 0u) << "the restored work was not saved";
        boost::filesystem::remove(file);
        ASSERT_EQ(peer->respond(PUT, "application", "/projectNew").status, 200);
    }
}

TEST_F(ApplicationTest, OnlineAndOfflineWalkTheFourStatuses)
{
    // The slot runs on whichever thread changes the state, while the test reads the list on its
    // own, so both take the mutex.
    std::mutex mutex;
    std::vector<ApplicationStatus> statuses;
    boost::signals2::scoped_connection connection;
    context()->work([&](EntityContext& c) {
        connection = c.db()->first<ApplicationState>()->onStateChanged([&](ApplicationStatus s, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            statuses.push_back(s);
        });
    });
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoOnlineReading").status, 200);
    EXPECT_EQ(state(), Module::OPERATING_ONLINE);
    EXPECT_TRUE(app->getRoot()->isGoingOnlineModeReading());
    // Already online, so the request is refused. It must not add a status either: the list
    // compared at the end has no room for one.
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoOnlineReading").status, 403);
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoOffline").status, 200);
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoOnlineWriting").status, 200);
    EXPECT_FALSE(app->getRoot()->isGoingOnlineModeReading());
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoOffline").status, 200);
    // Disconnected on the worker, where it was connected, before the list and the mutex it refers
    // to go out of scope.
    context()->work([&](EntityContext&) { connection.disconnect(); });
    // Going online and offline again gives four statuses. The test does it twice, first reading
    // and then writing, so eight are expected in this order.
    const std::vector<ApplicationStatus> walk{GOING_ONLINE, ONLINE, GOING_OFFLINE, OFFLINE};
    std::vector<ApplicationStatus> expected = walk;
    expected.insert(expected.end(), walk.begin(), walk.end());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(statuses, expected);
}

TEST_F(ApplicationTest, UnloadThenNewStartsAFreshProject)
{
    const std::string id = stateId();
    EXPECT_EQ(peer->respond(PUT, "application", "/projectUnload").status, 200);
    EXPECT_EQ(state(), Module::PROJECT_UNLOAD);
    // Between the unload and the new project there is no application state at all, and stateId()
    // gives an empty string. A second unload has nothing to work on and gets 403.
    EXPECT_EQ(stateId(), "");
    EXPECT_EQ(peer->respond(PUT, "application", "/projectUnload").status, 403);
    EXPECT_EQ(peer->respond(PUT, "application", "/projectNew").status, 200);
    EXPECT_EQ(state(), Module::OPERATING_OFFLINE);
    const auto ids = indexedStates();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_NE(ids[0], id);
}

TEST_F(ApplicationTest, TeardownCommandFromStandbyDeregistersAndStopsTheServer)
{
    EXPECT_EQ(peer->respond(PUT, "application", "/projectGoStandby").status, 200);
    EXPECT_EQ(state(), Module::OPERATING_STANDBY);
    // Sent without waiting for an answer, because none comes: the command stops the server that
    // would send it. The log line that ends the teardown is awaited instead, and the missing
    // answer is confirmed below.
    const auto teardown = peer->request(PUT, "application", "/teardown");
    ASSERT_NE(log.waitFor("Application teardown"), "");
    EXPECT_EQ(state(), Module::SHUTDOWN);
    Response none;
    EXPECT_FALSE(peer->awaitResponse(teardown, none, 300ms));
    const auto hux = app->getRoot()->globals()->get<HuxServer>();
    // The server may still be stopping when the log line appears, so its state is polled for up to
    // ten seconds instead of being read once.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!hux->isStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(hux->isStopped());
    const auto lines = log.matching({"Application changed state to OPERATING_OFFLINE", "Application changed state to DEREGISTER_PLUGINS",
                                     "Application changed state to UNCREATE", "Application changed state to SHUTDOWN",
                                     "Application teardown"});
    // Counted from the end, because start-up has already logged an OPERATING_OFFLINE. Teardown
    // from standby passes through offline once more before the plugins go, and that is the first
    // of the last five lines.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[lines.size() - 5].find("OPERATING_OFFLINE"), std::string::npos);
    EXPECT_NE(lines.back().find("Application teardown"), std::string::npos);

    // The launcher's own teardown afterwards does nothing more.
    app->teardown();
    EXPECT_EQ(log.matching({"Application teardown"}).size(), 1u);
    EXPECT_FALSE(peer->awaitResponse(peer->request(GET, StateResource, ""), none, 300ms));
}

TEST_F(ApplicationTest, TeardownWaitsForTheServerThreadToEnd)
{
    // A request still being served when the launcher tears down: its thread must be gone when
    // teardown returns, not end later on its own.
    class SlowController : public IHuxController {
    public:
        SlowController()
            : IHuxController("slow")
        {
        }
        // Carries the id of the serving thread to the test. It can be set only once, so this
        // controller takes a single index request.
        std::promise<pid_t> serving;
        void index(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>) override
        {
            serving.set_value(static_cast<pid_t>(::syscall(SYS_gettid)));
            std::this_thread::sleep_for(300ms);
        }
    };
    const auto slow = std::make_shared<SlowController>();
    auto serving = slow->serving.get_future();
    app->getRoot()->globals()->get<HuxServer>()->mount(slow);
    peer->request(GET, "slow", "");
    // Waits until the handler is running; a teardown begun earlier could stop the server before
    // the request is served, and nothing would be tested.
    ASSERT_EQ(serving.wait_for(10s), std::future_status::ready);
    // Linux lists each live thread of the process under this path by its id, so the entry's
    // disappearance shows that the thread has ended.
    const std::string task = "/proc/self/task/" + std::to_string(serving.get());
    app->teardown();
    // A joined thread leaves the process table a moment after the join returns.
    const auto deadline = std::chrono::steady_clock::now() + 100ms;
    // The 100 ms allowed here are shorter than the handler's sleep of 300 ms. Had teardown
    // returned at once without waiting, the thread would still be asleep when this loop gives up.
    while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_NE(::access(task.c_str(), F_OK), 0) << "the server thread outlived teardown";
}

TEST_F(ApplicationTest, TeardownFromEveryStateAClientCanReachDeregistersEverything)
{
    struct Case {
        const char* command;
        Module::State before;
    };
    // Each case begins in a fresh offline application. The last command asks for offline when it
    // already is, so only the state reached is checked and not the answer.
    const Case cases[] = {
        {"/projectUnload", Module::PROJECT_UNLOAD},
        {"/projectGoStandby", Module::OPERATING_STANDBY},
        {"/projectGoOnlineWriting", Module::OPERATING_ONLINE},
        {"/projectGoOffline", Module::OPERATING_OFFLINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A capture of its own for each case, so that the lines of earlier teardowns are not
        // counted with this one's.
        LogCapture caseLog;
        peer->respond(PUT, "application", c.command);
        ASSERT_EQ(state(), c.before);
        // Fetched before the teardown and held, since the same server is started once more below
        // to see what is still mounted on it.
        const auto hux = app->getRoot()->globals()->get<HuxServer>();
        app->teardown();
        EXPECT_EQ(state(), Module::SHUTDOWN);
        const auto lines = caseLog.matching({"Application changed state to DEREGISTER_PLUGINS",
                                         "Application changed state to UNINITIALIZE",
                                         "Application changed state to SHUTDOWN"});
        EXPECT_EQ(lines.size(), 3u);

        // Served again, the server knows no controller: none answers, the version query does.
        hux->stop(true);
        hux->start();
        huxtest::RawPeer raw(hux->getEndpoint());
        raw.send(huxtest::requestFrames(GET, huxtest::uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a60"), "application", ""));
        raw.send(huxtest::requestFrames(GET, huxtest::uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a61"), StateResource, ""));
        // Two requests for resources that used to be served are sent first. With a controller
        // still mounted, its answer would be in the list beside the version answer.
        const auto answers = raw.untilVersionAnswer();
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.size(), 1u) << "only the version answer";
        hux->stop(true);

        // A fresh application for the next case (and the fixture's own teardown).
        peer.reset();
        start();
    }
}

// The history keeps as many units as the application was set to, 200 when not set.
TEST(ApplicationHistory, KeepsTheUnitsItIsSetTo)
{
    // Zero stands for not set: the setter is skipped and the default has to show. If the history
    // service were missing, kept would stay 0 and neither round would pass.
    for (const std::uint64_t units : {std::uint64_t(0), std::uint64_t(7)}) {
        const auto app = std::make_shared<TestApplication>();
        if (units)
            app->setHistoryCapacity(units);
        app->create();
        app->run();
        std::uint64_t kept = 0;
        app->getRoot()->globals()->get<EntityContext>()->work([&](EntityContext& c) {
            if (const auto history = c.services()->get<HistoryService>())
                kept = history->capacity();
        });
        EXPECT_EQ(kept, units ? units : HistoryService::DEFAULT_CAPACITY);
        app->teardown();
    }
}

} // namespace
