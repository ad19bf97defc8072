#include <quibeldevices-vanto/VantoService.h>

#include "VantoService/LibraryLog.h"
#include "VantoService/PreSharedKey.h"
#include "VantoService/VantoServiceState.h"

#include <quibelcommon-log/Log.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaProxies.h>
#include <aes70/OcaRoot.h>

#include <boost/uuid/uuid_io.hpp>

#include <chrono>
#include <cstdlib>
#include <future>

namespace quibel::devices::vanto {

namespace {
// The node's start-up reads files, the host name and the interfaces: this only bounds a hang.
constexpr std::chrono::seconds kStartUpBound{30};
} // namespace

IServiceBrowserSource::~IServiceBrowserSource() = default;

VantoService::VantoService() : m_state(std::make_shared<VantoServiceState>())
{
    m_state->m_configFile = defaultSettingsFile();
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
    // A worker that does not stop in time is let go: it holds the state it shares with the
    // service and ends on its own.
    if (!stop())
        m_worker->detach();
}

VantoService& VantoService::getInstance()
{
    static VantoService instance;
    return instance;
}

boost::signals2::connection VantoService::onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept
{
    return m_state->m_firstDeviceFound.connect(slot);
}

boost::signals2::connection VantoService::onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept
{
    auto connection = m_state->m_deviceStatusChanged.connect(slot);
    // A late subscriber learns the present devices, replayed outside the lock.
    for (const auto& record : getServices())
        slot(std::static_pointer_cast<IDiscoveredDeviceInformation>(record), true);
    return connection;
}

void VantoService::setConfigFileWidthFullPathName(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_state->m_settingsMutex);
    m_state->m_configFile = path;
}

std::string VantoService::configFileName() const
{
    std::lock_guard<std::mutex> lock(m_state->m_settingsMutex);
    return m_state->m_configFile;
}

void VantoService::setServiceBrowserSource(std::shared_ptr<IServiceBrowserSource> source)
{
    std::lock_guard<std::mutex> lock(m_state->m_settingsMutex);
    m_state->m_browserSource = std::move(source);
}

void VantoService::setStopPatience(std::chrono::milliseconds patience)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    m_stopPatience = patience;
}

bool VantoService::start()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (m_state->m_running)
        return true;
    // A worker that outlasted its stop still holds the controller node: a second one beside it
    // would take the node from under it.
    if (!joinWorker(std::chrono::milliseconds(0))) {
        QB_LOG_ERROR << "The network service was not started: its worker from before has not ended yet";
        return false;
    }
    std::promise<bool> startedUp;
    std::future<bool> startUp = startedUp.get_future();
    std::promise<void> ended;
    m_workerEnded = ended.get_future();
    m_state->m_running = true;
    try {
        m_worker = std::make_unique<std::thread>(
            [state = m_state, startedUp = std::move(startedUp), ended = std::move(ended)]() mutable {
                Worker(*state, startedUp);
                ended.set_value();
            });
    } catch (const std::exception& e) {
        // No worker runs: the service stays stopped, and a later start tries again.
        m_state->m_running = false;
        QB_LOG_ERROR << "The network service was not started: its worker could not be made: " << e.what();
        return false;
    }
    // A failed start-up has said why and undoes what it reached, so the worker ends and the
    // service can be started again.
    if (startUp.wait_for(kStartUpBound) == std::future_status::ready && startUp.get())
        return true;
    stopWorker();
    return false;
}

bool VantoService::stop()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    return stopWorker();
}

bool VantoService::stopWorker()
{
    m_state->m_running = false;
    // The worker's passes are short and a stop cuts the information workers' calls off, so it
    // ends within a connect's time-outs; one stuck beyond that is not waited for.
    if (joinWorker(m_stopPatience))
        return true;
    QB_LOG_ERROR << "The network service's worker did not stop within "
                 << std::chrono::duration<double>(m_stopPatience).count()
                 << " s: the service starts again once it has ended";
    return false;
}

bool VantoService::joinWorker(std::chrono::milliseconds wait)
{
    if (!m_worker)
        return true;
    if (m_workerEnded.wait_for(wait) != std::future_status::ready)
        return false;
    m_worker->join();
    m_worker.reset();
    // The worker waited for the information workers; what is left of them has ended.
    std::lock_guard<std::recursive_mutex> lock(m_state->m_workerMutex);
    m_state->m_workers.clear();
    return true;
}

bool VantoService::isRunning() const { return m_state->m_running; }

bool VantoService::workerOutlastedItsStop()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    return m_worker && !m_state->m_running &&
           m_workerEnded.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready;
}

void VantoService::addService(const ServicePtr& record) { addService(*m_state, record); }

