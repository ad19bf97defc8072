/*
 * Tests how whole records travel as AES70 blobs between a local PelkoData mirror and a simulated
 * device. The fixture binds a blob object to a value object that reads and writes the mirror:
 * update copies the mirror into the object's buffer, the send calls pass that buffer to the
 * device, the read calls fill it from the device, and fetch brings it back into the mirror. The
 * tests check the bytes on the wire, answers of the wrong length, the refusal of reads while a
 * write is pending, and what works without a binding.
 */
#include "OcaTestDevice.h"

#include <quibeldevices-pelko/BlobObject.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/TestObject.h>
#include <quibeldevices-common/VariableValueObject.h>

#include <aes70/OcaMethods.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace quibel::devices::pelko;
namespace common = quibel::devices::common;

// Every blob and test object the object map builds compiles in full.
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, DELAY_PRM>;
// The first argument is the structure that the object is built on, the second the record that
// travels. An explicit instantiation also generates the members that no test calls.
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, XOVER_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, PEQ_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, PEAK_LIMITER_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, TEMP_LIMITER_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, GEQ_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, FIR_PRM>;
template class quibel::devices::pelko::BlobObjectT<DEVICE_PRESET, SPEAKER_SETTING>;
template class quibel::devices::pelko::BlobObjectT<PelkoData, OUTPUTCHAN_PRESET>;
template class quibel::devices::pelko::BlobObjectT<PelkoData, DEVICE_SETTING>;
template class quibel::devices::pelko::BlobObjectT<PelkoData, LOGIC_SCREEN>;
template class quibel::devices::pelko::BlobObjectT<PelkoData, DEVICE_PRESET>;
template class quibel::devices::pelko::TestObjectT<PelkoData, CHANNELFLAGS>;
template class quibel::devices::pelko::TestObjectT<PelkoData, VUPEAKHOLD>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, unsigned char>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, float>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, bool>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, ROUTE_OC_PRM>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, std::string>;
template class quibel::devices::pelko::TestObjectT<SUPERMETER, float>;
template class quibel::devices::pelko::TestObjectT<PelkoData, unsigned char>;
template class quibel::devices::pelko::TestObjectT<PelkoData, unsigned short>;
template class quibel::devices::pelko::TestObjectT<PelkoData, unsigned int>;
template class quibel::devices::pelko::TestObjectT<PelkoData, bool>;
template class quibel::devices::pelko::TestObjectT<PelkoData, DEVICEFLAGS>;
template class quibel::devices::pelko::TestObjectT<PelkoData, LOCKFLAGS>;
template class quibel::devices::pelko::TestObjectT<PelkoData, REVISION>;
template class quibel::devices::pelko::TestObjectT<PelkoData, DEVICE_PRESET::TITLE>;
template class quibel::devices::pelko::TestObjectT<PelkoData, PELKOPROTOCOL>;
template class quibel::devices::pelko::TestObjectT<DEVICE_PRESET, DEVICE_PRESET::TITLE>;
template class quibel::devices::pelko::TestObjectT<DEVICE_SETTING, short>;
template class quibel::devices::pelko::TestObjectT<DEVICE_SETTING, float>;

namespace {

// The numbers run on from the first: 40001, 40002 and 40003. The fixture creates one simulated
// Blob under each.
enum : OcaONo { kPreset = 40001, kFir, kDelay };

// Copies the record as it lies in memory, so comparisons cover padding and reserved bytes as well
// and do not depend on an operator== or on NaN.
template <typename T>
std::vector<OcaUint8> bytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const OcaUint8*>(&record);
    return std::vector<OcaUint8>(p, p + sizeof(T));
}

// Distinct bytes everywhere, so a shifted or cut copy cannot pass.
template <typename T>
void fillPattern(T& record, unsigned seed)
{
    auto* p = reinterpret_cast<OcaUint8*>(&record);
    // 31 is odd, so any 256 consecutive bytes all differ. Seed 7 gives 7, 38, 69 and so on; byte 9
    // is 286, which is cut to 30.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<OcaUint8>((i * 31 + seed) & 0xFF);
}

class BlobObjects : public pelkotest::OcaTestDevice {
protected:
    BlobObjects() : OcaTestDevice({{"Blob", kPreset}, {"Blob", kFir}, {"Blob", kDelay}}) {}

