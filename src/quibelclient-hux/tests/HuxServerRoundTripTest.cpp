// The client end against the real server end of the protocol.

#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-hux/HuxZmqDealerStrategy.h>

#include <quibelserver-hux/HuxServer.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <mutex>
#include <stdexcept>

using namespace testsupport;
using quibel::client::ActionDispatcher;
using quibel::client::ActionHandler;
using quibel::client::ActionHandlerBase;
using quibel::client::HuxPayload;
using quibel::client::HuxMessageAction;
using quibel::common::HuxEventType;
using quibel::common::HuxMethod;
namespace client = quibel::client;
namespace server = quibel::server;

namespace {

const QUuid entity("B131E3A0-950B-438D-8B2F-CB27A039B1B3");
const char* const resource = "pelko::server::PEQFilterPoint";

boost::uuids::uuid toBoost(const QUuid& uuid)
{
    boost::uuids::uuid out{};
    const QByteArray bytes = uuid.toRfc4122();
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

QUuid fromBoost(const boost::uuids::uuid& uuid)
{
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(uuid.data), 16));
}

// Records what reaches it; answers GET "now" at once and keeps GET "later" for the test to answer.
class RecordingController : public server::IHuxController {
public:
    RecordingController() : IHuxController(resource) {}

    void update(std::weak_ptr<server::IHuxReplier>, std::shared_ptr<server::HuxRequest> request) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        updates.push_back(*request);
    }
    void show(std::weak_ptr<server::IHuxReplier> replier, std::shared_ptr<server::HuxRequest> request) override
    {
        auto response = request->respond();
        response->hasData = 1;
        response->payload = {'a', 'n', 's'};
        if (request->target == "later") {
            std::lock_guard<std::mutex> guard(mutex);
            held = std::move(response);
            return;
        }
        if (auto r = replier.lock())
            r->reply(response);
    }
    std::vector<server::HuxRequest> recordedUpdates()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return updates;
    }
    std::shared_ptr<server::HuxResponse> takeHeld()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return std::move(held);
    }

private:
    std::mutex mutex;
    std::vector<server::HuxRequest> updates;
    std::shared_ptr<server::HuxResponse> held;
};

struct ServerRig {
    std::shared_ptr<server::HuxServer> hux = std::make_shared<server::HuxServer>();
    std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
    QString endpoint;

    ServerRig()
    {
        app();
        hux->start();
        hux->mount(controller);
        endpoint = QString::fromStdString(hux->getEndpoint());
    }
    ~ServerRig() { hux->stop(true); }

    void publish(HuxEventType type, const QUuid& uuid, const std::string& payload)
    {
        auto event = std::make_shared<server::HuxEvent>();
        event->eventType = static_cast<std::uint8_t>(type);
        event->resource = resource;
        event->uuid = toBoost(uuid);
        event->hasData = 1;
        event->payload.assign(payload.begin(), payload.end());
        hux->publish(event);
    }
};

// Asks with the client's own request helpers and waits for the answer through its receiver.
struct AskingClient : OpenClient {
    using OpenClient::OpenClient;

    QUuid ask(const QString& target, std::chrono::milliseconds timeout, ResponseHandler handler)
    {
        auto request = QSharedPointer<client::HuxRequest>::create();
        configureRequest(request);
        configureTarget(request, HuxMethod::GET, resource, target);
        configureData(request);
        const QUuid id = configureResponse(request);
        addIncomingResponseHandler(id, timeout, std::move(handler));
        send(request);
        return id;
    }
};

// A receiver on a real DEALER transport that lets the test see when messages were stored.
struct ReceiverRig {
    ServerRig& server;
    CountingStrategy strategy;
    client::HuxReceiver receiver;

    explicit ReceiverRig(ServerRig& s)
        : server(s), strategy(std::make_unique<client::HuxZmqDealerStrategy>(s.endpoint))
    {
        receiver.setStrategy(&strategy);
        receiver.start();
        // The server publishes only to clients it has heard from.
        auto hello = QSharedPointer<client::HuxRequest>::create();
        hello->method = 1;
        hello->resource = "nobody";
        strategy.send(hello);
    }
    ~ReceiverRig() { receiver.stop(); }

