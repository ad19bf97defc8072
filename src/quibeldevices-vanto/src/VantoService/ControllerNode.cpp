/*
 * Supplies the controller's device-side pieces and runs the life cycle of its Dante network. The
 * builder hands out one shared firmware manager, guarded by a mutex, whose update steps are all
 * turned down. Set-up initializes the network, adds it to the root block, creates its media ports
 * and starts it, then logs a report. Take-down undoes this in its own order and leaves the
 * caller's pointer empty.
 */
#include "VantoService/ControllerNode.h"

#include "VantoService/LibraryLog.h"

#include <quibelcommon-log/Log.h>

#include <mutex>
#include <vector>

namespace quibel::devices::vanto {

namespace {
constexpr OcaONo kFirstDanteMediaPort = 9510;

// A function-local static is built on first use, so the mutex exists even when another file's
// static initialization calls the builder.
std::mutex& firmwareManagerMutex()
{
    static std::mutex m;
    return m;
}
// Returns the pointer by reference so that callers can replace it; they must hold
// firmwareManagerMutex() while they use it.
ControllerFirmwareManager*& firmwareManager()
{
    static ControllerFirmwareManager* manager = nullptr;
    return manager;
}

std::string statusText(OcaStatus status) { return ValueToString(status); }
} // namespace

OcaStatus ControllerFirmwareManager::StartUpdateProcess() { return OcaStatus::NotImplemented; }
OcaStatus ControllerFirmwareManager::BeginActiveImageUpdate(OcaComponent) { return OcaStatus::NotImplemented; }
OcaStatus ControllerFirmwareManager::AddImageData(OcaUint32, const OcaBlob&) { return OcaStatus::NotImplemented; }
OcaStatus ControllerFirmwareManager::VerifyImage(const OcaBlob&) { return OcaStatus::NotImplemented; }
OcaStatus ControllerFirmwareManager::EndActiveImageUpdate() { return OcaStatus::NotImplemented; }
OcaStatus ControllerFirmwareManager::BeginPassiveComponentUpdate(OcaComponent, const OcaBlob&, const OcaString&)
{
    return OcaStatus::NotImplemented;
}
OcaStatus ControllerFirmwareManager::EndUpdateProcess() { return OcaStatus::NotImplemented; }

OcaFirmwareManager* ControllerBuilder::BuildFirmwareManager()
{
    // The lock covers both the test and the creation, so two builds at once still get the same
    // manager.
    std::lock_guard<std::mutex> lock(firmwareManagerMutex());
    if (!firmwareManager()) {
        firmwareManager() = new ControllerFirmwareManager();
        firmwareManager()->Initialize();
    }
    return firmwareManager();
}

void ControllerBuilder::DestroyFirmwareManager(OcaFirmwareManager* manager)
{
    std::lock_guard<std::mutex> lock(firmwareManagerMutex());
    // Null, a foreign pointer or a second destroy of the same manager does nothing. After a real
    // destroy the pointer is null again, and the next build creates a new manager.
    if (!manager || manager != firmwareManager())
        return;
    firmwareManager()->Shutdown();
    delete firmwareManager();
    firmwareManager() = nullptr;
}

void ControllerLogger::LogInternal(int, const std::string& message) { QB_LOG_DEBUG << message; }

OcaStatus setUpDanteNetwork(VantoNetworkDante& network)
{
    // Each failing step returns at once and undoes nothing: if the media ports fail, the network
    // is still in the root block until takeDownDanteNetwork removes it.
    if (!network.Initialize(0, 0, 0, 0)) {
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Initialize network failed\n");
        return OcaStatus::DeviceError;
    }
    auto& root = OcaBlock::GetRootBlock();
    if (!root.AddObject(network)) {
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Network could not be added to root block\n");
        return OcaStatus::DeviceError;
    }
    if (!network.InitializeMediaPorts(kFirstDanteMediaPort)) {
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Network Data Media ports could not be initialized\n");
        return OcaStatus::ParameterError;
    }
    OcaStatus status = network.Startup();
    if (status != OcaStatus::OK) {
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Network could not be started (rc = %s)\n",
                          statusText(status).c_str());
        return status;
    }

    // From here on the network is running and the rest is only reporting; a failed port query is
    // logged and does not end the function.
    std::vector<OcaONo> ports;
    status = network.GetMediaPorts(ports);
    VANTO_LIBRARY_LOG(kDanteReportLogLevel, "GetMediaPorts: Rc = %d, Number of media ports = %d\n\r",
                      static_cast<int>(status), static_cast<int>(ports.size()));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "- MediaPort %d : ONo: %ud\n\r", static_cast<int>(i), ports[i]);
        // The root block gives no access to its members' classes here, so a port's channel data
        // cannot be read; that is reported, never made up.
        if (root.HasObject(ports[i]))
            VANTO_LIBRARY_LOG(kDanteReportLogLevel, "  Failed to get channel information\n");
    }

    // Latencies, frame counts, ports and flows of the Dante network are not readable here.
    VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Network information\r\n");
    VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Failed to retreive network information\n\r");
    // This replaces the port query's status, so even a network that started gives NotImplemented.
    // Callers must not read a status other than OK as a failed start.
    status = OcaStatus::NotImplemented;
    if (network.HasMediaClock())
        VANTO_LIBRARY_LOG(kDanteReportLogLevel, "Failed to retreive clock info\n");
    return status;
}

OcaStatus takeDownDanteNetwork(std::unique_ptr<VantoNetworkDante>& network)
{
    if (!network)
        return OcaStatus::OK;
    // The root block must let go of the object while it still exists, as its number is read from
    // it here.
    OcaBlock::GetRootBlock().RemoveObject(network->GetObjectNumber());
    const OcaStatus status = network->Shutdown();
    if (status != OcaStatus::OK)
        VANTO_LIBRARY_LOG(kNodeLogLevel, "Network could not be shut down\n");
    // A failed shutdown does not stop the clean-up: the network is still torn down and deleted,
    // and the caller gets the shutdown status.
    network->Teardown();
    network.reset();
    return status;
}

} // namespace quibel::devices::vanto
