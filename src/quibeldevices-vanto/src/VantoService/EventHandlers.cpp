#include "VantoService/EventHandlers.h"

#include <functional>

namespace quibel::devices::vanto {

namespace {
// Only a callback of exactly the handler's value type is called; anything else is ignored.
template <typename T>
void dispatch(IVantoService& service, OcaSessionID session, OcaONo emitter, const T& value)
{
    boost::any callback;
    if (!service.EventObject(EventObjectKey(session, emitter), callback))
        return;
    if (auto* f = boost::any_cast<std::function<void(T)>>(&callback); f && *f)
        (*f)(value);
}
} // namespace

ProtoDeviceManagerEventHandler::ProtoDeviceManagerEventHandler(IVantoService& service, OcaONo objectNumber,
                                                               OcaBoolean flag)
    : EventHandler(objectNumber, flag, "DeviceManagerEventHandler"), m_service(service)
{
}

bool ProtoDeviceManagerEventHandler::OnPropertyChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaPropertyID&,
                                                       IOcaReader&)
{
    return true;
}

MuteEventHandler::MuteEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag)
    : EventHandler(objectNumber, flag, "MuteEventHandler"), m_service(service)
{
}

void MuteEventHandler::OnStateChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter, OcaMuteState state)
{
    dispatch<OcaMuteState>(m_service, session, emitter, state);
}

GainEventHandler::GainEventHandler(IVantoService& service, OcaONo objectNumber, OcaBoolean flag)
    : EventHandler(objectNumber, flag, "GainEventHandler"), m_service(service)
{
}

void GainEventHandler::OnGainChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter, OcaDB gain)
{
    dispatch<float>(m_service, session, emitter, gain);
}

AudioLevelSensorEventHandler::AudioLevelSensorEventHandler(IVantoService& service, OcaONo objectNumber,
                                                           OcaBoolean flag)
    : EventHandler(objectNumber, flag, "AudioLevelEventHandler"), m_service(service)
{
}

void AudioLevelSensorEventHandler::OnReadingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                    OcaDB reading)
{
    // A subscriber may carry its session in a two-byte context (network byte order, as OCP.1).
    if (session == 0 && context.GetDataSize() == 2)
        session = static_cast<OcaSessionID>((context.GetData()[0] << 8) | context.GetData()[1]);
    dispatch<float>(m_service, session, emitter, reading);
}

BooleanActuatorEventHandler::BooleanActuatorEventHandler(IVantoService& service, OcaONo objectNumber,
                                                         OcaBoolean flag)
    : EventHandler(objectNumber, flag, "BooleanEventHandler"), m_service(service)
{
}

void BooleanActuatorEventHandler::OnSettingChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter,
                                                   OcaBoolean setting)
{
    dispatch<bool>(m_service, session, emitter, setting);
}

} // namespace quibel::devices::vanto
