// The TBX link against the pty amplifier simulator: the bytes that reach it, the answers the
// reader accepts or rejects, the welcome message and the connect of a TBX device.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko/PelkoData.h>

#include <quibeldevices-common/PresetFingerprint.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>

#include <boost/uuid/nil_generator.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <optional>

using namespace tbxtest;
using quibel::devices::SerialDeviceDiscoveryService;
using quibel::devices::SerialPortDescription;

namespace {

// The link's log lines end with the port name, so the expected texts are built with it.
std::string portNameOf(const std::shared_ptr<QSerialPort>& port)
{
    return port->portName().toStdString();
}

// The text is padded with zeros to the record's size. It must not be longer than that size, as
// memcpy doesn't check.
Bytes textRecord(const std::string& text, std::size_t size)
{
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// Sends the request, then waits for the answer; if the sending fails there is no wait. The size of
// value is the length asked of the answer, so the caller must size it first. The time-out given
// applies to the answer alone, the request has a fixed 5000 ms.
bool read(const std::shared_ptr<QSerialPort>& port, std::uint16_t address, std::uint32_t id, std::uint32_t sub,
          Bytes& value, int timeout = 5000)
{
    return TBXDevice::RequestTBXParameter(port, address, id, sub, nullptr, 0, 5000)
        && TBXDevice::ReadTBXMessage(port, address, id, sub, reinterpret_cast<char*>(value.data()),
                                     static_cast<int>(value.size()), timeout);
}

// Goes to address 1 and succeeds once the acknowledgement is accepted, so a test may look at the
// simulator's state right after it.
bool write(const std::shared_ptr<QSerialPort>& port, std::uint32_t id, std::uint32_t sub, Bytes value,
           int timeout = 5000)
{
    auto* data = reinterpret_cast<char*>(value.data());
    const int n = static_cast<int>(value.size());
    return TBXDevice::WriteTBXParameter(port, 1, id, sub, data, n, 5000)
        && TBXDevice::ReadTBXMessage(port, 1, id, sub, data, n, timeout);
}

} // namespace

using TBXLink = SimulatorTest;

// Compares the frames the simulator received with the bytes the builders are expected to make, and
// the values read back with the simulator's own state.
TEST_F(TBXLink, FramesReachTheDeviceAsGoldenBytes)
{
    const auto port = connectedPort();
    Bytes serial(64);
    ASSERT_TRUE(read(port, 1, 28, 0, serial));
    EXPECT_EQ(lastFrame(), hex("01 03 01 00 01 00 00 00 00 00 00 09 00 00 00 1C 00 00 00 01 01"));
    EXPECT_EQ(serial, textRecord(simulator->identity().serial, 64));

    Bytes one{1};
    ASSERT_TRUE(write(port, 54, 0, one));
    EXPECT_EQ(lastFrame(), hex("01 03 01 00 02 00 00 00 00 00 00 0C 00 00 00 36 00 00 00 01 00 01 01 01"));
    EXPECT_EQ(one, Bytes{1}); // the acknowledgement copies nothing
    EXPECT_EQ(simulator->parameter(54, 0), Bytes{1});

    Bytes remote(1);
    ASSERT_TRUE(read(port, 0x0102, 54, 0, remote));
    const Bytes request = lastFrame();
    // Address 0x0102 appears twice in a read, low byte first in the header and high byte first
    // after the sub index. The simulator answers with the 1 that was written under address 1.
    EXPECT_EQ(Bytes(request.begin() + 2, request.begin() + 4), hex("02 01"));
    EXPECT_EQ(Bytes(request.begin() + 18, request.begin() + 20), hex("01 02"));
    EXPECT_EQ(remote, Bytes{1});

    // A sub index above 0xFFFF goes out as its low 16 bits, and its answer is taken.
    Bytes preset(4176);
    ASSERT_TRUE(read(port, 1, 13, 0x10003, preset));
    const Bytes highSub = lastFrame();
    EXPECT_EQ(Bytes(highSub.begin() + 16, highSub.begin() + 18), hex("00 03"));

    // The fingerprint parameters report the presets the device holds.
    Bytes record(4176, 0x11);
    // A preset record takes 4176 bytes, a 40-byte head and two channel blocks of 2068. Filling it
    // with 0x11 gives a fingerprint that can be told from four zero bytes.
    ASSERT_TRUE(write(port, 7, 0, record));
    Bytes fingerprint(4);
    ASSERT_TRUE(read(port, 1, 15, 0, fingerprint));
    EXPECT_EQ(simulator->parameter(15, 0), fingerprint);
    EXPECT_NE(fingerprint, Bytes(4, 0));
}

// The amplifier keeps one state: a single value written over the link edits its bytes in the
// audible preset (7) or the device setting (6), and so the preset's fingerprint (15); a record
// written whole changes what its single values read.
TEST_F(TBXLink, SingleValuesAndTheirRecordAreOneState)
{
    namespace pk = quibel::devices::pelko;
    const auto port = connectedPort();
    const auto floatBytes = [](float v) {
        Bytes b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    // Takes the record straight from the simulator, so the checks don't depend on the link's read
    // path. The copy is limited to the shorter of the two sizes, and anything not covered stays
    // zero.
    const auto presetNow = [&] {
        pk::DEVICE_PRESET preset{};
        const Bytes bytes = *simulator->parameter(7, 0);
        std::memcpy(&preset, bytes.data(), std::min(bytes.size(), sizeof preset));
        return preset;
    };
    // EXPECT_TRUE is needed here because the ASSERT macros return without a value and so can't be
    // used in a lambda that returns one.
    const auto fingerprintNow = [&] {
        Bytes fingerprint(4);
        EXPECT_TRUE(read(port, 1, 15, 0, fingerprint));
        return fingerprint;
    };
    // The range must lie inside the record, as nothing checks it. The furthest one used is the
    // mute word of channel 1 at 40 + 2068 + 2064 = 4172, whose four bytes end exactly at 4176.
    const auto at = [&](std::size_t offset, std::size_t size) {
        const Bytes bytes = *simulator->parameter(7, 0);
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    };
    // A mute word with other bits set, which the mute leaves alone.
    {
        pk::DEVICE_PRESET preset{};
        // Setting the mute bit on top of 0x6 must give 7. A simulator that overwrote the whole
        // word would give 1.
        preset.channel[1].flags = 0x6;
        simulator->setRecord(7, 0, preset);
    }
    // The four fields set here are all nonzero, so one that got lost on the way would show up in
    // the byte comparison of the whole band.
    pk::PEQ_PRM band{};
    band.frequency = 1250.0f;
    band.gain = -4.5f;
    band.quality = 2.0f;
    band.flags = 0x9;
    Bytes bandBytes(sizeof band);
    std::memcpy(bandBytes.data(), &band, sizeof band);

    struct Case {
        const char* name;
        // Ids of channel 1 lie 0x1000 above those of channel 0. Equalizer bands take six ids each:
        // the gain of user band 2 is 0x30046 + 6 x 2 + 4 = 0x30056, the bypass of speaker band 5
        // is 0x30064 + 6 x 5 = 0x30082. Id 0x2108 takes a whole band and picks it by the sub
        // index.
        std::uint32_t id, sub;
        Bytes payload;
        std::function<void()> check;
    };
    // Channel blocks start at byte 40 + 2068 x channel: the level's f32 at 2060, the mute is bit
    // 0 of the u32 at 2064.
    const Case cases[] = {
        {"channel 0 level", 0x30090, 0, floatBytes(-20.0f), [&] { EXPECT_EQ(at(40 + 2060, 4), floatBytes(-20.0f)); }},
        {"channel 1 level", 0x31090, 0, floatBytes(-7.5f),
         [&] { EXPECT_EQ(at(40 + 2068 + 2060, 4), floatBytes(-7.5f)); }},
        {"channel 1 mute", 0x3108F, 0, Bytes{1}, [&] { EXPECT_EQ(at(40 + 2068 + 2064, 4), (Bytes{7, 0, 0, 0})); }},
        {"channel 0 user band 2 gain", 0x30046 + 6 * 2 + 4, 0, floatBytes(6.0f),
         [&] { EXPECT_EQ(presetNow().channel[0].userEq[2].gain, 6.0f); }},
        {"channel 1 user band 3 whole", 0x2108, 3, bandBytes,
         [&] {
             const pk::DEVICE_PRESET now = presetNow();
             EXPECT_EQ(std::memcmp(&now.channel[1].userEq[3], &band, sizeof band), 0);
         }},
        {"channel 0 speaker band 5 bypass", 0x30064 + 6 * 5, 0, Bytes{1},
         [&] { EXPECT_EQ(presetNow().channel[0].speaker.eq[5].flags & 0x8, 0x8); }},
    };
    // The cases build on one another, as the preset isn't reset between them. A new case must
    // write a value that differs from the one already held, or the fingerprint has no reason to
    // change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = fingerprintNow();
        ASSERT_TRUE(write(port, c.id, c.sub, c.payload));
        c.check();
        Bytes back(c.payload.size());
        ASSERT_TRUE(read(port, 1, c.id, c.sub, back));
        EXPECT_EQ(back, c.payload);
        const Bytes after = fingerprintNow();
        EXPECT_NE(after, before);
        const Bytes record = *simulator->parameter(7, 0);
        // The bytes are copied into a vector of 32-bit words, which gives the fingerprint function
        // properly aligned input: 4176 bytes make 1044 words. The length passed with them is in
        // bytes.
        std::vector<std::uint32_t> words(record.size() / 4);
        std::memcpy(words.data(), record.data(), words.size() * 4);
        const std::uint32_t sum = quibel::devices::common::legacy_dsp::preset_calc_fingerprint(words.data(), record.size());
        EXPECT_EQ(after, Bytes(reinterpret_cast<const std::uint8_t*>(&sum), reinterpret_cast<const std::uint8_t*>(&sum) + 4));
    }
    EXPECT_EQ(presetNow().channel[0].level, -20.0f) << "a later write kept the earlier one";

    // The device setting holds its single values the same way.
    ASSERT_TRUE(write(port, 48, 0, Bytes{1}));
    pk::DEVICE_SETTING setting{};
    const Bytes settingBytes = *simulator->parameter(6, 0);
    // The sizes must match before the copy, which would otherwise read past the end of a shorter
    // record. ASSERT ends the test at this point.
    ASSERT_EQ(settingBytes.size(), sizeof setting);
    std::memcpy(&setting, settingBytes.data(), sizeof setting);
    EXPECT_EQ(setting.standby, 1);

    // The record written whole: its single values read what it holds.
    pk::DEVICE_PRESET preset = presetNow();
    // Both values differ from what the earlier writes left, a level of -20 and a mute word of 7,
    // so old single values kept beside the record would be noticed.
    preset.channel[0].level = -3.0f;
    preset.channel[1].flags = 0;
    Bytes record(sizeof preset);
    std::memcpy(record.data(), &preset, sizeof preset);
    ASSERT_TRUE(write(port, 7, 0, record));
    Bytes level(4), mute(1);
    ASSERT_TRUE(read(port, 1, 0x30090, 0, level));
    ASSERT_TRUE(read(port, 1, 0x3108F, 0, mute));
    EXPECT_EQ(level, floatBytes(-3.0f));
    EXPECT_EQ(mute, Bytes{0});
}

// The answer has 24 bytes before its 64-byte value, so 88 single bytes have to be put together.
// The piece size is set before connecting, which has the welcome arrive in pieces too.
TEST_F(TBXLink, AnswersInOneBytePiecesAreAssembled)
{
    simulator->setPieceSize(1);
    const auto port = connectedPort();
    Bytes serial(64);
    ASSERT_TRUE(read(port, 1, 28, 0, serial));
    EXPECT_EQ(serial, textRecord(simulator->identity().serial, 64));
}

// The wrong answer is rejected when it arrives but stays in the reader's buffer, so nothing can
// succeed any more and the call lasts its full 5000 ms.
TEST_F(TBXLink, AnswerForAnotherObjectFailsOnlyAfterTheTimeOut)
{
    const auto port = connectedPort();
    simulator->setFault(Simulator::Fault::WrongObjectId);
    // The filler shows that a rejected answer writes nothing into the caller's buffer.
    Bytes value(64, 0x7e);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(read(port, 1, 28, 0, value));
    EXPECT_GT(timer.elapsed(), 5000);
    EXPECT_EQ(value, Bytes(64, 0x7e));
    const auto records = log.recordsWith("object id different");
    // One record means that the frame was judged once and not again on each pass of the wait.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, quibel::common::log::DEBUG);
    EXPECT_EQ(records[0].second, "[quibel::devices::tbx::TBXDevice::ReadTBXMessage] object id different 0x001c <-> "
                                 "0x001d "
                                     + portNameOf(port));
}

TEST_F(TBXLink, AcknowledgementsIgnoreTheSubIndexReadsDoNot)
{
    const auto port = connectedPort();
    // With this fault the answers carry sub index 1 where 0 was asked for. The write succeeds all
    // the same, while the read has to fail.
    simulator->setFault(Simulator::Fault::WrongSubIndex);
    EXPECT_TRUE(write(port, 54, 0, Bytes{1}));

    Bytes value(1);
    // A failing read uses up its whole time-out, so a short one keeps the test quick.
    EXPECT_FALSE(read(port, 1, 54, 0, value, 300));
    EXPECT_TRUE(log.contains("object index different 0 <-> 1 " + portNameOf(port)));

    simulator->setFault(Simulator::Fault::ErrorStatus);
    EXPECT_FALSE(read(port, 1, 54, 0, value, 300));
    EXPECT_FALSE(write(port, 54, 0, Bytes{1}, 300));
    // One record comes from the read and one from the write: the error status is judged for both
    // kinds of answer.
    EXPECT_EQ(log.recordsWith("error for object 0x0036 <-> 0x0000 " + portNameOf(port)).size(), 2u);
}

// The meter block as the link reads it: an amplifier without input shows -128 dB on every level;
// a test level reaches both inputs and each output with that channel's gain, none while muted.
TEST_F(TBXLink, MeterBlockIsSilentWithoutATestLevelAndFollowsGainAndMute)
{
    const auto port = connectedPort();
    // A block has 36 bytes per channel, with the four levels at offsets 8 to 11, so channel 1 has
    // them at bytes 44 to 47. The 0x55 filler can't be mistaken for silence.
    const auto levels = [&](std::size_t channel) {
        Bytes block(72, 0x55);
        EXPECT_TRUE(read(port, 1, Simulator::kMeterObjectId, 0, block));
        return Bytes(block.begin() + 36 * channel + 8, block.begin() + 36 * channel + 12);
    };
    const auto gain = [](float db) {
        Bytes bytes(4);
        std::memcpy(bytes.data(), &db, 4);
        return bytes;
    };
    // As a signed byte 0x80 is -128, the lowest level the block can show.
    const Bytes silent{0x80, 0x80, 0x80, 0x80};
    EXPECT_EQ(levels(0), silent);
    EXPECT_EQ(levels(1), silent);
    Bytes block(72);
    ASSERT_TRUE(read(port, 1, Simulator::kMeterObjectId, 0, block));
    for (std::size_t i = 0; i < block.size(); ++i) {
        // Everything outside the four level bytes of each channel must be zero.
        if (i % 36 < 8 || i % 36 > 11) {
            EXPECT_EQ(block[i], 0) << "byte " << i;
        }
    }

    struct Case {
        const char* what;
        int level;
        float gainA, gainB;
        std::uint8_t muteA, muteB;
        // Expected levels in whole dB. Each output is the test level plus the channel's gain: -20
        // - 12.4 = -32.4 shows as -32. In the last case -120 - 30 = -150 stops at -128, where a
        // plain cast to a signed byte would wrap round to 106.
        std::int8_t inputs, outputA, outputB;
    };
    const Case cases[] = {
        {"unity gain", -20, 0.0f, 0.0f, 0, 0, -20, -20, -20},
        {"gains apply per channel", -20, -6.0f, -12.4f, 0, 0, -20, -26, -32},
        {"a muted channel is silent", -20, -6.0f, 0.0f, 1, 0, -20, -128, -20},
        {"far below full scale", -120, -30.0f, 0.0f, 0, 1, -120, -128, -128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simulator->setTestLevel(c.level);
        // Both gains and both mutes are written in every case, so none carries a setting over from
        // the one before.
        ASSERT_TRUE(write(port, 0x30090, 0, gain(c.gainA)));
        ASSERT_TRUE(write(port, 0x31090, 0, gain(c.gainB)));
        ASSERT_TRUE(write(port, 0x3008F, 0, Bytes{c.muteA}));
        ASSERT_TRUE(write(port, 0x3108F, 0, Bytes{c.muteB}));
        const auto byte = [](std::int8_t db) { return static_cast<std::uint8_t>(db); };
        // The four bytes alternate between input and output. The mute and the gain act on the
        // outputs and leave the inputs at the test level.
        EXPECT_EQ(levels(0), (Bytes{byte(c.inputs), byte(c.outputA), byte(c.inputs), byte(c.outputA)}));
        EXPECT_EQ(levels(1), (Bytes{byte(c.inputs), byte(c.outputB), byte(c.inputs), byte(c.outputB)}));
    }
    // Taking the test level away must bring back silence although the gains of the last case are
    // still set.
    simulator->setTestLevel(std::nullopt);
    EXPECT_EQ(levels(0), silent);
}

TEST_F(TBXLink, PayloadLengthsAreBoundedBySixteenBits)
{
    const auto port = connectedPort();
    char byte = 1;
    // The buffer holds a single byte, so both lengths have to be refused before the payload is
    // touched. That neither call sends a frame is shown by the count of one further down.
    EXPECT_FALSE(TBXDevice::WriteTBXParameter(port, 1, 54, 0, &byte, 65536, 5000));
    EXPECT_FALSE(TBXDevice::WriteTBXParameter(port, 1, 54, 0, &byte, -1, 5000));
    // The largest payload still goes out, announced with its true length (zeros for a null payload).
    ASSERT_TRUE(TBXDevice::WriteTBXParameter(port, 1, 54, 0, nullptr, 65535, 5000));
    // The write returns without waiting for an acknowledgement, so the test has to wait until the
    // simulator has taken in the whole frame.
    ASSERT_TRUE(simulator->waitForFrames(1, std::chrono::seconds(5)));
    const auto frames = simulator->receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 23u + 65535u);
    // Bytes 20 and 21 are the 16-bit payload length, here at its maximum, and the payload begins
    // at byte 23.
    EXPECT_EQ(Bytes(frames[0].begin() + 20, frames[0].begin() + 23), hex("FF FF 01"));
    EXPECT_EQ(Bytes(frames[0].begin() + 23, frames[0].end()), Bytes(65535, 0));
}

// The refused second open must not disturb the connection: the port still reports open and a read
// still gets its answer. The close is then confirmed from the simulator's side as well.
TEST_F(TBXLink, OpeningAnOpenPortFailsAndLeavesItOpen)
{
    const auto port = connectedPort();
    EXPECT_FALSE(TBXDevice::openSerialport(port, link));
    EXPECT_TRUE(port->isOpen());
    Bytes value(1);
    EXPECT_TRUE(read(port, 1, 54, 0, value));
    EXPECT_TRUE(TBXDevice::closeSerialport(port));
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(simulator->waitForHostCloses(1, std::chrono::seconds(5)));

    const auto missing = std::make_shared<QSerialPort>();
    EXPECT_FALSE(TBXDevice::openSerialport(missing, folder.file("absent")));
    EXPECT_FALSE(missing->isOpen());
}

TEST_F(TBXLink, WelcomeMessages)
{
    using W = Simulator::Welcome;
    struct Case {
        const char* name;
        W kind;
        std::size_t pieceSize;
        // The result expected of the call. The texts change only for what a message supplies: a
        // failed read keeps both old values, and a message with just a device line replaces the
        // name and keeps the version.
        bool read;
        std::string device;
        std::string version;
    } cases[] = {
        {"standard", W::Standard, 0, true, "Pelko Amplifier", "1.0.0"},
        {"in pieces", W::Standard, 3, true, "Pelko Amplifier", "1.0.0"},
        {"device line only", W::DeviceOnly, 0, true, "Pelko Amplifier", "old version"},
        {"noise first", W::JunkFirst, 1, true, "Pelko Amplifier", "1.0.0"},
        {"command prompt first", W::CommandPrompt, 0, false, "old device", "old version"},
        {"long lines", W::LongLines, 0, true, std::string(63, 'D'), std::string(63, 'V')},
        {"endless text", W::Endless, 0, false, "old device", "old version"},
    };
    for (const auto& c : cases) {
        simulator->setWelcome(c.kind);
        simulator->setPieceSize(c.pieceSize);
        const auto port = openPort();
        // These markers make a text left alone distinguishable from one that was cleared.
        std::string device = "old device";
        std::string version = "old version";
        EXPECT_EQ(TBXDevice::ReadWelcomeMessage(port, device, version, 2000), c.read) << c.name;
        EXPECT_EQ(device, c.device) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        // Each case opens a new port, so the old one has to be closed to let the simulator's next
        // welcome start afresh.
        TBXDevice::closeSerialport(port);
    }
    EXPECT_TRUE(log.contains("[quibel::devices::tbx::TBXDevice::ReadWelcomeMessage] ReadWelcomeMessage: no complete "
                             "message in"));
}

TEST_F(TBXLink, SilentWelcomeTimesOut)
{
    simulator->setWelcome(Simulator::Welcome::None);
    const auto port = openPort();
    std::string device, version;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
    // The lower bound leaves 100 ms of slack for timer accuracy.
    EXPECT_GE(timer.elapsed(), 1900);
    // If nothing was logged, at(0) throws and fails the test, where an index would read outside
    // the vector. The port name follows the text without a space.
    EXPECT_EQ(log.recordsWith("ReadWelcomeMessage: timed out").at(0).second,
              "[quibel::devices::tbx::TBXDevice::ReadWelcomeMessage] ReadWelcomeMessage: timed out" + portNameOf(port));
}

// A peer on a pty of its own that sends the start of a welcome one byte at a time and never
// ends it, then stops after a given number of bytes.
class TricklingPeer {
public:
    // The pty has to be granted and unlocked before its slave side can be opened. O_NOCTTY keeps
    // it from becoming the test's controlling terminal. The path from ptsname is copied at once,
    // as its buffer may be reused, and the thread starts last, when the members it uses are set.
    TricklingPeer(std::chrono::milliseconds every, std::size_t bytes) : m_every(every), m_limit(bytes)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("no pty");
        m_slave = ::ptsname(m_master);
        m_thread = std::thread([this] { run(); });
    }
    // The thread is stopped and joined before the descriptor is closed, so run can't write to a
    // closed one. The join may take as long as one pause between bytes.
    ~TricklingPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    const std::string& slavePath() const { return m_slave; }
    // Read by the test while the thread is still counting, which is why the counter is atomic.
    std::size_t sent() const { return m_sent; }

private:
    // Sends the first m_limit characters of the text, one per pause. None of them is a line end,
    // so the welcome can't become complete.
    void run()
    {
        const std::string text = "Device: " + std::string(m_limit, 'x');
        for (std::size_t i = 0; i < m_limit && !m_stop; ++i) {
            [[maybe_unused]] const auto n = ::write(m_master, &text[i], 1);
            ++m_sent;
            std::this_thread::sleep_for(m_every);
        }
        // Keeps the master side open after the last byte, so the reader meets silence and not a
        // hang-up.
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::chrono::milliseconds m_every;
    std::size_t m_limit;
    int m_master = -1;
    std::string m_slave;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_sent{0};
    std::thread m_thread;
};

// The time-out is the whole welcome's: a byte now and then does not hold the reader longer.
TEST(TBXWelcome, ATricklingPeerGetsOneDeadline)
{
    quibel::common::log::test::LogCapture log;
    // Without one deadline the read would last until the peer stops, 400 bytes later.
    TricklingPeer peer(std::chrono::milliseconds(50), 400);
    auto port = std::make_shared<QSerialPort>();
    ASSERT_TRUE(TBXDevice::openSerialport(port, peer.slavePath()));
    std::string device, version;
    EXPECT_FALSE(TBXDevice::ReadWelcomeMessage(port, device, version, 1000));
    EXPECT_LT(peer.sent(), 400u) << "the reader waited for the peer to stop";
    EXPECT_TRUE(log.contains("ReadWelcomeMessage: timed out"));
    TBXDevice::closeSerialport(port);
}

namespace {

// Connect is the run loop's; the tests call it directly.
class TestDevice : public TBXDevice {
public:
    TestDevice() : TBXDevice(boost::uuids::nil_uuid()) {}
    using TBXDevice::Connect;
};

// Reports one USB port under the given name without checking that it exists, which lets a test
// name a port that isn't there. Vendor 4617 and product 13 are the numbers the tests hand to
// Connect, product first.
class OnePort : public quibel::devices::ISerialPortEnumerator {
public:
    explicit OnePort(std::string name) : m_name(std::move(name)) {}
    std::vector<SerialPortDescription> availablePorts() override
    {
        SerialPortDescription port;
        port.portName = m_name;
        port.description = "USB Serial";
        port.hasVendorIdentifier = port.hasProductIdentifier = true;
        port.vendorIdentifier = 4617;
        port.productIdentifier = 13;
        return {port};
    }

private:
    std::string m_name;
};

// A discovery service that has probed the simulator's port as the amplifier "SN-1".
std::unique_ptr<SerialDeviceDiscoveryService> serviceWith(const std::string& portName)
{
    auto service = std::make_unique<SerialDeviceDiscoveryService>(std::make_shared<OnePort>(portName), nullptr,
                                                                  std::chrono::hours(1));
    // The callback plays the part of the probe by giving the device found its serial number, and
    // it is set before the service starts. The static cast is unchecked and relies on the service
    // handing out SerialDeviceInformation objects.
    service->onFirstDeviceFound([](const quibel::devices::DiscoveredDevicePtr& device) {
        std::static_pointer_cast<quibel::devices::SerialDeviceInformation>(device)->setSerialnumber("SN-1");
        return true;
    });
    service->start();
    return service;
}

} // namespace

using TBXConnect = SimulatorTest;

// In the second case the connection is "SN-1", which is no port path, so the connect can succeed
// only through the service's lookup. In the third the service knows "SN-1" at another port, finds
// nothing under the link's path, and the connection string itself is used as the port.
TEST_F(TBXConnect, PortNameComesFromTheServiceElseTheConnection)
{
    struct Case {
        const char* name;
        bool service;
        std::string servicePort;
        std::string connection;
    } cases[] = {
        {"no service: the connection string", false, "", link},
        {"a service that knows the amplifier", true, link, "SN-1"},
        {"a service that does not", true, folder.file("elsewhere"), link},
    };
    for (const auto& c : cases) {
        // Declared before the device, the service is destroyed after it, so the raw pointer
        // registered below stays valid for the device's whole life. Without a service that pointer
        // is null.
        const auto service = c.service ? serviceWith(c.servicePort) : nullptr;
        TestDevice device;
        device.registerSerialService(service.get());
        device.setConnection(c.connection);
        device.serialPort = std::make_shared<QSerialPort>();
        EXPECT_TRUE(device.Connect(c.connection, 13, 4617)) << c.name;
        EXPECT_TRUE(device.serialPort->isOpen()) << c.name;
        EXPECT_EQ(device.deviceName(), "Pelko Amplifier") << c.name;
        EXPECT_EQ(device.deviceVersion(), "1.0.0") << c.name;
        // The next case opens the same simulator port with a new QSerialPort, so this one is
        // closed first.
        TBXDevice::closeSerialport(device.serialPort);
    }
}

// The first connect fills in the name and version, so that the failed one after it has something
// to lose.
TEST_F(TBXConnect, SilentDeviceClosesThePortAndKeepsTheTexts)
{
    TestDevice device;
    device.setConnection(link);
    device.serialPort = std::make_shared<QSerialPort>();
    ASSERT_TRUE(device.Connect(link, 13, 4617));
    TBXDevice::closeSerialport(device.serialPort);

    simulator->setWelcome(Simulator::Welcome::None);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(device.Connect(link, 13, 4617));
    EXPECT_GE(timer.elapsed(), 1900);
    // Connect has to close the port itself when no welcome comes. Opening an open port fails, so
    // one left open would block each later attempt.
    EXPECT_FALSE(device.serialPort->isOpen());
    EXPECT_EQ(device.deviceName(), "Pelko Amplifier");
    EXPECT_EQ(device.deviceVersion(), "1.0.0");

    // The next attempt opens the port anew.
    simulator->setWelcome(Simulator::Welcome::DeviceOnly);
    EXPECT_TRUE(device.Connect(link, 13, 4617));
    EXPECT_TRUE(device.serialPort->isOpen());
}

// The first call is made before a port object is assigned, the second with one whose path can't be
// opened. Both must return false.
TEST(TBXConnectWithoutPort, Fails)
{
    TestDevice device;
    device.setConnection("/nonexistent/port");
    EXPECT_FALSE(device.Connect("/nonexistent/port", 13, 4617));
    device.serialPort = std::make_shared<QSerialPort>();
    EXPECT_FALSE(device.Connect("/nonexistent/port", 13, 4617));
}
