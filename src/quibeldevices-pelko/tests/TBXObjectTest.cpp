// TBX objects: what each value type moves over the link, failures, and the change signal.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

using namespace tbxtest;
using namespace quibel::devices::pelko;
using quibel::devices::tbx::TBXObjectT;
namespace common = quibel::devices::common;

// Every pair the object maps and the probes use compiles in full.
#define QUIBEL_TBX_OBJECT_INSTANTIATE(Data, T) template class quibel::devices::tbx::TBXObjectT<Data, T>;
namespace quibel::devices::tbx {
QUIBEL_TBX_OBJECT_INSTANCES(QUIBEL_TBX_OBJECT_INSTANTIATE)
}
#undef QUIBEL_TBX_OBJECT_INSTANTIATE

namespace {

template <typename T>
Bytes bytesOf(const T& value)
{
    Bytes out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// Byte i holds i * 7 + seed, cut to eight bits: seed 3 starts 3, 10, 17 and seed 4 starts 4, 11,
// 18. The seeds used here differ at each position, and a shift by a few bytes shows up.
template <typename T>
T pattern(unsigned seed)
{
    T value;
    auto* p = reinterpret_cast<std::uint8_t*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return value;
}

// Records compare byte for byte, plain values and texts as values.
template <typename T>
bool sameValue(const T& a, const T& b)
{
    // std::string is a class but not trivially copyable, so it goes to == like the plain values;
    // the records need no operator==.
    if constexpr (std::is_class_v<T> && std::is_trivially_copyable_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else
        return a == b;
}

Bytes payloadOf(const Bytes& writeFrame)
{
    // The payload follows the first 23 bytes of a write frame. A shorter frame would give an
    // invalid range, so callers must pass a complete one.
    return Bytes(writeFrame.begin() + 23, writeFrame.end());
}

class TBXObjects : public SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        port = connectedPort();
        data = std::make_unique<PelkoData>();
        *data = PelkoData{};
    }

    // Reads the device's bytes into the object, then sends the object's other value back.
    template <typename Data, typename T>
    void roundTrip(Data& root, std::uint32_t id, const Bytes& deviceBytes, const T& expectedRead, const T& sent,
                   const Bytes& expectedSent)
    {
        SCOPED_TRACE(id);
        TBXObjectT<Data, T> object(root, 1, id, 0, common::DSP_QUEUE, 0, 0);
        object.setSerialPort(port);
        simulator->setParameter(id, 0, deviceBytes);
        // A failing ASSERT leaves only this helper; the calling test goes on with its next type.
        ASSERT_EQ(object.ReadSync(), common::OK);
        EXPECT_TRUE(sameValue(object.fetchValue(), expectedRead));

        object.updateValue(sent);
        // Drops what the read logged, so the frame count and lastFrame() below concern the send
        // alone.
        simulator->clearLog();
        ASSERT_EQ(object.SendSync(), common::OK);
        ASSERT_EQ(simulator->receivedFrames().size(), 1u);
        EXPECT_EQ(payloadOf(lastFrame()), expectedSent);
        EXPECT_EQ(simulator->parameter(id, 0), expectedSent);
        EXPECT_TRUE(sameValue(object.fetchValue(), sent)); // the acknowledgement copies nothing
    }

    std::shared_ptr<QSerialPort> port;
    std::unique_ptr<PelkoData> data;
};

} // namespace

TEST_F(TBXObjects, EachTypeMovesItsFullSizeEachWay)
{
    const auto presetIn = pattern<DEVICE_PRESET>(1);
    const auto presetOut = pattern<DEVICE_PRESET>(2);
    roundTrip(*data, 7, bytesOf(presetIn), presetIn, presetOut, bytesOf(presetOut));
    // The expected bytes come from the same struct as the object's, so a changed size would alter
    // both sides alike; the literal catches it.
    EXPECT_EQ(bytesOf(presetOut).size(), 4176u);

    DEVICE_PRESET& audible = data->audiblePreset;
    const auto delayIn = pattern<DELAY_PRM>(3);
    const auto delayOut = pattern<DELAY_PRM>(4);
    roundTrip(audible, 0x30004, bytesOf(delayIn), delayIn, delayOut, bytesOf(delayOut));
    EXPECT_EQ(bytesOf(delayOut).size(), 6u);

    // Nine characters and 23 zeros: the read must stop at the first NUL, and the send must fill
    // the rest of the 32 bytes with zeros.
    Bytes named(32, 0);
    std::memcpy(named.data(), "Main hall", 9);
    Bytes stage(32, 0);
    std::memcpy(stage.data(), "Stage left", 10);
    roundTrip(audible, 0x30096, named, std::string("Main hall"), std::string("Stage left"), stage);
    // Without a NUL all 32 characters are the text; a longer text is cut to 32. (The speaker
    // name holds 20, so this text goes to a parameter the amplifier does not know, kept whole.)
    constexpr std::uint32_t kForeignText = 0x7F000;
    roundTrip(audible, kForeignText, Bytes(32, 'a'), std::string(32, 'a'), std::string(40, 'b'), Bytes(32, 'b'));

    // Byte 2 shows that a non-zero byte other than 1 also reads as true.
    roundTrip(audible, 0x3008F, Bytes{2}, true, false, Bytes{0});
    roundTrip(audible, 0x30090, bytesOf(-6.5f), -6.5f, 1.25f, bytesOf(1.25f));
    roundTrip(*data, 53, Bytes{7}, static_cast<unsigned char>(7), static_cast<unsigned char>(9), Bytes{9});
}

