#include "HuxTestSupport.h"

#include <quibelserver-hux/InterruptedReceives.h>

#include <quibelcommon-log/LineSink.h>

#include <quibelserver-hux/HuxServer.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <condition_variable>
#include <functional>
#include <future>
#include <thread>
#include <stdexcept>

using namespace quibel::server;
using namespace huxtest;
using quibel::common::HuxEventType;
using quibel::common::HuxMethod;
using quibel::common::HuxStatus;

namespace {

pid_t currentTask()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether the thread of this process with that kernel task id is gone. A joined thread's task
// leaves the process table a moment after the join returns, hence the short grace.
bool taskGoneWithin(pid_t task, std::chrono::milliseconds grace)
{
    const std::string path = "/proc/self/task/" + std::to_string(task);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (::access(path.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return task != 0;
}

const auto UuidA = uuidOf("b131e3a0-950b-438d-8b2f-cb27a039b1b3");
const auto UuidB = uuidOf("0f2d8c44-1b7e-4c8a-9d55-3a6f0e9b2c71");
const auto RequestId = uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a60");

// Serves whatever its handlers say, by method; unset handlers keep the defaults (501).
class ScriptedController : public IHuxController {
public:
    using Handler = std::function<void(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)>;

    explicit ScriptedController(const std::string& name)
        : IHuxController(name)
    {
    }

    Handler onIndex;
    Handler onUpdate;

    void index(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        if (!onIndex)
            return IHuxController::index(replier, request);
        onIndex(replier, request);
    }
    void update(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        if (!onUpdate)
            return IHuxController::update(replier, request);
        onUpdate(replier, request);
    }
};

std::shared_ptr<HuxEvent> event(HuxEventType type, const boost::uuids::uuid& uuid, const std::string& payload,
                                 const std::string& resource = "entities")
{
    auto e = std::make_shared<HuxEvent>();
    e->type = 3;
    e->eventType = static_cast<std::uint8_t>(type);
    e->resource = resource;
    e->uuid = uuid;
    e->hasData = 1;
    e->payload.assign(payload.begin(), payload.end());
    return e;
}

Frames eventFrames(HuxEventType type, const boost::uuids::uuid& uuid, const std::string& payload,
                   const std::string& resource = "entities")
{
    return {bytes({2}), bytes({3}), bytes({static_cast<int>(type)}), resource, uuidBytes(uuid), bytes({1}), payload};
}

Frames responseFrames(const boost::uuids::uuid& uuid, std::initializer_list<int> status, int hasData,
                      const std::string& payload)
{
    return {bytes({2}), bytes({2}), uuidBytes(uuid), bytes(status), bytes({hasData}), payload};
}

const Frames VersionAnswer{bytes({2}), bytes({4}), bytes({2}), "HUXServer v0.1"};

class HuxServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_shared<HuxServer>();
        controller = std::make_shared<ScriptedController>("entities");
        server->mount(controller);
        server->start();
    }
    void TearDown() override
    {
        if (server)
            server->stop(true);
    }

    std::shared_ptr<HuxServer> server;
    std::shared_ptr<ScriptedController> controller;
};

} // namespace

TEST_F(HuxServerTest, StartBindsLoopbackAndReportsLocalhost)
{
    EXPECT_FALSE(server->isStopped());
    const std::string endpoint = server->getEndpoint();
    const std::string prefix = "tcp://localhost:";
    ASSERT_EQ(endpoint.compare(0, prefix.size(), prefix), 0) << endpoint;
    const std::string port = endpoint.substr(prefix.size());
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << endpoint;
    // The port is really the one bound, on the loopback interface.
    RawPeer peer("tcp://127.0.0.1:" + port);
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
}

TEST_F(HuxServerTest, VersionQueryIsAnsweredAndPingIsNot)
{
    RawPeer peer(server->getEndpoint());
    peer.send({bytes({2}), bytes({4}), bytes({1}), ""});
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
}

