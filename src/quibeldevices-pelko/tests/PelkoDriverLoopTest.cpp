// The driver's thread against the pty amplifier simulator: going online and offline, the wire
// traffic of a connect and of a pass, queued writes, reconnects, refusals and debouncing.

#include "TbxTestSupport.h"

#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-pelko/TBXFirmware.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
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

struct Frame {
    bool write;
    std::uint32_t objectId;
    std::uint32_t subIndex;
    bool operator==(const Frame& o) const { return write == o.write && objectId == o.objectId && subIndex == o.subIndex; }
};

std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    return out << (f.write ? "W" : "R") << f.objectId << "/" << f.subIndex;
}

Frame R(std::uint32_t id, std::uint32_t sub = 0)
{
    return {false, id, sub};
}
Frame W(std::uint32_t id, std::uint32_t sub = 0)
{
    return {true, id, sub};
}

std::size_t countOf(const std::vector<Frame>& frames, const Frame& wanted)
{
    return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), wanted));
}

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
            stamps.push_back(std::chrono::steady_clock::now());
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
    // When the states (or those with the text) were raised.
    std::vector<std::chrono::steady_clock::time_point> stampsOf(const std::function<bool(State, const std::string&)>& which)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::chrono::steady_clock::time_point> out;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (which(states[i], texts[i]))
                out.push_back(stamps[i]);
        }
        return out;
    }
    // Waits until the simulator got `count` more meter reads: each is one pass of the loop.
    bool meterReads(std::size_t count)
    {
        const auto base = countOf(decode(simulator->receivedFrames()), R(10));
        return eventually([&] { return countOf(decode(simulator->receivedFrames()), R(10)) >= base + count; });
    }
    std::shared_ptr<quibel::devices::common::IObject> objectFor(std::uint32_t id, std::uint32_t sub = 0)
    {
        for (const auto& object : driver->objects) {
            const auto* tbx = dynamic_cast<const quibel::devices::tbx::TBXObject*>(object.get());
            if (tbx && tbx->tbxObjectId() == id && tbx->subIndex() == sub)
                return object;
        }
        return nullptr;
    }
    bool reachOnline(PelkoDriver& d) { return eventually([&] { return d.state == st::ONLINE; }); }
    // Holds the driver mutex with the online loop parked on it and no transfer under way: the
    // answer to a meter read waits until the mutex is held, and after a read the loop takes the
    // mutex for its refresh before it sends anything else.
    std::unique_lock<std::recursive_mutex> parkTheLoop()
    {
        simulator->holdNextAnswer(10);
        EXPECT_TRUE(simulator->waitForHeldAnswer(kLong)) << "no meter read";
        std::unique_lock<std::recursive_mutex> hold(driver->mutex);
        simulator->releaseAnswer();
        return hold;
    }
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
    std::vector<std::chrono::steady_clock::time_point> stamps;
    // Declared before the driver: its thread may read the clock until the driver is gone.
    ManualClock clock;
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

TEST_F(DriverLoopTest, ReadingOnlineWalksTheConnectSequenceThenPollsOnSchedule)
{
    driver->clock = clock.function();
    ASSERT_TRUE(driver->goOnline(true));
    ASSERT_TRUE(reachOnline(*driver));
    const auto s = seenStates();
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(std::vector<State>(s.begin(), s.begin() + 5),
              (std::vector<State>{st::OFFLINE, st::CONNECTING, st::SESSION_CREATED, st::CONFIGURED, st::ONLINE}));
    EXPECT_EQ(driver->getVersion(), simulator->identity().version);
    // Only the driver's own session concerns it.
    driver->sessionChanged(77, false);
    EXPECT_EQ(driver->state, st::ONLINE);

    // Serial number, preset check, the read-on-connect walk, remote control, the meter check;
    // then, the presets being equal, only the read-configuration objects in list order (the
    // device setting at each of its places); remote control again on ONLINE.
    std::vector<Frame> expected{R(28), R(7), R(1), R(2)};
    for (std::uint32_t i = 0; i < 50; ++i)
        expected.push_back(R(32, i));
    for (std::uint32_t j = 0; j < 18; ++j)
        expected.push_back(R(33, j));
    for (std::uint32_t id : {16, 31, 49, 49, 50, 52, 53, 55, 56, 57, 58})
        expected.push_back(R(id));
    expected.push_back(W(54));
    expected.push_back(R(10));
    for (std::uint32_t id : {6, 6, 6, 6, 7, 15, 0x10002, 0x10003, 6, 6, 6, 6})
        expected.push_back(R(id));
    expected.push_back(W(54));
    // The first pass: meters, flags, device setting and fingerprint every pass; the poll
    // and the remote control are due at once, the standby state a second after the start.
    for (const Frame& f : {R(10), R(64), R(6), R(15), R(50), W(54), R(10), R(64), R(6), R(15)})
        expected.push_back(f);
    ASSERT_TRUE(simulator->waitForFrames(expected.size(), kLong));
    auto frames = decode(simulator->receivedFrames());
    frames.resize(expected.size());
    EXPECT_EQ(frames, expected);

    // The clock stands still: every pass is the same four reads.
    simulator->clearLog();
    ASSERT_TRUE(meterReads(4));
    frames = decode(simulator->receivedFrames());
    for (const Frame& f : {R(49), R(50), W(54), R(7), R(13), R(14)})
        EXPECT_EQ(countOf(frames, f), 0u) << f;
    EXPECT_LE(countOf(frames, R(64)), countOf(frames, R(10)) + 1);
    EXPECT_GE(countOf(frames, R(64)) + 1, countOf(frames, R(10)));

    // Steps of 1001 ms: standby each second, remote control after two, the poll after three.
    struct Step {
        std::size_t standby, remote, poll;
    };
    for (const Step& step : {Step{1, 0, 0}, Step{1, 1, 0}, Step{1, 0, 1}}) {
        simulator->clearLog();
        clock.advanceMs(1001);
        ASSERT_TRUE(meterReads(3));
        frames = decode(simulator->receivedFrames());
        EXPECT_EQ(countOf(frames, R(49)), step.standby);
        EXPECT_EQ(countOf(frames, W(54)), step.remote);
        EXPECT_EQ(countOf(frames, R(50)), step.poll);
    }
}

