/*
 * Checks HuxClient and the dealer transport against a Router, a test server that shows the exact
 * frames it receives and can send frames back. The client tests cover what each kind of call puts
 * on the wire and how connecting, moving and stopping behave. The transport tests cover queueing
 * around start and stop, bad messages, interrupted receives and the message counter. Callbacks run
 * on the transport's thread, so the tests count in atomics, guard lists with a mutex and wait with
 * waitUntil(). To send anything, the Router needs the client's identity, which it learns from a
 * first request.
 */
#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-hux/HuxZmqDealerStrategy.h>

#include "TestSupport.h"

#include <quibelserver-hux/InterruptedReceives.h>

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>

using namespace quibel::client;
using namespace testsupport;
using quibel::common::HuxMethod;

namespace {

const QUuid entity("B131E3A0-950B-438D-8B2F-CB27A039B1B3");
// Sixteen zero bytes, the raw form of a null uuid: it stands in the uuid frame of requests that
// want no reply.
const std::string nil(16, '\0');
const std::string one(1, '\x01');

// Returns its bytes unchanged, so the last frame expected is exactly what a test put in.
struct BytesPayload : HuxPayload {
    explicit BytesPayload(QByteArray b) : bytes(std::move(b)) {}
    QByteArray toByteArray() const override { return bytes; }
    QByteArray bytes;
};

// The server sees the sender's identity as an extra first frame. With it a request has nine frames
// and the resource is at index 5; without it, eight and index 4.
Frames withoutIdentity(Frames frames)
{
    if (!frames.empty())
        frames.erase(frames.begin());
    return frames;
}

// Builds a request that is recognised by its resource alone; its uuid is left unset.
QSharedPointer<HuxRequest> namedRequest(const QString& resource)
{
    auto request = QSharedPointer<HuxRequest>::create();
    request->type = 1;
    request->method = 1;
    request->resource = resource;
    request->hasData = 1;
    return request;
}

} // namespace

TEST(HuxClient, EveryFireShapeReachesTheServerAsItsFrames)
{
    app();
    Router router;
    HuxClient client(nullptr);
    client.connect(router.endpoint);
    client.start();

    const QSharedPointer<HuxPayload> payload(new BytesPayload("PAYLOAD"));
    // The entity is written in capitals above, but QUuid turns into lower-case text, without
    // braces in a target.
    const std::string lower = "b131e3a0-950b-438d-8b2f-cb27a039b1b3";
    struct Case {
        const char* name;
        std::function<void()> fire;
        Frames expected;
    };
    // The expected frames are version 2, type 1, the method, the uuid, resource, target, a byte of
    // one and the payload. Methods run from 1 for get to 6 for unsub, so firePut("r", "b") has 2
    // as its third frame. Without a payload the last frame is still sent, but empty.
    const std::vector<Case> cases = {
        {"get collection", [&] { client.fireGet("pelko::server::Amplifier"); },
         {"\x02", "\x01", "\x01", nil, "pelko::server::Amplifier", "", one, ""}},
        {"put bytes", [&] { client.firePut("r", QByteArray("b")); }, {"\x02", "\x01", "\x02", nil, "r", "", one, "b"}},
        {"post payload", [&] { client.firePost("r", payload); }, {"\x02", "\x01", "\x03", nil, "r", "", one, "PAYLOAD"}},
        {"del string target", [&] { client.fireDel("r", QString("/identifyAmp")); },
         {"\x02", "\x01", "\x04", nil, "r", "/identifyAmp", one, ""}},
        {"del string target, empty bytes", [&] { client.fireDel("r", QString("t"), QByteArray()); },
         {"\x02", "\x01", "\x04", nil, "r", "t", one, ""}},
        {"sub string target, payload", [&] { client.fireSub("r", QString("t"), payload); },
         {"\x02", "\x01", "\x05", nil, "r", "t", one, "PAYLOAD"}},
        {"unsub uuid", [&] { client.fireUnsub("r", entity); }, {"\x02", "\x01", "\x06", nil, "r", lower, one, ""}},
        {"get uuid, bytes", [&] { client.fireGet("r", entity, QByteArray("x")); },
         {"\x02", "\x01", "\x01", nil, "r", lower, one, "x"}},
        {"put uuid, payload", [&] { client.firePut("pelko::server::PEQFilterPoint", entity, payload); },
         {"\x02", "\x01", "\x02", nil, "pelko::server::PEQFilterPoint", lower, one, "PAYLOAD"}},
    };
    for (const auto& c : cases) {
        c.fire();
        // Each request is read before the next is fired, so a mismatch is reported under the name
        // of its own case.
        EXPECT_EQ(withoutIdentity(router.receive()), c.expected) << c.name;
    }
    client.stop();
}