void VantoService::addService(VantoServiceState& state, const ServicePtr& record)
{
    if (!record)
        return;
    // The information worker reaches the state through the worker, which holds it: the running
    // flag is read under the lock the worker reads it under before it ends, so no information
    // worker starts after the worker's last look.
    std::lock_guard<std::recursive_mutex> lock(state.m_workerMutex);
    if (!state.m_running)
        return;
    state.m_workers.push_back(
        std::async(std::launch::async, [&state, record] { getServiceInformationWorker(state, record); }));
}

void VantoService::removeService(std::string fullServiceName) { removeService(*m_state, std::move(fullServiceName)); }

void VantoService::removeService(VantoServiceState& state, std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(state.m_servicesMutex);
    auto it = state.m_services.find(fullServiceName);
    if (it == state.m_services.end())
        return;
    QB_LOG_TRACE << fullServiceName << " marked for removing " << boost::uuids::to_string(it->second->id());
    it->second->setActive(false);
    state.m_removals[fullServiceName] = it->second;
}

bool VantoService::servicefound(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_servicesMutex);
    return m_state->m_services.count(fullServiceName) == 1;
}

std::vector<VantoService::ServicePtr> VantoService::getServices() { return m_state->services(); }

std::vector<VantoService::ServicePtr> VantoServiceState::services()
{
    std::lock_guard<std::recursive_mutex> lock(m_servicesMutex);
    std::vector<ServicePtr> records;
    for (const auto& [name, record] : m_services)
        records.push_back(record);
    return records;
}

ServiceInformation VantoService::getServiceInformation(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_servicesMutex);
    auto it = m_state->m_services.find(fullServiceName);
    if (it == m_state->m_services.end())
        return ServiceInformation();
    return *it->second;
}

std::list<ServiceInformation> VantoService::getServiceInformationList()
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_servicesMutex);
    std::list<ServiceInformation> records;
    for (const auto& [name, record] : m_state->m_services)
        records.push_back(*record);
    return records;
}

std::shared_ptr<OcaServiceInformation> VantoService::getOcaServiceInformation(std::string fullServiceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_servicesMutex);
    auto it = m_state->m_services.find(fullServiceName);
    return it == m_state->m_services.end() ? nullptr : it->second;
}

void VantoService::AddSessionHandlerObject(std::uint16_t session, IOcaDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_sessionMutex);
    m_state->m_sessions[session] = device;
}

void VantoService::RemoveSessionHandlerObject(std::uint16_t session)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_sessionMutex);
    m_state->m_sessions.erase(session);
    m_state->m_unclaimedSessionNews.erase(session);
}

IOcaDevice* VantoService::SessionHandlerObject(std::uint16_t session)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_sessionMutex);
    auto it = m_state->m_sessions.find(session);
    return it == m_state->m_sessions.end() ? nullptr : it->second;
}

void VantoServiceState::notifySessionHandler(std::uint16_t session, bool up)
{
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    auto it = m_sessions.find(session);
    if (it != m_sessions.end() && it->second)
        it->second->sessionChanged(session, up);
    else
        m_unclaimedSessionNews[session] = SessionNews{up, std::chrono::steady_clock::now()};
}

bool VantoServiceState::deliverUnclaimedSessionNews()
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
    std::lock_guard<std::recursive_mutex> lock(m_state->m_eventMutex);
    m_state->m_events[key] = std::move(callback);
}

void VantoService::RemoveEventObject(const EventObjectKey& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_state->m_eventMutex);
    m_state->m_events.erase(key);
}

bool VantoService::EventObject(const EventObjectKey& key, boost::any& callback)
{
    return m_state->eventObject(key, callback);
}

bool VantoServiceState::eventObject(const EventObjectKey& key, boost::any& callback)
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

std::size_t VantoService::nrOfDeviceInforamtionThreadsRunning() { return m_state->informationWorkersRunning(); }

std::size_t VantoServiceState::informationWorkersRunning()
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
    getServiceInformationWorker(*m_state, std::move(record));
}

void VantoService::getServiceInformationWorker(VantoServiceState& state, ServicePtr record)
{
    const auto discovered = std::static_pointer_cast<IDiscoveredDeviceInformation>(record);
    state.m_firstDeviceFound(discovered);
    const std::string name = record->fullservicename();
    {
        std::lock_guard<std::recursive_mutex> lock(state.m_servicesMutex);
        auto it = state.m_services.find(name);
        if (it != state.m_services.end()) {
            // Back again: the known record stays, and is no longer up for removal.
            it->second->setActive(true);
            state.m_removals.erase(name);
            return;
        }
        state.m_services[name] = record;
        QB_LOG_TRACE << name << "added " << boost::uuids::to_string(record->id());
    }
    getOcaServiceInformation(record);
    state.m_deviceStatusChanged(discovered, true);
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
