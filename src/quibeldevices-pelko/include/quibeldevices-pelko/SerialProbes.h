#pragma once
// The two probes the server runs for discovered serial ports: reading what a newly found
// amplifier is (application or bootloader, device line, versions, serial number, name,
// hardware id and revision, standby support) and writing an identify request to one. Each runs
// on a short-lived thread of its own, because a serial port must be made and used on one
// thread; the caller blocks until it ends. Each claims its port while it uses it.

#include <quibeldevices-pelko/ConfigurationPreview.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <QThread>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quibel::devices {
class SerialDeviceDiscoveryService;
class SerialDeviceInformation;
} // namespace quibel::devices

namespace quibel::devices::pelko {

class QUIBELDEVICES_PELKO_EXPORT SerialProbes {
public:
    // USB ids of the amplifier's serial interface.
    static constexpr int PELKO_VENDOR_ID = 4617;
    static constexpr int PELKO_PRODUCT_ID = 13;

    // Fills the record of a newly found port; true once its port opened, whatever could be
    // read. False at once, the port untouched, for other vendor or product ids. A port this
    // user may not open is marked in the record (getAccessDenied).
    static bool getDeviceInformation(std::shared_ptr<SerialDeviceInformation> information);
    // The device node of a port name as the port list gives it ("ttyUSB0", or a full path).
    static std::string devicePath(const std::string& portName);
    // Writes the identify request to the amplifier listed under deviceName (a serial number),
    // or on the port deviceName; true when a running application acknowledged it.
    static bool findDevice(SerialDeviceDiscoveryService* service, std::string deviceName, FIND_PARAMS params);
};

// Reads what going online would write to a serial amplifier: its audible preset fingerprint,
// device setting, bridge and link switches, the fingerprints of the user presets named, and the
// preset itself when its fingerprint is not the one expected. The first read that gets no answer
// ends the reading (not answered).
class QUIBELDEVICES_PELKO_EXPORT ConfigurationRead : public QThread {
public:
    // The service may be null and is not owned.
    ConfigurationRead(SerialDeviceDiscoveryService* service, std::string deviceName, std::uint32_t expectedFingerprint,
                      std::vector<int> userPresets = {});
    ~ConfigurationRead() override;
    const HeldConfiguration& result() const { return m_result; }

protected:
    void run() override;

private:
    std::string m_deviceName;
    SerialDeviceDiscoveryService* m_service;
    std::uint32_t m_expected;
    std::vector<int> m_userPresets;
    HeldConfiguration m_result;
};

class QUIBELDEVICES_PELKO_EXPORT DeviceInformation : public QThread {
public:
    explicit DeviceInformation(std::shared_ptr<SerialDeviceInformation> information);
    ~DeviceInformation() override;
    bool result() const { return m_result; }

protected:
    void run() override;

private:
    std::shared_ptr<SerialDeviceInformation> m_information;
    bool m_result = false;
};

class QUIBELDEVICES_PELKO_EXPORT FindDevice : public QThread {
public:
    // The service may be null and is not owned.
    FindDevice(SerialDeviceDiscoveryService* service, std::string deviceName, const FIND_PARAMS& params);
    ~FindDevice() override;
    bool result() const { return m_result; }

protected:
    void run() override;

private:
    std::string m_deviceName;
    SerialDeviceDiscoveryService* m_service;
    FIND_PARAMS m_params;
    bool m_result = false;
};

} // namespace quibel::devices::pelko