TEST_F(DriverLoopTest, ASetValueIsWrittenOnceWithTheLastValueAndHoldsTheFingerprintBack)
{
    driver->clock = clock.function();
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_TRUE(meterReads(2));
    {
        // The loop parked at a refresh, after this pass's drains: all ten sets land before the
        // next pass.
        const auto hold = parkTheLoop();
        simulator->clearLog();
        for (int i = 0; i < 10; ++i)
            driver->setOutputLevel(0, -6.0f - static_cast<float>(9 - i));
    }
    const auto isLevelWrite = [](const Bytes& f) { return f.size() >= 27 && f[4] == 0x02 && be32(f, 12) == 0x30090; };
    ASSERT_TRUE(eventually([&] {
        const auto raw = simulator->receivedFrames();
        return std::any_of(raw.begin(), raw.end(), isLevelWrite);
    }));
    ASSERT_TRUE(meterReads(3));
    const auto raw = simulator->receivedFrames();
    ASSERT_EQ(std::count_if(raw.begin(), raw.end(), isLevelWrite), 1);
    const Bytes& frame = *std::find_if(raw.begin(), raw.end(), isLevelWrite);
    EXPECT_EQ(frame[2] | (frame[3] << 8), 1) << "address";
    EXPECT_EQ((frame[16] << 8) | frame[17], 0) << "sub index";
    float expected = -6.0f;
    Bytes bytes(4);
    std::memcpy(bytes.data(), &expected, 4);
    EXPECT_EQ(Bytes(frame.begin() + 23, frame.begin() + 27), bytes);

    // The fingerprint waits until the DSP queue has been quiet for more than 2000 ms. A read the
    // loop began before the sets were queued may show in the log ahead of the write.
    const auto fingerprintReadsAfterTheWrite = [&] {
        const auto all = simulator->receivedFrames();
        const auto write = std::find_if(all.begin(), all.end(), isLevelWrite);
        return countOf(decode(std::vector<Bytes>(write, all.end())), R(15));
    };
    EXPECT_EQ(fingerprintReadsAfterTheWrite(), 0u);
    clock.advanceMs(2000);
    ASSERT_TRUE(meterReads(3));
    EXPECT_EQ(fingerprintReadsAfterTheWrite(), 0u);
    clock.advanceMs(1);
    EXPECT_TRUE(eventually([&] { return fingerprintReadsAfterTheWrite() > 0; }));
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

TEST_F(DriverLoopTest, AGoOnlineBehindAGoOfflineReconnectsInTheDirectionAskedLast)
{
    struct Case {
        bool first, second;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.first ? "reading" : "writing") + " then " + (c.second ? "reading" : "writing"));
        driver.reset();
        simulator->clearLog();
        driver = makeDriver();
        const auto closes = simulator->hostCloses();
        driver->goOnline(c.first);
        ASSERT_TRUE(reachOnline(*driver));
        simulator->clearLog();
        driver->goOffline();
        driver->goOnline(c.second);
        ASSERT_TRUE(eventually([&] { return simulator->hostCloses() > closes && driver->state == st::ONLINE; }));
        // The configuration object the directions tell apart.
        const auto frames = decode(simulator->receivedFrames());
        EXPECT_EQ(countOf(frames, W(0x10002)), c.second ? 0u : 1u);
        EXPECT_EQ(countOf(frames, R(0x10002)), c.second ? 1u : 0u);
    }
}

