/*
 * Carries one device's values from the port scan to the subscribers, as strings, numbers and flags
 * that are stored unchecked. The discovery service fills in the port name and USB ids, passes the
 * record to its first-found slots, which can add what they read, and then decides from the serial
 * number and the access-denied flag whether to keep it.
 */
#pragma once
// One USB serial device: the port list's view of the port and what the driver's probe read.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <quibeldevices-discovery/IDiscoveredDeviceInformation.h>

#include <cstdint>
#include <string>

namespace quibel::devices {

class QUIBELDEVICES_SERIAL_EXPORT SerialDeviceInformation : public IDiscoveredDeviceInformation {
public:
    SerialDeviceInformation() = default;
    SerialDeviceInformation(const SerialDeviceInformation&) = default;
    SerialDeviceInformation& operator=(const SerialDeviceInformation&) = default;
    ~SerialDeviceInformation() override;

    // The string getters return references into the record, so they last only as long as it does
    // and show later changes.
    const std::string& getPortname() const { return m_portname; }
    const std::string& getPortlocation() const { return m_portlocation; }
    const std::string& getRole() const { return m_role; }
    const std::string& getSerialnumber() const { return m_serialnumber; }
    const std::string& getVendorid() const { return m_vendorid; }
    const std::string& getProductid() const { return m_productid; }
    const std::string& getVersion() const { return m_version; }
    bool getApplicationRunning() { return m_applicationRunning; }
    std::uint32_t getHardwareId() { return m_hardwareId; }
    std::uint32_t getHardwareRevision() { return m_hardwareRevision; }
    bool hasStandby() { return m_hasStandby; }
    // The probe found the device's port but may not open it (no permission for this user).
    bool getAccessDenied() const { return m_accessDenied; }

    void setPortname(const std::string& v) { m_portname = v; }
    void setPortlocation(const std::string& v) { m_portlocation = v; }
    void setRole(const std::string& v) { m_role = v; }
    // Set this before the service files the record: the serial number is part of its map key, and
    // a later change does not move the entry.
    void setSerialnumber(const std::string& v) { m_serialnumber = v; }
    // The service passes ids as decimal text, so 0x0403 arrives as "1027".
    void setVendorid(const std::string& v) { m_vendorid = v; }
    void setProductid(const std::string& v) { m_productid = v; }
    void setVersion(const std::string& v) { m_version = v; }
    void setApplicationRunning(bool v) { m_applicationRunning = v; }
    void setHasStandby(bool v) { m_hasStandby = v; }
    void setHardwareId(const std::uint32_t& v) { m_hardwareId = v; }
    void setHardwareRevision(const std::uint32_t& v) { m_hardwareRevision = v; }
    void setAccessDenied(bool v) { m_accessDenied = v; }

private:
    std::string m_portname;
    std::string m_portlocation;
    std::string m_role;
    std::string m_serialnumber;
    std::string m_vendorid;
    std::string m_productid;
    std::string m_version;
    // These defaults are what a record reports when no probe has set anything.
    bool m_applicationRunning = false;
    std::uint32_t m_hardwareId = 0;
    std::uint32_t m_hardwareRevision = 0;
    bool m_hasStandby = false;
    bool m_accessDenied = false;
};

} // namespace quibel::devices