    // Publishes until an event is stored here (the server learns of us asynchronously), then
    // makes a round trip: the server sends in order, so every earlier event is stored after it.
    bool joined()
    {
        const bool heard = waitUntil([&] {
            server.publish(HuxEventType::ADDED, QUuid::createUuid(), "join");
            return waitUntil([&] { return strategy.delivered > 0; }, 50);
        });
        auto probe = QSharedPointer<client::HuxRequest>::create();
        probe->method = 1;
        probe->resource = resource;
        probe->target = "now";
        probe->uuid = QUuid::createUuid();
        const int before = strategy.responses;
        strategy.send(probe);
        return heard && waitUntil([&] { return strategy.responses == before + 1; });
    }
};

struct Payload : HuxPayload {
    explicit Payload(QByteArray b) : bytes(std::move(b)) {}
    QByteArray toByteArray() const override { return bytes; }
    static bool verify(const QByteArray& b) { return !b.isEmpty(); }
    static QSharedPointer<Payload> create(const std::uint8_t* first)
    {
        return QSharedPointer<Payload>::create(QByteArray(reinterpret_cast<const char*>(first)));
    }
    QByteArray bytes;
};

struct ChangedAction : HuxMessageAction<Payload> {
    QString name() const override { return QStringLiteral("apiActions.PEQFilterPointAddedOrChanged"); }
    void accept(ActionHandlerBase* handler) const override
    {
        if (auto* h = dynamic_cast<ActionHandler<ChangedAction>*>(handler))
            h->handle(*this);
    }
};

struct ScreenHandler : ActionHandler<ChangedAction> {
    ScreenHandler(QString tag, QStringList& journal, bool throws) : tag(std::move(tag)), journal(journal), throws(throws) {}
    void handle(const ChangedAction& action) override
    {
        journal << tag + ":" + QString::fromUtf8(action.payload() ? action.payload()->bytes : "-") + ":" +
                       action.entityId().toString(QUuid::WithoutBraces);
        if (throws)
            throw std::runtime_error("screen failed");
    }
    QString tag;
    QStringList& journal;
    bool throws;
};

} // namespace

TEST(HuxClientWithServer, FirePutReachesTheControllerAsItsFrames)
{
    ServerRig rig;
    client::HuxClient hux(nullptr);
    hux.connect(rig.endpoint);
    hux.start();
    hux.firePut(resource, entity, QSharedPointer<HuxPayload>(new Payload("GAIN=-3")));
    ASSERT_TRUE(waitUntil([&] { return !rig.controller->recordedUpdates().empty(); }));
    hux.stop();

    const auto updates = rig.controller->recordedUpdates();
    ASSERT_EQ(updates.size(), 1u);
    const server::HuxRequest& r = updates[0];
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.method, 2);
    EXPECT_TRUE(fromBoost(r.uuid).isNull());
    EXPECT_EQ(r.resource, resource);
    EXPECT_EQ(r.target, "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
    EXPECT_EQ(r.hasData, 1);
    EXPECT_EQ(std::string(r.payload.begin(), r.payload.end()), "GAIN=-3");
    EXPECT_EQ(r.identity.size(), 38u);
}

TEST(HuxClientWithServer, ResponseHandlerRunsOnceWithTheAnswerOrTheTimeout)
{
    ServerRig rig;
    AskingClient hux(nullptr);
    hux.connect(rig.endpoint);
    hux.start();

    std::vector<std::pair<QUuid, int>> answered, late;
    const QUuid answeredId = hux.ask("now", std::chrono::milliseconds(10000), [&](QSharedPointer<client::HuxResponse> r) {
        answered.emplace_back(r->uuid, r->status);
        EXPECT_EQ(r->payload, "ans");
    });
    const QUuid lateId = hux.ask("later", std::chrono::milliseconds(150), [&](QSharedPointer<client::HuxResponse> r) {
        late.emplace_back(r->uuid, r->status);
    });
    ASSERT_TRUE(processUntil([&] { return answered.size() == 1 && late.size() == 1; }));
    EXPECT_EQ(answered[0], std::make_pair(answeredId, 200));
    EXPECT_EQ(late[0], std::make_pair(lateId, 408));

    // The real answer after the time-out finds no handler any more.
    std::shared_ptr<server::HuxResponse> held;
    ASSERT_TRUE(waitUntil([&] { return (held = rig.controller->takeHeld()) != nullptr; }));
    rig.hux->reply(held);
    const QUuid probeId = hux.ask("now", std::chrono::milliseconds(10000), [&](QSharedPointer<client::HuxResponse> r) {
        answered.emplace_back(r->uuid, r->status);
    });
    ASSERT_TRUE(processUntil([&] { return answered.size() == 2; })); // the late answer came before this one
    EXPECT_EQ(answered[1].first, probeId);
    EXPECT_EQ(late.size(), 1u);
    hux.stop();
}

