/*
 * Runs the receiver against a real DEALER transport while the test answers as the server, and
 * checks which handlers run, in what order and how often. Messages are stored by the transport
 * even while the Qt loop stands still, and handlers run once the test lets the loop go on. Many
 * tests use that gap: they send, wait for the stored count, and only then process, so that a whole
 * burst is pending at once. Events sharing a type, resource and id collapse into the newest one,
 * so tests that need every event give each its own id. A response handler is called once, with the
 * answer or with a made-up 408.
 */
#include <quibelclient-hux/HuxReceiver.h>
#include <quibelclient-hux/HuxZmqDealerStrategy.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <stdexcept>

using namespace quibel::client;
using namespace testsupport;
using quibel::common::HuxEventType;

namespace {

const std::string one(1, '\x01');
const QUuid entity("b131e3a0-950b-438d-8b2f-cb27a039b1b3");

// A receiver on a real DEALER transport, with the test's ROUTER in the server's place.
struct ReceiverRig {
    // The order of these members matters. The strategy needs the router's endpoint when it is
    // built, and the receiver keeps working with the strategy's address, so it is declared after
    // the strategy and destroyed before it.
    Router router;
    CountingStrategy strategy{std::make_unique<HuxZmqDealerStrategy>(router.endpoint)};
    HuxReceiver receiver;
    std::string identity;

    ReceiverRig()
    {
        app();
        // The strategy has to be set before start, which does nothing without one.
        receiver.setStrategy(&strategy);
        receiver.start();
        // The ROUTER learns the client's identity from its first request.
        auto hello = QSharedPointer<HuxRequest>::create();
        hello->resource = "hello";
        strategy.send(hello);
        // A ROUTER puts the sender's identity in front of what it receives. Without this first
        // request the test would have no address for its events and responses.
        identity = router.receive().at(0);
    }
    // Runs before any member is destroyed, so the receiver stops while its strategy still exists.
    ~ReceiverRig() { receiver.stop(); }

    void event(int type, const std::string& resource, const QUuid& uuid, const std::string& payload)
    {
        router.send(identity, {"\x02", "\x03", std::string(1, char(type)), resource, uuidBytes(uuid), one, payload});
    }
    // Splits the status into two bytes, low byte first: 404 gives 404 & 0xff = 148 and 404 >> 8 =
    // 1.
    void response(const QUuid& uuid, int status, const std::string& payload)
    {
        router.send(identity, {"\x02", "\x02", uuidBytes(uuid), bytes({status & 0xff, status >> 8}), one, payload});
    }
    // Waits, without running the Qt loop, until the transport has stored this many messages.
    bool stored(int count) { return waitUntil([&] { return strategy.delivered == count; }); }
};

} // namespace

TEST(HuxReceiver, EventsOfOneKeyCoalesceAndDifferentKeysKeepTheirOrder)
{
    ReceiverRig rig;
    QStringList seen;
    const auto record = [&](QSharedPointer<HuxEvent> e) {
        seen << QString::number(e->eventType) + ":" + QString::fromUtf8(e->payload);
    };
    rig.receiver.addIncomingEventHandler(HuxEventType::CHANGED, "pelko::server::Amplifier", record);
    rig.receiver.addIncomingEventHandler(HuxEventType::REMOVED, "pelko::server::Amplifier", record);

    rig.event(1, "pelko::server::Amplifier", entity, "old");
    rig.event(1, "pelko::server::Amplifier", entity, "new");
    // Both events must be stored before the loop runs; otherwise "old" could be delivered before
    // "new" had a chance to replace it.
    ASSERT_TRUE(rig.stored(2));
    processFor(50);
    EXPECT_EQ(seen, QStringList{"1:new"});

    seen.clear();
    // Same resource and id but different types, so the keys differ and both events survive, in the
    // order sent.
    rig.event(1, "pelko::server::Amplifier", entity, "changed");
    rig.event(4, "pelko::server::Amplifier", entity, "removed");
    // The count runs over the whole life of the rig: two events from the first part plus two from
    // this one.
    ASSERT_TRUE(rig.stored(4));
    processFor(50);
    EXPECT_EQ(seen, (QStringList{"1:changed", "4:removed"}));
}

