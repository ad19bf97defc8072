// The object map of a network driver: its object list, and a driver on the network service
// against an OCP.1 device simulator that holds the amplifier's objects.

#include "OcaAmplifierObjects.h"
#include "VantoServiceFixture.h"

#include <quibeldevices-pelko/OcaDriverObjects.h>
#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/TestObject.h>

#include <quibeldevices-common/PresetFingerprint.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaMethods.h>

#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace vanto_test;
using quibel::devices::common::IObject;
using quibel::devices::common::State;
using quibel::devices::pelko::PelkoDriver;
using quibel::devices::vanto::VantoService;
namespace pk = quibel::devices::pelko;
namespace st = quibel::devices::common;

using oca_amplifier::bytesOf;
using oca_amplifier::fingerprintOf;

std::unique_ptr<PelkoDriver> networkDriver()
{
    return std::make_unique<PelkoDriver>(boost::uuids::random_generator()(), pk::PROTOCOL_AES70, 0);
}

template <typename Class>
bool is(const std::shared_ptr<IObject>& object)
{
    return dynamic_cast<Class*>(object.get()) != nullptr;
}

std::uint32_t numberOf(const std::shared_ptr<IObject>& object)
{
    return object ? object->objectId() : 0;
}

} // namespace

TEST(OcaObjectMap, ListsEveryObjectOfANetworkDriverWithItsNumberClassAndFlags)
{
    const auto driver = networkDriver();
    const auto& list = driver->objects;
    ASSERT_EQ(list.size(), 597u);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const auto& o) { return !o; }));

    std::map<std::uint32_t, std::vector<std::shared_ptr<IObject>>> byNumber;
    for (const auto& object : list)
        byNumber[numberOf(object)].push_back(object);

    using Check = bool (*)(const std::shared_ptr<IObject>&);
    struct Row {
        std::uint32_t number;
        std::size_t entries;
        Check cls;
        std::uint32_t flags;
        std::int32_t index;
    };
    const std::uint32_t kOnConnect = st::READ_ON_CONNECT;
    const std::uint32_t kConfig = st::READ_CONFIGURATION | st::WRITE_CONFIGURATION;
    const Row rows[] = {
        {10001, 1, is<pk::WorkerLabelObjectT>, kOnConnect, 0},
        {10002, 1, is<pk::WorkerLabelObjectT>, 0, 0},
        {10003, 1, is<pk::Uint32SensorObjectT>, kOnConnect, 0},
        {10004, 4, is<pk::BlobObjectT<pk::PelkoData, pk::DEVICE_SETTING>>, 0, -1},
        {10005, 1, is<pk::BlobObjectT<pk::PelkoData, pk::DEVICE_PRESET>>, 0, -1},
        {10006, 1, is<pk::SuperMeterGetReadingObjectT>, 0, 0},
        {10007, 1, is<pk::Uint32SensorObjectT>, kConfig, 0},
        {30000, 1, is<pk::GainObjectT>, st::DSP_QUEUE, 0},
        {30001, 1, is<pk::GainObjectT>, st::DSP_QUEUE, 0},
        {30002, 1, is<pk::MuteObjectT>, st::DSP_QUEUE, 0},
        {30003, 1, is<pk::MuteObjectT>, st::DSP_QUEUE, 0},
        {30004, 1, is<pk::BlobObjectT<pk::PelkoData, pk::OUTPUTCHAN_PRESET>>, 0, -1},
        {30005, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::SPEAKER_SETTING>>, 0, -1},
        {30018, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::DELAY_PRM>>, 0, -1},
        {30019, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::DELAY_PRM>>, 0, -1},
        {31000, 1, is<pk::GainObjectT>, st::DSP_QUEUE, 1},
        {31003, 1, is<pk::MuteObjectT>, st::DSP_QUEUE, 1},
        {31008, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::PEQ_PRM>>, 0, -1},
        {31012, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::XOVER_PRM>>, 0, -1},
        {31014, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::PEAK_LIMITER_PRM>>, 0, -1},
        {31015, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::TEMP_LIMITER_PRM>>, 0, -1},
        {31016, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::FIR_PRM>>, 0, -1},
        {31017, 1, is<pk::BlobObjectT<pk::DEVICE_PRESET, pk::GEQ_PRM>>, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const auto& found = byNumber[row.number];
        ASSERT_EQ(found.size(), row.entries);
        for (const auto& object : found) {
            EXPECT_TRUE(row.cls(object));
            EXPECT_EQ(object->flags, row.flags);
            EXPECT_EQ(object->index, row.index);
        }
    }
    // The device-setting blob is one object in four entries.
    EXPECT_EQ(std::count(list.begin(), list.end(), byNumber[10004][0]), 4);

    // Every channel number in use, and the speaker-EQ bands own none: 19 per channel.
    for (std::uint32_t base : {30000u, 31000u}) {
        for (std::uint32_t k = 0; k < 1000; ++k) {
            const bool used = k <= 19 && k != 11;
            EXPECT_EQ(byNumber.count(base + k), used ? 1u : 0u) << base + k;
        }
    }
    // 0: the protocol, the debounced meters, standby state and flags, and the 158 sub-values of
    // each channel; 10000: the logic screen, 68 presets, the actuator and the placeholders.
    EXPECT_EQ(byNumber[0].size(), 4u + 2 * 158u);
    EXPECT_TRUE(std::all_of(byNumber[0].begin(), byNumber[0].end(), [](const auto& o) { return o->flags == 0; }));
    const auto& base = byNumber[10000];
    EXPECT_EQ(base.size(), 229u);
    EXPECT_EQ(std::count_if(base.begin(), base.end(), is<pk::BooleanActuatorObjectT>), 1);
    EXPECT_EQ(std::count_if(base.begin(), base.end(), is<pk::BlobObjectT<pk::PelkoData, pk::DEVICE_PRESET>>), 68);
    EXPECT_TRUE(std::all_of(base.begin(), base.end(), [](const auto& o) { return o->flags == 0; }));

    // No load limits on the network: the family behaves as an index out of range.
    EXPECT_FALSE(driver->setLoadMin(0, 5.0f));
    EXPECT_EQ(driver->loadmin(0), 0.0f);
}