TEST_F(DriverLoopTest, ASilentAmplifierIsReconnectedAndQueuesAreKeptOrDropped)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_TRUE(meterReads(2));
    const std::string uuid = "/" + boost::uuids::to_string(driver->getId());
    const auto dsp = objectFor(0x30090); // output level 0: DSP queue
    const auto plain = objectFor(17); // dirty: the write queue
    ASSERT_TRUE(dsp && plain);
    ASSERT_NE(dsp->flags & st::DSP_QUEUE, 0u);
    ASSERT_EQ(plain->flags & (st::DSP_QUEUE | st::SETTING_QUEUE), 0u);

    const auto before = seenStates().size();
    simulator->clearLog();
    simulator->setFault(Simulator::Fault::Silent);
    // The loop now waits out the link time-out of an unanswered frame, still ONLINE.
    ASSERT_TRUE(simulator->waitForFrames(1, kLong));
    ASSERT_TRUE(driver->pushWrite(dsp));
    ASSERT_TRUE(driver->pushWrite(plain));
    ASSERT_TRUE(eventually([&] { return logged("GOTO SLEEP " + uuid) >= 2; }));
    simulator->setFault(Simulator::Fault::None);
    ASSERT_TRUE(eventually([&] {
        const auto s = seenStates();
        return s.size() > before && s.back() == st::ONLINE;
    }));
    const auto s = seenStates();
    ASSERT_GE(s.size(), before + 6);
    EXPECT_EQ(std::vector<State>(s.begin() + before, s.begin() + before + 6),
              (std::vector<State>{st::ABORT, st::DISCONNECTING, st::SESSION_CLOSED, st::GOTO_SLEEP, st::OFFLINE,
                                  st::CONNECTING}));
    EXPECT_EQ(logged("GOTO SLEEP " + uuid), 2u);
    const auto offline = stampsOf([](State x, const std::string&) { return x == st::OFFLINE; });
    const auto connecting = stampsOf([](State x, const std::string&) { return x == st::CONNECTING; });
    ASSERT_GE(connecting.size(), 2u);
    EXPECT_GE(connecting.back() - offline.back(), std::chrono::milliseconds(1000)) << "the pause before reconnecting";

    // The DSP queue survives the reconnect; the write queue is dropped and its mark cleared.
    EXPECT_TRUE(eventually([&] { return countOf(decode(simulator->receivedFrames()), W(0x30090)) == 1; }));
    EXPECT_EQ(countOf(decode(simulator->receivedFrames()), W(17)), 0u);
    EXPECT_FALSE(plain->writePending);
    EXPECT_EQ(simulator->welcomesSent(), 1u) << "one reconnect";
}

