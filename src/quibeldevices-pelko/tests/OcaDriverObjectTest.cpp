#include "OcaTestDevice.h"

#include <quibeldevices-pelko/OcaDriverObjects.h>
#include <quibeldevices-pelko/TestObject.h>
#include <quibeldevices-common/VariableValueObject.h>

#include <aes70/OcaMethods.h>

#include <quibelcommon-log/Log.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>
#include <memory>
#include <vector>

using namespace quibel::devices::pelko;
namespace common = quibel::devices::common;

namespace {

enum : OcaONo { kMeter = 50001, kGain, kMute, kActuator, kSensor, kWorker };

template <typename T>
std::vector<OcaUint8> bytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const OcaUint8*>(&record);
    return std::vector<OcaUint8>(p, p + sizeof(T));
}

std::vector<OcaUint8> counting(std::size_t n)
{
    std::vector<OcaUint8> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<OcaUint8>(i + 1);
    return bytes;
}

class DriverObjects : public pelkotest::OcaTestDevice {
protected:
    DriverObjects()
        : OcaTestDevice({{"MeterReading", kMeter},
                         {"Gain", kGain},
                         {"Mute", kMute},
                         {"BooleanActuator", kActuator},
                         {"Uint32Sensor", kSensor},
                         {"Worker", kWorker}})
    {
    }

    void SetUp() override
    {
        OcaTestDevice::SetUp();
        *data = PelkoData{};
    }

    void meterAnswers(std::vector<OcaUint8> bytes)
    {
        ASSERT_TRUE(sim.setValue(kMeter, OcaMethods::MeterReadingReadingProperty, OcaBlob(std::move(bytes))));
    }

    std::unique_ptr<PelkoData> data = std::make_unique<PelkoData>();
};

} // namespace

TEST_F(DriverObjects, MeterRecordRoundTripsIntoTheMirror)
{
    auto meterValue = std::make_shared<common::VariableValueObject<PelkoData, SUPERMETER>>(
        *data, [](const PelkoData& d, int, int) { return d.superMeter; },
        [](PelkoData& d, int, int, const SUPERMETER& v) { d.superMeter = v; }, 0, 0, nullptr);
    auto meter = std::make_shared<SuperMeterGetReadingObjectT>(*data, session, kMeter, 64, 0, 0);
    meterValue->setObject(meter);
    EXPECT_EQ(meter->flags, 64u);
    EXPECT_EQ(meter->index, 0);

    const std::vector<OcaUint8> answer = counting(80);
    meterAnswers(answer);
    ASSERT_EQ(meter->ReadSync(), common::OK);
    EXPECT_EQ(lastCommand().methodId, OcaMethodID(5, 1));
    EXPECT_EQ(lastCommand().parameters.count, 0);
    EXPECT_EQ(bytesOf(meter->fetchValue()), std::vector<OcaUint8>(answer.begin(), answer.begin() + 72));

    int emitted = 0;
    meter->changed.connect([&] { ++emitted; });
    EXPECT_TRUE(meter->fetch());
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(bytesOf(data->superMeter), std::vector<OcaUint8>(answer.begin(), answer.begin() + 72));
    EXPECT_EQ(data->superMeter.channel[1].inputLevel, 36 + 8 + 1);

    const std::size_t before = commandCount();
    EXPECT_EQ(meter->SendSync(), common::OK);
    EXPECT_EQ(meter->SendAsync(), common::OK);
    EXPECT_EQ(commandCount(), before) << "the meter is never written";
}

TEST_F(DriverObjects, ShortMeterBlobIsStatusSix)
{
    SUPERMETER out;
    std::memset(&out, 0x5A, sizeof out);
    meterAnswers(counting(70));
    EXPECT_EQ(MeterReadingProxy::GetReading(session, kMeter, out), OcaStatus::ParameterError);
    EXPECT_EQ(static_cast<int>(OcaStatus::ParameterError), 6);
    EXPECT_EQ(bytesOf(out), std::vector<OcaUint8>(72, 0x5A));

    SuperMeterGetReadingObject meter(session, kMeter, 0, 0);
    meterAnswers(counting(72));
    ASSERT_EQ(meter.ReadSync(), common::OK);
    meterAnswers(counting(70));
    EXPECT_EQ(meter.ReadSync(), common::REQUEST_FAILED);
    EXPECT_EQ(meter.objectStatus(), 6u);
    EXPECT_EQ(bytesOf(meter.fetchValue()), counting(72)) << "the last good reading stays";

    ASSERT_EQ(meter.ReadAsync(), common::OK);
    ASSERT_TRUE(pelkotest::runUntil([&] { return !meter.waitingForReadResult(); }));
    EXPECT_EQ(meter.asyncResult(), static_cast<std::uint32_t>(common::READ_FAILED));
    EXPECT_EQ(bytesOf(meter.fetchValue()), counting(72));

    meterAnswers(counting(75));
    ASSERT_EQ(meter.ReadAsync(), common::OK);
    ASSERT_TRUE(pelkotest::runUntil([&] { return !meter.waitingForReadResult(); }));
    EXPECT_EQ(meter.asyncResult(), static_cast<std::uint32_t>(common::OK));
    EXPECT_EQ(meter.objectStatus(), 0u);
}