namespace {

// A network driver on the started network service, whose test browser announces a simulator
// that holds the amplifier's objects. The driver's clock stands still unless a test moves it,
// so an online pass reads only the meters and writes what is queued.
class OnlineDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("QUIBELDEVICES_VANTO_PSK");
        m_dir = std::filesystem::temp_directory_path() /
                ("pelko-ocamap-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);

        driver = networkDriver();
        ASSERT_TRUE(oca_amplifier::holdAmplifierObjects(sim, driver->audiblepreset(), driver->devicesetting()));
        ASSERT_TRUE(sim.start());

        auto& service = VantoService::getInstance();
        service.setConfigFileWidthFullPathName((m_dir / "quibeldevices-vanto.ini").string());
        service.setServiceBrowserSource(browsers);
        found = service.onDeviceStatusChanged(std::ref(recorder));
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(browsers->waitBrowsing());
        // The service keeps what it found across tests: each test has an amplifier of its own.
        browsers->announce(kInsecure, serviceAt(amp(), kInsecure, sim.port()));
        ASSERT_TRUE(recorder.waitFor(true));

        driver->registerVantoService(&service);
        driver->clock = [this] { return now.load(); };
        stateConnection = driver->onDeviceStateChanged([this](State s, std::string, float) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_states.push_back(s);
        });
        driver->setConnection(amp());
    }

    void TearDown() override
    {
        driver.reset();
        VantoService::getInstance().stop();
        VantoService::getInstance().setServiceBrowserSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static std::string amp() { return std::string("Amp-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // The loop sets the state before it signals it: both must be there.
    bool goOnline()
    {
        driver->goOnline(true);
        return waitUntil([&] {
            const auto seen = states();
            return driver->state == st::ONLINE && !seen.empty() && seen.back() == st::ONLINE;
        });
    }

    std::vector<State> states()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states;
    }

    std::vector<Ocp1Command> commandsTo(OcaONo ono) const
    {
        std::vector<Ocp1Command> out;
        for (const auto& c : sim.receivedCommands())
            if (c.targetONo == ono)
                out.push_back(c);
        return out;
    }

    std::vector<OcaUint8> blobAt(OcaONo ono) const
    {
        const auto blob = sim.value<OcaBlob>(ono, OcaMethods::BlobBlobProperty);
        return blob ? blob->GetBytes() : std::vector<OcaUint8>{};
    }

    // Lets the loop run whole passes: each one reads the meter block once.
    void passes(std::size_t count)
    {
        const auto start = commandsTo(10006).size();
        ASSERT_TRUE(waitUntil([&] { return commandsTo(10006).size() >= start + count; }));
    }

    pk::OUTPUTCHAN_PRESET channelBlock(unsigned int channel) { return driver->audiblepreset().channel[channel]; }

    aes70::sim::Ocp1DeviceSimulator sim;
    std::shared_ptr<TestBrowserSource> browsers = std::make_shared<TestBrowserSource>();
    StatusRecorder recorder;
    boost::signals2::scoped_connection found;
    boost::signals2::scoped_connection stateConnection;
    std::atomic<std::int64_t> now{0};
    std::unique_ptr<PelkoDriver> driver;
    LogCapture log;

private:
    std::filesystem::path m_dir;
    std::mutex m_mutex;
    std::vector<State> m_states;
};

} // namespace

TEST_F(OnlineDriverTest, GoingOnlineReadsLabelAndUptimeSubscribesAndMovesNoPreset)
{
    // The session callback sets SESSION_CREATED without a signal; the connect-time reads
    // run in it.
    std::atomic<int> stateAtConnectRead{-1};
    const auto label = std::find_if(driver->objects.begin(), driver->objects.end(),
                                    [](const auto& o) { return o->objectId() == 10001; });
    ASSERT_NE(label, driver->objects.end());
    boost::signals2::scoped_connection seen =
        (*label)->changed.connect([&] { stateAtConnectRead = static_cast<int>(driver->state.load()); });

    ASSERT_TRUE(goOnline());
    const auto seenStates = states();
    using V = std::vector<State>;
    const V full{st::OFFLINE, st::CONNECTING, st::WAIT_SESSION, st::CONFIGURED, st::ONLINE};
    const V early{st::OFFLINE, st::CONNECTING, st::CONFIGURED, st::ONLINE};
    EXPECT_TRUE(seenStates == full || seenStates == early) << ::testing::PrintToString(seenStates);
    EXPECT_EQ(stateAtConnectRead.load(), static_cast<int>(st::SESSION_CREATED));

    EXPECT_EQ(driver->revision(), std::string(64, 'r'));
    EXPECT_EQ(driver->uptime(), 123456u);
    // Two gains and two mutes per channel and the standby actuator.
    EXPECT_EQ(sim.subscriptionCount(), 9u);

    // The 68 presets share 10000 with the actuator: nothing of a preset's size goes there.
    passes(2);
    for (const auto& c : commandsTo(10000))
        EXPECT_LT(c.parameters.bytes.size(), sizeof(pk::DEVICE_PRESET));
}

