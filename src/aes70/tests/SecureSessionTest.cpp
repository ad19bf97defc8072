// Secure OCP.1 sessions (TLS with a pre-shared key) against the simulator: the same traffic as a
// plain session, handshakes that fail with a line naming the host, and the key in no log record.
#include "ControllerTestSupport.h"

#include <aes70-simulator/Ocp1DeviceSimulator.h>
#include <aes70/OcaHostInterfaces.h>
#include <aes70/OcaProxies.h>
#include <aes70/Ocp1Stream.h>

#include <quibelcommon-log/LogCapture.h>

#include <gtest/gtest.h>

#include <optional>

using namespace aes70_test;
using aes70::sim::Ocp1DeviceSimulator;

namespace {
constexpr OcaONo kGain = 30001;
// The same ten bytes as the hexadecimal text that TearDown searches for; change them together.
const std::vector<OcaUint8> kKey = {0x4f, 0x1c, 0x93, 0x27, 0xa0, 0x5e, 0xd6, 0x38, 0x71, 0xbb};
// Differs from kKey in the last byte, bc for bb.
const std::vector<OcaUint8> kOtherKey = {0x4f, 0x1c, 0x93, 0x27, 0xa0, 0x5e, 0xd6, 0x38, 0x71, 0xbc};

// Sets up the process-wide controller against three simulators: one with the controller's key, one
// with another key under the same identity, and one without TLS. Tests open sessions through
// connect(), which remembers the session so that TearDown can end it. TearDown also searches the
// captured log, so each test here checks that the key stays out of it.
class SecureSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        OcfHostInterface::FreeInstance(); // a fresh configuration
        // The controller's side of the keys. "Other" is known here but set on no simulator, which
        // gives the unknown-identity case; 10 is the length of kKey in bytes.
        ASSERT_TRUE(OcfHostInterface::GetInstance().GetConfiguration().AddPreSharedKey("Proto", kKey.data(), 10));
        ASSERT_TRUE(OcfHostInterface::GetInstance().GetConfiguration().AddPreSharedKey("Other", kKey.data(), 10));
        secureSim.setPreSharedKey("Proto", kKey);
        otherKeySim.setPreSharedKey("Proto", kOtherKey);
        for (auto* sim : {&secureSim, &otherKeySim, &plainSim}) {
            ASSERT_TRUE(sim->addObject("Gain", kGain));
            ASSERT_TRUE(sim->start());
        }
        auto& c = OcaCommandHandlerController::GetInstance();
        ASSERT_TRUE(c.Initialize(2048));
        // Tests that depend on heartbeats set the time to 1 themselves.
        c.SetHeartbeatTime(0);
        c.RegisterConnectionLostDelegate(&delegates);
    }
    void TearDown() override
    {
        auto& c = OcaCommandHandlerController::GetInstance();
        // Zero means no session, as after a failed connect.
        if (session)
            c.Disconnect(session);
        c.Run(0);
        // The controller outlives the fixture, so it must not keep a pointer to the delegates
        // member.
        c.UnregisterConnectionLostDelegate(&delegates);
        OcfHostInterface::FreeInstance();
        // Neither the key's bytes nor its hexadecimal text reach any record.
        const std::string raw(kKey.begin(), kKey.end());
        // Runs after the disconnect, so records written while the session ends are searched as
        // well. The key is looked for as raw bytes and as hexadecimal text in either case.
        for (const auto& r : log.records()) {
            EXPECT_EQ(r.second.find(raw), std::string::npos) << r.second;
            EXPECT_EQ(r.second.find("4f1c9327a05ed63871bb"), std::string::npos) << r.second;
            EXPECT_EQ(r.second.find("4F1C9327A05ED63871BB"), std::string::npos) << r.second;
        }
    }
    // Replaces the remembered session, so a second call drops the number of the first. The
    // identity is passed on for secure sessions; a plain one gets an empty text.
    OcaSessionID connect(const Ocp1DeviceSimulator& sim, bool secure, const std::string& identity = "Proto")
    {
        session = OcaCommandHandlerController::GetInstance().Connect(
            9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "amp", secure, secure ? identity : ""));
        return session;
    }

    // Declared first, so it is built before the simulators and destroyed after them.
    quibel::common::log::test::LogCapture log;
    Ocp1DeviceSimulator secureSim;
    Ocp1DeviceSimulator otherKeySim;
    Ocp1DeviceSimulator plainSim;
    Delegates delegates;
    OcaSessionID session = 0;
};
} // namespace

