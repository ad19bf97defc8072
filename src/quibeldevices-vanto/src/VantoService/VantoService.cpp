#include <quibeldevices-vanto/VantoService.h>

#include "VantoService/LibraryLog.h"
#include "VantoService/PreSharedKey.h"

#include <quibelcommon-log/Log.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaProxies.h>
#include <aes70/OcaRoot.h>

#include <boost/uuid/uuid_io.hpp>

#include <cstdlib>

namespace quibel::devices::vanto {

IServiceBrowserSource::~IServiceBrowserSource() = default;

VantoService::VantoService() : m_configFile(defaultSettingsFile())
{
    // The library's process-wide objects are built first, so they outlive the service and its
    // worker's shut-down at process exit; so are the loggers and what the log makes at its
    // first record, which the worker would otherwise make on its own thread.
    OcaBlock::GetRootBlock();
    OcaDeviceManager::GetInstance();
    quibel::common::log::aes70CoreLogger();
    QB_LOG_DEBUG << "Network service made";
}

VantoService::~VantoService()
{
    // A worker left running would outlive the tables it uses.
    stop();
}

VantoService& VantoService::getInstance()
{
    static VantoService instance;
    return instance;
}

boost::signals2::connection VantoService::onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept
{
    return m_firstDeviceFound.connect(slot);
}

boost::signals2::connection VantoService::onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept
{
    auto connection = m_deviceStatusChanged.connect(slot);
    // A late subscriber learns the present devices, replayed outside the lock.
    for (const auto& record : getServices())
        slot(std::static_pointer_cast<IDiscoveredDeviceInformation>(record), true);
    return connection;
}

void VantoService::setConfigFileWidthFullPathName(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_configFile = path;
}

std::string VantoService::configFileName() const
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return m_configFile;
}

void VantoService::setServiceBrowserSource(std::shared_ptr<IServiceBrowserSource> source)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_browserSource = std::move(source);
}

bool VantoService::start()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (!m_running && !m_worker) {
        m_running = true;
        std::promise<void> ended;
        m_workerEnded = ended.get_future();
        m_worker = std::make_unique<std::thread>([this, ended = std::move(ended)]() mutable {
            Worker();
            ended.set_value();
        });
    }
    return true;
}

bool VantoService::stop()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    m_running = false;
    if (!m_worker)
        return true;
    // The worker's passes are short and a stop cuts the information workers' calls off, so it
    // ends within a connect's time-outs; one stuck beyond that is left behind, not waited for.
    if (m_workerEnded.wait_for(kStopPatience) != std::future_status::ready) {
        QB_LOG_ERROR << "The network service's worker did not stop within "
                     << std::chrono::duration_cast<std::chrono::seconds>(kStopPatience).count()
                     << " s: left behind";
        m_worker->detach();
        m_worker.reset();
        // Their futures would wait in their destructors: they go with the process.
        std::lock_guard<std::recursive_mutex> lock(m_workerMutex);
        new std::list<std::future<void>>(std::move(m_workers));
        m_workers.clear();
        return false;
    }
    m_worker->join();
    m_worker.reset();
    // The worker waited for the information workers; what is left of them has ended.
    std::lock_guard<std::recursive_mutex> lock(m_workerMutex);
    m_workers.clear();
    return true;
}

bool VantoService::isRunning() const { return m_running; }

void VantoService::addService(const ServicePtr& record)
{
    if (!m_running || !record)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_workerMutex);
    m_workers.push_back(std::async(std::launch::async, [this, record] { getServiceInformationWorker(record); }));
}

void VantoService::removeService(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    auto it = m_services.find(fullServiceName);
    if (it == m_services.end())
        return;
    QB_LOG_TRACE << fullServiceName << " marked for removing " << boost::uuids::to_string(it->second->id());
    it->second->setActive(false);
    m_removals[fullServiceName] = it->second;
}

bool VantoService::servicefound(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    return m_services.count(fullServiceName) == 1;
}

std::vector<VantoService::ServicePtr> VantoService::getServices()
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    std::vector<ServicePtr> records;
    for (const auto& [name, record] : m_services)
        records.push_back(record);
    return records;
}

ServiceInformation VantoService::getServiceInformation(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    auto it = m_services.find(fullServiceName);
    if (it == m_services.end())
        return ServiceInformation();
    return *it->second;
}

std::list<ServiceInformation> VantoService::getServiceInformationList()
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    std::list<ServiceInformation> records;
    for (const auto& [name, record] : m_services)
        records.push_back(*record);
    return records;
}

std::shared_ptr<OcaServiceInformation> VantoService::getOcaServiceInformation(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    auto it = m_services.find(fullServiceName);
    return it == m_services.end() ? nullptr : it->second;
}

void VantoService::AddSessionHandlerObject(std::uint16_t session, IOcaDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    m_sessions[session] = device;
}

void VantoService::RemoveSessionHandlerObject(std::uint16_t session)
{
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    m_sessions.erase(session);
    m_unclaimedSessionNews.erase(session);
}

IOcaDevice* VantoService::SessionHandlerObject(std::uint16_t session)
{
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(session);
    return it == m_sessions.end() ? nullptr : it->second;
}