    void SetUp() override
    {
        OcaTestDevice::SetUp();
        *data = PelkoData{};
        // The accessors ignore both indexes because the mirror holds a single audible preset. The
        // final nullptr means that there is no parent.
        presetValue = std::make_shared<common::VariableValueObject<PelkoData, DEVICE_PRESET>>(
            *data, [](const PelkoData& d, int, int) { return d.audiblePreset; },
            [](PelkoData& d, int, int, const DEVICE_PRESET& v) { d.audiblePreset = v; }, 0, 0, nullptr);
        // Flags 8 and index 1 are passed on purpose: the first test expects the object to report 0
        // and -1 instead.
        preset = std::make_shared<BlobObjectT<PelkoData, DEVICE_PRESET>>(*data, session, kPreset, 8, 1, 0);
        // Gives the blob object its accessors to the mirror. Without this step test and update
        // throw, as the last test shows.
        presetValue->setObject(preset);
    }

    void deviceHolds(OcaONo ono, std::vector<OcaUint8> bytes)
    {
        // A fatal assertion leaves this helper but not the calling test, which runs on with the
        // device's old value.
        ASSERT_TRUE(sim.setValue(ono, OcaMethods::BlobBlobProperty, OcaBlob(std::move(bytes))));
    }
    std::vector<OcaUint8> deviceBytes(OcaONo ono) const
    {
        // An object without a blob value yields an empty vector, which fails the comparison with a
        // record instead of crashing.
        return sim.value<OcaBlob>(ono, OcaMethods::BlobBlobProperty).value_or(OcaBlob()).GetBytes();
    }

    // Declared before the two objects that are built on it, so it is destroyed after them.
    std::unique_ptr<PelkoData> data = std::make_unique<PelkoData>();
    std::shared_ptr<common::VariableValueObject<PelkoData, DEVICE_PRESET>> presetValue;
    std::shared_ptr<BlobObjectT<PelkoData, DEVICE_PRESET>> preset;
};

} // namespace

TEST_F(BlobObjects, PresetRoundTripsAsOneBlob)
{
    EXPECT_EQ(preset->flags, 0u);
    EXPECT_EQ(preset->index, -1);
    EXPECT_EQ(preset->objectId(), kPreset);

    fillPattern(data->audiblePreset, 7);
    // Loads the buffer that SendSync transmits; the pattern was written straight into the mirror,
    // and the object has not seen it yet.
    preset->update();
    EXPECT_FALSE(preset->fetch()) << "right after update nothing differs";
    ASSERT_EQ(preset->SendSync(), common::OK);

    const Ocp1Command set = lastCommand();
    EXPECT_EQ(set.targetONo, kPreset);
    // Method 2 of level 5 sets the blob; method 1, checked further down, gets it.
    EXPECT_EQ(set.methodId, OcaMethodID(5, 2));
    EXPECT_EQ(set.parameters.count, 1);
    // The blob carries a two-byte length ahead of its data, so the parameters take 4178 bytes.
    ASSERT_EQ(set.parameters.bytes.size(), 2u + 4176u);
    EXPECT_EQ(set.parameters.bytes[0], 0x10); // 4176 = 0x1050, network byte order
    EXPECT_EQ(set.parameters.bytes[1], 0x50);
    EXPECT_EQ(std::vector<OcaUint8>(set.parameters.bytes.begin() + 2, set.parameters.bytes.end()),
              bytesOf(data->audiblePreset));
    EXPECT_EQ(deviceBytes(kPreset), bytesOf(data->audiblePreset));

    // The amplifier changes one byte; the read brings it into the mirror through the binding.
    std::vector<OcaUint8> changed = bytesOf(data->audiblePreset);
    // Flipping all eight bits guarantees a difference. Offset 4096 lies in the last 80 bytes of
    // the 4176, so a copy that stopped at 4096 bytes would miss it.
    changed[4096] ^= 0xFF;
    deviceHolds(kPreset, changed);
    int emitted = 0;
    OcaUint8 seenDuringSignal = 0;
    preset->changed.connect([&] {
        ++emitted;
        // Records what a listener finds in the mirror at the moment of the signal.
        seenDuringSignal = reinterpret_cast<const OcaUint8*>(&data->audiblePreset)[4096];
    });
    ASSERT_EQ(preset->ReadSync(), common::OK);
    EXPECT_EQ(lastCommand().methodId, OcaMethodID(5, 1));
    // Reports the difference without using it up: the fetch that follows still returns true.
    EXPECT_TRUE(preset->test());
    EXPECT_TRUE(preset->fetch());
    EXPECT_EQ(emitted, 1);
    // XOR with 0xFF restores the old byte, so listeners run before the mirror is written and still
    // see the former value there.
    EXPECT_EQ(seenDuringSignal, static_cast<OcaUint8>(changed[4096] ^ 0xFF));
    EXPECT_EQ(bytesOf(data->audiblePreset), changed);
    EXPECT_FALSE(preset->fetch());
}

