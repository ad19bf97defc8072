#pragma once
// The serial port list, behind an interface so tests can supply their own ports.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <cstdint>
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
};

// The system's ports through QSerialPortInfo (udev on Linux).
class QUIBELDEVICES_SERIAL_EXPORT QtSerialPortEnumerator : public ISerialPortEnumerator {
public:
    std::vector<SerialPortDescription> availablePorts() override;
};

} // namespace quibel::devices