TEST_F(DriverObjects, FailedMeterCompletionWritesOneTraceRecord)
{
    namespace fs = boost::filesystem;
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("pelko-aes-%%%%%%%%");
    quibel::common::log::initializeAes70CoreSink(folder, "aes_%5N.log");
    SuperMeterGetReadingObject meter(session, kMeter, 0, 0);
    meterAnswers(counting(72));
    ASSERT_EQ(meter.ReadAsync(), common::OK);
    ASSERT_TRUE(pelkotest::runUntil([&] { return !meter.waitingForReadResult(); }));
    meterAnswers(counting(10));
    ASSERT_EQ(meter.ReadAsync(), common::OK);
    ASSERT_TRUE(pelkotest::runUntil([&] { return !meter.waitingForReadResult(); }));
    quibel::common::log::terminateAes70CoreSink();

    std::string text;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path().string());
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    fs::remove_all(folder);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("src/quibeldevices-pelko/src/ocaobjects/SuperMeterObject.cpp "), std::string::npos) << text;
    EXPECT_NE(text.find(" status error ParameterError"), std::string::npos) << text;
}

TEST_F(DriverObjects, MeterReadRefusedWhileAWriteIsPending)
{
    SuperMeterGetReadingObject meter(session, kMeter, 0, 0);
    meter.writePending = true;
    const std::size_t before = commandCount();
    EXPECT_EQ(meter.ReadSync(), common::WRITE_PENDING);
    EXPECT_EQ(meter.ReadAsync(), common::WRITE_PENDING);
    EXPECT_EQ(commandCount(), before);
}

TEST_F(DriverObjects, GainMovesTheRecordFloat)
{
    GainObjectT gain(data->audiblePreset, session, kGain, 8, 1, 0);
    gain.getter = [](const DEVICE_PRESET& p, int c, int) { return p.channel[c].level; };
    gain.setter = [](DEVICE_PRESET& p, int c, int, const float& v) { p.channel[c].level = v; };
    EXPECT_EQ(gain.flags, 8u);
    EXPECT_EQ(gain.index, 1);

    data->audiblePreset.channel[1].level = -12.0f;
    gain.update();
    ASSERT_EQ(gain.SendSync(), common::OK);
    EXPECT_EQ(sim.value<float>(kGain, OcaMethods::GainGainProperty), -12.0f);

    data->audiblePreset.channel[1].level = std::numeric_limits<float>::quiet_NaN();
    gain.updateValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(gain.test()) << "NaN never equals NaN";
}

TEST_F(DriverObjects, MuteStatesAreOneAndTwo)
{
    MuteObjectT mute(data->audiblePreset, session, kMute, 8, 0, 0);
    EXPECT_FALSE(mute.fetchValue()) << "a fresh state 0 reads as unmuted";
    mute.updateValue(true);
    EXPECT_TRUE(mute.fetchValue());
    ASSERT_EQ(mute.SendSync(), common::OK);
    EXPECT_EQ(sim.value<OcaMuteState>(kMute, OcaMethods::MuteStateProperty), OcaMuteState::Muted);
    mute.updateValue(false);
    ASSERT_EQ(mute.SendSync(), common::OK);
    EXPECT_EQ(sim.value<OcaMuteState>(kMute, OcaMethods::MuteStateProperty), OcaMuteState::Unmuted);

    mute.getter = [](const DEVICE_PRESET& p, int c, int) { return (p.channel[c].flags & 1) != 0; };
    mute.setter = [](DEVICE_PRESET& p, int c, int, const bool& v) {
        p.channel[c].flags = (p.channel[c].flags & ~1u) | (v ? 1u : 0u);
    };
    data->audiblePreset.channel[0].flags = 0x6;
    sim.setValue(kMute, OcaMethods::MuteStateProperty, OcaMuteState::Muted);
    ASSERT_EQ(mute.ReadSync(), common::OK);
    EXPECT_TRUE(mute.fetch());
    EXPECT_EQ(data->audiblePreset.channel[0].flags, 0x7u);
}

