// Server events sent by the ROUTER, turned into actions by the registered handler functions.

#include "ApiTestSupport.h"

#include <pelko-client/app/EventIntake.h>

#include <quibelclient-hux/HuxZmqDealerStrategy.h>

#include <gtest/gtest.h>

using namespace apitest;

namespace {

// The event handlers are registered before the client connects. The constructor then sends one
// request merely to obtain the identity that deliver() addresses its events to.
struct Fixture {
    Peer peer;
    quibel::client::HuxClient client{&peer.dispatcher};
    pelko::client::Api api{&client};
    std::string identity;
    Fixture()
    {
        testsupport::app();
        pelko::client::registerServerEventHandlers(client, &peer.dispatcher);
        client.connect(peer.router.endpoint);
        client.start();
        // The ROUTER learns the client's identity from its first request.
        api.indexScenes();
        const auto seen = peer.next();
        // If no valid request arrives the identity stays empty, which a constructor can't report
        // through ASSERT, so the first test checks it.
        if (seen)
            identity = seen->identity;
    }
    ~Fixture() { client.stop(); }

    // Sends one event and returns the actions it caused, possibly none. Instead of waiting a fixed
    // time it sends a second event behind the first and waits for that one's action, so an empty
    // result means the event was passed over, not that it was late.
    std::vector<RecordedApiAction> deliver(int type, const QString& resource, const QUuid& id, int hasData,
                                           const QByteArray& payload)
    {
        peer.recorder.records.clear();
        peer.event(identity, type, resource, id, hasData, payload);
        // A marker event of a followed resource shows that everything before it was handled.
        const QUuid marker = QUuid::createUuid();
        // A removal without data, so it adds no decoding warning of its own. The fresh id tells it
        // from a tested Scene event.
        peer.event(identity, 4, "pelko::server::Scene", marker, 0, {});
        testsupport::processUntil([&] {
            return !peer.recorder.records.empty() && peer.recorder.records.back().entityId == marker;
        });
        auto out = peer.recorder.records;
        // The wait may have run out, so the last record is removed only if it really is the
        // marker; otherwise a tested action would be lost.
        if (!out.empty() && out.back().entityId == marker)
            out.pop_back();
        return out;
    }
};

// Resource name as sent by the server, and the stem of the action names it leads to. The stem
// can't be derived by cutting the namespace: ApplicationState becomes ServerApplicationState.
const char* const kinds[][2] = {
    {"quibel::server::ApplicationState", "ServerApplicationState"},
    {"pelko::server::DiscoveredDevice", "DiscoveredDevice"},
    {"pelko::server::AmplifierType", "AmplifierType"},
    {"pelko::server::AmplifierRack", "AmplifierRack"},
    {"pelko::server::Amplifier", "Amplifier"},
    {"pelko::server::AmplifierErrorFlags", "AmplifierErrorFlags"},
    {"pelko::server::AmplifierChannel", "AmplifierChannel"},
    {"pelko::server::AmplifierChannelErrorFlags", "AmplifierChannelErrorFlags"},
    {"pelko::server::ConfigGroup", "ConfigGroup"},
    {"pelko::server::ControlGroup", "ControlGroup"},
    {"pelko::server::RelativeFader", "RelativeFader"},
    {"pelko::server::PEQFilterBank", "PEQFilterBank"},
    {"pelko::server::PEQFilterPoint", "PEQFilterPoint"},
    {"pelko::server::GEQFilterBank", "GEQFilterBank"},
    {"pelko::server::GEQFilterPoint", "GEQFilterPoint"},
    {"pelko::server::FirmwareUpdate", "FirmwareUpdate"},
    {"pelko::server::Delay", "Delay"},
    {"pelko::server::XOverFilter", "XOverFilter"},
    {"pelko::server::PeakLimiter", "PeakLimiter"},
    {"pelko::server::Scene", "Scene"},
    {"pelko::server::SystemPreset", "SystemPreset"},
    {"pelko::server::SystemSetting", "SystemSetting"},
    {"quibel::server::Notification", "Notification"},
    {"pelko::server::Vu", "Vu"},
};

} // namespace

TEST(EventIntake, EveryFollowedResourceAndTypeBecomesItsAction)
{
    Fixture f;
    ASSERT_FALSE(f.identity.empty());
    for (const auto& kind : kinds) {
        const QString resource = kind[0];
        const bool notification = resource == "quibel::server::Notification";
        // Event types 3 and 1 must both end as AddedOrChanged, and 4 as Removed.
        for (int type : {3, 1, 4}) {
            SCOPED_TRACE((resource + " " + QString::number(type)).toStdString());
            const QUuid id = QUuid::createUuid();
            const auto got = f.deliver(type, resource, id, 0, {});
            // Notifications are followed for type 3 alone; types 1 and 4 must produce no action.
            if (notification && type != 3) {
                EXPECT_TRUE(got.empty());
                continue;
            }
            ASSERT_EQ(got.size(), 1u);
            // For pelko::server::Vu, type 4 gives "apiActions.VuRemoved" and type 1 gives
            // "apiActions.VuAddedOrChanged".
            const QString suffix = type == 4 ? "Removed" : "AddedOrChanged";
            EXPECT_EQ(got[0].name, QString("apiActions.") + kind[1] + suffix);
            EXPECT_EQ(got[0].entityId, id);
            EXPECT_FALSE(got[0].payload);
            EXPECT_FALSE(got[0].status);
        }
    }
    // Request-only resources are not followed.
    EXPECT_TRUE(f.deliver(1, "pelko::server::Workflow", QUuid::createUuid(), 0, {}).empty());
    // The marker inside deliver() makes this empty result meaningful: a later event was handled
    // while this one gave nothing.
    EXPECT_TRUE(f.deliver(1, "application", QUuid::createUuid(), 0, {}).empty());
}

