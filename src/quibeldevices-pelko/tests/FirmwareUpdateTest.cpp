// The firmware update against the simulator's bootloader: the frames that reach it, the steps
// raised on the way, the image it ends up holding, its faults, and the readers' rules.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko/TBXFirmware.h>
#include <quibeldevices-serial/SerialPortClaim.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>

using namespace tbxtest;
using namespace quibel::devices::tbx;
using quibel::devices::common::State;
using BootloaderFault = Simulator::BootloaderFault;

namespace {

using Raised = std::tuple<int, std::string, int>; // state, text, progress in fifteenths

// Sleeps advance a clock of its own and pause a fortieth of their length for real, so the
// update's seconds pass in moments while the simulator still reads a command before the host
// closes and reopens the port; it can stop after a number of sleeps.
class FastClock : public UpdateClock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(m_now.load()); }
    bool sleep(std::chrono::milliseconds duration) override
    {
        if (m_stopAfter >= 0 && m_sleeps++ >= m_stopAfter)
            return false;
        m_now += duration.count();
        std::this_thread::sleep_for(duration / 40);
        return true;
    }
    void stopAfter(int sleeps) { m_stopAfter = sleeps; }

private:
    std::atomic<long long> m_now{1000000};
    int m_stopAfter = -1;
    int m_sleeps = 0;
};

Bytes command(std::uint8_t code)
{
    Bytes frame = hex("01 03 01 00 02 00 00 00 00 00 00 0F 66 75 63 6B 00 00 00 01 00 04 01 00 00 00 00");
    frame[23] = code;
    return frame;
}

const Bytes kStateRequest = hex("01 03 01 00 01 00 00 00 00 00 00 09 66 75 63 6B 00 00 00 01 01");

std::string image(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class FirmwareUpdate : public SimulatorTest {
protected:
    // Runs what the driver thread runs in update mode, on this thread.
    void run(const std::string& firmware, const std::string& portName = {})
    {
        const std::string name = portName.empty() ? link : portName;
        FirmwareUpdater updater(
            clock,
            [this, name](State state, std::string text, float progress) {
                raised.emplace_back(int(state), text, int(progress * 15.0f + 0.5f));
                // What a discovery probe would find at this step.
                claimable.push_back(quibel::devices::SerialPortClaim(name, std::chrono::milliseconds(0)).owned());
            },
            timeouts);
        updater.RunUpdateFirmware(port, name, device, version, firmware, [this] { leftUpdateMode = true; });
    }

    bool raisedText(const std::string& text) const
    {
        return std::any_of(raised.begin(), raised.end(), [&](const Raised& r) { return std::get<1>(r) == text; });
    }

    // The state requests between two commands.
    std::size_t requestsAfter(std::uint8_t code) const
    {
        const auto frames = simulator->receivedFrames();
        auto it = std::find(frames.begin(), frames.end(), command(code));
        std::size_t n = 0;
        for (; it != frames.end() && ++it != frames.end() && *it != command(code + 1);)
            n += *it == kStateRequest;
        return n;
    }

    FastClock clock;
    FirmwareUpdateTimeouts timeouts{500, 500, 2000};
    std::vector<Raised> raised;
    std::vector<bool> claimable; // by raised step
    std::shared_ptr<QSerialPort> port;
    std::string device = "old device";
    std::string version = "old version";
    bool leftUpdateMode = false;
};

} // namespace