TEST_F(OnlineDriverTest, ChangesReachTheirAmplifierObjects)
{
    ASSERT_TRUE(goOnline());

    struct Case {
        const char* name;
        std::function<bool()> change;
        OcaONo target;
        std::function<void()> check;
    };
    const auto userBand = [&] { return driver->audiblepreset().channel[1].userEq[2]; };
    const Case cases[] = {
        {"level", [&] { return driver->setOutputLevel(1, -3.0f); }, 31000,
         [&] { EXPECT_EQ(sim.value<OcaDB>(31000, OcaMethods::GainGainProperty), -3.0f); }},
        {"mute", [&] { return driver->setOutputMute(0, true); }, 30002,
         [&] { EXPECT_EQ(sim.value<OcaMuteState>(30002, OcaMethods::MuteStateProperty), OcaMuteState::Muted); }},
        {"user band", [&] {
             return driver->setOutputUserEqSetting(
                 1, 2, quibel::common::ParametricEq(false, quibel::common::EQ_PEQ, 1000.0, 3.0, 2.0,
                                                    quibel::common::SLOPE_NULL_SLOPE));
         },
         31008, [&] { EXPECT_EQ(blobAt(31008), bytesOf(userBand())); }},
        {"user band gain", [&] { return driver->setOutputUserEqGain(1, 2, -4.5f); }, 31008,
         [&] {
             EXPECT_EQ(userBand().gain, -4.5f);
             EXPECT_EQ(blobAt(31008), bytesOf(userBand()));
         }},
        {"speaker band gain", [&] { return driver->setOutputSpeakerEqGain(0, 3, -2.0f); }, 30005,
         [&] {
             const auto speaker = driver->audiblepreset().channel[0].speaker;
             EXPECT_EQ(speaker.eq[3].gain, -2.0f);
             EXPECT_EQ(blobAt(30005), bytesOf(speaker));
             EXPECT_TRUE(commandsTo(30014).empty());
         }},
        {"voltage limiter", [&] { return driver->setVoltageLimiter(0, 5); }, 30004,
         [&] {
             EXPECT_EQ(driver->voltagelimiter(0), 1);
             const auto block = channelBlock(0);
             EXPECT_EQ(block.flags & 0x7u, 0x3u); // limiter 1 in bits 1-2, the mute bit kept
             EXPECT_EQ(blobAt(30004), bytesOf(block));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = commandsTo(c.target).size();
        ASSERT_TRUE(c.change());
        ASSERT_TRUE(waitUntil([&] { return commandsTo(c.target).size() > before; }));
        const auto sent = commandsTo(c.target).back();
        if (c.target != 31000 && c.target != 30002) {
            EXPECT_EQ(sent.methodId, OcaMethods::BlobSetBlob);
        }
        c.check();
    }
}

TEST_F(OnlineDriverTest, DeviceValuesTravelInTheirBlobsOrStayLocal)
{
    ASSERT_TRUE(goOnline());
    const auto settingSent = [&](const std::function<bool()>& change) {
        const auto before = commandsTo(10004).size();
        ASSERT_TRUE(change());
        ASSERT_TRUE(waitUntil([&] { return commandsTo(10004).size() > before; }));
        EXPECT_EQ(blobAt(10004), bytesOf(driver->devicesetting()));
    };
    settingSent([&] { return driver->setDeviceName("Stage left"); });
    settingSent([&] { return driver->setGpiPreset(1, "U05"); });
    EXPECT_EQ(driver->gpipreset(1), "U05");

    // Loading user preset 2 by name copies it into the audible preset, which goes out whole.
    pk::DEVICE_PRESET user = driver->userpreset(2);
    user.channel[0].level = -7.0f;
    ASSERT_TRUE(driver->setUserPreset(2, user));
    const auto audibleBefore = commandsTo(10005).size();
    ASSERT_TRUE(driver->setLoadPreset("U03"));
    ASSERT_TRUE(waitUntil([&] { return commandsTo(10005).size() > audibleBefore; }));
    EXPECT_EQ(bytesOf(driver->audiblepreset()), bytesOf(user));
    EXPECT_EQ(blobAt(10005), bytesOf(user));

    ASSERT_TRUE(driver->setStandby(3));
    ASSERT_TRUE(waitUntil([&] {
        return sim.value<OcaBoolean>(10000, OcaMethods::BooleanActuatorSettingProperty) == OcaBoolean(true);
    }));

    // Placeholders: a store and the air temperature stay in the driver.
    const auto sentSoFar = sim.receivedCommands().size();
    ASSERT_TRUE(driver->setAirTemp(31.5f));
    ASSERT_TRUE(driver->setStorePreset("U04"));
    EXPECT_EQ(bytesOf(driver->userpreset(3)), bytesOf(driver->audiblepreset()));
    passes(3);
    const auto sent = sim.receivedCommands();
    for (auto c = sent.begin() + static_cast<std::ptrdiff_t>(sentSoFar); c != sent.end(); ++c) {
        // Meter reads, and perhaps a read-back of the actuator after its notification.
        EXPECT_TRUE(c->targetONo == 10006 ||
                    (c->targetONo == 10000 && c->methodId == OcaMethods::BooleanActuatorGetSetting))
            << c->targetONo;
    }
}

TEST_F(OnlineDriverTest, ADeviceSettingRefreshRereadsItsChildrenOnly)
{
    ASSERT_TRUE(goOnline());
    std::map<std::string, int> changed;
    std::mutex changedMutex;
    const auto count = [&](const char* name) {
        return [&changed, &changedMutex, name] {
            std::lock_guard<std::mutex> lock(changedMutex);
            ++changed[name];
        };
    };
    std::vector<boost::signals2::scoped_connection> connections;
    connections.emplace_back(driver->onLoadPresetChanged(count("loadpreset")));
    connections.emplace_back(driver->onInitialPresetChanged(count("initialpreset")));
    connections.emplace_back(driver->onGpiPresetChanged(0, count("gpipreset0")));
    connections.emplace_back(driver->onGpiPresetChanged(1, count("gpipreset1")));
    connections.emplace_back(driver->onDeviceNameChanged(count("devicename")));
    connections.emplace_back(driver->onStandbyChanged(count("standby")));
    connections.emplace_back(driver->onStorePresetChanged(count("storepreset")));
    connections.emplace_back(driver->onAirTempChanged(count("airtemp")));

    pk::DEVICE_SETTING amplifiers = driver->devicesetting();
    amplifiers.presetNumber = 4;
    amplifiers.initialPreset = 5;
    amplifiers.gpiPreset[0] = 6;
    amplifiers.gpiPreset[1] = 7;
    std::memcpy(amplifiers.name.text, "Remote", 6);
    amplifiers.standby = 1;
    amplifiers.airTemperature = 40.0f;
    ASSERT_TRUE(sim.setValue(10004, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(amplifiers))));
    // The device setting is read once two seconds have passed since its last write.
    now += 3'000'000'000LL;
    ASSERT_TRUE(waitUntil([&] { return driver->devicename() == "Remote"; }));

    std::lock_guard<std::mutex> lock(changedMutex);
    EXPECT_EQ(changed, (std::map<std::string, int>{{"devicename", 1},
                                                   {"gpipreset0", 1},
                                                   {"gpipreset1", 1},
                                                   {"initialpreset", 1},
                                                   {"loadpreset", 1},
                                                   {"standby", 1}}));
}

TEST_F(OnlineDriverTest, ALostAmplifierIsClosedAndConnectedAgainWhenItAccepts)
{
    ASSERT_TRUE(goOnline());
    sim.stop();
    ASSERT_TRUE(log.waitFor("SESSION_CLOSED"));
    ASSERT_TRUE(waitUntil([&] {
        const auto seen = states();
        return std::find(seen.begin(), seen.end(), st::GOTO_SLEEP) != seen.end();
    }));
    const auto onlineCount = [&] {
        const auto seen = states();
        return std::count(seen.begin(), seen.end(), st::ONLINE);
    };
    EXPECT_EQ(onlineCount(), 1);

    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(waitUntil([&] { return onlineCount() == 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(driver->state, st::ONLINE);
    EXPECT_EQ(sim.subscriptionCount(), 9u);
}

namespace {

template <typename T>
std::optional<T> decoded(const std::vector<OcaUint8>* bytes)
{
    if (!bytes)
        return std::nullopt;
    Ocp1Reader reader(*bytes);
    T value{};
    if (!ocp1::unmarshal(reader, value))
        return std::nullopt;
    return value;
}

template <typename Record>
std::optional<Record> recordIn(const std::vector<OcaUint8>* bytes)
{
    const auto blob = decoded<OcaBlob>(bytes);
    if (!blob || blob->GetDataSize() != sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(&record, blob->GetData(), sizeof(Record));
    return record;
}

// The record a blob of the simulator holds; zeros when it holds none of that size.
template <typename Record>
Record heldRecord(const aes70::sim::Ocp1DeviceSimulator& sim, OcaONo ono)
{
    const auto blob = sim.value<OcaBlob>(ono, OcaMethods::BlobBlobProperty);
    Record out{};
    if (blob && blob->GetDataSize() == sizeof(out))
        std::memcpy(&out, blob->GetData(), sizeof(out));
    return out;
}

std::string heldName(const aes70::sim::Ocp1DeviceSimulator& sim)
{
    const auto setting = heldRecord<pk::DEVICE_SETTING>(sim, 10004);
    return std::string(setting.name.text, ::strnlen(setting.name.text, sizeof(setting.name.text)));
}

// The amplifier keeps its audible preset and its fingerprint in step with the level of channel
// 0 (30000) and user band 2 of channel 1 (31008) that a controller sets.
void keepThePresetInStep(aes70::sim::Ocp1DeviceSimulator& sim)
{
    sim.onControllerSet([](OcaONo ono, const OcaPropertyID&, const aes70::sim::Ocp1DeviceSimulator::ValueOf& valueOf) {
        auto* presetBytes = valueOf(10005, OcaMethods::BlobBlobProperty);
        auto preset = recordIn<pk::DEVICE_PRESET>(presetBytes);
        if (!preset)
            return;
        if (ono == 30000) {
            const auto level = decoded<OcaDB>(valueOf(30000, OcaMethods::GainGainProperty));
            if (!level)
                return;
            preset->channel[0].level = *level;
        } else if (ono == 31008) {
            const auto band = recordIn<pk::PEQ_PRM>(valueOf(31008, OcaMethods::BlobBlobProperty));
            if (!band)
                return;
            preset->channel[1].userEq[2] = *band;
        } else if (ono == 30004 || ono == 31004) {
            // A channel's whole record.
            const auto channel = recordIn<pk::OUTPUTCHAN_PRESET>(valueOf(ono, OcaMethods::BlobBlobProperty));
            if (!channel)
                return;
            preset->channel[ono == 30004 ? 0 : 1] = *channel;
        } else if (ono != 10005) {
            return;
        }
        *presetBytes = ocp1::encode(OcaBlob(bytesOf(*preset)));
        if (auto* fingerprint = valueOf(10007, OcaMethods::Uint32SensorReadingProperty))
            *fingerprint = ocp1::encode(OcaUint32(fingerprintOf(*preset)));
    });
}

} // namespace

// Changes made while the loop reads the same values back: the last value set wins on both
// sides, and at rest the device setting is polled, not read on every pass.
TEST_F(OnlineDriverTest, ChangesDuringPollsEndWithTheLastValueOnBothSides)
{
    keepThePresetInStep(sim);
    driver->clock = nullptr;
    ASSERT_TRUE(goOnline());

    std::mt19937 random(7);
    std::string name;
    float level = 0.0f, gain = 0.0f;
    for (int i = 1; i <= 200; ++i) {
        switch (random() % 3) {
        case 0:
            name = "Name " + std::to_string(i);
            ASSERT_TRUE(driver->setDeviceName(name));
            break;
        case 1:
            level = -0.1f * static_cast<float>(i);
            ASSERT_TRUE(driver->setOutputLevel(0, level));
            break;
        default:
            gain = -0.1f * static_cast<float>(i);
            ASSERT_TRUE(driver->setOutputUserEqGain(1, 2, gain));
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 12000));
    }
    const auto deviceName = [&] { return heldName(sim); };
    const auto deviceBand = [&] { return heldRecord<pk::PEQ_PRM>(sim, 31008).gain; };
    const auto bothHold = [&] {
        return deviceName() == name && driver->devicename() == name &&
               sim.value<OcaDB>(30000, OcaMethods::GainGainProperty) == level && driver->outputlevel(0) == level &&
               deviceBand() == gain && driver->outputusereqgain(1, 2) == gain;
    };
    ASSERT_TRUE(waitUntil(bothHold)) << "device '" << deviceName() << "' driver '" << driver->devicename() << "'";

    // At rest past the two seconds after the last write: the loop reads its values back and
    // keeps them, and reads the device setting no more often than every two seconds.
    const auto settingReads = [&] {
        const auto commands = commandsTo(10004);
        return std::count_if(commands.begin(), commands.end(),
                             [](const Ocp1Command& c) { return c.methodId != OcaMethods::BlobSetBlob; });
    };
    const auto readsBefore = settingReads();
    const auto fingerprintReads = commandsTo(10007).size();
    const auto restStart = std::chrono::steady_clock::now();
    passes(10);
    ASSERT_TRUE(waitUntil([&] { return settingReads() > readsBefore && commandsTo(10007).size() > fingerprintReads; },
                          std::chrono::seconds(10)));
    const auto readsAtRest = settingReads();
    passes(20);
    const auto rest = std::chrono::steady_clock::now() - restStart;
    EXPECT_TRUE(bothHold()) << "device '" << deviceName() << "' driver '" << driver->devicename() << "'";
    EXPECT_LE(settingReads() - readsBefore,
              1 + std::chrono::duration_cast<std::chrono::milliseconds>(rest).count() / 2000)
        << "reads since the last write: " << settingReads() - readsAtRest;
}

TEST_F(OnlineDriverTest, GoingOnlineMovesTheConfigurationTheWayAsked)
{
    const auto deviceBand = [&] { return heldRecord<pk::OUTPUTCHAN_PRESET>(sim, 31004).userEq[2].gain; };
    ASSERT_TRUE(sim.setValue(30000, OcaMethods::GainGainProperty, OcaDB(0.0f)));
    ASSERT_TRUE(sim.setValue(30002, OcaMethods::MuteStateProperty, OcaMuteState::Unmuted));

    // Writing: the project's values reach the amplifier and stay in the driver.
    ASSERT_TRUE(driver->setOutputLevel(0, -10.0f));
    ASSERT_TRUE(driver->setOutputMute(0, true));
    ASSERT_TRUE(driver->setDeviceName("Project"));
    ASSERT_TRUE(driver->setOutputUserEqGain(1, 2, -4.5f));
    driver->goOnline(false);
    ASSERT_TRUE(waitUntil([&] { return driver->state == st::ONLINE; }));
    passes(3);
    EXPECT_EQ(sim.value<OcaDB>(30000, OcaMethods::GainGainProperty), -10.0f);
    EXPECT_EQ(sim.value<OcaMuteState>(30002, OcaMethods::MuteStateProperty), OcaMuteState::Muted);
    EXPECT_EQ(heldName(sim), "Project");
    EXPECT_EQ(deviceBand(), -4.5f);
    EXPECT_EQ(blobAt(30004), bytesOf(channelBlock(0)));
    EXPECT_EQ(blobAt(30005), bytesOf(channelBlock(0).speaker));
    EXPECT_EQ(driver->outputlevel(0), -10.0f);
    EXPECT_TRUE(driver->outputmute(0));
    EXPECT_EQ(driver->devicename(), "Project");

    driver->goOffline();
    ASSERT_TRUE(waitUntil([&] { return !driver->isRunning(); }));

    // Reading: the amplifier's values replace the driver's.
    pk::DEVICE_PRESET amplifiers = driver->audiblepreset();
    amplifiers.channel[0].level = -20.0f;
    amplifiers.channel[0].flags &= ~1u;
    amplifiers.channel[1].userEq[2].gain = 2.5f;
    pk::DEVICE_SETTING amplifierSetting = driver->devicesetting();
    std::memset(amplifierSetting.name.text, 0, sizeof(amplifierSetting.name.text));
    std::memcpy(amplifierSetting.name.text, "Amplifier", 9);
    ASSERT_TRUE(sim.setValue(10004, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(amplifierSetting))));
    ASSERT_TRUE(sim.setValue(10005, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(amplifiers))));
    ASSERT_TRUE(sim.setValue(10007, OcaMethods::Uint32SensorReadingProperty, OcaUint32(fingerprintOf(amplifiers))));
    ASSERT_TRUE(sim.setValue(30000, OcaMethods::GainGainProperty, OcaDB(-20.0f)));
    ASSERT_TRUE(sim.setValue(30002, OcaMethods::MuteStateProperty, OcaMuteState::Unmuted));
    const auto blobWrites = [&] {
        const auto commands = sim.receivedCommands();
        return std::count_if(commands.begin(), commands.end(),
                             [](const Ocp1Command& c) { return c.methodId == OcaMethods::BlobSetBlob; });
    };
    const auto writes = blobWrites();
    driver->goOnline(true);
    ASSERT_TRUE(waitUntil([&] { return driver->state == st::ONLINE; }));
    now += 3'000'000'000LL;
    EXPECT_TRUE(waitUntil([&] {
        return driver->outputlevel(0) == -20.0f && !driver->outputmute(0) && driver->devicename() == "Amplifier" &&
               driver->outputusereqgain(1, 2) == 2.5f;
    })) << driver->outputlevel(0) << " " << driver->devicename();
    EXPECT_EQ(blobWrites(), writes) << "reading writes nothing";
}

// Before going online the amplifier is read on a session of its own: the fingerprint and the
// device setting, and the audible preset only when the fingerprint is not the project's. Nothing
// is written, and the driver neither moves nor takes any value.
TEST_F(OnlineDriverTest, APreviewReadsTheAmplifierWithoutWritingOrMovingTheDriver)
{
    // Read once the network service has told of the amplifier, as the product lists it before
    // asking: the service's own reads of its device information are over then, and its session
    // closed, so the simulator's commands from here on are the preview's alone. (The service
    // lists the amplifier before those reads.)
    auto& service = VantoService::getInstance();
    ASSERT_TRUE(waitUntil([&] {
        const auto record = service.getOcaServiceInformation(amp() + "._oca._tcp.local.");
        if (!record)
            return false;
        for (const auto& [told, present] : recorder.events())
            if (present && dynamic_cast<const void*>(told.get()) == dynamic_cast<const void*>(record.get()))
                return true;
        return false;
    }));
    ASSERT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, std::chrono::seconds(10)));
    const pk::DEVICE_PRESET project = driver->audiblepreset();
    const std::string projectName = driver->devicename();
    struct Case {
        const char* name;
        std::function<void(pk::DEVICE_PRESET&, pk::DEVICE_SETTING&)> change;
        std::vector<std::string> differences;
        std::vector<OcaONo> read;
    };
    const Case cases[] = {
        {"equal", [](auto&, auto&) {}, {}, {10007, 10004}},
        {"level and band",
         [](pk::DEVICE_PRESET& preset, auto&) {
             preset.channel[0].level = -20.0f;
             preset.channel[1].userEq[1].gain = 4.5f;
         },
         {"level A: project 0.0 dB, amplifier -20.0 dB", "PEQ B band 2 gain: project 0.0 dB, amplifier 4.5 dB"},
         {10007, 10004, 10005}},
        {"renamed",
         [](auto&, pk::DEVICE_SETTING& setting) {
             std::memset(setting.name.text, 0, sizeof(setting.name.text));
             std::memcpy(setting.name.text, "Elsewhere", 9);
         },
         {"name: project none, amplifier \"Elsewhere\""},
         {10007, 10004}},
        // Going online writes the whole setting: its standby too.
        {"in standby", [](auto&, pk::DEVICE_SETTING& setting) { setting.standby = 1; },
         {"standby: project off, amplifier on"},
         {10007, 10004}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pk::DEVICE_PRESET preset = project;
        pk::DEVICE_SETTING setting = driver->devicesetting();
        c.change(preset, setting);
        ASSERT_TRUE(sim.setValue(10004, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(setting))));
        ASSERT_TRUE(sim.setValue(10005, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(preset))));
        ASSERT_TRUE(sim.setValue(10007, OcaMethods::Uint32SensorReadingProperty, OcaUint32(fingerprintOf(preset))));
        const auto before = sim.receivedCommands().size();

        const pk::ConfigurationPreview preview = driver->previewConfiguration();

        EXPECT_TRUE(preview.present);
        std::vector<std::string> differences;
        for (const pk::Difference& d : preview.differences)
            differences.push_back(d.text());
        EXPECT_EQ(differences, c.differences);
        // The session is closed once the answer is there.
        EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, std::chrono::seconds(10)));
        const auto commands = sim.receivedCommands();
        std::vector<OcaONo> read;
        for (auto it = commands.begin() + static_cast<std::ptrdiff_t>(before); it != commands.end(); ++it) {
            const bool get = it->methodId == OcaMethods::BlobGetBlob
                || it->methodId == OcaMethods::Uint32SensorGetReading;
            EXPECT_TRUE(get) << it->targetONo << " " << it->methodId.DefLevel << "." << it->methodId.MethodIndex;
            read.push_back(it->targetONo);
        }
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(blobAt(10005), bytesOf(preset));
        EXPECT_EQ(blobAt(10004), bytesOf(setting));
        EXPECT_EQ(sim.subscriptionCount(), 0u);
    }
    EXPECT_EQ(bytesOf(driver->audiblepreset()), bytesOf(project));
    EXPECT_EQ(driver->devicename(), projectName);
    EXPECT_EQ(driver->state, st::OFFLINE);
    EXPECT_FALSE(driver->isRunning());
    EXPECT_TRUE(states().empty()) << ::testing::PrintToString(states());

    // An amplifier that does not answer is not there.
    sim.stop();
    EXPECT_FALSE(driver->previewConfiguration().present);
    EXPECT_TRUE(states().empty());

    // The driver goes online afterwards as it would have without the look.
    ASSERT_TRUE(sim.start());
    EXPECT_TRUE(goOnline());
}

