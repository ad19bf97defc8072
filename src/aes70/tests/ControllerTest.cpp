/*
 * Runs the controller against a device simulator in the same process, over loopback TCP, and
 * checks both what the controller reports and what the simulator received. The fixture starts a
 * fresh simulator for each test, while the controller is a singleton that outlives them, so
 * settings and delegates are put in order around each test. Synchronous proxy calls return the
 * device's status directly. Results of Begin calls, notifications and connection events are
 * delivered in processing passes, so tests that expect them call runUntil, which runs passes until
 * a condition holds.
 */
#include "ControllerTestSupport.h"

#include <aes70-simulator/Ocp1DeviceSimulator.h>
#include <aes70/OcaProxies.h>

#include <gtest/gtest.h>

using namespace aes70_test;
using aes70::sim::Ocp1DeviceSimulator;

namespace {
constexpr OcaONo kGain = 0x7531;
constexpr OcaONo kMute = 30002;

// session is 0 while there is no connection. connect stores it so that TearDown can end whatever a
// test leaves open; a test that disconnects by itself must set it back to 0.
class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.addObject("Gain", kGain));
        ASSERT_TRUE(sim.addObject("Mute", kMute));
        ASSERT_TRUE(sim.start());
        auto& c = OcaCommandHandlerController::GetInstance();
        ASSERT_TRUE(c.Initialize(2048));
        // The controller keeps its settings between tests and some set 1 here, so each test starts
        // again from 0.
        c.SetHeartbeatTime(0);
        c.RegisterConnectionEstablishedDelegate(&delegates);
        c.RegisterConnectionLostDelegate(&delegates);
        c.RegisterKeepAliveDelegate(&delegates);
    }
    void TearDown() override
    {
        auto& c = OcaCommandHandlerController::GetInstance();
        if (session)
            c.Disconnect(session);
        // Runs before the delegates are unregistered, so late events still find them and are not
        // left over for the next test.
        c.Run(0); // drain what the session left
        c.UnregisterConnectionEstablishedDelegate(&delegates);
        c.UnregisterConnectionLostDelegate(&delegates);
        c.UnregisterKeepAliveDelegate(&delegates);
    }
    OcaSessionID connect()
    {
        session = OcaCommandHandlerController::GetInstance().Connect(
            9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "sim", false, ""));
        return session;
    }

    Ocp1DeviceSimulator sim;
    Delegates delegates;
    OcaSessionID session = 0;
};
} // namespace

// -6.5 is exact as a float, so plain equality works. The last check asks the simulator itself,
// which shows that the value reached the device.
TEST_F(Controller, SynchronousGetAndSetOfAGain)
{
    ASSERT_NE(connect(), 0);
    EXPECT_EQ(OcaGainProxy::SetGain(session, kGain, -6.5f), OcaStatus::OK);
    // Start values differ from the expected ones, so a call that fills in nothing is noticed.
    float gain = 1, min = 0, max = 0;
    EXPECT_EQ(OcaGainProxy::GetGain(session, kGain, gain, min, max), OcaStatus::OK);
    EXPECT_EQ(gain, -6.5f);
    EXPECT_EQ(min, -144.0f);
    EXPECT_EQ(max, 20.0f);
    EXPECT_EQ(sim.value<float>(kGain, OcaMethods::GainGainProperty), -6.5f);
}

TEST_F(Controller, DeviceStatusesComeBackUnchanged)
{
    ASSERT_NE(connect(), 0);
    float gain = 0, min = 0, max = 0;
    // 40 lies above the gain's maximum of 20, so the device refuses it.
    EXPECT_EQ(OcaGainProxy::SetGain(session, kGain, 40.0f), OcaStatus::ParameterOutOfRange);
    EXPECT_EQ(OcaGainProxy::GetGain(session, 4242, gain, min, max), OcaStatus::BadONo);
    EXPECT_EQ(OcaGainProxy::SetGain(session, kMute, 1.0f), OcaStatus::BadFormat) << "a mute's SetState takes a byte";
    OcaDBr threshold;
    // The mute exists but has no such method, hence BadMethod and not BadONo.
    EXPECT_EQ(OcaDynamicsProxy::GetThreshold(session, kMute, threshold, min, max), OcaStatus::BadMethod);
    // Makes the simulator answer this one method with a failure, as a healthy gain would not give
    // one.
    sim.setMethodStatus(kGain, OcaMethods::GainGetGain, OcaStatus::DeviceError);
    EXPECT_EQ(OcaGainProxy::GetGain(session, kGain, gain, min, max), OcaStatus::DeviceError);
    EXPECT_EQ(ValueToString(OcaStatus::DeviceError), "DeviceError");
}

