#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-hux/HuxZmqPushPullStrategy.h>

#include "PushPullPeer.h"

#include <gtest/gtest.h>

#include <QMutex>

using namespace quibel::client;
using namespace testsupport;
using quibel::common::HuxEventType;
using quibel::common::HuxMethod;

namespace {

const std::string one(1, '\x01');

QSharedPointer<HuxRequest> request(const QString& resource, const QUuid& uuid = {})
{
    auto r = QSharedPointer<HuxRequest>::create();
    r->method = 2;
    r->resource = resource;
    r->target = "t";
    r->hasData = 1;
    r->payload = "p";
    r->uuid = uuid;
    return r;
}

// Collects what the strategy's callbacks hand over on its two threads.
struct Collected {
    QMutex mutex;
    QList<QSharedPointer<HuxResponse>> responses;
    QList<QSharedPointer<HuxEvent>> events;
    void attach(IHuxClientStrategy& strategy)
    {
        strategy.onReceiveResponse([this](QSharedPointer<HuxResponse> r) {
            QMutexLocker locker(&mutex);
            responses << r;
        });
        strategy.onReceiveEvent([this](QSharedPointer<HuxEvent> e) {
            QMutexLocker locker(&mutex);
            events << e;
        });
    }
    int responseCount()
    {
        QMutexLocker locker(&mutex);
        return responses.size();
    }
    int eventCount(const QString& resource)
    {
        QMutexLocker locker(&mutex);
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                               [&](const auto& e) { return e->resource == resource; }));
    }
};

// SUB sockets join late: publish until the first copy arrives.
bool publishUntilSeen(PushPullPeer& peer, Collected& collected, const Frames& event, const QString& resource)
{
    return waitUntil([&] {
        peer.publish(event);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return collected.eventCount(resource) > 0;
    });
}

} // namespace

TEST(HuxZmqPushPullStrategy, RequestsGoOutByWhetherTheyWantAnAnswer)
{
    PushPullPeer peer;
    HuxZmqPushPullStrategy strategy(peer.pushEndpoint, peer.requestEndpoint, peer.subscribeEndpoint);
    Collected collected;
    collected.attach(strategy);
    const QUuid id = QUuid::createUuid();
    strategy.send(request("fired"));
    strategy.send(request("asked", id));

    const Frames expectedFired = {one, "\x02", "fired", "t", one, "p"};
    const Frames expectedAsked = {one, "\x02", "asked", "t", one, "p"};
    ASSERT_TRUE(waitUntil([&] { return peer.pushed().size() == 1 && collected.responseCount() == 1; }));
    EXPECT_EQ(peer.pushed()[0], expectedFired);
    EXPECT_EQ(peer.requested().at(0), expectedAsked);

    QMutexLocker locker(&collected.mutex);
    const auto& reply = collected.responses[0];
    EXPECT_EQ(reply->uuid, id);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->hasData, 1);
    EXPECT_EQ(reply->payload, "reply:asked");
}

TEST(HuxZmqPushPullStrategy, ABadReplyBecomesAnEmptyResponseAndSendingGoesOn)
{
    PushPullPeer peer;
    peer.setReplier([](const Frames& r) -> Frames {
        if (r.at(2) == "bad")
            return {std::string(3, '\x01'), one, "x"}; // status of 3 bytes
        return {bytes({0x94, 0x01}), std::string(1, '\0'), ""};
    });
    HuxZmqPushPullStrategy strategy(peer.pushEndpoint, peer.requestEndpoint, peer.subscribeEndpoint);
    Collected collected;
    collected.attach(strategy);
    const QUuid good = QUuid::createUuid();
    strategy.send(request("bad", QUuid::createUuid()));
    strategy.send(request("good", good));
    ASSERT_TRUE(waitUntil([&] { return collected.responseCount() == 2; }));
    QMutexLocker locker(&collected.mutex);
    EXPECT_TRUE(collected.responses[0]->uuid.isNull());
    EXPECT_EQ(collected.responses[0]->status, 0);
    EXPECT_EQ(collected.responses[1]->uuid, good);
    EXPECT_EQ(collected.responses[1]->status, 404);
}

