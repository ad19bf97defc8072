// The driver's thread against the pty amplifier simulator: going online and offline, the wire
// traffic of a connect and of a pass, queued writes, reconnects, refusals and debouncing.

#include "TbxTestSupport.h"

#include <quibeldevices-pelko/PelkoDriver.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tbxtest;
using quibel::devices::common::State;
using quibel::devices::pelko::PelkoDriver;
using quibel::devices::pelko::PROTOCOL_TBX;
using quibel::devices::tbx::sim::AmplifierIdentity;
namespace pk = quibel::devices::pelko;
namespace st = quibel::devices::common;

constexpr auto kLong = std::chrono::seconds(20);

struct Frame {
    bool write;
    std::uint32_t objectId;
    std::uint32_t subIndex;
};

std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

std::vector<Frame> decode(const std::vector<Bytes>& frames)
{
    std::vector<Frame> out;
    for (const auto& f : frames) {
        if (f.size() >= 21)
            out.push_back({f[4] == 0x02, be32(f, 12), (std::uint32_t(f[16]) << 8) | f[17]});
    }
    return out;
}

// Waits for a condition without a fixed sleep budget beyond the time-out.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kLong)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A clock the test moves; starts far from zero so no held time is fresh at construction.
struct ManualClock {
    std::atomic<std::int64_t> ns{1000LL * 1000000000LL};
    void advanceMs(std::int64_t ms) { ns += ms * 1000000; }
    std::function<std::int64_t()> function()
    {
        return [this] { return ns.load(); };
    }
};

class DriverLoopTest : public SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        driver = makeDriver();
        holdDriverPresets(*simulator, *driver);
    }
    void TearDown() override { driver.reset(); }

    std::unique_ptr<PelkoDriver> makeDriver()
    {
        auto d = std::make_unique<PelkoDriver>(boost::uuids::random_generator()(), PROTOCOL_TBX, 0);
        d->onDeviceStateChanged([this](State s, std::string text, float) {
            std::lock_guard<std::mutex> lock(mutex);
            states.push_back(s);
            texts.push_back(text);
        });
        d->setConnection(link);
        return d;
    }

    // The amplifier holds what the driver holds, so no preset crosses the link.
    static void holdDriverPresets(Simulator& sim, PelkoDriver& d)
    {
        sim.setRecord(7, 0, d.audiblepreset());
        for (unsigned int i = 0; i < 50; ++i)
            sim.setRecord(13, i, d.userpreset(i));
        for (unsigned int j = 0; j < 18; ++j)
            sim.setRecord(14, j, d.factorypreset(j));
    }

    std::vector<State> seenStates()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    bool sawText(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool reachOnline(PelkoDriver& d) { return eventually([&] { return d.state == st::ONLINE; }); }
    // Lets the loop run a few whole passes (meter reads are one frame each).
    void passes(int count)
    {
        const auto base = simulator->receivedFrames().size();
        ASSERT_TRUE(simulator->waitForFrames(base + static_cast<std::size_t>(2 * count), kLong));
    }
    std::size_t logged(const std::string& text) { return log.recordsWith(text).size(); }

    std::mutex mutex;
    std::vector<State> states;
    std::vector<std::string> texts;
    std::unique_ptr<PelkoDriver> driver;
};

TEST_F(DriverLoopTest, NewDriverIsOfflineAndGoOfflineReturnsAtOnce)
{
    EXPECT_EQ(driver->state, st::OFFLINE);
    EXPECT_EQ(driver->getDevice(), "");
    EXPECT_EQ(driver->getVersion(), "");
    driver->goOffline();
    EXPECT_EQ(driver->state, st::OFFLINE);
    EXPECT_FALSE(driver->isRunning());
}

