/*
 * Keeps a map of the serial devices found and tells subscribers of each arrival and departure. A
 * scan clears the seen marks, offers each candidate port to the first-found slots, adds or marks
 * what is there, removes the entries left unmarked and arms the timer for the next scan. The first
 * scan runs in the caller of start(), later ones on the event loop's thread. m_mutex guards the
 * map; it is held while status slots run, but the scan does not hold it while it probes a port.
 */
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>

#include <quibelcommon-log/Log.h>

#include <boost/uuid/random_generator.hpp>

namespace quibel::devices {

namespace {

const char* const kSimulatedVendorId = "4617";
const char* const kSimulatedProductId = "13";
const char* const kSimulatedDescription = "Amplifier Simulation";

// The generator is seeded once, at the first call, and is not safe for concurrent use, hence the
// mutex.
boost::uuids::uuid newDeviceId()
{
    static std::mutex mutex;
    static boost::uuids::random_generator_mt19937 generator;
    std::lock_guard<std::mutex> lock(mutex);
    return generator();
}

} // namespace

void detail::logSlotFailure(const char* what)
{
    QB_LOG_ERROR << "a device discovery subscriber failed: " << what;
}

SerialDeviceDiscoveryService::SerialDeviceDiscoveryService()
    : SerialDeviceDiscoveryService(std::make_shared<QtSerialPortEnumerator>(simulatedPortPaths()),
                                   std::make_shared<DeviceNotificationWindow>())
{
    // Only this constructor turns simulation on; the one it delegates to leaves the text empty.
    m_simulatedManufacturer = kSimulatedPortManufacturer;
}

// The scan timer uses the event loop's io_service, so m_eventLoop must stay declared before
// m_scanTimer: it is then built first and destroyed last.
SerialDeviceDiscoveryService::SerialDeviceDiscoveryService(std::shared_ptr<ISerialPortEnumerator> enumerator,
                                                           std::shared_ptr<IDeviceNotifier> notifier,
                                                           std::chrono::milliseconds scanPeriod)
    : m_enumerator(std::move(enumerator))
    , m_notifier(std::move(notifier))
    , m_scanPeriod(scanPeriod)
    , m_scanTimer(m_eventLoop.loop())
{
}

SerialDeviceDiscoveryService::~SerialDeviceDiscoveryService()
{
    // The loop's handlers hold a plain this, so its thread must have ended before the members go.
    stop();
}

void SerialDeviceDiscoveryService::setSimulatedPortManufacturer(const std::string& manufacturer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_simulatedManufacturer = manufacturer;
}

void SerialDeviceDiscoveryService::start() noexcept
{
    if (m_started)
        return;
    m_started = true;
    // Scanning before the loop starts means that the ports present now are handled when start()
    // returns, and that the scan timer is armed before another thread can touch it.
    checkPorts();
    m_eventLoop.start();
    if (m_notifier) {
        // Only posts: the timer is touched on the loop's thread alone.
        auto& io = m_eventLoop.loop();
        // Moving the expiry cancels the pending wait, and its handler then scans at once.
        // portsChanged() runs on the loop's thread too, the one that does the later scans, so the
        // enumerator is not used from two threads.
        m_notifier->install(io, [this, &io] {
            io.post([this] {
                m_enumerator->portsChanged();
                m_scanTimer.expires_at(boost::asio::steady_timer::clock_type::now());
            });
        });
    }
}

void SerialDeviceDiscoveryService::stop()
{
    // The callback goes first, so no notification reaches a stopped service.
    if (m_notifier)
        m_notifier->remove();
    m_eventLoop.stop();
}

boost::signals2::connection
SerialDeviceDiscoveryService::onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept
{
    // Replay and connect under one lock, so no change in between is missed.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A slot that throws during the replay is not connected, and the caller gets an empty
    // connection. With two devices known, a new subscriber is first called twice with true.
    try {
        for (const auto& [key, entry] : m_devices)
            slot(entry.record, true);
        return m_status.connect(slot);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "refused a device status subscriber: " << e.what();
    } catch (...) {
        QB_LOG_ERROR << "refused a device status subscriber";
    }
    return {};
}

// There is no replay here: a slot connected after a scan is first called for the candidates of the
// next one.
boost::signals2::connection
SerialDeviceDiscoveryService::onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept
{
    try {
        return m_firstFound.connect(slot);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "refused a first-device-found subscriber: " << e.what();
    }
    return {};
}

// Gives nullptr for an unknown key; otherwise the caller shares the record with the map and does
// not get a copy.
std::shared_ptr<SerialDeviceInformation> SerialDeviceDiscoveryService::getServiceInformation(const Key& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_devices.find(key);
    return it == m_devices.end() ? nullptr : it->second.record;
}

void SerialDeviceDiscoveryService::checkPorts() noexcept
{
    try {
        std::string simulatedManufacturer;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            // Whatever this scan does not mark again is removed at its end.
            for (auto& [key, entry] : m_devices)
                entry.seen = false;
            simulatedManufacturer = m_simulatedManufacturer;
        }

        for (const SerialPortDescription& port : m_enumerator->availablePorts()) {
            // A simulated port needs both the manufacturer text and a zero product id, so a USB
            // device with the same text but a real id is still handled as USB.
            const bool simulated = !simulatedManufacturer.empty() && port.manufacturer == simulatedManufacturer
                && port.productIdentifier == 0;
            if (!(port.hasVendorIdentifier && port.hasProductIdentifier) && !simulated)
                continue;

            auto record = std::make_shared<SerialDeviceInformation>();
            record->setProductid(std::to_string(port.productIdentifier));
            record->setVendorid(std::to_string(port.vendorIdentifier));
            record->setDescription(port.description);
            record->setPortname(port.portName);
            if (simulated) {
                record->setProductid(kSimulatedProductId);
                record->setVendorid(kSimulatedVendorId);
                record->setDescription(kSimulatedDescription);
            }

            // Whether the probe opened the port; without a probe nothing says it did not.
            const auto opened = m_firstFound(record);
            const bool portOpened = !opened || *opened;

            // A simulated port that its driver holds keeps its device, as a busy USB port does.
            // An amplifier whose port this user may not open is known too, so the user is told.
            if (!record->getSerialnumber().empty() || (simulated && !port.busy && portOpened)
                || record->getAccessDenied()) {
                addService(record);
            } else if (port.busy || !portOpened) {
                // The driver holds the port open, or another user of it did while it was probed
                // (a reading before going online): its device is still there.
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                // No serial number was read, so the key is unknown and the port name has to
                // identify the entry. A USB port that was opened, is not busy and gave no serial
                // number gets no mark, and its earlier device is removed below.
                for (auto& [key, entry] : m_devices) {
                    if (entry.record->getPortname() == port.portName)
                        entry.seen = true;
                }
            }
        }

        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (it->second.seen) {
                ++it;
                continue;
            }
            // This copy keeps the record alive past the erase. Erasing first means that a slot
            // asking getServiceInformation() no longer finds the device.
            const auto record = it->second.record;
            BOOST_LOG_SEV(common::log::globalDefaultLogger(), common::log::DEBUG)
                << "[quibel::devices::SerialDeviceDiscoveryService::checkPorts] removing pelko device "
                << record->getPortname();
            it = m_devices.erase(it);
            m_status(record, false);
        }
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "serial port scan failed: " << e.what();
    }
    // Stands outside the try so that a failed scan is still followed by another. A throw while
    // listing or probing skips the removal, and the known devices stay.
    armScanTimer();
}