TEST(HuxZmqPushPullStrategy, EventsArriveBetweenStartAndStop)
{
    PushPullPeer peer;
    HuxZmqPushPullStrategy strategy(peer.pushEndpoint, peer.requestEndpoint, peer.subscribeEndpoint);
    Collected collected;
    collected.attach(strategy);
    strategy.start();
    const Frames event = {"pelko::server::Amplifier", "b131e3a0-950b-438d-8b2f-cb27a039b1b3", "\x03", one, "data"};
    ASSERT_TRUE(publishUntilSeen(peer, collected, event, "pelko::server::Amplifier"));
    {
        QMutexLocker locker(&collected.mutex);
        const auto& e = collected.events[0];
        EXPECT_EQ(e->id, "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
        EXPECT_EQ(e->eventType, 3);
        EXPECT_EQ(e->hasData, 1);
        EXPECT_EQ(e->payload, "data");
        EXPECT_TRUE(e->uuid.isNull());
    }

    // Stopped and at once started again: one receiving loop, so every event arrives once.
    strategy.stop();
    strategy.start();
    ASSERT_TRUE(publishUntilSeen(peer, collected, {"warm", "", "\x01", one, ""}, "warm"));
    peer.publish({"once", "", "\x01", one, ""});
    ASSERT_TRUE(waitUntil([&] { return collected.eventCount("once") == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a second loop would deliver a copy by now
    EXPECT_EQ(collected.eventCount("once"), 1);
}

TEST(HuxZmqPushPullStrategy, DestroyingWithoutStartEndsTheSendingThread)
{
    PushPullPeer peer;
    auto strategy = std::make_unique<HuxZmqPushPullStrategy>(peer.pushEndpoint, peer.requestEndpoint,
                                                             peer.subscribeEndpoint);
    strategy->send(request("fired"));
    ASSERT_TRUE(waitUntil([&] { return peer.pushed().size() == 1; }));
    strategy.reset();
    SUCCEED();
}

TEST(HuxZmqPushPullStrategy, DestroyingWhileAReplyIsAwaitedReturns)
{
    PushPullPeer peer;
    peer.setReplier([](const Frames&) -> Frames {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return {bytes({0xc8, 0x00}), one, ""};
    });
    auto strategy = std::make_unique<HuxZmqPushPullStrategy>(peer.pushEndpoint, peer.requestEndpoint,
                                                             peer.subscribeEndpoint);
    strategy->send(request("slow", QUuid::createUuid()));
    ASSERT_TRUE(waitUntil([&] { return peer.requested().size() == 1; }));
    strategy.reset(); // the REQ socket is blocked waiting; context termination wakes it
    SUCCEED();
}

TEST(HuxZmqPushPullStrategy, ClientRoundTripsThroughTheTestPeer)
{
    app();
    PushPullPeer peer;
    OpenClient client(nullptr);
    client.connect(peer.pushEndpoint, peer.requestEndpoint, peer.subscribeEndpoint);
    client.start();

    client.firePut("pelko::server::Workflow", QString("/identifyAmp"), QByteArray("go"));
    ASSERT_TRUE(waitUntil([&] { return peer.pushed().size() == 1; }));
    EXPECT_EQ(peer.pushed()[0], (Frames{one, "\x02", "pelko::server::Workflow", "/identifyAmp", one, "go"}));

    auto asked = QSharedPointer<HuxRequest>::create();
    OpenClient::configureRequest(asked);
    OpenClient::configureTarget(asked, HuxMethod::GET, "quibel::server::ApplicationState");
    OpenClient::configureData(asked);
    const QUuid id = OpenClient::configureResponse(asked);
    QSharedPointer<HuxResponse> answer;
    client.addIncomingResponseHandler(id, std::chrono::milliseconds(5000),
                                      [&](QSharedPointer<HuxResponse> r) { answer = r; });
    client.send(asked);
    ASSERT_TRUE(processUntil([&] { return !answer.isNull(); }));
    EXPECT_EQ(answer->uuid, id);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->payload, "reply:quibel::server::ApplicationState");

    int events = 0;
    client.addIncomingEventHandler(HuxEventType::CHANGED, "pelko::server::Vu", [&](QSharedPointer<HuxEvent> e) {
        EXPECT_EQ(e->id, "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
        ++events;
    });
    const Frames event = {"pelko::server::Vu", "b131e3a0-950b-438d-8b2f-cb27a039b1b3", "\x01", one, ""};
    ASSERT_TRUE(processUntil([&] {
        peer.publish(event);
        return events > 0;
    }));
    client.stop();
}
