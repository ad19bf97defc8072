#pragma once
// The serial half of the amplifier driver: the one port its serial objects share, the texts of
// the amplifier's welcome message, the state signal, and the TBX link operations (opening,
// parameter frames, the answer and welcome readers), which block the thread that owns the port.

#include <quibeldevices-pelko/Device.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <boost/signals2/signal.hpp>

#include <QThread>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class QSerialPort;

namespace quibel::devices {
class SerialDeviceDiscoveryService;
}

namespace quibel::devices::tbx {

class QUIBELDEVICES_PELKO_EXPORT TBXDevice : public common::Device, public AmplifierDevice, public QThread {
public:
    using StateSignal = boost::signals2::signal<void(common::State, std::string, float)>;
    using SerialPortPtr = std::shared_ptr<QSerialPort>;

    explicit TBXDevice(const boost::uuids::uuid& id);
    ~TBXDevice() override;

    boost::signals2::connection onDeviceStateChanged(const StateSignal::slot_type& slot);
    // Not owned; null is allowed. The service must outlive the device.
    virtual void registerSerialService(SerialDeviceDiscoveryService* service);

    // The device and version lines of the last welcome message read by Connect.
    std::string deviceName() const;
    std::string deviceVersion() const;

    // 19200 baud, 8N1, no flow control, then the DTR edge; false for an open or unopenable port.
    static bool openSerialport(SerialPortPtr port, std::string portName);
    static bool closeSerialport(SerialPortPtr port);
    static bool WriteTBXMessage(SerialPortPtr port, std::uint16_t address, char* frame, int size, int timeout);
    // n above 65535 (or negative) is refused without writing; a null payload sends n zeros.
    static bool WriteTBXParameter(SerialPortPtr port, std::uint16_t address, std::uint32_t objectId,
                                  std::uint32_t subIndex, char* payload, int n, int timeout);
    static bool RequestTBXParameter(SerialPortPtr port, std::uint16_t address, std::uint32_t objectId,
                                    std::uint32_t subIndex, char* unused, int unusedSize, int timeout);
    // Waits for one acceptable answer; a read answer's first `length` value bytes go to buffer.
    static bool ReadTBXMessage(SerialPortPtr port, std::uint16_t address, std::uint32_t objectId,
                               std::uint32_t subIndex, char* buffer, int length, int timeout);
    // The time-out applies to each wait for data; `version` changes only when the message has it.
    static bool ReadWelcomeMessage(SerialPortPtr port, std::string& device, std::string& version, int timeout);

    StateSignal stateSignal;
    // Created by the run loop before its first Connect; shared with every serial object.
    SerialPortPtr serialPort;
    std::string firmwareImage;
    SerialDeviceDiscoveryService* serialService = nullptr;

protected:
    // Opens the amplifier's port and reads its welcome message; on failure the port is closed again.
    virtual bool Connect(std::string connection, int productId, int vendorId);
    // Keeps the welcome lines read outside Connect (the firmware update's).
    void setWelcomeLines(const std::string& device, const std::string& version);

private:
    // The welcome texts are written by the driver thread and read by the server's.
    mutable std::mutex m_welcomeMutex;
    std::string m_deviceName;
    std::string m_deviceVersion;
};

} // namespace quibel::devices::tbx