TEST_F(SecureSession, GetsSetsAndReceivesNotifications)
{
    struct GainHandler : OcaGainProxy::EventHandler {
        using OcaGainProxy::EventHandler::EventHandler;
        std::vector<float> changes;
        void OnGainChanged(OcaSessionID, const OcaBlob&, OcaONo, OcaDB gain) override { changes.push_back(gain); }
    } handler(9702, false, "GainEventHandler");
    // Notifications are addressed to object 9702, so the handler has to be in the controller's
    // root block under that number before the subscription is made.
    ASSERT_TRUE(OcaBlock::GetRootBlock().AddObject(handler));
    ASSERT_NE(connect(secureSim, true), 0);
    EXPECT_EQ(OcaGainProxy::SetGain(session, kGain, -9.5f), OcaStatus::OK);
    float gain = 0, min = 0, max = 0;
    EXPECT_EQ(OcaGainProxy::GetGain(session, kGain, gain, min, max), OcaStatus::OK);
    // Exact comparison works because -9.5 and -3.0 have exact binary float values.
    EXPECT_EQ(gain, -9.5f);
    EXPECT_EQ(secureSim.value<float>(kGain, OcaMethods::GainGainProperty), -9.5f);

    const OcaEvent event(kGain, OcaRootProxy::EventHandler::GetPropertyChangedEventID());
    EXPECT_EQ(OcaSubscriptionManagerProxy::AddSubscription(session, event,
                                                           OcaMethod(9702, OcaEventHandler::GetOnEventMethodID()),
                                                           OcaBlob(), OcaNotificationDeliveryMode::Reliable,
                                                           Ocp1NetworkAddress("", 0).ToNetworkAddress()),
              OcaStatus::OK);
    // Changed on the device itself, not through the session, so the controller can learn of it by
    // notification alone.
    secureSim.setValue(kGain, OcaMethods::GainGainProperty, -3.0f);
    EXPECT_TRUE(runUntil([&] { return !handler.changes.empty(); }));
    // Exactly one entry: the earlier change to -9.5 came before the subscription and is not
    // reported.
    EXPECT_EQ(handler.changes, std::vector<float>{-3.0f});
    EXPECT_EQ(secureSim.handshakeFailures(), 0u);
    // The handler is a local object, so it leaves the root block before it goes out of scope.
    OcaBlock::GetRootBlock().RemoveObject(9702);
}