TEST_F(BlobObjects, LongerAnswersAreCutOnlyOnSynchronousReads)
{
    // Four bytes more than the record, to tell a cut answer from a refused one.
    std::vector<OcaUint8> longer(4180);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<OcaUint8>(i);
    deviceHolds(kPreset, longer);
    ASSERT_EQ(preset->ReadSync(), common::OK);
    EXPECT_EQ(bytesOf(preset->fetchValue()), std::vector<OcaUint8>(longer.begin(), longer.begin() + 4176));

    // Reads fill the object's own buffer, so this one needs no binding. The buffer starts as
    // zeros, which makes a refused answer visible.
    BlobObjectT<PelkoData, DEVICE_PRESET> asyncPreset(*data, session, kPreset, 0, 0, 0);
    ASSERT_EQ(asyncPreset.ReadAsync(), common::OK);
    // The answer arrives through a completion callback, so the test has to wait until the object
    // stops expecting a result.
    ASSERT_TRUE(pelkotest::runUntil([&] { return !asyncPreset.waitingForReadResult(); }));
    // A failed read ends the wait too, and the second ReadAsync below shows that the object can
    // then be used again.
    EXPECT_EQ(asyncPreset.asyncResult(), static_cast<std::uint32_t>(common::READ_FAILED));
    EXPECT_EQ(bytesOf(asyncPreset.fetchValue()), std::vector<OcaUint8>(4176, 0));

    deviceHolds(kPreset, std::vector<OcaUint8>(4176, 0xA5));
    ASSERT_EQ(asyncPreset.ReadAsync(), common::OK);
    ASSERT_TRUE(pelkotest::runUntil([&] { return !asyncPreset.waitingForReadResult(); }));
    EXPECT_EQ(asyncPreset.asyncResult(), static_cast<std::uint32_t>(common::OK));
    EXPECT_EQ(bytesOf(asyncPreset.fetchValue()), std::vector<OcaUint8>(4176, 0xA5));
}

TEST_F(BlobObjects, ShortOrFailedReadsKeepTheBuffer)
{
    fillPattern(data->audiblePreset, 3);
    preset->update();
    const auto before = bytesOf(preset->fetchValue());

    // 100 bytes cannot fill a record of 4176, so the read fails as a whole and no part of the
    // answer reaches the buffer.
    deviceHolds(kPreset, std::vector<OcaUint8>(100, 1));
    EXPECT_EQ(preset->ReadSync(), common::REQUEST_FAILED);
    // The device itself answered OK, so the status stays 0 although the read is reported as
    // failed. With the device error below, the status carries the device's own code.
    EXPECT_EQ(preset->objectStatus(), 0u);
    EXPECT_EQ(bytesOf(preset->fetchValue()), before);

    sim.setMethodStatus(kPreset, OcaMethodID(5, 1), OcaStatus::DeviceError);
    EXPECT_EQ(preset->ReadSync(), common::REQUEST_FAILED);
    EXPECT_EQ(preset->objectStatus(), static_cast<std::uint32_t>(OcaStatus::DeviceError));
    EXPECT_EQ(bytesOf(preset->fetchValue()), before);
}