// Changes made while the loop reconnects are kept: the reconnect writes them, and the amplifier
// and the driver still hold them after the fingerprint and the setting were polled again. An
// amplifier that came back holding what it played when it was lost is read as before; one that
// came back with other settings (here a band changed meanwhile, later a name given at its front
// panel) gets the driver's written back, and the driver says what differed.
TEST_F(DriverLoopTest, ChangesMadeWhileReconnectingAreWrittenOnceTheLinkIsBack)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_TRUE(meterReads(2));
    const float bandBefore = driver->outputusereqgain(1, 2);
    ASSERT_NE(bandBefore, 3.5f);
    const std::string uuid = "/" + boost::uuids::to_string(driver->getId());
    simulator->setFault(Simulator::Fault::Silent);
    ASSERT_TRUE(eventually([&] { return logged("GOTO SLEEP " + uuid) >= 2; }));
    ASSERT_NE(driver->state, st::ONLINE);
    // Meanwhile a band changes on the amplifier, and the user changes other values.
    auto amplifiers = driver->audiblepreset();
    amplifiers.channel[1].userEq[2].gain = 3.5f;
    simulator->setRecord(7, 0, amplifiers);
    EXPECT_TRUE(driver->setOutputLevel(0, -12.0f));
    EXPECT_TRUE(driver->setOutputMute(1, true));
    EXPECT_TRUE(driver->setDeviceName("Renamed"));
    const auto heldPreset = [&] {
        pk::DEVICE_PRESET preset{};
        const auto bytes = *simulator->parameter(7, 0);
        std::memcpy(&preset, bytes.data(), sizeof preset);
        return preset;
    };
    const auto heldName = [&] {
        pk::DEVICE_SETTING setting{};
        const auto bytes = *simulator->parameter(6, 0);
        std::memcpy(&setting, bytes.data(), sizeof setting);
        return std::string(setting.name.text, strnlen(setting.name.text, sizeof setting.name.text));
    };
    const auto held = [&] {
        const pk::DEVICE_PRESET preset = heldPreset();
        return preset.channel[0].level == -12.0f && (preset.channel[1].flags & 1u) != 0 && heldName() == "Renamed";
    };
    simulator->clearLog();
    simulator->setFault(Simulator::Fault::None);
    ASSERT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));
    EXPECT_TRUE(eventually(held)) << "the changes did not reach the amplifier";
    // Three fingerprint and setting reads after the reconnect's writes.
    ASSERT_TRUE(eventually([&] {
        const auto frames = decode(simulator->receivedFrames());
        return countOf(frames, R(15)) >= 4 && countOf(frames, R(6)) >= 4;
    }));
    EXPECT_TRUE(held());
    EXPECT_EQ(heldPreset().channel[1].userEq[2].gain, bandBefore) << "the band it came back with stayed";
    EXPECT_EQ(driver->outputlevel(0), -12.0f);
    EXPECT_TRUE(driver->outputmute(1));
    EXPECT_EQ(driver->devicename(), "Renamed");
    EXPECT_EQ(driver->outputusereqgain(1, 2), bandBefore);
    const auto items = [&] {
        std::vector<std::string> names;
        for (const pk::Difference& d : driver->cameBackDifferent())
            names.push_back(d.item);
        return names;
    };
    EXPECT_EQ(items(), std::vector<std::string>{"PEQ B band 3 gain"});

    // Lost again and back as it was: read as before, nothing written, nothing differs.
    simulator->setFault(Simulator::Fault::Silent);
    auto sleeps = logged("GOTO SLEEP " + uuid);
    ASSERT_TRUE(eventually([&] { return logged("GOTO SLEEP " + uuid) >= sleeps + 2; }));
    simulator->clearLog();
    simulator->setFault(Simulator::Fault::None);
    ASSERT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));
    ASSERT_TRUE(meterReads(2));
    EXPECT_TRUE(items().empty());
    // Read by the configuration transfer (after the connect's meter check, before the remote
    // control of going online), not only by a later poll; and not written.
    auto frames = decode(simulator->receivedFrames());
    const auto connect = std::find(frames.rbegin(), frames.rend(), R(28)).base();
    const auto check = std::find(connect, frames.end(), R(10));
    const auto online = std::find(check, frames.end(), W(54));
    EXPECT_GE(countOf(std::vector<Frame>(check, online), R(6)), 1u);
    EXPECT_EQ(countOf(frames, W(6)) + countOf(frames, W(7)), 0u);

    // Named anew at its front panel while away: its name does not replace the project's.
    simulator->setFault(Simulator::Fault::Silent);
    sleeps = logged("GOTO SLEEP " + uuid);
    ASSERT_TRUE(eventually([&] { return logged("GOTO SLEEP " + uuid) >= sleeps + 2; }));
    auto setting = driver->devicesetting();
    std::memset(setting.name.text, 0, sizeof setting.name.text);
    std::memcpy(setting.name.text, "Front panel", 11);
    simulator->setRecord(6, 0, setting);
    simulator->setFault(Simulator::Fault::None);
    EXPECT_TRUE(eventually([&] { return driver->state == st::ONLINE && heldName() == "Renamed"; })) << heldName();
    EXPECT_EQ(driver->devicename(), "Renamed");
    ASSERT_EQ(driver->cameBackDifferent().size(), 1u);
    EXPECT_EQ(driver->cameBackDifferent()[0].text(), "name: project \"Renamed\", amplifier \"Front panel\"");
}