TEST_F(FirmwareUpdate, FullUpdateReportsEveryStepAndTheDeviceHoldsTheImage)
{
    const std::string firmware = image(TBX_FW_MAX_IMAGE);
    run(firmware);

    const std::vector<Raised> expected = {
        {11, "firmwareupdate started", 1},
        {11, "bootloader started", 2},
        {11, "port reopened", 3},
        {11, "start erasing flash", 4},
        {11, "start erasing flash", 5},
        {11, "erasing done", 5},
        {11, "start programming", 6},
        {11, "sending firmware file", 7},
        {11, "firmware file sent, start programming", 7},
        {11, "programming", 9},
        {11, "programming done", 9},
        {11, "start verifying", 10},
        {11, "verifying", 11},
        {11, "verifying done", 11},
        {11, "starting application", 12},
        {11, "port closed", 13},
        {11, "port reopened", 14},
        {13, "2.0.0", 14},
        {0, "", 0},
    };
    EXPECT_EQ(raised, expected);
    // No probe comes in from the first open to the last close, the reopens included; the port is
    // free again once the update is over.
    ASSERT_EQ(claimable.size(), expected.size());
    EXPECT_EQ(std::vector<bool>(claimable.begin(), claimable.end() - 1), std::vector<bool>(expected.size() - 1, false));
    EXPECT_TRUE(claimable.back());
    EXPECT_TRUE(leftUpdateMode);
    EXPECT_EQ(device, simulator->identity().device);
    EXPECT_EQ(version, "2.0.0");
    EXPECT_FALSE(simulator->inBootloader());

    EXPECT_EQ(simulator->fileFrames(), 1u);
    EXPECT_EQ(simulator->firmwareImage(), Bytes(firmware.begin(), firmware.end()));
    EXPECT_EQ(simulator->firmwareCommands(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));

    // Every command, state request and the file header as golden bytes, in their order.
    std::vector<Bytes> frames = simulator->receivedFrames();
    for (Bytes& frame : frames)
        if (frame.size() > TBX_FW_FILE_HEADER_SIZE + 100)
            frame.resize(TBX_FW_FILE_HEADER_SIZE);
    const std::vector<Bytes> golden = {
        command(1), command(2), kStateRequest, kStateRequest, command(3), hex("01 06 01 00 01 00 00 00 00 03 E8 00"),
        kStateRequest, kStateRequest, command(4), kStateRequest, kStateRequest, command(5),
        // The firmware version: object 1.
        hex("01 03 01 00 01 00 00 00 00 00 00 09 00 00 00 01 00 00 00 01 01"),
    };
    EXPECT_EQ(frames, golden);
    EXPECT_TRUE(simulator->waitForHostCloses(3, std::chrono::seconds(5)));
}

