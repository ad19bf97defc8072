#pragma once
// The serial port list, behind an interface so tests can supply their own ports.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quibel::devices {

struct SerialPortDescription {
    std::string portName;
    std::string description;
    std::string manufacturer;
    bool hasVendorIdentifier = false;
    std::uint16_t vendorIdentifier = 0;
    bool hasProductIdentifier = false;
    std::uint16_t productIdentifier = 0;
    bool busy = false;
};

class QUIBELDEVICES_SERIAL_EXPORT ISerialPortEnumerator {
public:
    virtual ~ISerialPortEnumerator();
    virtual std::vector<SerialPortDescription> availablePorts() = 0;
    // The system reported a change of its ports: the next list must not come from anything kept.
    virtual void portsChanged();
};

// The manufacturer text of the ports behind which a simulated amplifier runs.
QUIBELDEVICES_SERIAL_EXPORT extern const char* const kSimulatedPortManufacturer;
// Names the simulated ports: device paths (pseudo terminals) separated by ':'.
QUIBELDEVICES_SERIAL_EXPORT extern const char* const kSimulatedPortsVariable;

// The per-user settings file of the serial ports, whose line SimulatedPorts= names them too.
QUIBELDEVICES_SERIAL_EXPORT std::string defaultSerialSettingsFile();
// The simulated ports: the environment variable when set, else the settings file's line.
QUIBELDEVICES_SERIAL_EXPORT std::vector<std::string> simulatedPortPaths(const std::string& settingsFile = defaultSerialSettingsFile());

// The system's ports through QSerialPortInfo (udev on Linux), then the simulated ports that
// exist, with the simulation's manufacturer text and no USB ids.
// Reading the udev list costs far more than anything else an idle program does, so the list is
// kept while the kernel's tty entries stay as they were and no change was reported, for at most
// keptAtMost, so that a change udev made without telling still shows; whether a port is busy is
// read at every call.
class QUIBELDEVICES_SERIAL_EXPORT QtSerialPortEnumerator : public ISerialPortEnumerator {
public:
    explicit QtSerialPortEnumerator(std::vector<std::string> simulatedPaths = {},
                                    std::chrono::milliseconds keptAtMost = std::chrono::minutes(1));
    ~QtSerialPortEnumerator() override;
    std::vector<SerialPortDescription> availablePorts() override;
    void portsChanged() override;

private:
    struct Kept;
    std::unique_ptr<Kept> m_kept;
    std::chrono::milliseconds m_keptAtMost;
    std::vector<std::string> m_simulatedPaths;
    std::set<std::string> m_reported; // paths whose absence is logged already
};

} // namespace quibel::devices