// What the server does on going offline: front panel unlocked, lock 0, then goOffline.
TEST_F(DriverLoopTest, GoingOfflineWritesTheUnlockBeforeClosing)
{
    simulator->setParameter(57, 0, {1, 0});
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_EQ(driver->lock(), 1);
    ASSERT_TRUE(meterReads(2));
    const auto dirty = objectFor(17); // an unrelated write, dropped
    {
        // The loop parked at a refresh: the stop reaches it with the writes still queued.
        const auto hold = parkTheLoop();
        simulator->clearLog();
        ASSERT_TRUE(driver->pushWrite(dirty));
        driver->setRemoteControl(0);
        driver->setLock(0);
        driver->goOffline();
    }
    ASSERT_TRUE(simulator->waitForHostCloses(1, kLong));
    EXPECT_EQ(simulator->parameter(54, 0), Bytes{0}) << "remote control";
    EXPECT_EQ(simulator->parameter(57, 0), (Bytes{0, 0})) << "lock";
    EXPECT_EQ(countOf(decode(simulator->receivedFrames()), W(17)), 0u);
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); }));

    // A silent amplifier gets one attempt: the first unanswered write ends the release.
    simulator->setParameter(57, 0, {1, 0});
    driver->setRemoteControl(1);
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_TRUE(meterReads(2));
    {
        // Silent from the loop's next transfer on, which is the release's first write.
        const auto hold = parkTheLoop();
        driver->setRemoteControl(0);
        driver->setLock(0);
        simulator->setFault(Simulator::Fault::Silent);
        simulator->clearLog();
        driver->goOffline();
    }
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); })) << simulator->hostCloses();
    const auto frames = decode(simulator->receivedFrames());
    EXPECT_EQ(countOf(frames, W(54)), 1u);
    EXPECT_EQ(countOf(frames, W(57)), 0u);
}

// Going offline while a read waits on an amplifier that stopped answering: the read's time-out
// is the only wait, the release of the front panel is not tried on that link.
TEST_F(DriverLoopTest, GoingOfflineFromAFrozenAmplifierWaitsOneTimeOut)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    ASSERT_TRUE(meterReads(2));
    {
        // Silent from the loop's next transfer on, the device-flags read of the pass.
        const auto hold = parkTheLoop();
        simulator->setFault(Simulator::Fault::Silent);
        simulator->clearLog();
    }
    ASSERT_TRUE(simulator->waitForFrames(1, kLong)) << "a read waits for its answer";
    driver->setRemoteControl(0);
    driver->setLock(0);
    const auto start = std::chrono::steady_clock::now();
    driver->goOffline();
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); }));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, std::chrono::seconds(6))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    const auto frames = decode(simulator->receivedFrames());
    EXPECT_EQ(countOf(frames, W(54)) + countOf(frames, W(57)), 0u);
}