TEST_F(FirmwareUpdate, FaultsEndWithTheirStepThenFailedThenOffline)
{
    struct Case {
        BootloaderFault fault;
        int phase;
        Raised failure;
    };
    const Case cases[] = {
        {BootloaderFault::StayBusy, 2, {12, "erasing timeout", 5}},
        {BootloaderFault::ReportFailed, 2, {12, "erasing error", 5}},
        {BootloaderFault::FailOneStateQuery, 2, {12, "getting erase state failed", 5}},
        {BootloaderFault::StayBusy, 3, {12, "programming timeout", 9}},
        {BootloaderFault::ReportFailed, 3, {12, "programming error", 9}},
        {BootloaderFault::StayBusy, 4, {12, "verify timeout", 11}},
        {BootloaderFault::ReportFailed, 4, {12, "verify error", 11}},
        {BootloaderFault::FailOneStateQuery, 4, {11, "getting verify state failed", 11}},
        {BootloaderFault::NoFileAnswer, Simulator::kAnyPhase, {12, "firmware file send answer failed", 7}},
        {BootloaderFault::StayInBootloader, Simulator::kAnyPhase, {12, "application not started", 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::get<1>(c.failure));
        simulator.reset();
        simulator = Simulator::atLink(link);
        simulator->setBootloaderFault(c.fault, c.phase);
        raised.clear();
        port.reset();
        run(image(1000));
        ASSERT_GE(raised.size(), 3u);
        EXPECT_EQ(raised[raised.size() - 3], c.failure);
        EXPECT_EQ(raised[raised.size() - 2], Raised(12, "firmwareupdate failed", 0));
        EXPECT_EQ(raised.back(), Raised(0, "", 0));
        EXPECT_FALSE(raisedText("2.0.0"));
    }
}

TEST_F(FirmwareUpdate, AFailedProgrammingQueryIsReportedAndThePollGoesOn)
{
    simulator->setBootloaderFault(BootloaderFault::FailOneStateQuery, 3);
    run(image(100));
    const auto failed = std::find(raised.begin(), raised.end(), Raised(11, "getting programming state failed", 9));
    ASSERT_NE(failed, raised.end());
    EXPECT_EQ(*(failed + 1), Raised(11, "programming done", 9));
    // The failed request, then busy, then finished: the earlier phase's state decided nothing.
    EXPECT_EQ(requestsAfter(3), 3u);
    EXPECT_EQ(raised[raised.size() - 2], Raised(13, "2.0.0", 14));
}

TEST_F(FirmwareUpdate, AnUnknownStateEndsEachPhaseAfterThirtySeconds)
{
    simulator->setBootloaderFault(BootloaderFault::UnknownState, 2);
    run(image(100));
    EXPECT_FALSE(raisedText("erasing done"));
    EXPECT_TRUE(raisedText("start programming"));
    // One poll a second until more than 30 whole seconds have passed.
    EXPECT_EQ(requestsAfter(2), 31u);
    EXPECT_EQ(raised[raised.size() - 2], Raised(13, "2.0.0", 14));
}

TEST_F(FirmwareUpdate, ABadImageIsRefusedBeforeAnythingIsSent)
{
    for (const auto& [size, text] : {std::pair<std::size_t, std::string>{TBX_FW_MAX_IMAGE + 1, "firmware image too large"},
                                     {0, "firmware image empty"}}) {
        raised.clear();
        port.reset();
        simulator->clearLog();
        run(image(size));
        const std::vector<Raised> expected = {{12, text, 0}, {12, "firmwareupdate failed", 0}, {0, "", 0}};
        EXPECT_EQ(raised, expected);
        EXPECT_TRUE(simulator->receivedFrames().empty());
        EXPECT_EQ(simulator->fileFrames(), 0u);
        EXPECT_FALSE(simulator->inBootloader());
    }
}

TEST_F(FirmwareUpdate, ASilentWelcomeAbortsAndAStopEndsTheUpdate)
{
    simulator->setWelcome(Simulator::Welcome::None);
    timeouts.welcome = 200;
    run(image(10));
    EXPECT_EQ(raised, (std::vector<Raised>{{12, "firmwareupdate aborted", 0}, {0, "", 0}}));

    // A stop during the wait for the bootloader's port: no later step runs.
    simulator->setWelcome(Simulator::Welcome::Standard);
    raised.clear();
    port.reset();
    clock.stopAfter(1);
    run(image(10));
    EXPECT_EQ(raised.back(), Raised(0, "", 0));
    EXPECT_EQ(raised[raised.size() - 2], Raised(12, "firmwareupdate failed", 0));
    EXPECT_FALSE(raisedText("port reopened"));
}

TEST_F(FirmwareUpdate, APortThatNeverOpensGivesUpAfterAboutSixRealSeconds)
{
    SteadyUpdateClock steady;
    FirmwareUpdater updater(steady, [this](State state, std::string text, float progress) {
        raised.emplace_back(int(state), text, int(progress * 15.0f + 0.5f));
    });
    QElapsedTimer timer;
    timer.start();
    updater.RunUpdateFirmware(port, folder.file("missing"), device, version, image(10), {});
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(raised, (std::vector<Raised>{{12, "could not open serial port, aborted", 0}, {0, "", 0}}));
    EXPECT_GE(elapsed, 5900);
    EXPECT_LT(elapsed, 15000);
    EXPECT_TRUE(port); // made for the update
}

TEST(SteadyUpdateClock, AStopEndsTheCurrentSleepAndLaterOnesUntilReset)
{
    SteadyUpdateClock clock;
    std::atomic<bool> result{true};
    std::thread sleeper([&] { result = clock.sleep(std::chrono::minutes(5)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock.stop();
    sleeper.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(clock.sleep(std::chrono::milliseconds(1)));
    clock.reset();
    EXPECT_TRUE(clock.sleep(std::chrono::milliseconds(1)));
}

TEST(FirmwareUpdateRefusal, OnlyAnOfflineIdleDriverWithAFittingImageMayStart)
{
    using quibel::devices::common::OFFLINE;
    using quibel::devices::common::ONLINE;
    using quibel::devices::common::GOTO_SLEEP;
    struct Case {
        State state;
        bool running;
        bool mode;
        std::size_t size;
        std::optional<std::string> refusal;
    };
    const std::string busy = "update not possible at this state";
    const Case cases[] = {
        {OFFLINE, false, false, 1, std::nullopt},
        {OFFLINE, false, false, TBX_FW_MAX_IMAGE, std::nullopt},
        {ONLINE, false, false, 1, busy},
        {GOTO_SLEEP, false, false, 1, busy},
        // OFFLINE is also what a running loop reads at the start and end of every pass.
        {OFFLINE, true, false, 1, busy},
        {OFFLINE, false, true, 1, busy},
        {OFFLINE, false, false, 0, std::string("firmware image empty")},
        {OFFLINE, false, false, TBX_FW_MAX_IMAGE + 1, std::string("firmware image too large")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmwareUpdateRefusal(c.state, c.running, c.mode, std::string(c.size, 'x')), c.refusal)
            << c.state << " " << c.running << " " << c.mode << " " << c.size;
}

TEST(FirmwareFrames, BuildersWriteGoldenBytes)
{
    char frame[TBX_FW_FILE_READ_SIZE];
    ASSERT_EQ(buildFWUpdateCmd(frame, 0x0102, TBX_FW_UPDATE_OBJECT_ID, 0x0A0B0C0D), TBX_FW_UPDATE_CMD_SIZE);
    EXPECT_EQ(Bytes(frame, frame + TBX_FW_UPDATE_CMD_SIZE),
              hex("01 03 02 01 02 00 00 00 00 00 00 0F 66 75 63 6B 00 00 00 01 00 04 01 0D 0C 0B 0A"));
    // Bytes 18-19 stay 00 01 whatever the address.
    ASSERT_EQ(buildFWStateRequest(frame, 0x0102, TBX_FW_UPDATE_OBJECT_ID), TBX_FW_STATE_REQUEST_SIZE);
    EXPECT_EQ(Bytes(frame, frame + TBX_FW_STATE_REQUEST_SIZE),
              hex("01 03 02 01 01 00 00 00 00 00 00 09 66 75 63 6B 00 00 00 01 01"));
    ASSERT_EQ(buildFWFileHeader(frame, 1, 0x012345), TBX_FW_FILE_HEADER_SIZE);
    EXPECT_EQ(Bytes(frame, frame + 12), hex("01 06 01 00 01 00 00 00 00 01 23 45"));
    ASSERT_EQ(buildFWFileRead(frame, 1), TBX_FW_FILE_READ_SIZE);
    Bytes read = hex("01 06 01 00 02 00 00 00 00 00 01 2C 74 65 73 74 2E 62 69 6E");
    read.resize(TBX_FW_FILE_READ_SIZE, 0);
    EXPECT_EQ(Bytes(frame, frame + TBX_FW_FILE_READ_SIZE), read);
}

TEST(FirmwareFrames, TheAnswerReaderAcceptsAcknowledgementsAndStatesOnly)
{
    using V = FWAnswerCheck::Verdict;
    struct Case {
        const char* frame;
        V verdict;
        int state;
        std::string report;
    };
    const Case cases[] = {
        {"01 03 01 00 82 00 00 00 00 00 00 0C 00 00 66 75 63 6B 00 00 00 00 00 00", V::Acknowledged, 0, ""},
        {"01 03 01 00 82 00 00 00 00 00 00 0C 00 00 66 75 63 6C 00 00 00 00 00 00", V::ObjectIdDiffers, 0,
         "object id different 0x6675636b <-> 0x6675636c"},
        {"01 03 01 00 82 00 00 00 00 00 00 0C 03 00 66 75 63 6B 00 00 00 00 00 00", V::AcknowledgementStatus, 0,
         "error for object 0x6675636b"},
        // The low six bits are ignored, the sign is kept.
        {"01 03 01 00 81 00 00 00 00 00 00 10 00 00 66 75 63 6B 00 00 00 00 00 04 7F 00 00 00", V::StateRead, 1, ""},
        {"01 03 01 00 81 00 00 00 00 00 00 10 00 00 66 75 63 6B 00 00 00 00 00 04 80 00 00 00", V::StateRead, 2, ""},
        {"01 03 01 00 81 00 00 00 00 00 00 10 00 00 66 75 63 6B 00 00 00 00 00 04 C0 FF FF FF", V::StateRead, -1, ""},
        {"01 03 01 00 81 00 00 00 00 00 00 0E 00 00 66 75 63 6B 00 02 00 00 00 02 40 00", V::PayloadLength, 0,
         "object 0x6675636b (2): 14 <-> 2"},
        {"01 03 01 00 81 00 00 00 00 00 00 0C 05 00 66 75 63 6B 00 02 00 00 00 00", V::ReadStatus, 0,
         "error for object 0x6675636b 2"},
        {"01 FF 01 00 81 00 00 00 00 00 00 08 07 00 00 00 6E 6F 21 00", V::DeviceError, 0, "device error: 7 no!"},
        // A text without its zero ends with the frame.
        {"01 FF 01 00 81 00 00 00 00 00 00 06 07 00 00 00 6E 6F", V::DeviceError, 0, "device error: 7 no"},
        {"01 06 01 00 81 00 00 00 00 00 00 01 00", V::UnknownServiceOrCommand, 0, "unknown service 6 or cmd 129"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const Bytes frame = hex(c.frame);
        const auto check = checkFWUpdateAnswer(reinterpret_cast<const char*>(frame.data()), frame.size(),
                                               TBX_FW_UPDATE_OBJECT_ID);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(fwAnswerReport(check, TBX_FW_UPDATE_OBJECT_ID), c.report);
    }
}

using FirmwareLink = SimulatorTest;

TEST_F(FirmwareLink, ReadersOnTheWire)
{
    const auto port = connectedPort();
    const auto id = static_cast<int>(TBX_FW_UPDATE_OBJECT_ID);
    simulator->setBootloader(true);
    simulator->setBusyPolls(1);

    int state = 42;
    ASSERT_TRUE(TBXFirmwareLink::WriteTBXFWUpdateCmd(port, 1, id, 2, 5000));
    ASSERT_TRUE(TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(port, 1, id, 0, &state, 2000));
    EXPECT_EQ(state, 42); // an acknowledgement carries no state
    for (int expected : {1, 0}) {
        ASSERT_TRUE(TBXFirmwareLink::RequestTBXFWUpdateState(port, 1, id, 0, 5000));
        ASSERT_TRUE(TBXFirmwareLink::ReadTBXFWUpdateStateAnswer(port, 1, id, 0, &state, 2000));
        EXPECT_EQ(state, expected);
    }

    // A device error frame is rejected and the read ends at its time-out.
    simulator->setBootloaderFault(BootloaderFault::FailOneStateQuery, 2);
    simulator->setBusyPolls(0);
    ASSERT_TRUE(TBXFirmwareLink::WriteTBXFWUpdateCmd(port, 1, id, 2, 5000));
    ASSERT_TRUE(TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(port, 1, id, 0, &state, 2000));
    ASSERT_TRUE(TBXFirmwareLink::RequestTBXFWUpdateState(port, 1, id, 0, 5000));
    EXPECT_FALSE(TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(port, 1, id, 0, &state, 300));
    EXPECT_TRUE(log.contains("[quibel::devices::tbx::TBXDevice::ReadTBXFWUpdateCmdAnswer] "
                             "ReadTBXFWUpdateCmdAnswer timeout " + port->portName().toStdString()));

    // The file read request and its answer.
    ASSERT_TRUE(TBXFirmwareLink::ReadFWFile(port, 1, 0, 0, 2000));
    Bytes request = hex("01 06 01 00 02 00 00 00 00 00 01 2C 74 65 73 74 2E 62 69 6E");
    request.resize(TBX_FW_FILE_READ_SIZE, 0);
    EXPECT_EQ(lastFrame(), request);
    // A frame of another kind ends the file read at once.
    ASSERT_TRUE(TBXFirmwareLink::RequestTBXFWUpdateState(port, 1, id, 0, 5000));
    QElapsedTimer timer;
    timer.start();
    std::uint8_t status = 9;
    EXPECT_FALSE(TBXFirmwareLink::ReadTBXFWFileMessage(port, nullptr, nullptr, &status, nullptr, nullptr, 4000));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(status, 9);

    // Images beyond one frame, or none, are refused without a byte on the link.
    simulator->clearLog();
    const std::string big(TBX_FW_MAX_IMAGE + 1, 'x');
    EXPECT_FALSE(TBXFirmwareLink::WriteFWFile(port, 1, 0, 0, big.data(), static_cast<int>(big.size()), 1000));
    EXPECT_FALSE(TBXFirmwareLink::WriteFWFile(port, 1, 0, 0, big.data(), 0, 1000));
    EXPECT_FALSE(TBXFirmwareLink::WriteFWFile(port, 1, 0, 0, big.data(), -1, 1000));
    EXPECT_FALSE(simulator->waitForFrames(1, std::chrono::milliseconds(100)));
}