// An amplifier that accepts the session and then answers nothing is told as such after one
// read's time-out, once in the call, and the objects are not subscribed one time-out each.
TEST_F(OnlineDriverTest, AnAmplifierThatAcceptsButNeverAnswersIsToldAfterOneTimeOut)
{
    ASSERT_TRUE(waitUntil([] { return VantoService::getInstance().servicefound(amp() + "._oca._tcp.local."); }));
    std::mutex mutex;
    std::vector<std::string> texts;
    const boost::signals2::scoped_connection told =
        driver->onDeviceStateChanged([&](State, std::string text, float) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!text.empty())
                texts.push_back(text);
        });
    const auto toldTexts = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    };
    const auto reads = [&] {
        const auto commands = sim.receivedCommands();
        return std::count_if(commands.begin(), commands.end(), [](const Ocp1Command& c) {
            return c.methodId == OcaMethods::Uint32SensorGetReading;
        });
    };
    sim.setSilent(true);
    driver->goOnline(true);
    ASSERT_TRUE(waitUntil([&] { return !toldTexts().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(toldTexts(), std::vector<std::string>{pk::PelkoDriver::DOES_NOT_ANSWER});
    // It tries again, and is not told again.
    ASSERT_TRUE(waitUntil([&] { return reads() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(toldTexts().size(), 1u);
    for (const Ocp1Command& c : sim.receivedCommands())
        EXPECT_FALSE(c.methodId == OcaMethods::SubscriptionManagerAddSubscription
                     || c.methodId == OcaMethods::SubscriptionManagerAddPropertyChangeSubscription)
            << "subscribed on a session that answers nothing";
    EXPECT_NE(driver->state, st::ONLINE);

    // Answering again, it connects.
    sim.setSilent(false);
    EXPECT_TRUE(waitUntil([&] { return driver->state == st::ONLINE; }, std::chrono::seconds(30)));
}

// Changes made while the connection is down are kept and written once it is back; an amplifier
// that came back with a band it did not play when it was lost gets the driver's written back.
TEST_F(OnlineDriverTest, ChangesMadeWhileReconnectingAreWrittenWhenTheConnectionIsBack)
{
    keepThePresetInStep(sim);
    ASSERT_TRUE(goOnline());
    const float bandBefore = driver->outputusereqgain(1, 2);
    ASSERT_NE(bandBefore, 3.5f);
    sim.stop();
    ASSERT_TRUE(log.waitFor("SESSION_CLOSED"));
    ASSERT_NE(driver->state, st::ONLINE);
    EXPECT_TRUE(driver->setOutputLevel(0, -12.0f));
    EXPECT_TRUE(driver->setDeviceName("Renamed"));
    pk::DEVICE_PRESET amplifiers = heldRecord<pk::DEVICE_PRESET>(sim, 10005);
    amplifiers.channel[1].userEq[2].gain = 3.5f;
    ASSERT_TRUE(sim.setValue(10005, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(amplifiers))));
    ASSERT_TRUE(sim.setValue(10007, OcaMethods::Uint32SensorReadingProperty, OcaUint32(fingerprintOf(amplifiers))));
    EXPECT_EQ(driver->outputlevel(0), -12.0f);

    const auto onlineCount = [&] {
        const auto seen = states();
        return std::count(seen.begin(), seen.end(), st::ONLINE);
    };
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(waitUntil([&] { return onlineCount() == 2; }, std::chrono::seconds(20)));
    // Past the quiet time of the writes: the fingerprint and the setting are polled again.
    now += 3'000'000'000LL;
    passes(5);
    EXPECT_EQ(sim.value<OcaDB>(30000, OcaMethods::GainGainProperty), -12.0f);
    EXPECT_EQ(heldName(sim), "Renamed");
    EXPECT_EQ(driver->outputlevel(0), -12.0f);
    EXPECT_EQ(driver->devicename(), "Renamed");
    // It came back with a band it did not play when it was lost: the driver's went back to it.
    EXPECT_EQ(driver->outputusereqgain(1, 2), bandBefore);
    EXPECT_EQ(heldRecord<pk::DEVICE_PRESET>(sim, 10005).channel[1].userEq[2].gain, bandBefore);
    ASSERT_EQ(driver->cameBackDifferent().size(), 1u);
    EXPECT_EQ(driver->cameBackDifferent()[0].item, "PEQ B band 3 gain");
}

namespace {

// The network amplifier program in a process of its own, which the test can freeze with SIGSTOP
// while its connections stay open; killed when the test ends.
class AmplifierProcess {
public:
    AmplifierProcess()
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(OCA_AMPLIFIER_PROGRAM), nullptr};
        if (::posix_spawn(&m_pid, OCA_AMPLIFIER_PROGRAM, &actions, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // "listening on 127.0.0.1:PORT"
        std::string line;
        char c = 0;
        pollfd wait{out[0], POLLIN, 0};
        while (m_pid && ::poll(&wait, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (colon != std::string::npos)
            m_port = static_cast<std::uint16_t>(std::stoul(line.substr(colon + 1)));
    }
    ~AmplifierProcess()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    AmplifierProcess(const AmplifierProcess&) = delete;
    AmplifierProcess& operator=(const AmplifierProcess&) = delete;

    std::uint16_t port() const { return m_port; }
    void freeze() const { ::kill(m_pid, SIGSTOP); }

private:
    pid_t m_pid = 0;
    std::uint16_t m_port = 0;
};

} // namespace

// An amplifier that stops answering while its TCP connection stays open: going offline, and
// destroying the driver as closing vesk does, end within one time-out of a transfer, whether the
// loop is online or in the steps of a connect. Measured from the freeze: one transfer that waits
// out the time-out ends before two time-outs have passed, a second one would not.
TEST_F(OnlineDriverTest, GoingOfflineFromAFrozenAmplifierEndsWithinOneTimeOut)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kTimeOut = std::chrono::seconds(5);
    OcaCommandHandlerController::GetInstance().SetResponseTimeout(kTimeOut);
    struct Case {
        const char* name;
        bool connecting; // frozen in the connect-time reads, else once online
        bool destroy; // the driver destroyed instead of put offline
    };
    const Case cases[] = {
        {"online, going offline", false, false},
        {"connecting, going offline", true, false},
        {"connecting, destroyed", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmplifierProcess amplifier;
        ASSERT_NE(amplifier.port(), 0);
        const std::string name = amp() + "-" + std::to_string(++n);
        browsers->announce(kInsecure, serviceAt(name, kInsecure, amplifier.port()));
        ASSERT_TRUE(recorder.waitFor(true, static_cast<std::size_t>(n + 1)));
        auto frozen = networkDriver();
        frozen->registerVantoService(&VantoService::getInstance());
        frozen->setConnection(name);
        std::atomic<bool> freezing{false};
        std::atomic<Clock::time_point> frozenAt{Clock::time_point()};
        // Timed before the signal: the time measured is never shorter than the wait.
        const auto freeze = [&] {
            if (freezing.exchange(true))
                return;
            frozenAt = Clock::now();
            amplifier.freeze();
        };
        const auto isFrozen = [&] { return frozenAt.load() != Clock::time_point(); };
        // The first connect-time read that brings a new value (the label) freezes the amplifier.
        boost::signals2::scoped_connection freezer;
        if (c.connecting) {
            const auto label = std::find_if(frozen->objects.begin(), frozen->objects.end(),
                                            [](const auto& o) { return o->objectId() == 10001; });
            ASSERT_NE(label, frozen->objects.end());
            freezer = (*label)->changed.connect(freeze);
        }
        frozen->goOnline(true);
        if (c.connecting) {
            ASSERT_TRUE(waitUntil(isFrozen, std::chrono::seconds(60))) << "state " << int(frozen->state.load());
        } else {
            ASSERT_TRUE(waitUntil([&] { return frozen->state == st::ONLINE; }, std::chrono::seconds(60)))
                << "state " << int(frozen->state.load());
            freeze();
        }

        if (c.destroy) {
            frozen.reset();
        } else {
            frozen->goOffline();
            ASSERT_TRUE(waitUntil([&] { return !frozen->isRunning(); }, std::chrono::seconds(90)));
            EXPECT_EQ(frozen->state, st::OFFLINE);
        }
        const auto took = Clock::now() - frozenAt.load();
        EXPECT_LT(took, 2 * kTimeOut) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
}
