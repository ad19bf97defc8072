// The real driver on the pty amplifier simulator: the real probe makes the discovered device, a
// requested gain crosses the link as one parameter write, and a value the amplifier holds comes
// back as a device value without being written again.

#include "../driver/DriverFixture.h"
#include "InjectedPorts.h"

#include <pelko-server/service/DiscoveryServices.h>

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelko::server::test {
namespace {

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

constexpr std::uint32_t kLevelOfChannel0 = 0x30090;

// Write frames the simulator received for that object.
std::size_t writesOf(const PtyAmplifierSimulator& simulator, std::uint32_t objectId)
{
    std::size_t count = 0;
    for (const auto& frame : simulator.receivedFrames()) {
        if (frame.size() < 21 || frame[4] != 0x02)
            continue;
        const std::uint32_t id = (std::uint32_t(frame[12]) << 24) | (std::uint32_t(frame[13]) << 16) |
                                 (std::uint32_t(frame[14]) << 8) | frame[15];
        count += id == objectId ? 1 : 0;
    }
    return count;
}

class LiveBindingTest : public DriverTest {
protected:
    void SetUp() override
    {
        fakeDrivers = false;
        DriverTest::SetUp();
    }
};

TEST_F(LiveBindingTest, SimulatorValuesRoundTripThroughTheBindings)
{
    AmplifierIdentity identity;
    identity.serial = "SIM00042";
    identity.device = "Helvanor TA-120";
    const std::string link = dir.file("ttyAMP");
    const auto simulator = PtyAmplifierSimulator::atLink(link, identity);
    ASSERT_TRUE(simulator);
    const auto discovery = discoveryOver({link});
    onWorker([&] {
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
        const auto resolver = context->services();
        resolver->add(std::make_shared<AmplifierTypeService>(context->db(), context->zg(), loop, resolver.get()));
        resolver->add(std::make_shared<DiscoveredDeviceService>(context->db(), context->zg(), loop, resolver.get()));
        service<DriverService>().setDiscoveryService(discovery);
        service<AmplifierTypeService>().load(project);
        service<DiscoveredDeviceService>().loaded();
    });
    discovery->start();
    const auto onWorkerTrue = [this](const std::function<bool()>& test) {
        bool result = false;
        onWorker([&] { result = test(); });
        return result;
    };
    ASSERT_TRUE(eventually([&] { return onWorkerTrue([&] { return db().first<DiscoveredDevice>() != nullptr; }); }));
    onWorker([&] {
        DiscoveredDevice* device = db().first<DiscoveredDevice>();
        EXPECT_EQ(device->getSerialNumber(), "SIM00042");
        ASSERT_TRUE(device->getType());
        EXPECT_EQ(device->getType()->getModel(), "TA-120");
    });

    Amplifier* amplifier = nullptr;
    RelativeFader* fader = nullptr;
    onWorker([&] {
        auto& amplifiers = service<AmplifierService>();
        amplifier = amplifiers.createAmplifier("", USB_TBX);
        amplifiers.setSerialNumber(amplifier, identity.serial);
        const auto driver = std::dynamic_pointer_cast<ServerPelkoDriver>(amplifiers.findDriver(amplifier));
        ASSERT_TRUE(driver);
        fader = amplifier->channels()[0]->getFader();
        // The amplifier's own level differs from the driver's; nothing else does.
        auto audible = driver->audiblepreset();
        audible.channel[0].level = -9.0f;
        simulator->setRecord(7, 0, audible);
        for (unsigned int i = 0; i < 50; ++i)
            simulator->setRecord(13, i, driver->userpreset(i));
        for (unsigned int j = 0; j < 18; ++j)
            simulator->setRecord(14, j, driver->factorypreset(j));
        amplifiers.goOnline(true);
    });
    ASSERT_TRUE(fader);
    EXPECT_TRUE(eventually([&] { return onWorkerTrue([&] { return amplifier->getOnline(); }); }));
    EXPECT_TRUE(eventually([&] { return onWorkerTrue([&] { return fader->getGain() == -9.0; }); }));
    EXPECT_EQ(writesOf(*simulator, kLevelOfChannel0), 0u);

    onWorker([&] { service<RelativeFaderService>().setGain(fader, -6.0, false); });
    EXPECT_TRUE(eventually([&] { return writesOf(*simulator, kLevelOfChannel0) >= 1; }));
    // The echo confirms the value as a device value, which travels no further.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(writesOf(*simulator, kLevelOfChannel0), 1u);
    onWorker([&] { EXPECT_DOUBLE_EQ(fader->getGain(), -6.0); });

    onWorker([&] {
        service<AmplifierService>().goOffline();
        service<DiscoveredDeviceService>().unload();
        service<AmplifierService>().removeAmplifier(amplifier->id());
    });
    discovery->stop();
}

} // namespace
} // namespace pelko::server::test