TEST(EventIntake, PayloadIsDecodedOrDroppedWithAWarning)
{
    Fixture f;
    const QUuid id = QUuid::createUuid();
    auto point = pelko::server::fbs::PEQFilterPointQBean::create();
    point->setId(id);
    point->setGain(-6.0);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool payload;
        int warnings;
    };
    // The events are sent with the data flag at 1, so an empty payload counts as broken here and
    // warns, unlike the empty answer to a request in ApiResponseTest.cpp.
    const std::vector<Case> cases = {
        {"good", point->toByteArray(), true, 0},
        {"3 bytes", "abc", false, 1},
        {"empty", "", false, 1},
        {"past the end", QByteArray::fromHex("ffffff00000000000000"), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case: its constructor clears the lines of the case before.
        MessageCapture capture;
        const auto got = f.deliver(1, "pelko::server::PEQFilterPoint", id, 1, c.bytes);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].name, "apiActions.PEQFilterPointAddedOrChanged");
        EXPECT_EQ(got[0].payload, c.payload);
        // The id still arrives when the payload is dropped, because it comes from the event's own
        // id frame and not from the decoded bytes.
        EXPECT_EQ(got[0].entityId, id);
        const QStringList warnings = MessageCapture::matching(QtWarningMsg);
        // Has to be an ASSERT, since warnings[0] is read below when a warning is expected.
        ASSERT_EQ(warnings.size(), c.warnings);
        if (c.warnings) {
            EXPECT_TRUE(warnings[0].contains("pelko::server::PEQFilterPoint")) << warnings[0].toStdString();
        }
    }
}

TEST(EventIntake, VersionOneEventNamesItsEntityByTargetText)
{
    testsupport::app();
    quibel::client::ActionDispatcher dispatcher;
    ApiRecorder recorder;
    dispatcher.registerHandler(&recorder);
    // Built by hand and passed straight to the dispatch function, with no socket. Just the text id
    // is set, so the entity id has to be parsed from it.
    auto event = QSharedPointer<quibel::client::HuxEvent>::create();
    event->eventType = 4;
    event->resource = "pelko::server::Amplifier";
    event->id = "b131e3a0-950b-438d-8b2f-cb27a039b1b3";
    pelko::client::dispatchEventAction<pelko::client::AmplifierRemovedAction>(&dispatcher, event);
    // Checked without running the event loop, so the handler must have been called before
    // dispatchEventAction returned.
    ASSERT_EQ(recorder.records.size(), 1u);
    // Upper case on purpose: QUuid compares values, so the spelling of the hex digits makes no
    // difference.
    EXPECT_EQ(recorder.records[0].entityId, QUuid("B131E3A0-950B-438D-8B2F-CB27A039B1B3"));
    EXPECT_FALSE(recorder.records[0].payload);
    dispatcher.deregisterHandler(&recorder);
}

TEST(EventIntake, TwoChangesBeforeTheGuiThreadRunsGiveOneActionWithTheSecond)
{
    testsupport::app();
    Peer peer;
    quibel::client::HuxClient client(&peer.dispatcher);
    pelko::client::registerServerEventHandlers(client, &peer.dispatcher);
    // The client's receiver on a transport that counts what it has stored.
    testsupport::CountingStrategy counting(std::make_unique<quibel::client::HuxZmqDealerStrategy>(peer.router.endpoint));
    // Takes the place of client.connect() and comes before start(), so the receiver runs on the
    // counting transport from its first message.
    client.setStrategy(&counting);
    client.start();
    // Sent directly through the transport, simply to show the ROUTER this client's identity. It
    // carries type 1 because parseRequest() accepts nothing else.
    auto hello = QSharedPointer<quibel::client::HuxRequest>::create();
    hello->type = 1;
    hello->method = 1;
    hello->resource = "pelko::server::Scene";
    hello->hasData = 1;
    counting.send(hello);
    const auto seen = peer.next();
    ASSERT_TRUE(seen);

    const QUuid id = QUuid::createUuid();
    // Two changes of the same entity with different gains, so the recorded value tells which of
    // them survived.
    for (double gain : {1.0, 2.0}) {
        auto point = pelko::server::fbs::PEQFilterPointQBean::create();
        point->setId(id);
        point->setGain(gain);
        peer.event(seen->identity, 1, "pelko::server::PEQFilterPoint", id, 1, point->toByteArray());
    }
    // Both events must be in before the GUI thread handles either. Were the first handled earlier,
    // it would give an action of its own and the count below would be 2.
    ASSERT_TRUE(testsupport::waitUntil([&] { return counting.delivered == 2; }));
    ASSERT_TRUE(testsupport::processUntil([&] { return !peer.recorder.records.empty(); }));
    // Leaves time for a second action to appear before the count is checked.
    testsupport::processFor(100);
    ASSERT_EQ(peer.recorder.records.size(), 1u);
    // The later change wins: 2.0 is rounded to 2 by the recorder, and the 1.0 is never seen.
    EXPECT_EQ(peer.recorder.records[0].gain, 2);
    EXPECT_EQ(peer.recorder.records[0].entityId, id);
    client.stop();
    // counting is declared after client and so is destroyed before it. Clearing the pointer keeps
    // the client from holding a transport that no longer exists.
    client.setStrategy(nullptr);
}