TEST_F(TBXObjects, FailedReadKeepsTheValueAndReportsTheTimeOut)
{
    TBXObjectT<PelkoData, SERIAL> serial(*data, 1, 28, 0, 0, 0, 0);
    serial.setSerialPort(port);
    const SERIAL before = pattern<SERIAL>(5);
    // A non-zero value beforehand makes a read that clears its target visible.
    serial.updateValue(before);
    simulator->setFault(Simulator::Fault::Silent);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(serial.ReadSync(), common::REQUEST_FAILED);
    // The read waits more than five seconds for a reply before it gives up, and so does this test.
    EXPECT_GT(timer.elapsed(), 5000);
    EXPECT_EQ(bytesOf(serial.fetchValue()), bytesOf(before));
    EXPECT_EQ(log.recordsWith("timed out for objectid").at(0).second,
              "[quibel::devices::tbx::TBXDevice::ReadTBXMessage] ReadTBXMessage: timed out for objectid 28 "
                  + port->portName().toStdString() + " bytes read: 0");
}

TEST(TBXObjectWithoutPort, FailsWithoutTraffic)
{
    PelkoData data{};
    TBXObjectT<PelkoData, unsigned char> object(data, 1, 53, 0, common::READ_ON_CONNECT, 1, 0);
    object.updateValue(4);
    EXPECT_EQ(object.ReadSync(), common::REQUEST_FAILED);
    EXPECT_EQ(object.SendSync(), common::REQUEST_FAILED);
    EXPECT_EQ(object.fetchValue(), 4);
    // The asynchronous calls report OK even without a port, so their result does not tell that
    // data was moved.
    EXPECT_EQ(object.ReadAsync(), common::OK);
    EXPECT_EQ(object.SendAsync(), common::OK);
    EXPECT_EQ(object.objectId(), 0u);
    EXPECT_EQ(object.objectStatus(), 0u);
    EXPECT_EQ(object.tbxObjectId(), 53u);
    EXPECT_EQ(object.index, 1);
    EXPECT_EQ(object.flags, static_cast<std::uint32_t>(common::READ_ON_CONNECT));
}

TEST(TBXObjectFetch, EmitsOnceBeforeTheRecordChanges)
{
    PelkoData data{};
    TBXObjectT<PelkoData, unsigned char> object(data, 1, 53, 0, 0, 0, 0);
    object.getter = [](const PelkoData& d, int, int) { return d.hardwareId; };
    object.setter = [](PelkoData& d, int, int, const unsigned char& v) { d.hardwareId = v; };
    std::vector<int> seen;
    // The slot notes the record's value at the moment of the signal: 3 in the list proves that it
    // fires before the setter stores 7.
    object.changed.connect([&] { seen.push_back(data.hardwareId); });

    data.hardwareId = 3;
    object.updateValue(7);
    EXPECT_TRUE(object.fetch());
    EXPECT_EQ(seen, std::vector<int>{3});
    EXPECT_EQ(data.hardwareId, 7);
    // Record and object now both hold 7, so there is nothing to store and no signal.
    EXPECT_FALSE(object.fetch());
    EXPECT_EQ(seen.size(), 1u);

    data.hardwareId = 9;
    // update() goes the other way: it takes the record's 9 into the object, after which test()
    // finds no difference.
    object.update();
    EXPECT_EQ(object.fetchValue(), 9);
    EXPECT_FALSE(object.test());

    TBXObjectT<PelkoData, unsigned char> unbound(data, 1, 53, 0, 0, 0, 0);
    EXPECT_THROW(unbound.test(), std::bad_function_call);
}
