#pragma once
// Finds amplifiers on USB serial ports: scans at start, every scan period and on hot-plug,
// offers each candidate port to the probe and announces the devices that answered.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <quibeldevices-discovery/IDeviceDiscoveryService.h>
#include <quibeldevices-serial/DeviceNotificationWindow.h>
#include <quibeldevices-serial/EventLoop.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>
#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace quibel::devices {

namespace detail {
// Emits to every slot even when one throws: the throw is logged and the others still run.
struct LastValueNoThrow {
    using result_type = boost::optional<bool>;
    template <typename It>
    result_type operator()(It first, It last) const;
};
struct AllSlotsNoThrow {
    using result_type = void;
    template <typename It>
    void operator()(It first, It last) const;
};
QUIBELDEVICES_SERIAL_EXPORT void logSlotFailure(const char* what);
} // namespace detail

class QUIBELDEVICES_SERIAL_EXPORT SerialDeviceDiscoveryService : public IDeviceDiscoveryService {
public:
    using Key = std::tuple<std::string, std::string, std::string>; // serial number, product id, vendor id

    SerialDeviceDiscoveryService();
    SerialDeviceDiscoveryService(std::shared_ptr<ISerialPortEnumerator> enumerator,
                                 std::shared_ptr<IDeviceNotifier> notifier,
                                 std::chrono::milliseconds scanPeriod = std::chrono::seconds(5));
    ~SerialDeviceDiscoveryService() override;

    void start() noexcept;
    void stop();

    boost::signals2::connection onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept override;
    boost::signals2::connection onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept override;
    virtual std::shared_ptr<SerialDeviceInformation> getServiceInformation(const Key& key);

    // Manufacturer text of the virtual null-modem driver whose ports carry the simulated
    // amplifier; empty (the default) turns simulation off.
    void setSimulatedPortManufacturer(const std::string& manufacturer);

private:
    struct Entry {
        std::shared_ptr<SerialDeviceInformation> record;
        bool seen = false;
    };

    void checkPorts() noexcept;
    void addService(const std::shared_ptr<SerialDeviceInformation>& record) noexcept;
    void armScanTimer();

    std::recursive_mutex m_mutex;
    std::shared_ptr<ISerialPortEnumerator> m_enumerator;
    std::shared_ptr<IDeviceNotifier> m_notifier;
    std::chrono::milliseconds m_scanPeriod;
    std::string m_simulatedManufacturer;
    EventLoop m_eventLoop;
    boost::asio::steady_timer m_scanTimer;
    boost::signals2::signal<bool(const DiscoveredDevicePtr&), detail::LastValueNoThrow> m_firstFound;
    boost::signals2::signal<void(const DiscoveredDevicePtr&, bool), detail::AllSlotsNoThrow> m_status;
    std::map<Key, Entry> m_devices;
    bool m_started = false;
};

template <typename It>
detail::LastValueNoThrow::result_type detail::LastValueNoThrow::operator()(It first, It last) const
{
    result_type result;
    for (; first != last; ++first) {
        try {
            result = *first;
        } catch (const std::exception& e) {
            logSlotFailure(e.what());
        } catch (...) {
            logSlotFailure("unknown exception");
        }
    }
    return result;
}

template <typename It>
void detail::AllSlotsNoThrow::operator()(It first, It last) const
{
    for (; first != last; ++first) {
        try {
            *first;
        } catch (const std::exception& e) {
            logSlotFailure(e.what());
        } catch (...) {
            logSlotFailure("unknown exception");
        }
    }
}

} // namespace quibel::devices