TEST_F(DriverLoopTest, DestroyingAnOnlineDriverClosesThePort)
{
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    driver.reset();
    EXPECT_TRUE(simulator->waitForHostCloses(1, kLong));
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
    // Each attempt follows the pause after the last.
    const auto attempts = stampsOf([&](State, const std::string& text) { return text == c.stateText; });
    ASSERT_GE(attempts.size(), 2u);
    EXPECT_GE(attempts[1] - attempts[0], std::chrono::milliseconds(1000));
    // No configuration traffic after a refusal.
    const auto frames = decode(simulator->receivedFrames());
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.objectId == 6; }));
    if (c.formatVersion != 2) {
        EXPECT_NE(std::find(s.begin(), s.end(), st::DEVICEPRESET_INCOMPATIBLE), s.end());
        // The walk stops; remote control and the meter check are still made.
        EXPECT_EQ(countOf(frames, R(1)), 0u);
        EXPECT_GE(countOf(frames, W(54)), 1u);
        EXPECT_GE(countOf(frames, R(10)), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DriverRefusalTest,
    ::testing::Values(RefusalCase{"OldFirmware", "0.0.9", 2, "firmware too old", "firmware too old"},
                      RefusalCase{"OldPreset", "1.0.0", 1, "devicepreset is not compatible",
                                  "devicepreset is not compatible 1, should be 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Flags the amplifier reports briefly stay visible in the debounced values for their hold time
// after the last sighting; the clock is the test's, so no hold is waited for.
struct HoldCase {
    const char* name;
    std::uint32_t objectId;
    std::function<Bytes()> raised;
    std::function<Bytes()> cleared;
    std::function<bool(PelkoDriver&)> readSet;
    std::function<bool(PelkoDriver&)> debouncedSet;
    std::int64_t holdMs; // 0: not held
};

template <typename T>
Bytes bytesOf(const T& record)
{
    Bytes out(sizeof(T));
    std::memcpy(out.data(), &record, sizeof(T));
    return out;
}

pk::SUPERMETER meterWith(void (*edit)(pk::SUPERMETER::CHANNEL&))
{
    pk::SUPERMETER meter{};
    edit(meter.channel[0]);
    return meter;
}

TEST_F(DriverLoopTest, ReportedFlagsAreHeldForTheirTime)
{
    const auto channelBit = [](unsigned int bit, bool debounced) {
        return [bit, debounced](PelkoDriver& d) {
            return ((debounced ? d.debouncedchannelflags(0) : d.channelflags(0)) & (1u << bit)) != 0;
        };
    };
    const auto blank = [] { return bytesOf(pk::SUPERMETER{}); };
    const HoldCase cases[] = {
        {"channel bit 24", 10, [] { return bytesOf(meterWith([](auto& b) { b.status[3] = 1; })); }, blank,
         channelBit(24, false), channelBit(24, true), 500},
        {"channel bit 31", 10, [] { return bytesOf(meterWith([](auto& b) { b.statusWord = 0x0001; })); }, blank,
         channelBit(31, false), channelBit(31, true), 1000},
        {"channel bit 28", 10, [] { return bytesOf(meterWith([](auto& b) { b.statusWord = 0x0200; })); }, blank,
         channelBit(28, false), channelBit(28, true), 0},
        {"meter status bit 6", 10,
         [] { return bytesOf(meterWith([](auto& b) { b.statusWord = 0x0040; b.impedance = 8.0f; })); },
         [] { return bytesOf(meterWith([](auto& b) { b.impedance = 4.0f; })); },
         [](PelkoDriver& d) { return (d.supermeter().channel[0].statusWord & 0x40) != 0; },
         [](PelkoDriver& d) { return (d.debouncedsupermeter().channel[0].statusWord & 0x40) != 0; }, 5000},
        {"device flag", 64, [] { return Bytes{0x01, 0x00}; }, [] { return Bytes{0x00, 0x00}; },
         [](PelkoDriver& d) { return d.deviceflags() != 0; }, [](PelkoDriver& d) { return d.debounceddeviceflags() != 0; },
         3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.reset();
        driver = makeDriver();
            driver->clock = clock.function();
        simulator->setParameter(c.objectId, 0, c.cleared());
        driver->goOnline(true);
        ASSERT_TRUE(reachOnline(*driver));
        simulator->setParameter(c.objectId, 0, c.raised());
        ASSERT_TRUE(eventually([&] { return c.debouncedSet(*driver); }));
        simulator->setParameter(c.objectId, 0, c.cleared());
        ASSERT_TRUE(eventually([&] { return !c.readSet(*driver); }));
        passes(2);
        if (c.holdMs == 0) {
            EXPECT_FALSE(c.debouncedSet(*driver));
            continue;
        }
        clock.advanceMs(c.holdMs);
        passes(2);
        EXPECT_TRUE(c.debouncedSet(*driver)) << "held up to its time";
        if (c.objectId == 10 && c.holdMs == 5000) {
            EXPECT_EQ(driver->debouncedsupermeter().channel[0].impedance, 8.0f) << "frozen while held";
        }
        clock.advanceMs(1);
        EXPECT_TRUE(eventually([&] { return !c.debouncedSet(*driver); }));
        if (c.objectId == 10 && c.holdMs == 5000) {
            EXPECT_TRUE(eventually([&] { return driver->debouncedsupermeter().channel[0].impedance == 4.0f; }));
        }
    }
}

TEST_F(DriverLoopTest, InStandbyAChangedMeterBlockPublishesBlankValues)
{
    driver->clock = clock.function();
    simulator->setParameter(49, 0, {1});
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    clock.advanceMs(1001);
    ASSERT_TRUE(eventually([&] { return driver->debouncedstandbystate() == 1; }));
    std::vector<pk::SUPERMETER> published;
    std::mutex guard;
    driver->onSuperMeterValueChanged([&](pk::SUPERMETER m) {
        std::lock_guard<std::mutex> lock(guard);
        published.push_back(m);
    });
    auto meter = meterWith([](auto& b) { b.inputLevel = -10; b.status[3] = 1; });
    simulator->setRecord(10, 0, meter);
    ASSERT_TRUE(eventually([&] { return driver->supermeter().channel[0].inputLevel == -10; }));
    passes(2);
    std::vector<pk::SUPERMETER> seen;
    {
        // The slot runs under the driver mutex: never hold our lock while calling the driver.
        std::lock_guard<std::mutex> lock(guard);
        seen = published;
    }
    for (const auto& m : seen)
        EXPECT_EQ(m.channel[0].inputLevel, -128) << "only blank blocks are announced in standby";
    EXPECT_EQ(driver->channelflags(0), 0u);
    EXPECT_EQ(driver->debouncedchannelflags(0), 0u);
    driver.reset(); // the slot writes into this frame
}

TEST_F(DriverLoopTest, LeavingStandbyIsShownAfterThreeSeconds)
{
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

TEST_F(DriverLoopTest, WritingOnlineSendsOnlyMarkedChangedPresetsThenTheConfiguration)
{
    auto changed = driver->userpreset(3);
    changed.title.text[0] = 'X';
    driver->setUserPreset(3, changed);
    driver->setPresetsToWrite(3, true);
    auto unmarked = driver->userpreset(5);
    unmarked.title.text[0] = 'Y';
    driver->setUserPreset(5, unmarked);
    driver->setPresetsToWrite(7, true); // marked, but the amplifier holds it already

    // No welcome yet: the driver stays CONNECTING, where a second goOnline changes nothing.
    simulator->setWelcome(Simulator::Welcome::None);
    driver->goOnline(false);
    ASSERT_TRUE(eventually([&] { return driver->state == st::CONNECTING; }));
    driver->goOnline(true);
    simulator->setWelcome(Simulator::Welcome::Standard);
    ASSERT_TRUE(reachOnline(*driver));

    const auto frames = decode(simulator->receivedFrames());
    const auto isPresetWrite = [](const Frame& f) { return f.write && f.objectId == 13; };
    ASSERT_EQ(std::count_if(frames.begin(), frames.end(), isPresetWrite), 1);
    const auto preset = std::find_if(frames.begin(), frames.end(), isPresetWrite);
    EXPECT_EQ(preset->subIndex, 3u);
    const auto setting = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.write && f.objectId == 6; });
    const auto audible = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.write && f.objectId == 7; });
    ASSERT_NE(setting, frames.end());
    ASSERT_NE(audible, frames.end());
    EXPECT_LT(preset - frames.begin(), setting - frames.begin());
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.write && f.objectId == 14; }));
    EXPECT_EQ(driver->presetsToWrite()[3], true);
}