TEST_F(HuxServerTest, RequestsAreAnsweredAsTheirHandlersSay)
{
    struct Case {
        const char* name;
        ScriptedController::Handler handler;
        boost::uuids::uuid uuid;
        std::vector<Frames> answers;
        const char* logText;
    };
    const auto nil = boost::uuids::uuid{};
    const Case cases[] = {
        {"default handler", nullptr, RequestId, {responseFrames(RequestId, {0xf5, 0x01}, 0, "")},
         "Handling request ended up in an HuxNetworkException: Status 501, Message "},
        {"answer with payload",
         [](auto replier, auto request) {
             auto response = request->respond();
             response->payload = {'o', 'k'};
             replier.lock()->reply(response);
         },
         RequestId, {responseFrames(RequestId, {0xc8, 0x00}, 1, "ok")}, nullptr},
        {"standard exception", [](auto, auto) { throw std::runtime_error("x"); }, RequestId,
         {responseFrames(RequestId, {0xf4, 0x01}, 0, "x")},
         "Handling request ended up in an std::exception: Message x"},
        {"protocol exception with text",
         [](auto, auto) { throw HuxNetworkException(HuxStatus::BAD_REQUEST, "bad table"); }, RequestId,
         {responseFrames(RequestId, {0x90, 0x01}, 0, "bad table")},
         "Handling request ended up in an HuxNetworkException: Status 400, Message bad table"},
        {"unknown exception", [](auto, auto) { throw 42; }, RequestId, {},
         "Handling request ended up in an unknown exception"},
        {"exception without request id", [](auto, auto) { throw std::runtime_error("y"); }, nil, {},
         "Handling request ended up in an std::exception: Message y"},
        {"status answer without request id",
         [](auto replier, auto request) {
             auto response = request->respond();
             response->status = 404;
             replier.lock()->reply(response);
         },
         nil, {responseFrames(nil, {0x94, 0x01}, 1, "")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        controller->onIndex = c.handler;
        RawPeer peer(server->getEndpoint());
        peer.send(requestFrames(1, c.uuid, "entities", ""));
        auto answers = c.answers;
        answers.push_back(VersionAnswer);
        EXPECT_EQ(peer.untilVersionAnswer(), answers);
        if (c.logText) {
            const std::string line = log.waitFor(c.logText);
            ASSERT_FALSE(line.empty());
            // The text ends where the exception's text ends.
            EXPECT_EQ(line.substr(line.size() - std::string(c.logText).size()), c.logText);
            EXPECT_NE(line.find("[quibel::server::HuxServer::run] HuxServer.cpp ("), std::string::npos) << line;
        }
    }
}

TEST_F(HuxServerTest, UnknownResourceGetsNoAnswer)
{
    LogCapture log;
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "nobody", ""));
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
    EXPECT_FALSE(log.contains("Handling request"));
}

TEST_F(HuxServerTest, UnknownMethodCodeGetsNoAnswer)
{
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(7, RequestId, "entities", ""));
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
}

TEST_F(HuxServerTest, EventsGoOnlyToPeersThatSentARequestOrPing)
{
    RawPeer asked(server->getEndpoint());
    RawPeer pinged(server->getEndpoint());
    RawPeer silent(server->getEndpoint());
    asked.send(requestFrames(9, RequestId, "nobody", ""));
    pinged.send({bytes({2}), bytes({4}), bytes({1}), ""});
    // Each peer's own query proves the server has read what the peer sent.
    asked.untilVersionAnswer();
    pinged.untilVersionAnswer();
    silent.untilVersionAnswer();

    server->publish(event(HuxEventType::ADDED, UuidA, "a"));
    const Frames expected = eventFrames(HuxEventType::ADDED, UuidA, "a");
    EXPECT_EQ(asked.receive(), expected);
    EXPECT_EQ(pinged.receive(), expected);
    EXPECT_EQ(silent.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});

    // A peer that has gone away does not hold up the others.
    { RawPeer gone(server->getEndpoint()); gone.send({bytes({2}), bytes({4}), bytes({1}), ""}); gone.untilVersionAnswer(); }
    server->publish(event(HuxEventType::CHANGED, UuidB, "b"));
    EXPECT_EQ(asked.receive(), eventFrames(HuxEventType::CHANGED, UuidB, "b"));
}