TEST(HuxReceiver, EventHandlersAreKeyedByTypeAndResourceAndTheLastRegistrationWins)
{
    ReceiverRig rig;
    QStringList seen;
    rig.receiver.addIncomingEventHandler(HuxEventType::CHANGED, "pelko::server::Vu",
                                         [&](QSharedPointer<HuxEvent>) { seen << "first"; });
    rig.receiver.addIncomingEventHandler(HuxEventType::CHANGED, "pelko::server::Vu",
                                         [&](QSharedPointer<HuxEvent>) { seen << "second"; });
    // The text overload takes a ready-made key, event type and resource joined by "#", and reaches
    // the same table as the overload with an enum.
    rig.receiver.addIncomingEventHandler("3#pelko::server::Amplifier",
                                         [&](QSharedPointer<HuxEvent>) { seen << "added"; });

    rig.event(1, "pelko::server::Vu", entity, "");
    rig.event(1, "pelko::server::Unheard", entity, ""); // no handler: dropped
    rig.event(3, "pelko::server::Amplifier", QUuid::createUuid(), "");
    ASSERT_TRUE(processUntil([&] { return seen.size() == 2; }));
    // Gives a surplus call, from the replaced handler or the unheard event, time to appear before
    // the exact comparison.
    processFor(50);
    EXPECT_EQ(seen, (QStringList{"second", "added"}));
}

TEST(HuxReceiver, ResponseHandlerGetsTheAnswerOnceOrTheTimeoutOnce)
{
    ReceiverRig rig;
    const QUuid answered = QUuid::createUuid();
    const QUuid late = QUuid::createUuid();
    std::vector<std::pair<QUuid, int>> calls;
    const auto record = [&](QSharedPointer<HuxResponse> r) { calls.emplace_back(r->uuid, r->status); };
    QElapsedTimer clock;
    // Started before the handlers are registered, so the wait at the end can be measured from a
    // moment that is surely earlier than both time-outs.
    clock.start();
    rig.receiver.addIncomingResponseHandler(answered, std::chrono::milliseconds(1000), record);
    rig.receiver.addIncomingResponseHandler(late, std::chrono::milliseconds(100), record);

    rig.response(answered, 404, "");
    ASSERT_TRUE(processUntil([&] { return calls.size() == 2; }));
    if (calls[0].first != answered) // under load the time-out may come first
        std::swap(calls[0], calls[1]);
    EXPECT_EQ(calls[0], std::make_pair(answered, 404));
    EXPECT_EQ(calls[1], std::make_pair(late, 408));

    // Both handlers have had their one call, so neither a late answer nor a repeated one may reach
    // them.
    rig.response(late, 200, "too late");
    rig.response(answered, 200, "again");
    // Covers the 1000 ms limit of the answered request with 200 ms to spare. After 150 ms the wait
    // is 1050 ms; after 1300 ms it is the minimum of 100 ms.
    processFor(static_cast<int>(std::max<qint64>(100, 1200 - clock.elapsed()))); // past both time-outs
    EXPECT_EQ(calls.size(), 2u);
}

TEST(HuxReceiver, MadeUpTimeoutAnswerCarriesNoData)
{
    app();
    // No strategy is set and start is not called: the time-out works without any transport.
    HuxReceiver receiver;
    QSharedPointer<HuxResponse> got;
    const QUuid id = QUuid::createUuid();
    receiver.addIncomingResponseHandler(id, std::chrono::milliseconds(20), [&](QSharedPointer<HuxResponse> r) { got = r; });
    ASSERT_TRUE(processUntil([&] { return !got.isNull(); }));
    EXPECT_EQ(got->uuid, id);
    EXPECT_EQ(got->status, 408);
    EXPECT_EQ(got->hasData, 0);
    EXPECT_TRUE(got->payload.isEmpty());
    EXPECT_TRUE(got->identity.isEmpty());
}

