#pragma once
// The node's local event handlers: each receives the property-change notifications of one AES70
// class and hands the new value to the callback the subscribing object wrapper stored.

#include <quibeldevices-vanto/IVantoService.h>

#include <aes70/OcaProxies.h>

namespace quibel::devices::vanto {

class ProtoDeviceManagerEventHandler : public OcaDeviceManagerProxy::EventHandler {
public:
    ProtoDeviceManagerEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag);

protected:
    // Device-manager notifications are not used.
    bool OnPropertyChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaPropertyID&, IOcaReader&) override;

private:
    IVantoService& m_service;
};

class MuteEventHandler : public OcaMuteProxy::EventHandler {
public:
    MuteEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnStateChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaMuteState state) override;

private:
    IVantoService& m_service;
};

class GainEventHandler : public OcaGainProxy::EventHandler {
public:
    GainEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnGainChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaDB gain) override;

private:
    IVantoService& m_service;
};

class AudioLevelSensorEventHandler : public OcaAudioLevelSensorProxy::EventHandler {
public:
    AudioLevelSensorEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnReadingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaDB reading) override;

private:
    IVantoService& m_service;
};

class BooleanActuatorEventHandler : public OcaBooleanActuatorProxy::EventHandler {
public:
    BooleanActuatorEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnSettingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaBoolean setting) override;

private:
    IVantoService& m_service;
};

} // namespace quibel::devices::vanto