TEST_F(HuxServerTest, PeersThatCloseAreForgottenAndLivePeersKeepEveryEvent)
{
    RawPeer watcher(server->getEndpoint());
    watcher.send({bytes({2}), bytes({4}), bytes({1}), ""});
    watcher.untilVersionAnswer();
    for (int cycle = 0; cycle < 300; ++cycle) {
        {
            RawPeer shortLived(server->getEndpoint());
            shortLived.send(requestFrames(9, RequestId, "nobody", ""));
            ASSERT_EQ(shortLived.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
        }
        if (cycle % 30 == 29) {
            const std::string payload = std::to_string(cycle);
            server->publish(event(HuxEventType::ADDED, UuidA, payload));
            // Seen by the watcher before the next peer asks, so it cannot go to that peer too.
            EXPECT_EQ(watcher.receive(), eventFrames(HuxEventType::ADDED, UuidA, payload));
        }
    }
    // The last short-lived peer may still be connecting out when the last event went: one more
    // event after it has surely gone leaves only the watcher.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server->peerCount() != 1 && std::chrono::steady_clock::now() < deadline) {
        server->publish(event(HuxEventType::ADDED, UuidB, "last"));
        EXPECT_EQ(watcher.receive(), eventFrames(HuxEventType::ADDED, UuidB, "last"));
    }
    EXPECT_EQ(server->peerCount(), 1u);
}

