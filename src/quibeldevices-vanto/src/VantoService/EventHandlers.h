#pragma once
// The node's local event handlers: each receives the property-change notifications of one AES70
// class and hands the new value to the callback the subscribing object wrapper stored.

#include "VantoService/VantoServiceState.h"

#include <aes70/OcaProxies.h>

#include <functional>

namespace quibel::devices::vanto {

// The service's event table and the hand-over shared by the handlers of every class.
template <typename Base>
class ServiceEventHandler : public Base {
protected:
    ServiceEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag, const char* name)
        : Base(objectNumber, flag, name), m_state(state)
    {
    }

    // Only a callback of exactly the handler's value type is called; anything else is ignored.
    template <typename T>
    void dispatch(OcaSessionID session, OcaONo emitter, const T& value)
    {
        boost::any callback;
        if (!m_state.eventObject(EventObjectKey(session, emitter), callback))
            return;
        if (auto* f = boost::any_cast<std::function<void(T)>>(&callback); f && *f)
            (*f)(value);
    }

private:
    VantoServiceState& m_state;
};

class ProtoDeviceManagerEventHandler : public ServiceEventHandler<OcaDeviceManagerProxy::EventHandler> {
public:
    ProtoDeviceManagerEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag);

protected:
    // Device-manager notifications are not used.
    bool OnPropertyChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaPropertyID&, IOcaReader&) override;
};

class MuteEventHandler : public ServiceEventHandler<OcaMuteProxy::EventHandler> {
public:
    MuteEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnStateChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaMuteState state) override;
};

class GainEventHandler : public ServiceEventHandler<OcaGainProxy::EventHandler> {
public:
    GainEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnGainChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaDB gain) override;
};

class AudioLevelSensorEventHandler : public ServiceEventHandler<OcaAudioLevelSensorProxy::EventHandler> {
public:
    AudioLevelSensorEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnReadingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaDB reading) override;
};

class BooleanActuatorEventHandler : public ServiceEventHandler<OcaBooleanActuatorProxy::EventHandler> {
public:
    BooleanActuatorEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag);

protected:
    void OnSettingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter, OcaBoolean setting) override;
};

} // namespace quibel::devices::vanto
