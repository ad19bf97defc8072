/*
 * Forwards AES70 property changes to the callbacks that subscribers stored in the service state.
 * Each handler overrides the notification of its class and passes session, emitter and new value
 * to the shared dispatch, which looks up the callback by session and emitter. The template
 * argument given to dispatch decides which callback type can match, so it has to agree with the
 * type the subscriber stored.
 */
#include "VantoService/EventHandlers.h"

namespace quibel::devices::vanto {

ProtoDeviceManagerEventHandler::ProtoDeviceManagerEventHandler(VantoServiceState& state, OcaONo objectNumber,
                                                               OcaBoolean flag)
    : ServiceEventHandler(state, objectNumber, flag, "DeviceManagerEventHandler")
{
}

// Returns true without touching the reader, so the changed value stays unread and no callback
// runs.
bool ProtoDeviceManagerEventHandler::OnPropertyChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaPropertyID&,
                                                       IOcaReader&)
{
    return true;
}

MuteEventHandler::MuteEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag)
    : ServiceEventHandler(state, objectNumber, flag, "MuteEventHandler")
{
}

void MuteEventHandler::OnStateChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter, OcaMuteState state)
{
    // Matches only a stored std::function<void(OcaMuteState)>; one that takes a bool would be
    // skipped silently.
    dispatch<OcaMuteState>(session, emitter, state);
}

GainEventHandler::GainEventHandler(VantoServiceState& state, OcaONo objectNumber, OcaBoolean flag)
    : ServiceEventHandler(state, objectNumber, flag, "GainEventHandler")
{
}

void GainEventHandler::OnGainChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter, OcaDB gain)
{
    // The value type is spelled out as float, so a stored std::function<void(double)> is not
    // called.
    dispatch<float>(session, emitter, gain);
}

AudioLevelSensorEventHandler::AudioLevelSensorEventHandler(VantoServiceState& state, OcaONo objectNumber,
                                                           OcaBoolean flag)
    : ServiceEventHandler(state, objectNumber, flag, "AudioLevelEventHandler")
{
}

// The context counts only when the session is 0 and it holds exactly two bytes: 0x01 0x02 gives
// 0x0102, session 258. A session other than 0 is kept, and a context of another size leaves it at
// 0 for the lookup.
void AudioLevelSensorEventHandler::OnReadingChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                    OcaDB reading)
{
    // A subscriber may carry its session in a two-byte context (network byte order, as OCP.1).
    if (session == 0 && context.GetDataSize() == 2)
        session = static_cast<OcaSessionID>((context.GetData()[0] << 8) | context.GetData()[1]);
    dispatch<float>(session, emitter, reading);
}

BooleanActuatorEventHandler::BooleanActuatorEventHandler(VantoServiceState& state, OcaONo objectNumber,
                                                         OcaBoolean flag)
    : ServiceEventHandler(state, objectNumber, flag, "BooleanEventHandler")
{
}

void BooleanActuatorEventHandler::OnSettingChanged(OcaSessionID session, const OcaBlob&, OcaONo emitter,
                                                   OcaBoolean setting)
{
    // The setting reaches the subscriber as a plain bool, whatever type OcaBoolean stands for.
    dispatch<bool>(session, emitter, setting);
}

} // namespace quibel::devices::vanto
