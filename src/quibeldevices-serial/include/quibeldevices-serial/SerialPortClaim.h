#pragma once
// One owner of a serial port at a time in this process: the discovery's probe, a reading before
// going online, an identify request and a driver's connect each claim the port for as long as
// they open and use it, so none of them finds it taken by another and mistakes that for an
// amplifier that is not there.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <chrono>
#include <functional>
#include <string>

namespace quibel::devices {

class QUIBELDEVICES_SERIAL_EXPORT SerialPortClaim {
public:
    // Waits up to patience for the port ("ttyUSB0" or its device path, or the path the discovery
    // listed a simulated port under), or until abandon (when given) says to stop waiting.
    SerialPortClaim(const std::string& portName, std::chrono::milliseconds patience,
                    const std::function<bool()>& abandon = {});
    ~SerialPortClaim();
    SerialPortClaim(const SerialPortClaim&) = delete;
    SerialPortClaim& operator=(const SerialPortClaim&) = delete;

    bool owned() const { return m_owned; }

    // The patience of a caller that opens the port once and reads a few parameters: longer than
    // another owner's open, welcome and one time-out.
    static constexpr std::chrono::milliseconds kPatience{15000};

private:
    std::string m_key;
    bool m_owned = false;
};

} // namespace quibel::devices
