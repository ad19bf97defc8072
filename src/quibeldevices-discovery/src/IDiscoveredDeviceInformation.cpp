#include <quibeldevices-discovery/IDiscoveredDeviceInformation.h>

namespace quibel::devices {

IDiscoveredDeviceInformation::IDiscoveredDeviceInformation()
    : m_lastSeen(std::chrono::system_clock::now())
{
}

IDiscoveredDeviceInformation::~IDiscoveredDeviceInformation() = default;

} // namespace quibel::devices