// The manager has a fixed object number, so its proxy takes none. The name is set and read back;
// serial number and manufacturer are what the simulator reports by itself.
TEST_F(Controller, DeviceManagerIsReachedWithTheSessionOnly)
{
    ASSERT_NE(connect(), 0);
    OcaString name, serial;
    OcaModelDescription description;
    EXPECT_EQ(OcaDeviceManagerProxy::SetDeviceName(session, OcaString("Rack 1")), OcaStatus::OK);
    EXPECT_EQ(OcaDeviceManagerProxy::GetDeviceName(session, name), OcaStatus::OK);
    EXPECT_EQ(name.GetString(), "Rack 1");
    EXPECT_EQ(OcaDeviceManagerProxy::GetSerialNumber(session, serial), OcaStatus::OK);
    EXPECT_EQ(serial.GetString(), "SIM-0001");
    EXPECT_EQ(OcaDeviceManagerProxy::GetModelDescription(session, description), OcaStatus::OK);
    EXPECT_EQ(description.Manufacturer.GetString(), "Helvanor");
}

// Follows a call through its stages: Begin gives a handle, the device acts, and the callback in a
// later pass collects the result with End.
TEST_F(Controller, AsynchronousCallCompletesInTheProcessingPass)
{
    // Collects each result in its callback, where End is valid.
    struct Collector : IAsyncDelegate {
        OcaSessionID session = 0;
        OcaUint32 setHandle = 0, getHandle = 0;
        std::vector<OcaStatus> statuses;
        float gain = 0, min = 0, max = 0;
        void* context = nullptr;
        // Tells the calls apart by the handles that Begin wrote into this object. They are in
        // place by then, because callbacks wait for a processing pass.
        void CommandCallback(OcaUint32 handle, void* c) override
        {
            context = c;
            if (handle == setHandle)
                statuses.push_back(OcaGainProxy::EndSetGain(session, handle));
            else if (handle == getHandle)
                statuses.push_back(OcaGainProxy::EndGetGain(session, handle, gain, min, max));
        }
    } collector;
    ASSERT_NE(connect(), 0);
    collector.session = session;
    int context = 0;
    ASSERT_TRUE(OcaGainProxy::BeginSetGain(session, kGain, -12.0f, collector.setHandle, &collector, &context));
    EXPECT_NE(collector.setHandle, 0u);
    // Waits on the simulator and not with runUntil, so no pass runs: the device already holds -12
    // while the controller has not yet reported anything.
    ASSERT_TRUE(sim.waitFor([&] { return sim.value<float>(kGain, OcaMethods::GainGainProperty) == -12.0f; }, 5s));
    EXPECT_TRUE(collector.statuses.empty()) << "completions wait for the processing pass";
    ASSERT_TRUE(runUntil([&] { return collector.statuses.size() == 1; }));
    EXPECT_EQ(collector.statuses[0], OcaStatus::OK);
    EXPECT_EQ(collector.context, &context);
    // The callback has already fetched this result, and a handle gives its result once.
    EXPECT_EQ(OcaGainProxy::EndSetGain(session, collector.setHandle), OcaStatus::InvalidRequest) << "collected once";

    ASSERT_TRUE(OcaGainProxy::BeginGetGain(session, kGain, collector.getHandle, &collector, nullptr));
    ASSERT_TRUE(runUntil([&] { return collector.statuses.size() == 2; }));
    EXPECT_EQ(collector.statuses[1], OcaStatus::OK);
    EXPECT_EQ(collector.gain, -12.0f);
    EXPECT_EQ(collector.max, 20.0f);

    // Begin succeeds although 99 is above the maximum of 20; the device's refusal shows up as the
    // status from End.
    ASSERT_TRUE(OcaGainProxy::BeginSetGain(session, kGain, 99.0f, collector.setHandle, &collector, nullptr));
    ASSERT_TRUE(runUntil([&] { return collector.statuses.size() == 3; }));
    EXPECT_EQ(collector.statuses[2], OcaStatus::ParameterOutOfRange);
}

