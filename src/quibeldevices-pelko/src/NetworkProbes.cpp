#include "NetworkProbes.h"

#include <quibeldevices-pelko/BlobObject.h>

#include <quibeldevices-vanto/OcaDeviceEx.h>
#include <quibeldevices-vanto/OcaObjects.h>

namespace quibel::devices::pelko {

namespace {

// A session that no driver owns: the name is resolved and the session opened as a driver's is.
class ProbeSession final : public vanto::OcaDeviceEx {
public:
    explicit ProbeSession(vanto::IVantoService* service) { registerVantoService(service); }
    ~ProbeSession() override { Disconnect(); }
    bool open(const std::string& serviceName) { return Connect(serviceName); }
    // A session lost meanwhile fails the reads still to come.
    void sessionChanged(std::uint16_t, bool) override {}
};

bool ok(common::ObjectStatus status)
{
    return status == common::OK;
}

} // namespace

HeldConfiguration readNetworkConfiguration(vanto::IVantoService* service, const std::string& serviceName,
                                           const HeldObjects& objects, std::uint32_t expectedFingerprint)
{
    HeldConfiguration held;
    ProbeSession session(service);
    if (!service || !session.open(serviceName))
        return held;
    vanto::Uint32SensorObject fingerprint(session.sessionId(), objects.fingerprint, 0, 0);
    BlobObject<DEVICE_SETTING> setting(session.sessionId(), objects.deviceSetting);
    // One read without an answer ends the reading: the next would wait out its time-out too.
    if (!ok(fingerprint.ReadSync()) || !ok(setting.ReadSync()))
        return held;
    held.fingerprint = fingerprint.fetchValue();
    held.setting = setting.fetchValue();
    if (held.fingerprint != expectedFingerprint) {
        BlobObject<DEVICE_PRESET> preset(session.sessionId(), objects.audiblePreset);
        if (!ok(preset.ReadSync()))
            return held;
        held.presetRead = true;
        held.preset = preset.fetchValue();
    }
    held.answered = true;
    return held;
}

} // namespace quibel::devices::pelko
