/*
 * Runs the controller's network node on the service's worker thread, from start-up through a loop
 * of short passes to shut-down. Start-up climbs in steps and notes how far it got, so a failure
 * undoes just those steps, and the outcome goes back to the starting thread through a promise. In
 * the loop the library's host interfaces and the controller are run in turn; session events reach
 * the devices through the shared state, and devices that stayed away are dropped from its tables.
 * The loop ends once the running flag is cleared and no information worker is left, because those
 * workers use the same controller and state.
 */
#include <quibeldevices-vanto/VantoService.h>

#include "VantoService/BrowseCallbacks.h"
#include "VantoService/ControllerNode.h"
#include "VantoService/EventHandlers.h"
#include "VantoService/LibraryLog.h"
#include "VantoService/PreSharedKey.h"
#include "VantoService/VantoServiceState.h"

#include <quibelcommon-log/Log.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaHostInterfaces.h>
#include <aes70/OcaRoot.h>

#include <boost/uuid/uuid_io.hpp>

#include <chrono>
#include <future>
#include <initializer_list>
#include <string>
#include <vector>

namespace quibel::devices::vanto {

namespace {
// The shut-down removes the network from the root block by this number, so it must be the one the
// network was constructed with.
constexpr OcaONo kOcp1NetworkONo = 9000;
constexpr OcaONo kDanteNetworkONo = 9500;
constexpr OcaUint16 kNotificationPort = 5555;
constexpr OcaUint16 kHeartbeatSeconds = 30;
constexpr OcaUint32 kNetworkBufferSize = 98304;
constexpr OcaUint32 kControllerBufferSize = 2048;
// Used while unclaimed session news, pending removals or information workers are outstanding, or a
// stop is under way.
constexpr OcaUint32 kPassTimeoutMs = 5;
// With nothing under way a pass waits longer: session events wake it at once, only DNS-SD replies
// and a stop wait for the end of the pass, so an idle program does not wake 200 times a second.
constexpr OcaUint32 kIdlePassTimeoutMs = 100;
constexpr std::size_t kMaxInterfaces = 10;
// A device that vanishes and is found again within this time keeps its record, and listeners are
// not told that it left.
constexpr std::chrono::seconds kRemovalGrace{2};
const OcaUint8 kDeviceId[3] = {'k', 'q', '7'};

// Session events of the controller go to the device that owns the session.
class EstablishedDelegate : public IConnectionEstablishedDelegate {
public:
    // The delegate keeps only a reference: the state must outlive it, which holds because the
    // worker's thread owns a share of the state until Worker has returned.
    explicit EstablishedDelegate(VantoServiceState& state) : m_state(state) {}
    void ConnectionEstablished(OcaSessionID session) override { m_state.notifySessionHandler(session, true); }

private:
    VantoServiceState& m_state;
};

// Counterpart for sessions that end. If no device has claimed the session yet, the state stores
// this news over any earlier news of the same session, so the device later hears the latest change
// only.
class LostDelegate : public IConnectionLostDelegate {
public:
    explicit LostDelegate(VantoServiceState& state) : m_state(state) {}
    void ConnectionLost(OcaSessionID session) override { m_state.notifySessionHandler(session, false); }

private:
    VantoServiceState& m_state;
};

class KeepAliveDelegate : public IKeepAliveDelegate {
public:
    // The node takes no action on keep-alives; the override is there so that a delegate can be
    // registered.
    void KeepAliveReceived(OcaSessionID) override {}
};

// The OCP.1 host interface's own browsers over dns_sd.h; their replies come in its Run.
class HostInterfaceBrowserSource : public IServiceBrowserSource {
public:
    IOcp1ServiceBrowser* takeServiceBrowser() override { return Ocp1HostInterface::GetInstance().GetServiceBrowser(); }
    void giveBackServiceBrowser(IOcp1ServiceBrowser* browser) override
    {
        Ocp1HostInterface::GetInstance().ReleaseServiceBrowser(browser);
    }
    // Nothing to do here: the run loop already calls Run on the OCP.1 host interface, which
    // delivers these browsers' replies.
    void run() override {}
};

// No outcome here stops the start-up. Without a usable key the node still comes up and insecure
// sessions work; the warnings tell which source was tried and why it gave no key.
void addPreSharedKey(OcfHostInterface& ocf, const std::string& configFile)
{
    const PreSharedKeySetting setting = readPreSharedKey(configFile);
    switch (setting.state) {
    case PreSharedKeyState::Found:
        if (!ocf.GetConfiguration().AddPreSharedKey(kPreSharedKeyIdentity, setting.key.data(),
                                                    static_cast<OcaUint32>(setting.key.size())))
            VANTO_LIBRARY_LOG(kNodeLogLevel, "The PSK was not added: key with same identity already exists\n");
        break;
    case PreSharedKeyState::Malformed:
        QB_LOG_WARNING << "The pre-shared key in " << setting.source
                       << " is not 20 hexadecimal digits: secure OCP.1 sessions are refused";
        break;
    case PreSharedKeyState::Refused:
        QB_LOG_WARNING << "The settings file " << setting.source << " is " << setting.reason
                       << ": no key is read from it and secure OCP.1 sessions are refused";
        break;
    case PreSharedKeyState::Missing:
        QB_LOG_WARNING << "No pre-shared key is set (" << kPreSharedKeyVariable << ", or PreSharedKey= in "
                       << configFile << "): secure OCP.1 sessions are refused";
        break;
    }
}
} // namespace

// The promise is set exactly once, after start-up has succeeded or failed, and start() blocks on
// it for a bounded time. Everything created here is also released here, on the same thread, before
// the function returns.
void VantoService::Worker(VantoServiceState& state, std::promise<bool>& startedUp)
{
    std::shared_ptr<IServiceBrowserSource> browserSource;
    std::string configFile;
    {
        // Both settings are copied once under the lock, so a path or browser source set while the
        // worker runs takes effect at the next start.
        std::lock_guard<std::mutex> lock(state.m_settingsMutex);
        browserSource =
            state.m_browserSource ? state.m_browserSource : std::make_shared<HostInterfaceBrowserSource>();
        configFile = state.m_configFile;
    }

    // Start-up.
    auto& ocf = OcfHostInterface::GetInstance();
    auto& ocp1 = Ocp1HostInterface::GetInstance();
    auto& vanto = VantoHostInterface::GetInstance();
    auto ocfFactory = std::make_unique<OcfHostInterfaceFactory>(kDeviceId, sizeof kDeviceId, configFile);
    auto ocp1Factory = std::make_unique<Ocp1HostInterfaceFactory>();
    auto vantoFactory = std::make_unique<VantoHostInterfaceFactory>();
    auto danteFactory = std::make_unique<DanteHostInterfaceFactory>();
    auto& dante = DanteHostInterface::GetInstance();

    ocf.Initialize(*ocfFactory, 0, 0, 0, 0);
    ocp1.Initialize(*ocp1Factory);
    // Held for the whole life of the node and released in the last shut-down step, which every
    // path reaches.
    OcaCommandHandler::TakeMutex();

    // The host interface's log is given a plain pointer, so the logger must be removed from that
    // log before it is destroyed at the end.
    auto logger = std::make_unique<ControllerLogger>();
    if (!ocf.GetLog().AddLogger(logger.get()))
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to add the logger to the host interface\n");
    ocf.GetLog().SetLogLevel(0);

    addPreSharedKey(ocf, configFile);

    // A failure of this interface or the Dante one is only logged; the OCP.1 node starts without
    // it.
    if (!vanto.Initialize(*vantoFactory, 0, 0))
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to intialize vanto hostinterface");
    if (!dante.Initialize(*danteFactory, ""))
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to intialize dante hostinterface");

    auto builder = std::make_unique<ControllerBuilder>();
    auto director = std::make_unique<OcaDirector>(*builder, 0, false, false);
    auto& root = OcaBlock::GetRootBlock();
    auto& deviceManager = OcaDeviceManager::GetInstance();
    auto& controller = OcaCommandHandlerController::GetInstance();

    // Declared ahead of the start-up block so that the shut-down can reach them; whatever start-up
    // did not get to stays null, and resetting a null pointer does nothing.
    std::unique_ptr<VantoNetworkDante> danteNetwork;
    std::unique_ptr<GainEventHandler> gainHandler;
    std::unique_ptr<MuteEventHandler> muteHandler;
    std::unique_ptr<AudioLevelSensorEventHandler> levelHandler;
    std::unique_ptr<BooleanActuatorEventHandler> booleanHandler;
    std::unique_ptr<ProtoDeviceManagerEventHandler> deviceManagerHandler;
    std::unique_ptr<std::vector<OcaUint32>> interfaceIds;
    std::unique_ptr<std::vector<OcaUint32>> deviceTypes;
    std::unique_ptr<VantoOcp1Network> network;
    // The delegates live on this stack and are registered by address, so a complete start-up has
    // them unregistered before the function returns.
    EstablishedDelegate establishedDelegate(state);
    LostDelegate lostDelegate(state);
    KeepAliveDelegate keepAliveDelegate;
    IOcp1ServiceBrowser* insecureBrowser = nullptr;
    IOcp1ServiceBrowser* secureBrowser = nullptr;
    std::unique_ptr<InsecureBrowseCallback> insecureCallback;
    std::unique_ptr<SecureBrowseCallback> secureCallback;
    // Only what joined the root block leaves it: a number another object held stays its own.
    std::vector<OcaONo> handlersAdded;

    // The shut-down step that undoes what start-up reached; 1 after a complete start-up.
    int shutDownFrom = 1;
    std::string failure;
    // Runs once; a break leaves start-up early, after failure and shutDownFrom have been set for
    // the step that failed.
    do {
        if (!director->ConstructDeviceObjects()) {
            failure = "the device objects could not be created";
            // No case label is 7, so the switch goes straight to its default part: there are no
            // device objects, networks or handlers to undo yet.
            shutDownFrom = 7;
            break;
        }

        char hostName[128] = {};
        // A failed call or an empty host name both lead to the fixed name, so the device name is
        // never empty.
        const std::string deviceName = HostInterfaceGetHostName(hostName, sizeof hostName) == 0 && hostName[0]
                                           ? std::string(hostName)
                                           : std::string("kq7Controller");
        if (const OcaStatus rc = deviceManager.SetDeviceName(deviceName); rc != OcaStatus::OK)
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Device name was not set (rc = %s)\n", ValueToString(rc).c_str());

        danteNetwork = std::make_unique<VantoNetworkDante>(kDanteNetworkONo, true, "VantoNetworkDante", "",
                                                           std::vector<OcaUint32>());
        setUpDanteNetwork(*danteNetwork);

        gainHandler = std::make_unique<GainEventHandler>(state, GAIN_EVENT_HANDLER_ONO, false);
        muteHandler = std::make_unique<MuteEventHandler>(state, MUTE_EVENT_HANDLER_ONO, false);
        levelHandler = std::make_unique<AudioLevelSensorEventHandler>(state, AUDIO_LEVEL_SENSOR_EVENT_HANDLER_ONO, false);
        booleanHandler = std::make_unique<BooleanActuatorEventHandler>(state, BOOLEAN_ACTUATOR_EVENT_HANDLER_ONO, false);
        deviceManagerHandler =
            std::make_unique<ProtoDeviceManagerEventHandler>(state, DEVICE_MANAGER_EVENT_HANDLER_ONO, false);
        for (OcaRoot* handler : std::initializer_list<OcaRoot*>{gainHandler.get(), muteHandler.get(),
                                                                levelHandler.get(), booleanHandler.get()}) {
            // AddObject can refuse a handler, for instance over a number already in use. Such a
            // handler still exists but is not listed, so the shut-down leaves the other object
            // with that number alone.
            if (root.AddObject(*handler))
                handlersAdded.push_back(handler->GetObjectNumber());
        }
        if (root.AddObject(*deviceManagerHandler))
            handlersAdded.push_back(DEVICE_MANAGER_EVENT_HANDLER_ONO);
        else
            VANTO_LIBRARY_LOG(kNodeLogLevel,
                              "Event handler could not be added to root block: events will not be processed\n");

        interfaceIds = std::make_unique<std::vector<OcaUint32>>(ocp1.GetSystemInterfaceIDs(kMaxInterfaces));
        deviceTypes = std::make_unique<std::vector<OcaUint32>>(1, 1);

        network = std::make_unique<VantoOcp1Network>(kOcp1NetworkONo, true, *interfaceIds, std::vector<std::string>(),
                                                     true, *deviceTypes, 0, 0);
        network->SetCurrentDeviceType(0);
        if (!network->Initialize(0, 0, 0, kNetworkBufferSize)) {
            failure = "the network could not be initialized";
            // The network has not joined the root block yet, so shut-down begins after the step
            // that removes it from there. The handlers, the network and all that came before are
            // still undone.
            shutDownFrom = 3;
            break;
        }
        network->OpenNotificationSocket(kNotificationPort);
        if (!root.AddObject(*network)) {
            failure = "the network could not be added to the root block";
            shutDownFrom = 3;
            break;
        }
        if (const OcaStatus rc = network->Startup(); rc != OcaStatus::OK) {
            failure = "the network could not be started (rc = " + ValueToString(rc) + ")";
            // From here on the network is in the root block, so shut-down has to begin one step
            // earlier, with its removal.
            shutDownFrom = 2;
            break;
        }

        controller.RegisterConnectionEstablishedDelegate(&establishedDelegate);
        controller.RegisterConnectionLostDelegate(&lostDelegate);
        controller.RegisterKeepAliveDelegate(&keepAliveDelegate);
        controller.SetHeartbeatTime(kHeartbeatSeconds);
        if (!controller.Initialize(kControllerBufferSize)) {
            failure = "the command handler controller could not be initialized";
            // The browsers have not been taken yet, so the step that stops them and shuts the
            // controller down is skipped.
            shutDownFrom = 2;
            break;
        }
    } while (false);

    // Told before the browsing, which waits on the DNS-SD daemon: the start learns whether the
    // node is up, and a failed start-up leaves the service stopped.
    if (shutDownFrom != 1)
        QB_LOG_ERROR << "The network node could not start: " << failure;
    // This releases start() from its wait. With false, start() then waits for this thread to
    // finish its shut-down, so that a later start finds no old worker.
    startedUp.set_value(shutDownFrom == 1);

    if (shutDownFrom == 1) {
        insecureBrowser = browserSource->takeServiceBrowser();
        insecureCallback = std::make_unique<InsecureBrowseCallback>(state, *network, insecureBrowser);
        // The null test comes first, so Browse is not called without a browser. A failure is only
        // logged: the node keeps running and the other browser is still tried.
        if (!insecureBrowser ||
            insecureBrowser->Browse(Ocp1Network::INSECURE_REGISTRATION_TYPE, Ocp1Network::LOCAL_REGISTRATION_DOMAIN,
                                    true, insecureCallback.get()) != 0)
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Browsing for insecure devices failed\n");
        secureBrowser = browserSource->takeServiceBrowser();
        secureCallback = std::make_unique<SecureBrowseCallback>(state, *network, secureBrowser);
        if (!secureBrowser ||
            secureBrowser->Browse(Ocp1Network::SECURE_REGISTRATION_TYPE, Ocp1Network::LOCAL_REGISTRATION_DOMAIN, true,
                                  secureCallback.get()) != 0)
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Browsing for secure devices failed\n");

        deviceManager.SetOperationalState(0);
    }

    // Run loop: passes of the library, then the sweep of devices gone for good.
    bool keepRunning = shutDownFrom == 1 && state.m_running;
    // Starts true so that the first pass uses the short time-out.
    bool busy = true;
    while (keepRunning) {
        ocf.Run();
        ocp1.Run();
        dante.Run();
        vanto.Run();
        // Gives a source set from outside its turn on this thread; the default source needs none.
        browserSource->run();
        // This is where a pass waits, for at most 5 ms when busy and 100 ms when idle.
        controller.Run(busy ? kPassTimeoutMs : kIdlePassTimeoutMs);
        // True while news is still waiting for its device, which keeps the passes short so that
        // the device hears of its session soon after it has entered itself.
        busy = state.deliverUnclaimedSessionNews();
        {
            std::lock_guard<std::recursive_mutex> lock(state.m_servicesMutex);
            for (auto it = state.m_removals.begin(); it != state.m_removals.end();) {
                // A copy of the pointer, so the record survives being erased from both maps below
                // and can still be logged.
                const ServicePtr record = it->second;
                // Marked inactive 1.5 s ago, a record stays in the list and is looked at again
                // next pass; at 2.1 s it is dropped. An active record is left alone as well: the
                // information worker that sees the device return takes it off the list.
                if (record->isActive() || record->lastActiveStateChange() <= kRemovalGrace) {
                    ++it;
                    continue;
                }
                // Listeners are told before the record is erased, so a slot can still look the
                // device up. They run on this thread with the services lock held; the mutex is
                // recursive, so a slot may call back into the service.
                state.m_deviceStatusChanged(std::static_pointer_cast<IDiscoveredDeviceInformation>(record), false);
                // The key belongs to the m_removals entry, so that entry must be erased last,
                // after the key has been used here and in the log line.
                state.m_services.erase(it->first);
                QB_LOG_TRACE << it->first << " removed " << boost::uuids::to_string(record->id());
                it = state.m_removals.erase(it);
            }
            // Pending removals keep the passes short, so a device is dropped soon after its grace
            // time ends.
            busy = busy || !state.m_removals.empty();
        }
        // Read together under the lock addService starts information workers under: none
        // starts after the last look, so none outlives the worker.
        bool running = true;
        bool informationWorkers = false;
        {
            std::lock_guard<std::recursive_mutex> lock(state.m_workerMutex);
            // Takes the same mutex again, which works because it is recursive. It also discards
            // the futures of finished workers.
            informationWorkers = state.informationWorkersRunning() != 0;
            running = state.m_running;
        }
        busy = busy || informationWorkers || !running;
        if (!running) {
            // A query under way ends at once instead of after its time-outs: its calls fail and
            // no new session opens.
            if (informationWorkers && controller.IsInitialized())
                controller.Shutdown();
            // With two queries under way at a stop, the loop goes on in short passes until both
            // have ended, then leaves. With none, it ends in this same pass.
            keepRunning = informationWorkers;
        }
    }

    // Shut-down, from the step that start-up reached.
    switch (shutDownFrom) {
    // Each case falls into the next, so entering at step n undoes n and all that start-up did
    // before it, roughly in reverse order.
    case 1:
        deviceManager.SetOperationalState(3);
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Shutting down\n");
        if (secureBrowser) {
            // The browser is stopped before it is handed back, and the callbacks are destroyed
            // only in a later step, so no browser is left running with a callback that is gone.
            secureBrowser->Stop();
            browserSource->giveBackServiceBrowser(secureBrowser);
        }
        if (insecureBrowser) {
            insecureBrowser->Stop();
            browserSource->giveBackServiceBrowser(insecureBrowser);
        }
        controller.UnregisterConnectionEstablishedDelegate(&establishedDelegate);
        controller.UnregisterConnectionLostDelegate(&lostDelegate);
        controller.UnregisterKeepAliveDelegate(&keepAliveDelegate);
        controller.Shutdown();
        [[fallthrough]];
    case 2:
        // Taken out of the root block while it still exists; the next step destroys it.
        root.RemoveObject(kOcp1NetworkONo);
        [[fallthrough]];
    case 3:
        // The handlers leave the root block here and are destroyed in step 6, so the block never
        // holds a destroyed handler.
        for (const OcaONo number : handlersAdded)
            root.RemoveObject(number);
        if (network) {
            network->CloseNotificationSocket();
            if (network->Shutdown() != OcaStatus::OK)
                VANTO_LIBRARY_LOG(kNodeLogLevel, "Network could not be shut down\n");
            network->Teardown();
            network.reset();
        }
        [[fallthrough]];
    case 4:
        takeDownDanteNetwork(danteNetwork);
        [[fallthrough]];
    case 5:
        if (!director->DestructDeviceObjects())
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Device objects could not be destroyed\n");
        [[fallthrough]];
    case 6:
        interfaceIds.reset();
        deviceTypes.reset();
        insecureCallback.reset();
        secureCallback.reset();
        gainHandler.reset();
        muteHandler.reset();
        levelHandler.reset();
        booleanHandler.reset();
        deviceManagerHandler.reset();
        [[fallthrough]];
    // Reached by every path: what is released here was set up before the first step that can fail.
    default:
        {
            // The sessions went down with the controller; news of them belongs to nobody now.
            std::lock_guard<std::recursive_mutex> lock(state.m_sessionMutex);
            state.m_unclaimedSessionNews.clear();
        }
        if (!ocf.GetLog().RemoveLogger(logger.get()))
            VANTO_LIBRARY_LOG(kNodeLogLevel, "Unable to remove the logger from the host interface\n");
        OcaCommandHandler::ReleaseMutex();
        OcaCommandHandlerController::FreeInstance();
        // The interfaces are terminated in the reverse of the order they were initialized in, and
        // all of them before the first instance is freed. The references taken at the top must not
        // be used after that.
        dante.Terminate();
        vanto.Terminate();
        ocp1.Terminate();
        ocf.Terminate();
        DanteHostInterface::FreeInstance();
        VantoHostInterface::FreeInstance();
        Ocp1HostInterface::FreeInstance();
        OcfHostInterface::FreeInstance();
        // The director was built on the builder, so it goes first. The logger and factories follow
        // once the interfaces that were given them are gone.
        director.reset();
        builder.reset();
        logger.reset();
        ocfFactory.reset();
        ocp1Factory.reset();
        vantoFactory.reset();
        danteFactory.reset();
        break;
    }
}

} // namespace quibel::devices::vanto