TEST_F(HuxServerTest, WaitingChangesOfOneItemCoalesce)
{
    // Everything the handler queues waits until it returns, so the queue is seen whole.
    struct Case {
        const char* name;
        std::function<void(IHuxReplier&, const std::shared_ptr<HuxRequest>&)> queue;
        std::vector<Frames> sent;
    };
    const Case cases[] = {
        {"three changes of one item give the third",
         [](IHuxReplier& r, auto) {
             r.publish(event(HuxEventType::CHANGED, UuidA, "1"));
             r.publish(event(HuxEventType::CHANGED, UuidA, "2"));
             r.publish(event(HuxEventType::CHANGED, UuidA, "3"));
         },
         {eventFrames(HuxEventType::CHANGED, UuidA, "3")}},
        {"the newest change takes the place of the first",
         [](IHuxReplier& r, auto) {
             r.publish(event(HuxEventType::CHANGED, UuidA, "1"));
             r.publish(event(HuxEventType::CHANGED, UuidB, "b"));
             r.publish(event(HuxEventType::CHANGED, UuidA, "2"));
         },
         {eventFrames(HuxEventType::CHANGED, UuidA, "2"), eventFrames(HuxEventType::CHANGED, UuidB, "b")}},
        {"a response between changes keeps both",
         [](IHuxReplier& r, auto request) {
             r.publish(event(HuxEventType::CHANGED, UuidA, "1"));
             r.reply(request->respond());
             r.publish(event(HuxEventType::CHANGED, UuidA, "2"));
         },
         {eventFrames(HuxEventType::CHANGED, UuidA, "1"), responseFrames(RequestId, {0xc8, 0}, 1, ""),
          eventFrames(HuxEventType::CHANGED, UuidA, "2")}},
        {"a removal replaces the waiting change",
         [](IHuxReplier& r, auto) {
             r.publish(event(HuxEventType::CHANGED, UuidA, "1"));
             r.publish(event(HuxEventType::REMOVED, UuidA, "gone"));
         },
         {eventFrames(HuxEventType::REMOVED, UuidA, "gone")}},
        {"an addition is never replaced",
         [](IHuxReplier& r, auto) {
             r.publish(event(HuxEventType::ADDED, UuidA, "new"));
             r.publish(event(HuxEventType::CHANGED, UuidA, "1"));
         },
         {eventFrames(HuxEventType::ADDED, UuidA, "new"), eventFrames(HuxEventType::CHANGED, UuidA, "1")}},
        {"the same uuid under another resource is another item",
         [](IHuxReplier& r, auto) {
             r.publish(event(HuxEventType::CHANGED, UuidA, "1", "first"));
             r.publish(event(HuxEventType::CHANGED, UuidA, "2", "second"));
         },
         {eventFrames(HuxEventType::CHANGED, UuidA, "1", "first"),
          eventFrames(HuxEventType::CHANGED, UuidA, "2", "second")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->onUpdate = [&c](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) {
            c.queue(*replier.lock(), request);
        };
        RawPeer peer(server->getEndpoint());
        peer.send(requestFrames(2, RequestId, "entities", "t"));
        auto expected = c.sent;
        expected.push_back(VersionAnswer);
        EXPECT_EQ(peer.untilVersionAnswer(), expected);
    }
}

TEST_F(HuxServerTest, MalformedMessagesAreDroppedAndServingGoesOn)
{
    struct Case {
        const char* name;
        Frames frames;
        const char* logText;
    };
    const std::string id = uuidBytes(RequestId);
    const Case cases[] = {
        {"uuid frame of 15 bytes", {bytes({2}), bytes({1}), bytes({1}), id.substr(1), "entities", "", bytes({1}), ""},
         "Bad request. Dropped a malformed message (Couldn't read data)"},
        {"control message of three frames", {bytes({2}), bytes({4}), bytes({2})},
         "Bad request. Dropped a malformed message (Couldn't read data)"},
        {"unknown type with trailing frames", {bytes({2}), bytes({9}), "a", "b", "c"},
         "Bad request. Unknown message type 9"},
        {"request with surplus frames", {bytes({2}), bytes({1}), bytes({1}), id, "entities", "", bytes({1}), "", "x"},
         "Bad request. Dropped a malformed message (Couldn't read data)"},
        {"single empty frame", {""}, "Bad request. Dropped a malformed message (Couldn't read data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RawPeer peer(server->getEndpoint());
        peer.send(c.frames);
        EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
        EXPECT_FALSE(log.waitFor(c.logText).empty());
    }
    EXPECT_FALSE(server->isStopped());
}

TEST_F(HuxServerTest, AFloodOfBadMessagesAddsLittleToTheLogAndNamesEveryKind)
{
    namespace fs = boost::filesystem;
    namespace logns = quibel::common::log;
    // The launcher's file sink: one line per record.
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("huxflood-%%%%-%%%%");
    fs::create_directories(folder);
    const logns::LoggerConfig config = logns::test::lineSinkConfig(folder, "log_%5N.log");
    logns::initializeDefaultSink(config);

    struct Kind {
        Frames frames;
        const char* logText;
    };
    const std::string id = uuidBytes(RequestId);
    const Kind kinds[] = {
        {{bytes({2}), bytes({1}), bytes({1}), id.substr(1), "entities", "", bytes({1}), ""},
         "Bad request. Dropped a malformed message (Couldn't read data)"},
        {{bytes({2}), bytes({9}), "a"}, "Bad request. Unknown message type "},
        {{bytes({2}), bytes({7}), ""}, "Bad request. Unknown message type "},
        {requestFrames(2, RequestId, "entities", ""), "Handling request ended up in an HuxNetworkException: Status 501"},
    };
    RawPeer peer(server->getEndpoint());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) {
        for (Kind kind : kinds) {
            // The unknown types run through every number no message has.
            if (kind.frames.size() == 3)
                kind.frames[1] = bytes({5 + (i + static_cast<int>(kind.frames[2].size())) % 251});
            peer.send(kind.frames);
        }
    }
    // Every answer comes before the version query's: the server has read all of them.
    EXPECT_EQ(peer.untilVersionAnswer().size(), 10001u);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    server->stop(true);
    logns::terminateDefaultSink();

    std::string log;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path().string(), std::ios::binary);
        log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(folder);
    EXPECT_LT(log.size(), 100u * 1024u);
    for (const auto& kind : kinds)
        EXPECT_NE(log.find(kind.logText), std::string::npos) << kind.logText;
    EXPECT_NE(log.find("were suppressed"), std::string::npos);
    // However many numbers, the unknown types are one kind: a few lines a second.
    std::size_t unknownLines = 0;
    for (auto at = log.find("Unknown message type"); at != std::string::npos; at = log.find("Unknown message type", at + 1))
        ++unknownLines;
    EXPECT_LE(unknownLines, 5u * static_cast<std::size_t>(seconds.count() + 2));
}

TEST_F(HuxServerTest, InterruptedReceivesAreRetried)
{
    const std::string id = uuidBytes(RequestId);
    const Frames surplus{bytes({2}), bytes({1}), bytes({1}), id, "entities", "", bytes({1}), "", "x", "y"};
    for (const Interrupt mode : {Interrupt::Discarding, Interrupt::Every}) {
        SCOPED_TRACE(mode == Interrupt::Every ? "every receive" : "discarding receives");
        RawPeer peer(server->getEndpoint());
        const int before = interruptedReceives();
        {
            InterruptedReceives interrupted(mode);
            peer.send(surplus);
            peer.send(requestFrames(1, RequestId, "entities", ""));
            EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xf5, 0x01}, 0, ""));
            EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
        }
        EXPECT_GT(interruptedReceives(), before);
        EXPECT_FALSE(server->isStopped());
    }
}