TEST(HuxClientWithServer, ChangesOfOneEntityCoalesceBeforeTheLoopRuns)
{
    ServerRig rig;
    ReceiverRig client(rig);
    QStringList seen;
    client.receiver.addIncomingEventHandler(HuxEventType::CHANGED, resource, [&](QSharedPointer<client::HuxEvent> e) {
        seen << "changed:" + QString::fromUtf8(e->payload);
    });
    client.receiver.addIncomingEventHandler(HuxEventType::REMOVED, resource, [&](QSharedPointer<client::HuxEvent> e) {
        seen << "removed:" + QString::fromUtf8(e->payload);
    });
    ASSERT_TRUE(client.joined());
    processFor(20);
    int base = client.strategy.delivered;

    // Each published only once the previous is stored, so the server has nothing to merge.
    rig.publish(HuxEventType::CHANGED, entity, "older");
    ASSERT_TRUE(waitUntil([&] { return client.strategy.delivered == base + 1; }));
    rig.publish(HuxEventType::CHANGED, entity, "newer");
    ASSERT_TRUE(waitUntil([&] { return client.strategy.delivered == base + 2; }));
    processFor(50);
    EXPECT_EQ(seen, QStringList{"changed:newer"});

    // Different keys: both stay, in the order they came. (Published apart, because the server
    // lets a waiting removal replace the change before it.)
    seen.clear();
    base = client.strategy.delivered;
    rig.publish(HuxEventType::CHANGED, entity, "last");
    ASSERT_TRUE(waitUntil([&] { return client.strategy.delivered == base + 1; }));
    rig.publish(HuxEventType::REMOVED, entity, "gone");
    ASSERT_TRUE(waitUntil([&] { return client.strategy.delivered == base + 2; }));
    processFor(50);
    EXPECT_EQ(seen, (QStringList{"changed:last", "removed:gone"}));
}

TEST(HuxClientWithServer, NothingQueuedReachesAHandlerAfterStop)
{
    ServerRig rig;
    ReceiverRig client(rig);
    int calls = 0;
    client.receiver.addIncomingEventHandler(HuxEventType::CHANGED, resource,
                                            [&](QSharedPointer<client::HuxEvent>) { ++calls; });
    ASSERT_TRUE(client.joined());
    const int base = client.strategy.delivered;
    rig.publish(HuxEventType::CHANGED, entity, "queued");
    ASSERT_TRUE(waitUntil([&] { return client.strategy.delivered == base + 1; }));
    client.receiver.stop();
    processFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(HuxClientWithServer, EventsBecomeActionsThatReachEveryHandlerInOrder)
{
    ServerRig rig;
    ActionDispatcher dispatcher;
    QStringList journal;
    ScreenHandler first("first", journal, true), second("second", journal, false), third("third", journal, false);
    for (ScreenHandler* h : {&first, &second, &third})
        dispatcher.registerHandler(h);

    AskingClient hux(&dispatcher);
    hux.addIncomingEventHandler(HuxEventType::CHANGED, resource, [&](QSharedPointer<client::HuxEvent> e) {
        ChangedAction action;
        action.setEvent(e);
        dispatcher.dispatch(action);
    });
    hux.connect(rig.endpoint);
    hux.start();
    hux.fireGet("nobody"); // makes this client known to the server
    ASSERT_TRUE(processUntil([&] {
        rig.publish(HuxEventType::CHANGED, entity, "FREQ=1000");
        return processUntil([&] { return !journal.isEmpty(); }, 50);
    }));
    hux.stop();
    ASSERT_GE(journal.size(), 3);
    const QString tail = ":FREQ=1000:b131e3a0-950b-438d-8b2f-cb27a039b1b3";
    EXPECT_EQ(journal.mid(0, 3), (QStringList{"first" + tail, "second" + tail, "third" + tail}));
}