struct SerialCase {
    const char* name;
    const char* amplifierSerial;
    bool withService;
    bool online;
};

class DriverSerialNumberTest : public DriverLoopTest, public ::testing::WithParamInterface<SerialCase> {};

class OnePort : public quibel::devices::ISerialPortEnumerator {
public:
    explicit OnePort(std::string name) : m_name(std::move(name)) {}
    std::vector<quibel::devices::SerialPortDescription> availablePorts() override
    {
        quibel::devices::SerialPortDescription port;
        port.portName = m_name;
        port.hasVendorIdentifier = port.hasProductIdentifier = true;
        port.vendorIdentifier = pk::SerialProbes::PELKO_VENDOR_ID;
        port.productIdentifier = pk::SerialProbes::PELKO_PRODUCT_ID;
        return {port};
    }

private:
    std::string m_name;
};

class NoHotplug : public quibel::devices::IDeviceNotifier {
public:
    void install(boost::asio::io_service&, std::function<void()>) override {}
    void remove() override {}
};

TEST_P(DriverSerialNumberTest, TheServicesSerialNumberMustFit)
{
    using quibel::devices::SerialDeviceDiscoveryService;
    driver.reset();
    simulator.reset();
    AmplifierIdentity identity;
    identity.serial = "SN1";
    simulator = Simulator::atLink(link, identity);
    SerialDeviceDiscoveryService service(std::make_shared<OnePort>(link), std::make_shared<NoHotplug>(),
                                         std::chrono::seconds(60));
    service.onFirstDeviceFound([](const quibel::devices::DiscoveredDevicePtr& device) {
        return PelkoDriver::getDeviceInformation(
            std::dynamic_pointer_cast<quibel::devices::SerialDeviceInformation>(device));
    });
    service.start();
    const SerialDeviceDiscoveryService::Key key{"SN1", "13", "4617"};
    ASSERT_TRUE(eventually([&] { return service.getServiceInformation(key) != nullptr; }));

    pk::SERIAL serial{};
    std::strncpy(serial.text, GetParam().amplifierSerial, sizeof(serial.text) - 1);
    simulator->setRecord(28, 0, serial);
    driver = makeDriver();
    holdDriverPresets(*simulator, *driver);
    // Without a service the link is named by its port and the serial number is not compared.
    if (GetParam().withService) {
        driver->registerSerialService(&service);
        driver->setConnection("SN1");
    }
    driver->goOnline(true);
    if (GetParam().online) {
        EXPECT_TRUE(reachOnline(*driver));
    } else {
        ASSERT_TRUE(eventually([&] { return log.recordsWith("serialnumber does not fit").size() >= 2; }));
        EXPECT_TRUE(sawText("serialnumber does not fit"));
        const auto s = seenStates();
        EXPECT_EQ(std::find(s.begin(), s.end(), st::SESSION_CREATED), s.end());
    }
    driver.reset();
    service.stop();
}