TEST_F(HuxServerTest, RepliesFromAnotherThreadAreDelivered)
{
    std::thread worker;
    controller->onIndex = [&worker](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) {
        worker = std::thread([replier, request] {
            if (auto r = replier.lock())
                r->reply(request->respond());
        });
    };
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "entities", ""));
    EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xc8, 0}, 1, ""));
    worker.join();
}

TEST_F(HuxServerTest, WhatALongStepOfAHandlerPublishesGoesOutWhileItRuns)
{
    // The step goes on only once the peer has the first event: it must leave before the step ends.
    std::promise<void> firstArrived;
    auto arrived = firstArrived.get_future().share();
    controller->onIndex = [arrived](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) {
        const auto r = replier.lock();
        bool waited = false;
        r->sendWhile([&] {
            r->publish(event(HuxEventType::ADDED, UuidA, "a"));
            waited = arrived.wait_for(10s) == std::future_status::ready;
            r->publish(event(HuxEventType::CHANGED, UuidB, "b"));
        });
        auto response = request->respond();
        response->status = static_cast<std::uint16_t>(waited ? HuxStatus::OK : HuxStatus::FORBIDDEN);
        r->reply(response);
    };
    controller->onUpdate = [](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) {
        const auto r = replier.lock();
        auto response = request->respond();
        try {
            r->sendWhile([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error&) {
            response->status = static_cast<std::uint16_t>(HuxStatus::INTERNAL_SERVER_ERROR);
        }
        r->reply(response);
    };
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "entities", ""));
    EXPECT_EQ(peer.receive(), eventFrames(HuxEventType::ADDED, UuidA, "a"));
    firstArrived.set_value();
    // In their order, the answer last.
    EXPECT_EQ(peer.receive(), eventFrames(HuxEventType::CHANGED, UuidB, "b"));
    EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xc8, 0}, 1, ""));

    // What the step throws reaches the handler; the server serves on.
    peer.send(requestFrames(2, RequestId, "entities", ""));
    EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xf4, 1}, 1, ""));
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
}

