// A real driver made by the amplifier service goes online against the pty amplifier simulator
// and offline again.

#include "DriverFixture.h"

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>
#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace pelko::server::test {
namespace {

using quibel::devices::tbx::sim::PtyAmplifierSimulator;
using namespace quibel::devices;

// The simulator's link listed as a USB port of the amplifier.
class OnePort : public ISerialPortEnumerator {
public:
    explicit OnePort(std::string name) : m_name(std::move(name)) {}
    std::vector<SerialPortDescription> availablePorts() override
    {
        SerialPortDescription port;
        port.portName = m_name;
        port.hasVendorIdentifier = port.hasProductIdentifier = true;
        port.vendorIdentifier = quibel::devices::pelko::SerialProbes::PELKO_VENDOR_ID;
        port.productIdentifier = quibel::devices::pelko::SerialProbes::PELKO_PRODUCT_ID;
        return {port};
    }

private:
    std::string m_name;
};

class NoHotplug : public IDeviceNotifier {
public:
    void install(boost::asio::io_service&, std::function<void()>) override {}
    void remove() override {}
};

bool eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class AmplifierOnlineTest : public DriverTest {
protected:
    void SetUp() override
    {
        fakeDrivers = false;
        DriverTest::SetUp();
    }
};

TEST_F(AmplifierOnlineTest, GoingOnlineConnectsTheDriverAndOfflineDisconnectsIt)
{
    const std::string link = dir.file("ttyAMP");
    const auto simulator = PtyAmplifierSimulator::atLink(link);
    ASSERT_TRUE(simulator);
    const auto discovery = std::make_shared<SerialDeviceDiscoveryService>(
        std::make_shared<OnePort>(link), std::make_shared<NoHotplug>(), std::chrono::hours(1));
    std::atomic<bool> found{false};
    auto probe = discovery->onFirstDeviceFound([](const DiscoveredDevicePtr& device) {
        const auto serial = std::dynamic_pointer_cast<SerialDeviceInformation>(device);
        return serial && DriverService::getDeviceInformation(serial);
    });
    auto status = discovery->onDeviceStatusChanged([&](const DiscoveredDevicePtr&, bool added) { found = found || added; });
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
        // The amplifier holds what the driver holds, so no preset crosses the link.
        simulator->setRecord(7, 0, driver->audiblepreset());
        for (unsigned int i = 0; i < 50; ++i)
            simulator->setRecord(13, i, driver->userpreset(i));
        for (unsigned int j = 0; j < 18; ++j)
            simulator->setRecord(14, j, driver->factorypreset(j));
        amplifiers.goOnline(true);
    });
    ASSERT_TRUE(driver);
    EXPECT_TRUE(eventually([&] { return driver->state == quibel::devices::common::ONLINE; }));
    // A connected driver refuses an update and stays connected.
    EXPECT_FALSE(driver->updateFirmware(std::string(300, 'x')));
    EXPECT_EQ(driver->state, quibel::devices::common::ONLINE);
    onWorker([&] { service<AmplifierService>().goOffline(); });
    EXPECT_TRUE(eventually([&] { return driver->state == quibel::devices::common::OFFLINE; }));
    onWorker([&] { service<AmplifierService>().removeAmplifier(amplifier->id()); });
    driver.reset();
    discovery->stop();
    probe.disconnect();
    status.disconnect();
}

} // namespace
} // namespace pelko::server::test