void VantoService::notifySessionHandler(std::uint16_t session, bool up)
{
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(session);
    if (it != m_sessions.end() && it->second)
        it->second->sessionChanged(session, up);
    else
        m_unclaimedSessionNews[session] = SessionNews{up, std::chrono::steady_clock::now()};
}

bool VantoService::deliverUnclaimedSessionNews()
{
    // Long enough for a Connect to enter its device; sessions nobody claims (the information
    // workers' own) are forgotten after it.
    constexpr auto kClaimTime = std::chrono::seconds(5);
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_unclaimedSessionNews.begin(); it != m_unclaimedSessionNews.end();) {
        auto handler = m_sessions.find(it->first);
        if (handler != m_sessions.end() && handler->second) {
            handler->second->sessionChanged(it->first, it->second.up);
            it = m_unclaimedSessionNews.erase(it);
        } else if (now - it->second.at > kClaimTime) {
            it = m_unclaimedSessionNews.erase(it);
        } else {
            ++it;
        }
    }
    return !m_unclaimedSessionNews.empty();
}

void VantoService::AddEventObject(const EventObjectKey& key, boost::any callback)
{
    std::lock_guard<std::recursive_mutex> lock(m_eventMutex);
    m_events[key] = std::move(callback);
}

void VantoService::RemoveEventObject(const EventObjectKey& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_eventMutex);
    m_events.erase(key);
}

bool VantoService::EventObject(const EventObjectKey& key, boost::any& callback)
{
    std::lock_guard<std::recursive_mutex> lock(m_eventMutex);
    auto it = m_events.find(key);
    if (it == m_events.end())
        return false;
    callback = it->second;
    return true;
}

bool VantoService::AddOcaObject(OcaRoot& object)
{
    if (OcaBlock::GetRootBlock().AddObject(object))
        return true;
    VANTO_LIBRARY_LOG(kNodeLogLevel, "object could not be added to root block\n");
    return false;
}

void VantoService::RemoveOcaObject(std::uint32_t objectNumber) { OcaBlock::GetRootBlock().RemoveObject(objectNumber); }

std::size_t VantoService::nrOfDeviceInforamtionThreadsRunning()
{
    std::lock_guard<std::recursive_mutex> lock(m_workerMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (!it->valid() || it->wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            it = m_workers.erase(it);
        else
            ++it;
    }
    return m_workers.size();
}

void VantoService::getServiceInformationWorker(ServicePtr record)
{
    const auto discovered = std::static_pointer_cast<IDiscoveredDeviceInformation>(record);
    m_firstDeviceFound(discovered);
    const std::string name = record->fullservicename();
    {
        std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
        auto it = m_services.find(name);
        if (it != m_services.end()) {
            // Back again: the known record stays, and is no longer up for removal.
            it->second->setActive(true);
            m_removals.erase(name);
            return;
        }
        m_services[name] = record;
        QB_LOG_TRACE << name << "added " << boost::uuids::to_string(record->id());
    }
    getOcaServiceInformation(record);
    m_deviceStatusChanged(discovered, true);
}

bool VantoService::getOcaServiceInformation(const ServicePtr& record)
{
    if (!record || record->isSecure())
        return false;
    auto& controller = OcaCommandHandlerController::GetInstance();
    const std::string serviceName = record->servicename();
    const Ocp1ConnectParameters parameters(record->hostname(), record->port(), 0, record->servicebrowser(),
                                           serviceName, false, "");
    const OcaSessionID session = controller.Connect(record->networkobjectnumber(), parameters);
    if (session == 0) {
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to connect to %s\n", serviceName.c_str());
        return false;
    }
    const unsigned sessionId = session;
    // The first failed read ends the queries; later fields stay empty.
    [&] {
        OcaString role;
        if (OcaDeviceManagerProxy::GetDeviceRole(session, role) != OcaStatus::OK) {
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Error getting role %u (%s)\n", sessionId, serviceName.c_str());
            return;
        }
        record->setRole(role.GetString());
        OcaString deviceName;
        if (OcaDeviceManagerProxy::GetDeviceName(session, deviceName) != OcaStatus::OK) {
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Error getting devicename %u (%s)\n", sessionId, serviceName.c_str());
            return;
        }
        record->setReportedDeviceName(deviceName.GetString());
        OcaString serialNumber;
        if (OcaDeviceManagerProxy::GetSerialNumber(session, serialNumber) != OcaStatus::OK) {
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Error getting serialnumber %u (%s)\n", sessionId, serviceName.c_str());
            return;
        }
        record->setSerialNumber(serialNumber.GetString());
        OcaModelGUID guid;
        if (OcaDeviceManagerProxy::GetModelGUID(session, guid) != OcaStatus::OK) {
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Error getting modelguid %u (%s)\n", sessionId, serviceName.c_str());
            return;
        }
        record->setModelGUID(guid.GetManufacturerCode(), guid.GetModelCode());
        OcaModelDescription description;
        if (OcaDeviceManagerProxy::GetModelDescription(session, description) != OcaStatus::OK) {
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Error getting modeldescription %u (%s)\n", sessionId,
                              serviceName.c_str());
            return;
        }
        record->setModelDescription(description.ToString());
    }();
    if (!controller.Disconnect(session))
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to disconnect session %u (%s)\n", sessionId, serviceName.c_str());
    return true;
}

} // namespace quibel::devices::vanto