// The transport makes its identity when its thread starts, so two runs of one client must show two
// different ones.
TEST(HuxClient, IdentityIsABracedUuidNewForEveryRun)
{
    app();
    Router router;
    QStringList identities;
    HuxClient client(nullptr);
    for (int run = 0; run < 2; ++run) {
        client.connect(router.endpoint);
        client.start();
        client.fireGet("r");
        const Frames frames = router.receive();
        ASSERT_EQ(frames.size(), 9u);
        identities << QString::fromStdString(frames[0]);
        client.stop();
    }
    for (const QString& identity : identities) {
        // A uuid has 36 characters as text, and the braces make 38.
        EXPECT_EQ(identity.size(), 38);
        EXPECT_FALSE(QUuid::fromString(identity).isNull()) << identity.toStdString();
    }
    EXPECT_NE(identities[0], identities[1]);
}

// Calling connect() on a running client has to switch servers and leave it running, with no second
// start().
TEST(HuxClient, ConnectWhileRunningMovesToTheNewServer)
{
    app();
    Router first, second;
    HuxClient client(nullptr);
    client.connect(first.endpoint);
    client.fireGet("queued"); // before the first start: waits in the new transport
    client.start();
    EXPECT_EQ(withoutIdentity(first.receive())[4], "queued");

    client.connect(second.endpoint);
    EXPECT_TRUE(client.isRunning());
    client.fireGet("moved");
    EXPECT_EQ(withoutIdentity(second.receive())[4], "moved");
    // The request fired after the move must not reach the old server as well; a short wait has to
    // end with no frames.
    EXPECT_TRUE(first.receive(100).empty());
    client.stop();
    EXPECT_FALSE(client.isRunning());
}

// Without a transport, firing must neither crash nor start anything, with or without a target and
// payload.
TEST(HuxClient, FireBeforeConnectIsDropped)
{
    HuxClient client(nullptr);
    client.fireGet("r");
    client.firePut("r", entity, QSharedPointer<HuxPayload>(new BytesPayload("x")));
    client.start(); // no transport: stays stopped
    EXPECT_FALSE(client.isRunning());
}

TEST(HuxClient, RequestHelpersFormTargetsAndIds)
{
    auto request = QSharedPointer<HuxRequest>::create();
    // A null uuid still becomes a target of 36 characters, not an empty one.
    OpenClient::configureTarget(request, HuxMethod::GET, "r", QUuid());
    EXPECT_EQ(request->target, "00000000-0000-0000-0000-000000000000");
    OpenClient::configureTarget(request, HuxMethod::PUT, "r", entity);
    EXPECT_EQ(request->target, "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
    EXPECT_EQ(request->method, 2);

    // The id returned is the one stored in the request, so a caller can register a handler under
    // it.
    const QUuid id = OpenClient::configureResponse(request);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(request->uuid, id);
    EXPECT_TRUE(request->isResponseRequired());
}

// With a parent, the factory returns a plain pointer that the parent owns. Without one, it returns
// a shared pointer, and the client must have no parent, which would delete it a second time.
TEST(HuxClientFactory, CreatesClientsWithAndWithoutParent)
{
    HuxClientFactory factory;
    ActionDispatcher dispatcher;
    // Declared after the dispatcher, so it is destroyed first and takes its client along while the
    // dispatcher still exists.
    QObject parent;
    HuxClient* owned = factory.create(&dispatcher, &parent);
    EXPECT_EQ(owned->parent(), &parent);
    const QSharedPointer<HuxClient> shared = factory.create(&dispatcher);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->parent(), nullptr);
}