TEST_F(BlobObjects, PendingWriteRefusesReadsUntilConfirmed)
{
    FIR_PRM fir;
    fillPattern(fir, 11);
    BlobObjectT<DEVICE_PRESET, FIR_PRM> firObject(data->audiblePreset, session, kFir, 8, 0, 0);
    // Puts the value straight into the buffer; sending needs neither a binding nor the mirror.
    firObject.updateValue(fir);
    ASSERT_EQ(firObject.SendAsync(), common::OK);
    EXPECT_TRUE(firObject.writePending);
    // The write may not have been counted by the simulator yet, so one more command is allowed
    // for. That is also why the check below is an upper bound and not an equality.
    const std::size_t sent = commandCount() + 1;
    EXPECT_EQ(firObject.ReadSync(), common::WRITE_PENDING);
    EXPECT_EQ(firObject.ReadAsync(), common::WRITE_PENDING);

    ASSERT_TRUE(pelkotest::runUntil([&] { return !firObject.writePending; }));
    EXPECT_EQ(firObject.asyncResult(), static_cast<std::uint32_t>(common::OK));
    EXPECT_LE(commandCount(), sent) << "the refused reads sent nothing";
    EXPECT_EQ(deviceBytes(kFir), bytesOf(fir));
    EXPECT_EQ(firObject.ReadSync(), common::OK);
}

TEST_F(BlobObjects, WriteThatCannotStartKeepsReadsRefused)
{
    // With session 0 no request can be started, which lets the test follow the pending flag
    // without any answer from a device.
    std::uint16_t noSession = 0;
    BlobObjectT<DEVICE_PRESET, DELAY_PRM> delay(data->audiblePreset, noSession, kDelay, 0, 0, 0);
    EXPECT_EQ(delay.SendAsync(), common::SEND_NOT_STARTED);
    // Set although nothing went out, so the reads stay refused until a later send clears it.
    EXPECT_TRUE(delay.writePending);
    EXPECT_EQ(delay.ReadSync(), common::WRITE_PENDING);
    // A synchronous send is not held back by the pending flag, and it clears the flag even when it
    // fails itself.
    EXPECT_EQ(delay.SendSync(), common::REQUEST_FAILED);
    EXPECT_FALSE(delay.writePending);
    // The read is no longer refused early; it now fails at the request.
    EXPECT_EQ(delay.ReadSync(), common::REQUEST_FAILED);
    EXPECT_EQ(delay.ReadAsync(), common::READ_NOT_STARTED);
}

TEST_F(BlobObjects, SixByteDelayTravelsAsSixBytes)
{
    auto delayValue = std::make_shared<common::VariableValueObject<DEVICE_PRESET, DELAY_PRM>>(
        data->audiblePreset, [](const DEVICE_PRESET& p, int c, int) { return p.channel[c].delay; },
        [](DEVICE_PRESET& p, int c, int, const DELAY_PRM& v) { p.channel[c].delay = v; }, 1, 0, nullptr);
    // Index 1 selects channel 1 through the accessors above.
    auto delay = std::make_shared<BlobObjectT<DEVICE_PRESET, DELAY_PRM>>(data->audiblePreset, session, kDelay, 0, 1, 0);
    delayValue->setObject(delay);
    ASSERT_TRUE(delayValue->setValue(DELAY_PRM{2.5f, 5, 1}));
    delay->update();
    ASSERT_EQ(delay->SendSync(), common::OK);
    // 2.5f is 0x40200000 and travels in little-endian order as 00 00 20 40, unlike the length
    // prefix; the bytes 5 and 1 follow without padding.
    EXPECT_EQ(deviceBytes(kDelay), (std::vector<OcaUint8>{0x00, 0x00, 0x20, 0x40, 0x05, 0x01}));
}

TEST_F(BlobObjects, UnknownCompletionChangesNothing)
{
    fillPattern(data->audiblePreset, 5);
    preset->update();
    const auto before = bytesOf(preset->fetchValue());
    // No request is outstanding, so this handle matches neither a read nor a write.
    preset->CommandCallback(0x7777, nullptr);
    EXPECT_EQ(preset->asyncResult(), 0u);
    EXPECT_FALSE(preset->waitingForReadResult());
    EXPECT_FALSE(preset->writePending);
    EXPECT_EQ(bytesOf(preset->fetchValue()), before);
}

TEST_F(BlobObjects, UnboundObjectRaisesOnBindingOperations)
{
    // No value object is attached, so the accessors are empty functions, and calling one throws
    // std::bad_function_call.
    BlobObjectT<PelkoData, LOGIC_SCREEN> screen(*data, session, kPreset, 0, 0, 0);
    EXPECT_THROW(screen.test(), std::bad_function_call);
    EXPECT_THROW(screen.update(), std::bad_function_call);
    EXPECT_EQ(screen.Subscribe(nullptr), common::OK) << "blob objects register no events";
}