// The subscription ties an event of the device's gain to a method of the local object 9702. A
// change on the device then arrives as a notification for 9702 and ends up in OnGainChanged.
TEST_F(Controller, NotificationsReachTheLocalHandler)
{
    struct GainHandler : OcaGainProxy::EventHandler {
        using OcaGainProxy::EventHandler::EventHandler;
        std::vector<std::pair<OcaONo, float>> changes;
        OcaSessionID session = 0;
        void OnGainChanged(OcaSessionID s, const OcaBlob&, OcaONo emitter, OcaDB gain) override
        {
            session = s;
            changes.emplace_back(emitter, gain);
        }
    } handler(9702, false, "GainEventHandler");
    ASSERT_TRUE(OcaBlock::GetRootBlock().AddObject(handler));
    ASSERT_NE(connect(), 0);
    const OcaEvent event(kGain, OcaRootProxy::EventHandler::GetPropertyChangedEventID());
    const OcaMethod subscriber(9702, OcaEventHandler::GetOnEventMethodID());
    EXPECT_EQ(OcaSubscriptionManagerProxy::AddSubscription(session, event, subscriber, OcaBlob(),
                                                           OcaNotificationDeliveryMode::Reliable,
                                                           Ocp1NetworkAddress("", 0).ToNetworkAddress()),
              OcaStatus::OK);
    // Changes the value on the device without a command, so the handler can learn of it by
    // notification alone.
    sim.setValue(kGain, OcaMethods::GainGainProperty, -3.0f);
    EXPECT_TRUE(runUntil([&] { return !handler.changes.empty(); }));
    // Compares the whole list: one change gives one notification, with the gain as emitter.
    EXPECT_EQ(handler.changes, (std::vector<std::pair<OcaONo, float>>{{kGain, -3.0f}}));
    EXPECT_EQ(handler.session, session);
    // The root block outlives this test but handler is a local object, so it is taken out before
    // the scope ends.
    OcaBlock::GetRootBlock().RemoveObject(9702);
}

TEST_F(Controller, KeepAlivesFollowTheHeartbeat)
{
    // Set before connecting, because the first PDU of a session already carries the heartbeat, as
    // the last check shows.
    OcaCommandHandlerController::GetInstance().SetHeartbeatTime(1);
    ASSERT_NE(connect(), 0);
    EXPECT_TRUE(sim.waitFor([&] { return sim.keepAlivesReceived() >= 2; }, 5s));
    EXPECT_TRUE(runUntil([&] { return !delegates.keepAlives.empty(); }));
    EXPECT_EQ(delegates.keepAlives[0], session);
    EXPECT_EQ(sim.receivedPdus().front(), EncodeKeepAlivePdu(1)) << "the first PDU announces the heartbeat";
}

TEST_F(Controller, DroppedConnectionIsReportedLostAndEndsOpenCalls)
{
    ASSERT_NE(connect(), 0);
    ASSERT_TRUE(runUntil([&] { return !delegates.established.empty(); }));
    // A silent simulator takes commands without answering, which keeps the call below open.
    sim.setSilent(true);
    OcaUint32 handle = 0;
    ASSERT_TRUE(OcaGainProxy::BeginGetGain(session, kGain, handle, &delegates, nullptr));
    // Makes sure the command has arrived, so the drop hits a call waiting for its answer and not
    // one still being sent.
    ASSERT_TRUE(sim.waitFor([&] { return sim.receivedCommands().size() == 1; }, 5s));
    sim.dropConnections();
    ASSERT_TRUE(runUntil([&] { return !delegates.lost.empty(); }));
    EXPECT_EQ(delegates.lost, std::vector<OcaSessionID>{session});
    ASSERT_EQ(delegates.completions.size(), 1u) << "the open call completes with a failure";
    EXPECT_EQ(delegates.completions[0].first, handle);
    EXPECT_FALSE(OcaCommandHandlerController::GetInstance().IsConnected(session));
    float gain = 0, min = 0, max = 0;
    EXPECT_NE(OcaGainProxy::GetGain(session, kGain, gain, min, max), OcaStatus::OK);
    // A lost session stays known until it is disconnected, so this returns true although
    // IsConnected is false. Clearing session keeps TearDown from doing it again.
    EXPECT_TRUE(OcaCommandHandlerController::GetInstance().Disconnect(session));
    session = 0;
}