TEST(HuxReceiver, ThrowingHandlersDoNotStopDelivery)
{
    ReceiverRig rig;
    int responseCalls = 0;
    QStringList events;
    const QUuid id = QUuid::createUuid();
    rig.receiver.addIncomingResponseHandler(id, std::chrono::milliseconds(200), [&](QSharedPointer<HuxResponse>) {
        ++responseCalls;
        throw std::runtime_error("handler failed");
    });
    rig.receiver.addIncomingEventHandler(HuxEventType::ADDED, "r", [&](QSharedPointer<HuxEvent> e) {
        events << QString::fromUtf8(e->payload);
        // Thrown as an int, while the response handler throws a std::exception type, so the
        // receiver must contain both kinds.
        throw 1;
    });
    rig.response(id, 200, "");
    rig.event(3, "r", QUuid::createUuid(), "a");
    rig.event(3, "r", QUuid::createUuid(), "b");
    ASSERT_TRUE(processUntil([&] { return events.size() == 2; }));
    // Outlasts the 200 ms limit of the response handler. If the throw had left its entry
    // registered, a second call with the time-out answer would be counted.
    processFor(300);
    EXPECT_EQ(responseCalls, 1);
    EXPECT_EQ(events, (QStringList{"a", "b"}));
}

TEST(HuxReceiver, NothingQueuedReachesAHandlerAfterStop)
{
    ReceiverRig rig;
    int calls = 0;
    rig.receiver.addIncomingEventHandler(HuxEventType::CHANGED, "r", [&](QSharedPointer<HuxEvent>) { ++calls; });
    rig.event(1, "r", QUuid::createUuid(), "");
    rig.event(1, "r", QUuid::createUuid(), "");
    ASSERT_TRUE(rig.stored(2));
    // Two events are stored but the loop has not run since, so stop has to discard work that is
    // already waiting.
    rig.receiver.stop();
    EXPECT_FALSE(rig.receiver.isRunning());
    processFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(HuxReceiver, ABurstIsDeliveredInOrderOnceEachAroundNestedLoopsAndStop)
{
    constexpr int burst = 500;
    constexpr int middle = burst / 2;
    struct Case {
        const char* name;
        int nestAt;  // the handler of this event waits for the response in a nested loop (-1: none)
        int stopAt;  // the handler of this event stops the receiver (-1: none)
    };
    // The response is sent just before event 250. Stopping at 100 therefore expects events 0 to
    // 100 and no response, 101 entries, while stopping at 400 expects 401 events plus the
    // response, 402 entries.
    const Case cases[] = {
        {"plain burst", -1, -1},
        {"nested loop early in the burst", 3, -1},
        {"stop before the response", -1, 100},
        {"stop after the response", -1, 400},
        {"stop inside a nested loop", 3, 400},
    };
    for (const Case& c : cases) {
        ReceiverRig rig;
        QStringList seen;
        bool nested = false;
        const QUuid answered = QUuid::createUuid();
        rig.receiver.addIncomingResponseHandler(answered, std::chrono::milliseconds(5000),
                                                [&](QSharedPointer<HuxResponse> r) { seen << "response:" + QString::number(r->status); });
        rig.receiver.addIncomingEventHandler(HuxEventType::ADDED, "r", [&](QSharedPointer<HuxEvent> e) {
            const QString text = QString::fromUtf8(e->payload);
            // Recorded before a possible stop, so the event that stops the receiver still counts
            // as delivered.
            seen << text;
            if (text.toInt() == c.stopAt)
                rig.receiver.stop();
            if (text.toInt() == c.nestAt && !nested) {
                nested = true;
                // The handler of event 3 is still running while this inner loop delivers events 4
                // onwards and the response. Nothing may be lost, repeated or overtaken when
                // control returns to the outer delivery.
                EXPECT_TRUE(processUntil([&] { return seen.contains("response:200"); }, 2000)) << c.name;
            }
        });
        for (int i = 0; i < burst; ++i) {
            if (i == middle)
                rig.response(answered, 200, "");
            // A new id for each event keeps the keys apart; with a shared id the burst would
            // shrink to its newest event.
            rig.event(3, "r", QUuid::createUuid(), std::to_string(i));
        }
        // The whole burst is stored before the loop runs, so it arrives as one.
        ASSERT_TRUE(rig.stored(burst + 1)) << c.name;
        processFor(100);

        // Rebuilds the sending order and ends it after the stopping event; with stopAt at -1 the
        // full burst is expected.
        QStringList expected;
        for (int i = 0; i < burst; ++i) {
            if (i == middle)
                expected << "response:200";
            expected << QString::number(i);
            if (i == c.stopAt)
                break;
        }
        EXPECT_EQ(seen, expected) << c.name;
    }
}

TEST(HuxReceiver, DestroyedWithABurstPendingDeliversNothing)
{
    app();
    Router router;
    CountingStrategy strategy{std::make_unique<HuxZmqDealerStrategy>(router.endpoint)};
    int calls = 0;
    std::string identity;
    {
        // The receiver lives in an inner block while the strategy stays outside, so the transport
        // goes on reading after the receiver is destroyed with 50 events undelivered.
        HuxReceiver receiver;
        receiver.setStrategy(&strategy);
        receiver.start();
        receiver.addIncomingEventHandler(HuxEventType::ADDED, "r", [&](QSharedPointer<HuxEvent>) { ++calls; });
        auto hello = QSharedPointer<HuxRequest>::create();
        hello->resource = "hello";
        strategy.send(hello);
        identity = router.receive().at(0);
        for (int i = 0; i < 50; ++i)
            router.send(identity, {"\x02", "\x03", "\x03", "r", uuidBytes(QUuid::createUuid()), one, "x"});
        ASSERT_TRUE(waitUntil([&] { return strategy.delivered == 50; }));
    }
    // What the transport still reads finds the receiver gone.
    for (int i = 0; i < 20; ++i)
        router.send(identity, {"\x02", "\x03", "\x03", "r", uuidBytes(QUuid::createUuid()), one, "x"});
    // The 50 earlier messages plus these 20: the transport has handled them all, so the zero calls
    // below are not due to messages still on their way.
    ASSERT_TRUE(waitUntil([&] { return strategy.delivered == 70; }));
    processFor(50);
    EXPECT_EQ(calls, 0);
    strategy.stop();
}

TEST(HuxReceiver, KeysFollowTheirTextForms)
{
    HuxEvent event;
    event.eventType = 3;
    event.resource = "pelko::server::Amplifier";
    event.uuid = entity;
    // The event key adds the id to type and resource, so events merge per entity. The handler key
    // stops before the slash, so one handler serves every entity of that resource. A null id is
    // still written out, as zeros.
    EXPECT_EQ(HuxReceiver::eventKey(event), "3#pelko::server::Amplifier/{b131e3a0-950b-438d-8b2f-cb27a039b1b3}");
    event.uuid = QUuid();
    EXPECT_EQ(HuxReceiver::eventKey(event), "3#pelko::server::Amplifier/{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(HuxReceiver::responseKey(entity), "{b131e3a0-950b-438d-8b2f-cb27a039b1b3}");
    EXPECT_EQ(HuxReceiver::handlerKey(3, "pelko::server::Amplifier"), "3#pelko::server::Amplifier");
}

TEST(HuxReceiver, StartWithoutStrategyDoesNothing)
{
    HuxReceiver receiver;
    receiver.start();
    EXPECT_FALSE(receiver.isRunning());
    // Stopping a receiver that never ran must simply return.
    receiver.stop();
}
