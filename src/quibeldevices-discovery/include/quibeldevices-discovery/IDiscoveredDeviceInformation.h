#pragma once
// What is known of one found device; shared between a discovery service and its subscribers.

#include <quibeldevices-discovery/quibeldevices-discovery_export.h>

#include <boost/uuid/uuid.hpp>

#include <chrono>
#include <string>

namespace quibel::devices {

class QUIBELDEVICES_DISCOVERY_EXPORT IDiscoveredDeviceInformation {
public:
    IDiscoveredDeviceInformation();
    IDiscoveredDeviceInformation(const IDiscoveredDeviceInformation&) = default;
    IDiscoveredDeviceInformation& operator=(const IDiscoveredDeviceInformation&) = default;
    virtual ~IDiscoveredDeviceInformation();

    const boost::uuids::uuid& id() const { return m_id; }
    const std::string& getDeviceName() const { return m_deviceName; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getManufacturer() const { return m_manufacturer; }
    const std::string& getDeviceType() const { return m_deviceType; }
    std::chrono::system_clock::time_point getLastSeen() const { return m_lastSeen; }

    void setId(const boost::uuids::uuid& id) { m_id = id; }
    void setDeviceName(const std::string& v) { m_deviceName = v; }
    void setDescription(const std::string& v) { m_description = v; }
    void setManufacturer(const std::string& v) { m_manufacturer = v; }
    void setDeviceType(const std::string& v) { m_deviceType = v; }
    void setLastSeen(const std::chrono::system_clock::time_point& t) { m_lastSeen = t; }

private:
    boost::uuids::uuid m_id{};
    std::string m_deviceName;
    std::string m_description;
    std::string m_manufacturer;
    std::string m_deviceType;
    std::chrono::system_clock::time_point m_lastSeen;
};

} // namespace quibel::devices