// Requests made before start() wait in the transport's queue; the thread finds them on its first
// pass and sends them in order.
TEST(HuxZmqDealerStrategy, RequestsQueuedBeforeStartAreSentInOrder)
{
    Router router;
    HuxZmqDealerStrategy strategy(router.endpoint);
    for (const char* name : {"a", "b", "c"})
        strategy.request(namedRequest(name));
    strategy.start();
    for (const char* name : {"a", "b", "c"}) {
        const Frames frames = router.receive();
        ASSERT_EQ(frames.size(), 9u);
        EXPECT_EQ(frames[5], name);
    }
    strategy.stop();
}

// The quit command is queued behind the requests, so all twenty are handed to the socket before
// the thread ends. The server reads them only after the strategy is destroyed, so they also depend
// on the socket's linger time.
TEST(HuxZmqDealerStrategy, StopSendsWhatWasQueuedAndNeverStartedStopsAtOnce)
{
    Router router;
    {
        // A strategy that never ran has no thread to wait for, so stop() must return at once.
        HuxZmqDealerStrategy idle(router.endpoint);
        idle.stop();
    }
    auto strategy = std::make_unique<HuxZmqDealerStrategy>(router.endpoint);
    strategy->start();
    for (int i = 0; i < 20; ++i)
        strategy->request(namedRequest(QString::number(i)));
    strategy->stop();
    strategy.reset();
    for (int i = 0; i < 20; ++i) {
        const Frames frames = router.receive();
        ASSERT_EQ(frames.size(), 9u) << i;
        EXPECT_EQ(frames[5], std::to_string(i));
    }
}

// Connecting succeeds with no server there: ZeroMQ keeps trying in the background and holds the
// request until one listens on the address.
TEST(HuxZmqDealerStrategy, ReachesAServerThatStartsListeningLater)
{
    std::string address;
    {
        Router probe; // finds a free port, then gives it back
        address = probe.endpoint.toStdString();
    }
    HuxZmqDealerStrategy strategy(QString::fromStdString(address));
    strategy.start();
    strategy.request(namedRequest("early"));
    Router late(address);
    const Frames frames = late.receive(10000);
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[5], "early");
    strategy.stop();
}

// Sends five messages, of which four are bad and one good, then a good one again, to show that
// each bad one costs only itself.
TEST(HuxZmqDealerStrategy, BadMessagesAreSkippedAndReadingGoesOn)
{
    Router router;
    HuxZmqDealerStrategy strategy(router.endpoint);
    std::atomic<int> events{0};
    std::atomic<int> responses{0};
    QMutex mutex;
    QStringList resources;
    strategy.onReceiveEvent([&](QSharedPointer<HuxEvent> e) {
        QMutexLocker locker(&mutex);
        resources << e->resource;
        ++events;
    });
    strategy.onReceiveResponse([&](QSharedPointer<HuxResponse>) { ++responses; });
    strategy.start();
    strategy.request(namedRequest("hello"));
    const std::string identity = router.receive()[0];

    const std::string uuid = uuidBytes(entity);
    // An event's frames are version 2, type 3, the event type, resource, uuid, a byte of one and
    // the payload.
    const Frames goodEvent = {"\x02", "\x03", "\x01", "good", uuid, one, "p"};
    router.send(identity, {"\x02", "\x02", uuid, std::string(3, '\x01'), one, ""}); // status of 3 bytes
    router.send(identity, {"\x02", "\x04", "\x01", ""});                            // a control message
    router.send(identity, {"\x02", "\x03", "\x01", "short"});                       // frames missing
    router.send(identity, goodEvent);
    // Complete but for one frame too many, which is enough to keep it from the response callback.
    router.send(identity, {"\x02", "\x02", uuid, "\xc8", one, "", "extra"});
    router.send(identity, goodEvent);
    // Messages from one sender arrive in order, so the second good event proves that the bad ones
    // before it are done with, and the response count below is final.
    ASSERT_TRUE(waitUntil([&] { return events == 2; }));
    EXPECT_EQ(responses, 0);
    QMutexLocker locker(&mutex);
    EXPECT_EQ(resources, (QStringList{"good", "good"}));
    locker.unlock();

    // And requests still go out.
    strategy.request(namedRequest("after"));
    EXPECT_EQ(router.receive()[5], "after");
    strategy.stop();
}