TEST_F(SecureSession, FailedHandshakeEndsTheConnectWithTheHostAndTheReason)
{
    struct Case {
        const char* what;
        const Ocp1DeviceSimulator& sim;
        std::string identity;
        const char* expected;
    };
    // The first three cases fail in the handshake. The last is refused for want of a key and adds
    // nothing to the device's failure count.
    const Case cases[] = {
        {"wrong key", otherKeySim, "Proto", "failed in the TLS handshake"},
        {"identity the device does not know", secureSim, "Other", "failed in the TLS handshake"},
        {"device without TLS", plainSim, "Proto", "failed in the TLS handshake"},
        {"no key for the identity", secureSim, "Nobody", "refused: no pre-shared key for the identity \"Nobody\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the single line expected below belongs to this connect.
        quibel::common::log::test::LogCapture caseLog;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(connect(c.sim, true, c.identity), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "within the handshake time";
        const auto lines = caseLog.recordsWith("secure connect to 127.0.0.1:" + std::to_string(c.sim.port()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, quibel::common::log::WARNING);
        EXPECT_NE(lines[0].second.find(c.expected), std::string::npos) << lines[0].second;
    }
    // Two cases aim at secureSim, "Other" and "Nobody", yet the count is 1. The wait allows for
    // the device noting the failure later than the controller does.
    EXPECT_TRUE(secureSim.waitFor([&] { return secureSim.handshakeFailures() == 1; }, 5s)) << "only Other reached it";
    EXPECT_TRUE(otherKeySim.waitFor([&] { return otherKeySim.handshakeFailures() == 1; }, 5s));
    EXPECT_EQ(secureSim.receivedPdus().size() + otherKeySim.receivedPdus().size(), 0u);
}

TEST_F(SecureSession, PlainSessionToASecureDeviceIsClosedByTheDevice)
{
    // Plain OCP.1 has no handshake: the session opens, and the device ends it at the first bytes.
    OcaCommandHandlerController::GetInstance().SetHeartbeatTime(1);
    ASSERT_NE(connect(secureSim, false), 0);
    ASSERT_TRUE(runUntil([&] { return !delegates.lost.empty(); }, 5s));
    EXPECT_EQ(delegates.lost, std::vector<OcaSessionID>{session});
    EXPECT_TRUE(log.contains("session " + std::to_string(session) + " to 127.0.0.1:" +
                             std::to_string(secureSim.port()) + " lost"));
    // The device counts plain bytes in place of a handshake as a failed one, and passes none of
    // them on as a PDU.
    EXPECT_EQ(secureSim.handshakeFailures(), 1u);
    EXPECT_TRUE(secureSim.receivedPdus().empty());
}

TEST_F(SecureSession, SilentDeviceIsLostAfterThreeHeartbeats)
{
    OcaCommandHandlerController::GetInstance().SetHeartbeatTime(1);
    ASSERT_NE(connect(secureSim, true), 0);
    // Waits for a keep-alive to arrive first, so the silence begins in a session known to work.
    ASSERT_TRUE(secureSim.waitFor([&] { return secureSim.keepAlivesReceived() >= 1; }, 5s));
    secureSim.setSilent(true);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return !delegates.lost.empty(); }, 10s));
    // Three heartbeats of 1 s make 3 s, but the device's last message may be up to about a second
    // older than the start taken here, so 2 s is the lower bound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
}

// Uses a bare stream in place of the controller, which would go on sending keep-alives by itself.
TEST_F(SecureSession, DeviceDropsAControllerSilentForThreeHeartbeats)
{
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "plain");
        Ocp1DeviceSimulator& sim = secure ? secureSim : plainSim;
        const int fd = connectLoopback(sim.port());
        ASSERT_GE(fd, 0);
        auto stream = secure ? Ocp1Stream::TlsPsk(fd, Ocp1Stream::Role::Controller, "Proto", kKey) : Ocp1Stream::Plain(fd);
        std::string error;
        // Called for the plain stream too, where it has to succeed as well.
        ASSERT_TRUE(stream->Handshake(5s, error)) << error;
        // The one message this side sends; from here on it is silent.
        ASSERT_TRUE(stream->Write(EncodeKeepAlivePdu(1), 5s, error)) << error;
        const auto start = std::chrono::steady_clock::now();
        // Read (the device's keep-alives) until the device ends the stream.
        std::optional<Ocp1Stream::ReadResult> end;
        // If the device never ends the stream, the loop stops after 10 s with end still empty, and
        // the comparison with Closed fails.
        while (!end && std::chrono::steady_clock::now() - start < 10s) {
            std::vector<OcaUint8> buffer(256);
            std::size_t got = 0;
            // Received bytes are thrown away. When nothing is waiting, the loop sleeps 20 ms
            // instead of spinning.
            const auto r = stream->Read(buffer.data(), buffer.size(), got, error);
            if (r == Ocp1Stream::ReadResult::Closed || r == Ocp1Stream::ReadResult::Failed)
                end = r;
            else if (r == Ocp1Stream::ReadResult::WouldBlock)
                std::this_thread::sleep_for(20ms);
        }
        // Closed and not Failed: the device has to end the stream in an orderly way, over TLS too.
        ASSERT_EQ(end, Ocp1Stream::ReadResult::Closed);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
        // The counter belongs to one simulator, so it is 1 in both rounds.
        EXPECT_EQ(sim.silentControllersDropped(), 1u);
    }
}
