#pragma once
// A serial discovery over ports the test names, without hot-plug, a wait for what its thread or
// a driver thread brings about, and a simulated amplifier that holds what its driver holds.

#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelko::server::test {

class NamedPorts : public quibel::devices::ISerialPortEnumerator {
public:
    explicit NamedPorts(std::vector<std::string> names) : m_names(std::move(names)) {}
    std::vector<quibel::devices::SerialPortDescription> availablePorts() override
    {
        std::vector<quibel::devices::SerialPortDescription> ports;
        for (const std::string& name : m_names) {
            quibel::devices::SerialPortDescription port;
            port.portName = name;
            port.hasVendorIdentifier = port.hasProductIdentifier = true;
            port.vendorIdentifier = quibel::devices::pelko::SerialProbes::PELKO_VENDOR_ID;
            port.productIdentifier = quibel::devices::pelko::SerialProbes::PELKO_PRODUCT_ID;
            ports.push_back(port);
        }
        return ports;
    }

private:
    std::vector<std::string> m_names;
};

class NoHotplug : public quibel::devices::IDeviceNotifier {
public:
    void install(boost::asio::io_service&, std::function<void()>) override {}
    void remove() override {}
};

// Scans once at its start, then every scanPeriod (by default not again within a test).
inline std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService>
discoveryOver(std::vector<std::string> names, std::chrono::milliseconds scanPeriod = std::chrono::hours(1))
{
    return std::make_shared<quibel::devices::SerialDeviceDiscoveryService>(
        std::make_shared<NamedPorts>(std::move(names)), std::make_shared<NoHotplug>(), scanPeriod);
}

inline bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// The simulated amplifier holds the presets the driver holds, so none crosses the link.
template <typename Simulator, typename Driver>
void holdDriverPresets(Simulator& simulator, Driver& driver)
{
    simulator.setRecord(7, 0, driver.audiblepreset());
    for (unsigned int i = 0; i < 50; ++i)
        simulator.setRecord(13, i, driver.userpreset(i));
    for (unsigned int j = 0; j < 18; ++j)
        simulator.setRecord(14, j, driver.factorypreset(j));
}

} // namespace pelko::server::test