TEST_F(DriverObjects, ActuatorAndSensorKeepFlagsAndIndex)
{
    BooleanActuatorObjectT actuator(data->deviceSetting, session, kActuator, 32, 0, 0);
    EXPECT_EQ(actuator.flags, 32u);
    actuator.getter = [](const DEVICE_SETTING& s, int, int) { return s.standby != 0; };
    actuator.setter = [](DEVICE_SETTING& s, int, int, const bool& v) { s.standby = v ? 1 : 0; };
    data->deviceSetting.standby = 1;
    actuator.update();
    ASSERT_EQ(actuator.SendSync(), common::OK);
    EXPECT_EQ(sim.value<bool>(kActuator, OcaMethods::BooleanActuatorSettingProperty), true);

    Uint32SensorObjectT sensor(*data, session, kSensor, 64, 1, 0);
    EXPECT_EQ(sensor.index, 1);
    sensor.getter = [](const PelkoData& d, int, int) { return d.uptime; };
    sensor.setter = [](PelkoData& d, int, int, const unsigned int& v) { d.uptime = v; };
    sim.setValue(kSensor, OcaMethods::Uint32SensorReadingProperty, OcaUint32{3600});
    ASSERT_EQ(sensor.ReadSync(), common::OK);
    EXPECT_TRUE(sensor.fetch());
    EXPECT_EQ(data->uptime, 3600u);
}

TEST_F(DriverObjects, NewLabelIsAnnouncedThenStored)
{
    std::string mirrorLabel = "old";
    WorkerLabelObjectT label(*data, session, kWorker, 4, 0, 0);
    label.getter = [&](const PelkoData&, int, int) { return mirrorLabel; };
    label.setter = [&](PelkoData&, int, int, const std::string& v) { mirrorLabel = v; };
    label.update();
    EXPECT_FALSE(label.test());

    sim.setValue(kWorker, OcaMethods::WorkerLabelProperty, OcaString("Amp 1"));
    ASSERT_EQ(label.ReadSync(), common::OK);
    std::vector<std::string> seen;
    label.changed.connect([&] { seen.push_back(mirrorLabel); });
    EXPECT_TRUE(label.fetch());
    EXPECT_EQ(seen, (std::vector<std::string>{"old"}));
    EXPECT_EQ(mirrorLabel, "Amp 1");
}

TEST(TestObjects, SucceedWithoutTrafficAndKeepTheLastValue)
{
    auto data = std::make_unique<PelkoData>();
    *data = PelkoData{};
    std::uint16_t noSession = 0;
    TestObjectT<DEVICE_PRESET, float> level(data->audiblePreset, noSession, 77, 8, 0, 0);
    EXPECT_EQ(level.flags, 0u);
    EXPECT_EQ(level.index, -1);
    EXPECT_EQ(level.objectId(), 77u);
    level.getter = [](const DEVICE_PRESET& p, int c, int) { return p.channel[c].level; };
    level.setter = [](DEVICE_PRESET& p, int c, int, const float& v) { p.channel[c].level = v; };

    level.writePending = true;
    EXPECT_EQ(level.ReadSync(), common::OK);
    EXPECT_EQ(level.SendSync(), common::OK);
    EXPECT_EQ(level.ReadAsync(), common::OK);
    EXPECT_EQ(level.SendAsync(), common::OK);
    EXPECT_TRUE(level.writePending) << "a test object leaves the flag to the driver";
    EXPECT_FALSE(level.waitingForReadResult());

    data->audiblePreset.channel[0].level = -3.0f;
    level.update();
    EXPECT_FALSE(level.test());
    EXPECT_FALSE(level.fetch());

    level.updateValue(-9.0f);
    int emitted = 0;
    level.changed.connect([&] { ++emitted; });
    EXPECT_TRUE(level.fetch());
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(data->audiblePreset.channel[0].level, -9.0f);

    TestObjectT<DEVICE_PRESET, std::string> name(data->audiblePreset, noSession, 78, 0, 0, 0);
    name.getter = [](const DEVICE_PRESET&, int, int) { return std::string(); };
    name.setter = [](DEVICE_PRESET&, int, int, const std::string&) { FAIL() << "nothing differs"; };
    EXPECT_FALSE(name.fetch());

    TestObjectT<PelkoData, CHANNELFLAGS> unbound(*data, noSession, 79, 0, 0, 0);
    EXPECT_THROW(unbound.fetch(), std::bad_function_call);
}