TEST_F(HuxServerTest, StopTwiceThenRestartOnANewPortKeepsControllers)
{
    server->stop(false);
    server->stop(false);
    server->stop(true);
    EXPECT_TRUE(server->isStopped());
    server->start();
    EXPECT_FALSE(server->isStopped());
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "entities", ""));
    EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xf5, 0x01}, 0, ""));
    server->unmount(controller);
    peer.send(requestFrames(1, RequestId, "entities", ""));
    EXPECT_EQ(peer.untilVersionAnswer(), std::vector<Frames>{VersionAnswer});
}

TEST_F(HuxServerTest, StartRightAfterStopWithoutWaitServes)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        server->stop(false);
        server->start();
        EXPECT_FALSE(server->isStopped());
        RawPeer peer(server->getEndpoint());
        peer.send(requestFrames(1, RequestId, "entities", ""));
        EXPECT_EQ(peer.receive(), responseFrames(RequestId, {0xf5, 0x01}, 0, ""));
    }
}

TEST_F(HuxServerTest, StopWithWaitFromAHandlerDoesNotWaitForItself)
{
    std::promise<void> returned;
    controller->onIndex = [&returned](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest>) {
        std::static_pointer_cast<HuxServer>(replier.lock())->stop(true);
        returned.set_value();
    };
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "entities", ""));
    ASSERT_EQ(returned.get_future().wait_for(5s), std::future_status::ready);
    server->stop(true); // joins the thread, which took the quit command after the handler
    EXPECT_TRUE(server->isStopped());
}

TEST(HuxServer, StartAndStopWithAClientConnectingLeaveNoServerThreadBehind)
{
    // Both ways an owner ends a server: stop with wait, and stop without wait then letting go.
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto server = std::make_shared<HuxServer>();
        auto controller = std::make_shared<ScriptedController>("entities");
        std::atomic<pid_t> serverTask{0};
        controller->onIndex = [&serverTask](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) {
            serverTask = currentTask();
            replier.lock()->reply(request->respond());
        };
        server->mount(controller);
        server->start();
        RawPeer peer(server->getEndpoint());
        peer.send(requestFrames(1, RequestId, "entities", ""));
        ASSERT_EQ(peer.receive(), responseFrames(RequestId, {0xc8, 0}, 1, ""));
        if (round % 2 == 0) {
            server->stop(true);
        } else {
            server->stop(false);
            server.reset();
        }
        EXPECT_TRUE(taskGoneWithin(serverTask, 100ms));
    }
}

TEST(HuxServer, LastOwnerLettingGoInAHandlerEndsTheServerCleanly)
{
    std::promise<std::thread::id> destroyedOn;
    std::shared_ptr<HuxServer> server(new HuxServer, [&destroyedOn](HuxServer* p) {
        delete p;
        destroyedOn.set_value(std::this_thread::get_id());
        // The thread's own last steps take a while: whoever waits for it must wait this long too.
        std::this_thread::sleep_for(300ms);
    });
    auto controller = std::make_shared<ScriptedController>("entities");
    server->mount(controller);
    server->start();

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    std::thread::id serverThread;
    pid_t serverTask = 0;
    controller->onIndex = [&](std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest>) {
        auto self = replier.lock();
        std::unique_lock<std::mutex> lock(mutex);
        serverThread = std::this_thread::get_id();
        serverTask = currentTask();
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, 5s, [&] { return released; });
    };
    RawPeer peer(server->getEndpoint());
    peer.send(requestFrames(1, RequestId, "entities", ""));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return holding; }));
        server.reset(); // the server thread now holds the last references
        released = true;
        changed.notify_all();
    }
    auto destroyed = destroyedOn.get_future();
    ASSERT_EQ(destroyed.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(destroyed.get(), serverThread);
    // Nobody could join that thread where it let go: the next server is made only after it ended.
    auto next = std::make_shared<HuxServer>();
    EXPECT_TRUE(taskGoneWithin(serverTask, 100ms));
}