INSTANTIATE_TEST_SUITE_P(Serials, DriverSerialNumberTest,
                         ::testing::Values(SerialCase{"Fits", "SN1", true, true}, SerialCase{"DoesNotFit", "SN2", true, false},
                                           SerialCase{"NotCompared", "SN2", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverLoopTest, ANetworkDriverWithoutServiceStaysConnectingAndSaysSoOnce)
{
    PelkoDriver network{boost::uuids::random_generator()(), quibel::devices::pelko::PROTOCOL_AES70, 0};
    network.setConnection("amp-1");
    network.goOnline(true);
    ASSERT_TRUE(eventually([&] { return logged("network connect failed amp-1") >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // at least a few passes
    EXPECT_EQ(network.state, st::CONNECTING);
    EXPECT_EQ(logged("network connect failed amp-1"), 1u);
}

// Update waits pass on a clock of their own, a fortieth of them for real.
class FastUpdateClock : public quibel::devices::tbx::UpdateClock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(m_now.load()); }
    bool sleep(std::chrono::milliseconds duration) override
    {
        m_now += duration.count();
        std::this_thread::sleep_for(duration / 40);
        return true;
    }

private:
    std::atomic<long long> m_now{1000000};
};

TEST_F(DriverLoopTest, TheDriverThreadRunsAFirmwareUpdateAndGoesOnlineAfterwards)
{
    FastUpdateClock updateClock;
    driver->firmwareClock = &updateClock;
    driver->goOnline(true);
    ASSERT_TRUE(reachOnline(*driver));
    EXPECT_FALSE(driver->updateFirmware(std::string(64, 'f')));
    EXPECT_TRUE(sawText("update not possible at this state"));
    driver->goOffline();
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); }));

    ASSERT_TRUE(driver->updateFirmware(std::string(64, 'f')));
    ASSERT_TRUE(eventually([&] { return !driver->isRunning(); }, std::chrono::seconds(60)));
    const auto s = seenStates();
    EXPECT_NE(std::find(s.begin(), s.end(), st::FIRMWARE_UPDATE_FINISHED), s.end());
    EXPECT_EQ(driver->state, st::OFFLINE);
    EXPECT_EQ(simulator->firmwareImage(), Bytes(64, 'f'));
    EXPECT_EQ(driver->getVersion(), simulator->identity().updatedVersion);
    driver->goOnline(true);
    EXPECT_TRUE(reachOnline(*driver));
}

// Refusals from other threads all through the connect: the loop's own states are untouched.
TEST_F(DriverLoopTest, ARefusedUpdateLeavesTheLoopsStatesAlone)
{
    const std::string refusal = "update not possible at this state";
    driver.reset();
    PelkoDriver d{boost::uuids::random_generator()(), PROTOCOL_TBX, 0};
    d.setConnection(link);
    holdDriverPresets(*simulator, d);
    // The refusals are counted without a lock, so that they do not hold the loop's reports up.
    std::atomic<int> refusals{0};
    std::mutex guard;
    std::vector<State> loops;
    d.onDeviceStateChanged([&](State s, std::string text, float) {
        if (text == refusal) {
            ++refusals;
            return;
        }
        std::lock_guard<std::mutex> lock(guard);
        loops.push_back(s);
    });
    const auto seen = [&] {
        std::lock_guard<std::mutex> lock(guard);
        return loops;
    };
    d.goOnline(true);
    // Started once the loop runs: the callers and run() share a lock.
    ASSERT_TRUE(eventually([&] { return !seen().empty(); }));
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> callers;
    // Several callers, so that some refusal is between its look at the state and its report
    // whenever the loop moves on.
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            while (!stop) {
                if (!d.updateFirmware(std::string(64, 'f')))
                    ++refused;
            }
        });
    const bool online = eventually([&] { return !seen().empty() && seen().back() == st::ONLINE; });
    passes(2);
    stop = true;
    for (auto& caller : callers)
        caller.join();
    EXPECT_TRUE(online);
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(refusals.load(), refused.load()) << "each refusal is reported";
    EXPECT_EQ(d.state, st::ONLINE);
    EXPECT_EQ(seen(), (std::vector<State>{st::OFFLINE, st::CONNECTING, st::SESSION_CREATED, st::CONFIGURED, st::ONLINE}));
    d.goOffline();
    ASSERT_TRUE(eventually([&] { return !d.isRunning(); }));
}

TEST_F(DriverLoopTest, DestroyingTheDriverCutsAnUpdateShort)
{
    ASSERT_TRUE(driver->updateFirmware(std::string(64, 'f')));
    ASSERT_TRUE(eventually([&] { return sawText("bootloader started"); }));
    const auto start = std::chrono::steady_clock::now();
    driver.reset();
    // The update's fixed waits alone add up to 15 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(sawText("firmwareupdate failed"));
    EXPECT_EQ(seenStates().back(), st::OFFLINE);
}

} // namespace
