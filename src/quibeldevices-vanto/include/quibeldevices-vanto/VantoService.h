#pragma once
// The process-wide network service of the device layer: runs the AES70 controller node on its
// worker thread, keeps the table of OCP.1 devices found by DNS-SD, maps sessions to their devices,
// dispatches property-change events and reports devices found and lost.

#include <quibeldevices-discovery/IDeviceDiscoveryService.h>
#include <quibeldevices-vanto/IVantoService.h>
#include <quibeldevices-vanto/OcaDeviceEx.h>
#include <quibeldevices-vanto/ServiceInformation.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IOcp1ServiceBrowser;

namespace quibel::devices::vanto {

struct VantoServiceState;

// Where the worker takes its DNS-SD browsers. Without one it uses the OCP.1 host interface's
// browsers over dns_sd.h; tests hand in browsers of their own.
class QUIBELDEVICES_VANTO_EXPORT IServiceBrowserSource {
public:
    virtual ~IServiceBrowserSource();
    virtual IOcp1ServiceBrowser* takeServiceBrowser() = 0;
    virtual void giveBackServiceBrowser(IOcp1ServiceBrowser* browser) = 0;
    // Once per pass of the worker, beside the host interfaces: delivers pending replies.
    virtual void run() = 0;
};

class QUIBELDEVICES_VANTO_EXPORT VantoService : public IVantoService, public IDeviceDiscoveryService {
public:
    using ServicePtr = std::shared_ptr<OcaServiceInformation>;

    static VantoService& getInstance();
    ~VantoService() override;
    VantoService(const VantoService&) = delete;
    VantoService& operator=(const VantoService&) = delete;

    // IDeviceDiscoveryService
    boost::signals2::connection onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept override;
    boost::signals2::connection onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept override;

    // IVantoService
    void setConfigFileWidthFullPathName(const std::string& path) override;
    bool start() override;
    bool stop() override;
    ServiceInformation getServiceInformation(std::string fullServiceName) override;
    std::list<ServiceInformation> getServiceInformationList() override;
    bool isRunning() const override;
    std::shared_ptr<OcaServiceInformation> getOcaServiceInformation(std::string fullServiceName) override;
    void AddSessionHandlerObject(std::uint16_t session, IOcaDevice* device) override;
    void RemoveSessionHandlerObject(std::uint16_t session) override;
    void AddEventObject(const EventObjectKey& key, boost::any callback) override;
    void RemoveEventObject(const EventObjectKey& key) override;
    bool EventObject(const EventObjectKey& key, boost::any& callback) override;
    bool AddOcaObject(OcaRoot& object) override;
    void RemoveOcaObject(std::uint32_t objectNumber) override;

    IOcaDevice* SessionHandlerObject(std::uint16_t session);
    // Starts the information worker for a newly browsed record; dropped while stopped.
    void addService(const ServicePtr& record);
    // Marks a known record inactive and queues it for removal; unknown names are ignored.
    void removeService(std::string fullServiceName);
    bool servicefound(std::string fullServiceName);
    std::vector<ServicePtr> getServices();

    // Queries the device for its role, name, serial number and model; true when a session opened.
    static bool getOcaServiceInformation(const ServicePtr& record);

    // A worker that a stop gave up on and that still runs: until it ends it uses the library's
    // process-wide objects, so a program that ends meanwhile must not destroy them under it.
    bool workerOutlastedItsStop();

    // Set before start; null gives the OCP.1 host interface's browsers.
    void setServiceBrowserSource(std::shared_ptr<IServiceBrowserSource> source);
    std::string configFileName() const;

protected:
    VantoService();
    std::size_t nrOfDeviceInforamtionThreadsRunning();
    void getServiceInformationWorker(ServicePtr record);
    // How long a stop waits for the worker to end.
    void setStopPatience(std::chrono::milliseconds patience);

private:
    friend class BaseBrowseCallback;
    // The worker threads' side: they reach the service only through the state they share with it.
    // Tells startedUp whether the node came up, before it browses.
    static void Worker(VantoServiceState& state, std::promise<bool>& startedUp);
    static void addService(VantoServiceState& state, const ServicePtr& record);
    static void removeService(VantoServiceState& state, std::string fullServiceName);
    static void getServiceInformationWorker(VantoServiceState& state, ServicePtr record);
    // Under m_lifeMutex: clears the running flag and waits for the worker; false when it outlasts
    // the patience.
    bool stopWorker();
    // Joins the worker if it ends within wait; true when no worker is left.
    bool joinWorker(std::chrono::milliseconds wait);

    // Tables, signals and settings; the worker holds them too, for as long as it runs.
    const std::shared_ptr<VantoServiceState> m_state;
    std::unique_ptr<std::thread> m_worker;
    // Ready once the worker has shut the controller node down.
    std::future<void> m_workerEnded;
    // Longer than a connect and its handshake (the calls a stop cannot cut short).
    static constexpr std::chrono::seconds kStopPatience{30};
    std::chrono::milliseconds m_stopPatience{kStopPatience};
    // Serialises start and stop.
    std::mutex m_lifeMutex;
};

} // namespace quibel::devices::vanto
