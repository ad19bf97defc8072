// A real driver made by the amplifier service goes online against the pty amplifier simulator
// and offline again.

#include "DriverFixture.h"
#include "../service/InjectedPorts.h"

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>

#include <gtest/gtest.h>

#include <atomic>

namespace pelko::server::test {
namespace {

using quibel::devices::tbx::sim::PtyAmplifierSimulator;
using namespace quibel::devices;

class AmplifierOnlineTest : public DriverTest {
protected:
    void SetUp() override
    {
        // The flag is set before the base SetUp runs, so the base already sees it when it prepares
        // the services; set afterwards, it would come too late for that step.
        fakeDrivers = false;
        DriverTest::SetUp();
    }
};

TEST_F(AmplifierOnlineTest, GoingOnlineConnectsTheDriverAndOfflineDisconnectsIt)
{
    const std::string link = dir.file("ttyAMP");
    const auto simulator = PtyAmplifierSimulator::atLink(link);
    ASSERT_TRUE(simulator);
    const auto discovery = discoveryOver({link});
    // Latches: found || added keeps it true even if a removal is reported later. It is atomic
    // because the callback may run on another thread than the one polling it.
    std::atomic<bool> found{false};
    // A device is accepted only if it is a serial one and DriverService recognises it; a failed
    // cast gives null, which ends the check before the lookup.
    auto probe = discovery->onFirstDeviceFound([](const DiscoveredDevicePtr& device) {
        const auto serial = std::dynamic_pointer_cast<SerialDeviceInformation>(device);
        return serial && DriverService::getDeviceInformation(serial);
    });
    auto status = discovery->onDeviceStatusChanged([&](const DiscoveredDevicePtr&, bool added) { found = found || added; });
    // The driver service gets its discovery before start(), so it is in place when the first
    // device is reported.
    onWorker([&] { service<DriverService>().setDiscoveryService(discovery); });
    discovery->start();
    ASSERT_TRUE(eventually([&] { return found.load(); }));
    Amplifier* amplifier = nullptr;
    std::shared_ptr<ServerPelkoDriver> driver;
    onWorker([&] {
        auto& amplifiers = service<AmplifierService>();
        amplifier = amplifiers.createAmplifier("", USB_TBX);
        amplifiers.setSerialNumber(amplifier, simulator->identity().serial);
        driver = std::dynamic_pointer_cast<ServerPelkoDriver>(amplifiers.findDriver(amplifier));
        ASSERT_TRUE(driver);
        holdDriverPresets(*simulator, *driver);
        amplifiers.goOnline(true);
    });
    // An ASSERT inside the lambda returns from the lambda alone, so the check is repeated here to
    // end the test before driver is dereferenced.
    ASSERT_TRUE(driver);
    EXPECT_TRUE(eventually([&] { return driver->state == quibel::devices::common::ONLINE; }));
    // A connected driver refuses an update and stays connected.
    EXPECT_FALSE(driver->updateFirmware(std::string(300, 'x')));
    EXPECT_EQ(driver->state, quibel::devices::common::ONLINE);
    onWorker([&] { service<AmplifierService>().goOffline(); });
    EXPECT_TRUE(eventually([&] { return driver->state == quibel::devices::common::OFFLINE; }));
    onWorker([&] { service<AmplifierService>().removeAmplifier(amplifier->id()); });
    // Gives up the test's own reference once the service has removed the amplifier and before
    // discovery stops.
    driver.reset();
    discovery->stop();
    probe.disconnect();
    status.disconnect();
}

} // namespace
} // namespace pelko::server::test