TEST_F(Controller, SilentDeviceIsLostAfterThreeHeartbeats)
{
    OcaCommandHandlerController::GetInstance().SetHeartbeatTime(1);
    ASSERT_NE(connect(), 0);
    sim.setSilent(true);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return !delegates.lost.empty(); }, 10s));
    // Three heartbeats of 1 s make about 3 s, but they count from the last sign of life, which may
    // lie before start; hence the lower bound of 2 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(Controller, RefusedConnectionsGiveSessionZero)
{
    auto& c = OcaCommandHandlerController::GetInstance();
    // Starting and stopping a second simulator yields a port where nothing listens any more.
    Ocp1DeviceSimulator closed;
    ASSERT_TRUE(closed.start());
    const OcaUint16 port = closed.port();
    closed.stop();
    EXPECT_EQ(c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", port, 0, nullptr, "gone", false, "")), 0);
    EXPECT_EQ(c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "psk", true, "Proto")), 0)
        << "no secure session without a key for the identity";
    EXPECT_EQ(c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 1, nullptr, "udp", false, "")), 0);
    EXPECT_FALSE(c.Disconnect(4711));
    float gain = 0, min = 0, max = 0;
    // 0 stands for no session: the synchronous call fails with ProcessingFailed and Begin returns
    // false.
    EXPECT_EQ(OcaGainProxy::GetGain(0, kGain, gain, min, max), OcaStatus::ProcessingFailed);
    OcaUint32 handle = 7;
    EXPECT_FALSE(OcaGainProxy::BeginGetGain(0, kGain, handle, &delegates, nullptr));
}

TEST_F(Controller, DanteMediaPortsFailWithoutTraffic)
{
    ASSERT_NE(connect(), 0);
    std::vector<OcaNetworkMediaConnection> connections;
    OcaUint32 handle = 0;
    EXPECT_EQ(OcaNetworkMediaPortProxy::GetConnections(session, 9510, connections), OcaStatus::NotImplemented);
    EXPECT_FALSE(OcaNetworkMediaPortProxy::BeginGetConnections(session, 9510, handle, &delegates, nullptr));
    // The session is connected, so a command that had been sent would show up here; both calls
    // failed inside the controller.
    EXPECT_TRUE(sim.receivedCommands().empty());
}

TEST_F(Controller, ProprietaryBlobClassCarriesTheLargestRecord)
{
    constexpr OcaONo kPreset = 40001;
    ASSERT_TRUE(sim.addObject("Blob", kPreset));
    ASSERT_NE(connect(), 0);
    auto& c = OcaCommandHandlerController::GetInstance();
    std::vector<OcaUint8> record(4176);
    // Cut to a byte, the values run 0, 7, ... 252, 3 and repeat after 256 steps, so lost or
    // shifted bytes are noticed.
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<OcaUint8>(i * 7);
    OcaMessageParameters set, none;
    set.Add(OcaBlob(record));
    const OcaMethodID setBlob(OcaClassIDs::Blob.GetFieldCount(), 2);
    const OcaMethodID getBlob(OcaClassIDs::Blob.GetFieldCount(), 1);
    EXPECT_EQ(c.SendCommandWithResponse(session, kPreset, setBlob, set, none), OcaStatus::OK);
    OcaMessageParameters out;
    ASSERT_EQ(c.SendCommandWithResponse(session, kPreset, getBlob, OcaMessageParameters(), out), OcaStatus::OK);
    OcaBlob back;
    ASSERT_EQ(aes70::detail::unpack(out, back), OcaStatus::OK);
    EXPECT_EQ(back.GetBytes(), record);
}