// A receive ended by a signal must be repeated, both when reading a message and when dropping the
// rest of a bad one. Otherwise the good event that follows would be lost or read from the wrong
// frame.
TEST(HuxZmqDealerStrategy, InterruptedReceivesAreRetried)
{
    using huxtest::Interrupt;
    Router router;
    HuxZmqDealerStrategy strategy(router.endpoint);
    std::atomic<int> events{0};
    strategy.onReceiveEvent([&](QSharedPointer<HuxEvent>) { ++events; });
    strategy.start();
    strategy.request(namedRequest("hello"));
    const std::string identity = router.receive()[0];
    const std::string uuid = uuidBytes(entity);
    const Frames goodEvent = {"\x02", "\x03", "\x01", "good", uuid, one, "p"};
    int expected = 0;
    for (const Interrupt mode : {Interrupt::Discarding, Interrupt::Every}) {
        SCOPED_TRACE(mode == Interrupt::Every ? "every receive" : "discarding receives");
        // Compared with the count after the event, to prove that receives really were interrupted
        // during this pass.
        const int before = huxtest::interruptedReceives();
        huxtest::InterruptedReceives interrupted(mode);
        router.send(identity, {"\x02", "\x02", uuid, std::string(3, '\x01'), one, "", "rest"}); // dropped
        router.send(identity, goodEvent);
        // The event count carries over between passes: one after the first, two after the second.
        expected += 1;
        ASSERT_TRUE(waitUntil([&] { return events == expected; }));
        EXPECT_GT(huxtest::interruptedReceives(), before);
        strategy.request(namedRequest("after"));
        EXPECT_EQ(router.receive()[5], "after");
    }
    strategy.stop();
}

namespace {
QMutex debugMutex;
QStringList debugLines;
// Called on whichever thread logs, here mostly the transport's, hence the lock. Other message
// types are ignored.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        return;
    QMutexLocker locker(&debugMutex);
    debugLines << text;
}
} // namespace

// The counter starts at zero with the thread and counts messages received, so 999 events must log
// nothing and one more must log a line.
TEST(HuxZmqDealerStrategy, EveryThousandthMessageIsCounted)
{
    Router router;
    HuxZmqDealerStrategy strategy(router.endpoint);
    std::atomic<int> events{0};
    strategy.onReceiveEvent([&](QSharedPointer<HuxEvent>) { ++events; });
    strategy.start();
    strategy.request(namedRequest("hello"));
    const std::string identity = router.receive()[0];

    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    const Frames event = {"\x02", "\x03", "\x01", "r", uuidBytes(entity), one, ""};
    for (int i = 0; i < 999; ++i)
        router.send(identity, event);
    ASSERT_TRUE(waitUntil([&] { return events == 999; }));
    {
        QMutexLocker locker(&debugMutex);
        EXPECT_TRUE(debugLines.filter("MESSAGES:").isEmpty());
    }
    router.send(identity, event);
    // The line is logged before the event callback runs, so it has been captured once this count
    // is reached.
    ASSERT_TRUE(waitUntil([&] { return events == 1000; }));
    // Waits for the thread to end, so it can't log while the message handler is put back.
    strategy.stop();
    qInstallMessageHandler(previous);
    QMutexLocker locker(&debugMutex);
    // Two spaces, because qDebug() adds one after a text that already ends in one.
    EXPECT_EQ(debugLines.filter("MESSAGES:"), QStringList{"MESSAGES:  1000"});
}
