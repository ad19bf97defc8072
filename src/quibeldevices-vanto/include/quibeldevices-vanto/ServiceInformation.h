#pragma once
// One AES70 device found by DNS-SD: where it is reached and what it reported about itself.
// Records are shared between the device table, the information worker and the device sessions,
// so every field is guarded and every reader returns a copy.

#include <quibeldevices-discovery/IDiscoveredDeviceInformation.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class IOcp1ServiceBrowser;

namespace quibel::devices::vanto {

class QUIBELDEVICES_VANTO_EXPORT ServiceInformation : public IDiscoveredDeviceInformation {
public:
    ServiceInformation();
    ServiceInformation(std::string serviceName, std::string fullServiceName, std::string hostName,
                       std::string hostIpAddress, const std::string& deviceName, std::string serialNumber,
                       std::string role, std::uint16_t port, bool secure);
    ServiceInformation(const ServiceInformation& other);
    ServiceInformation(ServiceInformation&& other);
    ServiceInformation& operator=(const ServiceInformation& other);
    ServiceInformation& operator=(ServiceInformation&& other);
    ~ServiceInformation() override;

    std::string servicename() const;
    std::string fullservicename() const;
    std::string hostname() const;
    std::string hostipaddress() const;
    std::string role() const;
    std::string serialnumber() const;
    std::string modelguid() const;
    std::string modeldescription() const;
    std::uint16_t port() const;
    bool isSecure() const;
    bool isActive() const;
    // Whole seconds since the last setActive (or construction), on a steady clock.
    std::chrono::seconds lastActiveStateChange() const;
    // The system-clock stamp of that change in 100 ns units since 1970.
    std::int64_t lastActiveStateChangeStamp() const;

    void setRole(const std::string& role);
    void setSerialNumber(const std::string& serialNumber);
    void setModelDescription(const std::string& description);
    void setActive(bool active);
    // The two codes are received but not kept: the model GUID text stays empty.
    void setModelGUID(std::uint32_t manufacturerCode, std::uint32_t modelCode);
    // The device name of the base record, set and read under this record's guard.
    void setReportedDeviceName(const std::string& deviceName);
    std::string reportedDeviceName() const;

protected:
    // Copies the fields of other into this record; both guards are held.
    void assignFrom(const ServiceInformation& other);
    mutable std::recursive_mutex m_mutex;

private:
    std::string m_serviceName;
    std::string m_fullServiceName;
    std::string m_hostName;
    std::string m_hostIpAddress;
    std::string m_role;
    std::string m_serialNumber;
    std::string m_modelGuid;
    std::string m_modelDescription;
    std::uint16_t m_port = 0;
    bool m_secure = false;
    bool m_active = false;
    std::int64_t m_lastActiveStateChange = 0;
    std::chrono::steady_clock::time_point m_lastActiveStateChangeSteady;
};

// A service record with what opening an OCP.1 session to it needs.
class QUIBELDEVICES_VANTO_EXPORT OcaServiceInformation : public ServiceInformation {
public:
    OcaServiceInformation();
    explicit OcaServiceInformation(std::string serviceName);
    OcaServiceInformation(std::uint32_t networkObjectNumber, IOcp1ServiceBrowser* browser, std::string serviceName,
                          std::string fullServiceName, std::string hostName, std::string hostIpAddress,
                          const std::string& deviceName, std::string serialNumber, std::string role,
                          std::uint16_t port, bool secure);
    OcaServiceInformation(const OcaServiceInformation& other);
    OcaServiceInformation(OcaServiceInformation&& other);
    OcaServiceInformation& operator=(const OcaServiceInformation& other);
    OcaServiceInformation& operator=(OcaServiceInformation&& other);
    ~OcaServiceInformation() override;

    std::uint32_t networkobjectnumber() const;
    // The browser that found the device; not owned.
    IOcp1ServiceBrowser* servicebrowser() const;

private:
    std::uint32_t m_networkObjectNumber = 0;
    IOcp1ServiceBrowser* m_serviceBrowser = nullptr;
};

} // namespace quibel::devices::vanto
