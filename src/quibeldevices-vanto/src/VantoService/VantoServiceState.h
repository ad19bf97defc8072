#pragma once
// What the network service shares with its worker threads: the tables, the signals, the settings
// and the running flag. The worker holds it for as long as it runs, so a worker that outlasts its
// stop, or the service itself, still finds everything it uses.

#include <quibeldevices-vanto/VantoService.h>

#include <boost/any.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quibel::devices::vanto {

struct VantoServiceState {
    using ServicePtr = VantoService::ServicePtr;

    std::vector<ServicePtr> services();
    // Drops the futures of the information workers that have finished; how many remain.
    std::size_t informationWorkersRunning();
    bool eventObject(const EventObjectKey& key, boost::any& callback);
    // Tells the device of the session, under the session lock so it cannot be removed meanwhile.
    void notifySessionHandler(std::uint16_t session, bool up);
    // The library may report a session before its device has entered itself as the handler;
    // such news is kept briefly and handed over in a later pass of the worker.
    // Whether news is still waiting for its device.
    bool deliverUnclaimedSessionNews();

    std::atomic<bool> m_running{false};
    mutable std::mutex m_settingsMutex;
    std::string m_configFile;
    std::shared_ptr<IServiceBrowserSource> m_browserSource;

    std::recursive_mutex m_servicesMutex;
    std::map<std::string, ServicePtr> m_services;
    // Guarded by m_servicesMutex.
    std::map<std::string, ServicePtr> m_removals;

    std::recursive_mutex m_sessionMutex;
    std::map<std::uint16_t, IOcaDevice*> m_sessions;
    struct SessionNews {
        bool up = false;
        std::chrono::steady_clock::time_point at;
    };
    std::map<std::uint16_t, SessionNews> m_unclaimedSessionNews;

    std::recursive_mutex m_eventMutex;
    std::map<EventObjectKey, boost::any> m_events;

    FirstDeviceFoundSignal m_firstDeviceFound;
    DeviceStatusSignal m_deviceStatusChanged;

    // The information workers. Last, so a destruction that waits for one still running does so
    // while everything it uses stands.
    std::recursive_mutex m_workerMutex;
    std::list<std::future<void>> m_workers;
};

} // namespace quibel::devices::vanto