TEST_F(DriverLoopTest, ReadingOnlineWalksTheConnectSequence)
{
    ASSERT_TRUE(driver->goOnline(true));
    ASSERT_TRUE(reachOnline(*driver));
    const auto s = seenStates();
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(std::vector<State>(s.begin(), s.begin() + 5),
              (std::vector<State>{st::OFFLINE, st::CONNECTING, st::SESSION_CREATED, st::CONFIGURED, st::ONLINE}));
    EXPECT_EQ(driver->getVersion(), simulator->identity().version);

    passes(3);
    const auto frames = decode(simulator->receivedFrames());
    ASSERT_GE(frames.size(), 4u);
    EXPECT_FALSE(frames[0].write);
    EXPECT_EQ(frames[0].objectId, 28u);
    EXPECT_EQ(frames[1].objectId, 7u);
    // The read-on-connect walk starts with 1, 2 and the user preset fingerprints.
    EXPECT_EQ(frames[2].objectId, 1u);
    EXPECT_EQ(frames[3].objectId, 2u);
    EXPECT_EQ(frames[4].objectId, 32u);
    const auto remote = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.write && f.objectId == 54; });
    ASSERT_NE(remote, frames.end());
    EXPECT_EQ((remote + 1)->objectId, 10u);
    // Equal fingerprints: no preset is read.
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.objectId == 13 || f.objectId == 14; }));
    // Every pass reads the meters and the device flags.
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.objectId == 64; }));
}

TEST_F(DriverLoopTest, ASetValueIsWrittenOnceWithTheLastValue)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    passes(2);
    simulator->clearLog();
    for (int i = 0; i < 10; ++i)
        driver->setOutputLevel(0, -6.0f - static_cast<float>(9 - i));
    ASSERT_TRUE(eventually([&] {
        const auto f = decode(simulator->receivedFrames());
        return std::any_of(f.begin(), f.end(), [](const Frame& x) { return x.write && x.objectId == 0x30090; });
    }));
    passes(3);
    const auto raw = simulator->receivedFrames();
    std::size_t writes = 0;
    Bytes payload;
    for (const auto& f : raw) {
        if (f.size() >= 23 && f[4] == 0x02 && be32(f, 12) == 0x30090) {
            ++writes;
            payload.assign(f.begin() + 23, f.end());
        }
    }
    EXPECT_EQ(writes, 1u);
    float expected = -6.0f;
    Bytes bytes(4);
    std::memcpy(bytes.data(), &expected, 4);
    ASSERT_GE(payload.size(), 4u);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 4), bytes);
}

TEST_F(DriverLoopTest, GoOfflineClosesOnceAndGoOnlineRevives)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    const std::string uuid = "/" + boost::uuids::to_string(driver->getId());
    driver->goOffline();
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); }));
    EXPECT_EQ(driver->state, st::OFFLINE);
    EXPECT_EQ(logged("SESSION_CLOSED " + uuid), 1u);
    EXPECT_EQ(logged("GOTO SLEEP " + uuid), 1u);
    EXPECT_TRUE(simulator->waitForHostCloses(1, kLong));

    // A goOnline right behind a goOffline is not lost.
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    driver->goOffline();
    driver->goOnline(true);
    ASSERT_TRUE(eventually([&] { return simulator->hostCloses() >= 2 && driver->state == st::ONLINE; }));
}

TEST_F(DriverLoopTest, ASilentAmplifierIsReconnectedAndQueuesAreKeptOrDropped)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    const std::string uuid = "/" + boost::uuids::to_string(driver->getId());
    simulator->setFault(Simulator::Fault::Silent);
    ASSERT_TRUE(eventually([&] { return logged("GOTO SLEEP " + uuid) >= 2; }));
    driver->setOutputLevel(1, -12.0f); // not ONLINE now: nothing is queued
    simulator->setFault(Simulator::Fault::None);
    ASSERT_TRUE(reachOnline(*driver));
    const auto s = seenStates();
    for (State expected : {st::ABORT, st::DISCONNECTING, st::SESSION_CLOSED, st::GOTO_SLEEP})
        EXPECT_NE(std::find(s.begin(), s.end(), expected), s.end()) << expected;
    EXPECT_GE(simulator->welcomesSent(), 2u);
}

TEST_F(DriverLoopTest, DestroyingAnOnlineDriverClosesThePort)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    driver.reset();
    EXPECT_GE(simulator->hostCloses(), 1u);
}

TEST_F(DriverLoopTest, SetConnectionWhileOnlineMovesToTheOtherAmplifier)
{
    driver->goOnline(false);
    ASSERT_TRUE(reachOnline(*driver));
    const std::string second = folder.file("ttyAMP2");
    AmplifierIdentity identity;
    identity.serial = "SIM00002";
    auto other = Simulator::atLink(second, identity);
    holdDriverPresets(*other, *driver);
    driver->setConnection(second);
    ASSERT_TRUE(other->waitForFrames(3, kLong));
    ASSERT_TRUE(reachOnline(*driver));
    // Reading, not writing, the configuration: the device setting (6) is read from the new one.
    const auto frames = decode(other->receivedFrames());
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return !f.write && f.objectId == 6; }));
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.write && f.objectId == 6; }));
    driver.reset();
}