void SerialDeviceDiscoveryService::armScanTimer()
{
    try {
        // The period counts from the end of a scan, so a slow probe delays the next scan and does
        // not overlap with it.
        m_scanTimer.expires_after(m_scanPeriod);
        m_scanTimer.async_wait([this](const boost::system::error_code& ec) {
            // A reset (hot-plug) ends the wait early and scans too; only the stop of the loop does not.
            if (ec == boost::asio::error::operation_aborted && m_eventLoop.loop().stopped())
                return;
            checkPorts();
        });
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "cannot arm the serial scan timer: " << e.what();
    }
}

void SerialDeviceDiscoveryService::addService(const std::shared_ptr<SerialDeviceInformation>& record) noexcept
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    try {
        // The key is built after the probe. A simulated port whose slots set no serial number gets
        // ("", "13", "4617").
        Key key{record->getSerialnumber(), record->getProductid(), record->getVendorid()};
        auto it = m_devices.find(key);
        if (it == m_devices.end()) {
            record->setId(newDeviceId());
            // The entry is stored before the signal, so a slot can already look the device up; the
            // mutex is recursive, which lets it do so on this thread.
            m_devices.emplace(key, Entry{record, true});
            m_status(record, true);
            BOOST_LOG_SEV(common::log::globalDefaultLogger(), common::log::DEBUG)
                << "[quibel::devices::SerialDeviceDiscoveryService::addService] adding pelko device "
                << record->getPortname();
        } else {
            // The known record stays with its id and the new one is dropped, so subscribers hear
            // of no second arrival.
            it->second.record->setLastSeen(std::chrono::system_clock::now());
            it->second.seen = true;
        }
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "adding a serial device failed: " << e.what();
    }
}

} // namespace quibel::devices
