#pragma once
// Helpers of the controller node: the device builder with a firmware manager that refuses every
// update, the logger that moves the library's messages into the system log, and the set-up,
// report and take-down of the node's Dante network.

#include <aes70/OcaDeviceModel.h>
#include <aes70/OcaHostInterfaces.h>

#include <memory>
#include <string>

namespace quibel::devices::vanto {

// A controller updates no firmware of its own.
class ControllerFirmwareManager : public OcaFirmwareManager {
public:
    OcaStatus StartUpdateProcess() override;
    OcaStatus BeginActiveImageUpdate(OcaComponent component) override;
    OcaStatus AddImageData(OcaUint32 id, const OcaBlob& data) override;
    OcaStatus VerifyImage(const OcaBlob& verifyData) override;
    OcaStatus EndActiveImageUpdate() override;
    OcaStatus BeginPassiveComponentUpdate(OcaComponent component, const OcaBlob& serverAddress,
                                          const OcaString& updateFileName) override;
    OcaStatus EndUpdateProcess() override;
};

class ControllerBuilder : public OcaAudioDeviceBuilder {
public:
    // One firmware manager per process, created on the first build.
    OcaFirmwareManager* BuildFirmwareManager() override;
    void DestroyFirmwareManager(OcaFirmwareManager* manager) override;
};

class ControllerLogger : public IOcfLog::IOcfLogger {
public:
    void LogInternal(int level, const std::string& message) override;
};

// Brings the Dante network up and logs what it reports; the status is informative only.
OcaStatus setUpDanteNetwork(VantoNetworkDante& network);
// Removes, shuts down, tears down and deletes the network; OK when there is none.
OcaStatus takeDownDanteNetwork(std::unique_ptr<VantoNetworkDante>& network);

} // namespace quibel::devices::vanto