struct RefusalCase {
    const char* name;
    std::string version;
    std::uint16_t formatVersion;
    const char* stateText;
    const char* logText;
};

class DriverRefusalTest : public DriverLoopTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DriverRefusalTest, IsNeverBroughtOnline)
{
    const auto& c = GetParam();
    driver.reset();
    simulator.reset();
    AmplifierIdentity identity;
    identity.version = c.version;
    simulator = Simulator::atLink(link, identity);
    driver = makeDriver();
    holdDriverPresets(*simulator, *driver);
    auto preset = driver->audiblepreset();
    preset.formatVersion = c.formatVersion;
    simulator->setRecord(7, 0, preset);
    driver->goOnline(true);
    ASSERT_TRUE(eventually([&] { return sawText(c.stateText) && logged(c.logText) >= 2; }));
    const auto s = seenStates();
    EXPECT_EQ(std::find(s.begin(), s.end(), st::ONLINE), s.end());
    // No configuration traffic after a refusal.
    const auto frames = decode(simulator->receivedFrames());
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.objectId == 6; }));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DriverRefusalTest,
    ::testing::Values(RefusalCase{"OldFirmware", "0.0.9", 2, "firmware too old", "firmware too old"},
                      RefusalCase{"OldPreset", "1.0.0", 1, "devicepreset is not compatible",
                                  "devicepreset is not compatible 1, should be 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Channel flag bits from the meter block: held for their time after the last sighting.
TEST_F(DriverLoopTest, ChannelFlagsAreHeldByTheInjectedClock)
{
    ManualClock clock;
    driver->clock = clock.function();
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));

    struct Case {
        unsigned int bit;
        std::int64_t holdMs; // 0: not held
        void (*raise)(pk::SUPERMETER::CHANNEL&);
    };
    const Case cases[] = {
        {24, 500, [](pk::SUPERMETER::CHANNEL& b) { b.status[3] = 1; }},
        {31, 1000, [](pk::SUPERMETER::CHANNEL& b) { b.statusWord = 0x0001; }},
        {28, 0, [](pk::SUPERMETER::CHANNEL& b) { b.statusWord = 0x0200; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        const std::uint32_t mask = 1u << c.bit;
        pk::SUPERMETER meter{};
        c.raise(meter.channel[0]);
        simulator->setRecord(10, 0, meter);
        ASSERT_TRUE(eventually([&] { return (driver->debouncedchannelflags(0) & mask) != 0; }));
        simulator->setRecord(10, 0, pk::SUPERMETER{});
        ASSERT_TRUE(eventually([&] { return (driver->channelflags(0) & mask) == 0; }));
        passes(2);
        if (c.holdMs == 0) {
            EXPECT_EQ(driver->debouncedchannelflags(0) & mask, 0u);
            continue;
        }
        clock.advanceMs(c.holdMs);
        passes(2);
        EXPECT_NE(driver->debouncedchannelflags(0) & mask, 0u) << "held up to its time";
        clock.advanceMs(1);
        EXPECT_TRUE(eventually([&] { return (driver->debouncedchannelflags(0) & mask) == 0; }));
    }
}

TEST_F(DriverLoopTest, LeavingStandbyIsShownAfterThreeSeconds)
{
    ManualClock clock;
    driver->clock = clock.function();
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    simulator->setParameter(49, 0, {1});
    clock.advanceMs(1001);
    ASSERT_TRUE(eventually([&] { return driver->debouncedstandbystate() == 1; }));
    simulator->setParameter(49, 0, {0});
    clock.advanceMs(1001);
    ASSERT_TRUE(eventually([&] { return driver->standbystate() == 0; }));
    passes(2);
    EXPECT_EQ(driver->debouncedstandbystate(), 1);
    clock.advanceMs(2001);
    EXPECT_TRUE(eventually([&] { return driver->debouncedstandbystate() == 0; }));
}

} // namespace
