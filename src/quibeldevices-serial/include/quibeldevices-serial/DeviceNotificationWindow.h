#pragma once
// Hot-plug notification of serial ports arriving and leaving.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <boost/asio/io_service.hpp>

#include <functional>
#include <memory>
#include <mutex>

namespace quibel::devices {

// What the discovery service needs of a hot-plug source: a callback called on the
// discovery loop's thread when a port arrives or leaves.
class QUIBELDEVICES_SERIAL_EXPORT IDeviceNotifier {
public:
    virtual ~IDeviceNotifier();
    // Replaces any callback installed before; events are read on the given loop.
    virtual void install(boost::asio::io_service& loop, std::function<void()> callback) = 0;
    // After it returns, the callback is never called again.
    virtual void remove() = 0;
};

// A libudev monitor on the tty subsystem: "add" and "remove" events of ports
// call the callback. Without udev (no netlink socket) it stays silent and the
// periodic scan still finds ports.
class QUIBELDEVICES_SERIAL_EXPORT DeviceNotificationWindow : public IDeviceNotifier {
public:
    DeviceNotificationWindow();
    ~DeviceNotificationWindow() override;

    void install(boost::asio::io_service& loop, std::function<void()> callback) override;
    void remove() override;

    // Handles one udev action for a port; public so the event texts can be checked.
    void handleEvent(const std::string& action, const std::string& portName);

private:
    struct Monitor;
    void armWait(const std::weak_ptr<Monitor>& monitor);
    std::mutex m_mutex;
    std::function<void()> m_callback;
    std::shared_ptr<Monitor> m_monitor;
};

} // namespace quibel::devices
