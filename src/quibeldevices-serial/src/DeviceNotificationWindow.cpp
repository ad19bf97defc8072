/*
 * Turns udev's reports of tty devices that come and go into calls of one callback. install() opens
 * a udev monitor and waits for it on the caller's io_service; each wait handles one event and arms
 * the next. remove() clears the callback and drops the monitor, which ends that chain. Where udev
 * cannot be used, install() logs a warning and arms no wait.
 */
#include <quibeldevices-serial/DeviceNotificationWindow.h>

#include <quibelcommon-log/Log.h>

#include <QDebug>

#include <boost/asio/posix/stream_descriptor.hpp>

#include <libudev.h>
#include <unistd.h>

namespace quibel::devices {

IDeviceNotifier::~IDeviceNotifier() = default;

// Takes over one reference to the udev context and one to the monitor, and releases both in its
// destructor.
struct DeviceNotificationWindow::Monitor {
    // The descriptor gets a duplicate because asio closes the number it owns and libudev closes
    // its own; sharing one would close it twice.
    Monitor(boost::asio::io_service& io, udev* u, udev_monitor* m)
        : udevContext(u)
        , monitor(m)
        , descriptor(io, ::dup(udev_monitor_get_fd(m)))
    {
    }
    ~Monitor()
    {
        boost::system::error_code ignored;
        descriptor.close(ignored);
        udev_monitor_unref(monitor);
        udev_unref(udevContext);
    }
    udev* udevContext;
    udev_monitor* monitor;
    boost::asio::posix::stream_descriptor descriptor;
};

DeviceNotificationWindow::DeviceNotificationWindow() = default;

DeviceNotificationWindow::~DeviceNotificationWindow()
{
    remove();
}

void DeviceNotificationWindow::install(boost::asio::io_service& loop, std::function<void()> callback)
{
    // This comes before the lock because remove() takes the same non-recursive mutex.
    remove();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);

    udev* u = udev_new();
    if (!u) {
        QB_LOG_WARNING << "no udev: serial ports are found by the periodic scan only";
        return;
    }
    // The "udev" source reports a device after udev's rules have run, when its node and properties
    // are ready.
    udev_monitor* m = udev_monitor_new_from_netlink(u, "udev");
    if (!m || udev_monitor_filter_add_match_subsystem_devtype(m, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(m) < 0) {
        QB_LOG_WARNING << "no udev monitor: serial ports are found by the periodic scan only";
        if (m)
            udev_monitor_unref(m);
        udev_unref(u);
        return;
    }
    auto monitor = std::make_shared<Monitor>(loop, u, m);
    m_monitor = monitor;

    armWait(monitor);
}

void DeviceNotificationWindow::armWait(const std::weak_ptr<Monitor>& weak)
{
    // The wait holds the monitor weakly: remove() drops it and the chain ends.
    auto mon = weak.lock();
    if (!mon)
        return;
    mon->descriptor.async_wait(boost::asio::posix::stream_descriptor::wait_read,
                               [this, weak](const boost::system::error_code& ec) {
                                   // The local shared_ptr keeps the monitor alive for this event
                                   // even if remove() runs meanwhile.
                                   auto mon = weak.lock();
                                   if (ec || !mon)
                                       return;
                                   // Takes one event per wake-up; if more are queued, the
                                   // descriptor is still readable and the next wait ends at once.
                                   if (udev_device* dev = udev_monitor_receive_device(mon->monitor)) {
                                       const char* action = udev_device_get_action(dev);
                                       const char* name = udev_device_get_sysname(dev);
                                       handleEvent(action ? action : "", name ? name : "");
                                       udev_device_unref(dev);
                                   }
                                   armWait(weak);
                               });
}

void DeviceNotificationWindow::remove()
{
    // The monitor is moved out under the lock, but cancelled and released after it.
    std::shared_ptr<Monitor> monitor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = nullptr;
        monitor.swap(m_monitor);
    }
    if (monitor) {
        boost::system::error_code ignored;
        monitor->descriptor.cancel(ignored);
    }
}

void DeviceNotificationWindow::handleEvent(const std::string& action, const std::string& portName)
{
    std::function<void()> callback;
    if (action == "add") {
        qDebug() << "system detected a new port" << portName.c_str();
    } else if (action == "remove") {
        qDebug() << "system lost port" << portName.c_str();
    } else {
        return;
    }
    {
        // The callback is copied under the lock and called outside it, so it may itself call
        // remove() without a deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        callback = m_callback;
    }
    if (callback)
        callback();
}

} // namespace quibel::devices
