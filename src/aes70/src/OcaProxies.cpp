/*
 * Turns property-changed events into typed callbacks, and answers the media port calls with a
 * fixed refusal. OnEvent filters on the event ID, reads the property ID and passes the reader on
 * to the virtual OnPropertyChanged. Each override tests its own properties first and hands the
 * rest to its base class, ending at the root handler, which returns false for a property it does
 * not know. One reader is shared along that chain, so a handler must not read from it before it
 * has recognised the property.
 */
#include <aes70/OcaProxies.h>

#include <quibelcommon-log/Log.h>

namespace {
// Reads the value and the change type; only a change of the current value is reported.
template <typename T, typename F>
bool dispatchValue(IOcaReader& r, F&& report)
{
    // The value comes first on the wire and the change type after it, so the value has to be
    // decoded even when it will not be reported.
    T value{};
    OcaUint8 changeType = 0;
    if (!ocp1::unmarshal(r, value) || !r.ReadUint8(changeType)) {
        QB_AES_LOG(DEBUG) << "property-changed event with a malformed value";
        // True means the property was recognised, not that a callback ran. The reader may be
        // partly consumed by now, so the event must not go on to another handler.
        return true;
    }
    // Other change types, such as a new limit, are consumed without a callback, because the
    // handlers expect the current value only.
    if (changeType == static_cast<OcaUint8>(OcaPropertyChangeType::CurrentChanged))
        report(value);
    return true;
}
} // namespace

OcaRootProxy::EventHandler::EventHandler(OcaONo objectNumber, OcaBoolean lockable, const OcaString& name)
    : OcaEventHandler(objectNumber, lockable, name)
{
}

OcaEventID OcaRootProxy::EventHandler::GetPropertyChangedEventID()
{
    return OcaEventID(OCA_PROPERTY_CHANGED_EVENT_LEVEL, OCA_PROPERTY_CHANGED_EVENT_INDEX);
}

void OcaRootProxy::EventHandler::OnEvent(OcaSessionID session, const OcaBlob& context, const OcaEvent& event,
                                         IOcaReader& eventParameters)
{
    // The parameter layout read below belongs to this one event, so other events are left before
    // anything is decoded.
    if (event.EventID != GetPropertyChangedEventID())
        return;
    OcaPropertyID property;
    // This takes the property ID off the front, which leaves the reader at the new value, where
    // dispatchValue needs it.
    if (!property.Unmarshal(eventParameters))
        return;
    // The result is dropped, so a property that no class in the chain knows passes without a
    // trace.
    OnPropertyChanged(session, context, event.EmitterONo, property, eventParameters);
}

bool OcaRootProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                   const OcaPropertyID& property, IOcaReader& r)
{
    // The lambda captures by reference, which holds because dispatchValue calls it before
    // returning and does not keep it.
    if (property == OcaMethods::RootRoleProperty)
        return dispatchValue<OcaString>(r, [&](const OcaString& v) { OnRoleChanged(session, context, emitter, v); });
    // The chain ends here. The reader has not been touched, so a derived override that calls this
    // first could still decode the value.
    return false;
}

bool OcaWorkerProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                     const OcaPropertyID& property, IOcaReader& r)
{
    if (property == OcaMethods::WorkerEnabledProperty)
        return dispatchValue<OcaBoolean>(r, [&](OcaBoolean v) { OnEnabledChanged(session, context, emitter, v); });
    if (property == OcaMethods::WorkerLabelProperty)
        return dispatchValue<OcaString>(r, [&](const OcaString& v) { OnLabelChanged(session, context, emitter, v); });
    // Role changes of a worker reach OnRoleChanged through this call. Without it, inherited
    // properties would be lost.
    return OcaRootProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

bool OcaGainProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                   const OcaPropertyID& property, IOcaReader& r)
{
    if (property == OcaMethods::GainGainProperty)
        return dispatchValue<OcaDB>(r, [&](OcaDB v) { OnGainChanged(session, context, emitter, v); });
    // A label change on a gain object, for example, fails the test above, goes to the worker
    // handler and ends in OnLabelChanged.
    return OcaWorkerProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

bool OcaMuteProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                                   const OcaPropertyID& property, IOcaReader& r)
{
    // The template argument sets how many bytes are decoded before the change type, so it must
    // match the property's wire type.
    if (property == OcaMethods::MuteStateProperty)
        return dispatchValue<OcaMuteState>(r, [&](OcaMuteState v) { OnStateChanged(session, context, emitter, v); });
    return OcaWorkerProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

bool OcaBooleanActuatorProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context,
                                                              OcaONo emitter, const OcaPropertyID& property,
                                                              IOcaReader& r)
{
    if (property == OcaMethods::BooleanActuatorSettingProperty)
        return dispatchValue<OcaBoolean>(r, [&](OcaBoolean v) { OnSettingChanged(session, context, emitter, v); });
    return OcaWorkerProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

bool OcaLevelSensorProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context,
                                                          OcaONo emitter, const OcaPropertyID& property, IOcaReader& r)
{
    if (property == OcaMethods::LevelSensorReadingProperty)
        return dispatchValue<OcaDB>(r, [&](OcaDB v) { OnReadingChanged(session, context, emitter, v); });
    return OcaWorkerProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

bool OcaDeviceManagerProxy::EventHandler::OnPropertyChanged(OcaSessionID session, const OcaBlob& context,
                                                            OcaONo emitter, const OcaPropertyID& property,
                                                            IOcaReader& r)
{
    if (property == OcaMethods::DeviceManagerDeviceNameProperty)
        return dispatchValue<OcaString>(r,
                                        [&](const OcaString& v) { OnDeviceNameChanged(session, context, emitter, v); });
    if (property == OcaMethods::DeviceManagerDeviceRoleProperty)
        return dispatchValue<OcaString>(r,
                                        [&](const OcaString& v) { OnDeviceRoleChanged(session, context, emitter, v); });
    if (property == OcaMethods::DeviceManagerStateProperty)
        return dispatchValue<OcaDeviceState>(r, [&](OcaDeviceState v) { OnStateChanged(session, context, emitter, v); });
    // The device manager goes straight to the root handler, so the worker's enabled and label
    // properties are not recognised for it.
    return OcaRootProxy::EventHandler::OnPropertyChanged(session, context, emitter, property, r);
}

namespace {
// Logs the name of the refused call and supplies the status that the synchronous and End methods
// return. Nothing is sent, and their output arguments stay as the caller set them.
OcaStatus danteUnsupported(const char* call)
{
    QB_AES_LOG(DEBUG) << "OcaNetworkMediaPortProxy::" << call
                      << ": Dante media ports are proprietary and not spoken by this controller";
    return OcaStatus::NotImplemented;
}
} // namespace

OcaStatus OcaNetworkMediaPortProxy::GetConnections(OcaSessionID, OcaONo, std::vector<OcaNetworkMediaConnection>&)
{
    return danteUnsupported("GetConnections");
}
OcaStatus OcaNetworkMediaPortProxy::AddConnection(OcaSessionID, OcaONo, const OcaNetworkMediaConnection&, OcaUint16&)
{
    return danteUnsupported("AddConnection");
}
OcaStatus OcaNetworkMediaPortProxy::DeleteConnection(OcaSessionID, OcaONo, OcaUint16)
{
    return danteUnsupported("DeleteConnection");
}
// False tells the caller that no operation was started. The handle is not written and the delegate
// is not called, so there is no result to wait for.
bool OcaNetworkMediaPortProxy::BeginGetConnections(OcaSessionID, OcaONo, OcaUint32&, IAsyncDelegate*, void*)
{
    danteUnsupported("BeginGetConnections");
    return false;
}
OcaStatus OcaNetworkMediaPortProxy::EndGetConnections(OcaSessionID, OcaUint32, std::vector<OcaNetworkMediaConnection>&)
{
    // No Begin method here starts an operation, so each End method refuses whatever handle it
    // gets.
    return danteUnsupported("EndGetConnections");
}
bool OcaNetworkMediaPortProxy::BeginAddConnection(OcaSessionID, OcaONo, const OcaNetworkMediaConnection&, OcaUint32&,
                                                  IAsyncDelegate*, void*)
{
    danteUnsupported("BeginAddConnection");
    return false;
}
OcaStatus OcaNetworkMediaPortProxy::EndAddConnection(OcaSessionID, OcaUint32, OcaUint16&)
{
    return danteUnsupported("EndAddConnection");
}
bool OcaNetworkMediaPortProxy::BeginDeleteConnection(OcaSessionID, OcaONo, OcaUint16, OcaUint32&, IAsyncDelegate*,
                                                     void*)
{
    danteUnsupported("BeginDeleteConnection");
    return false;
}
OcaStatus OcaNetworkMediaPortProxy::EndDeleteConnection(OcaSessionID, OcaUint32)
{
    return danteUnsupported("EndDeleteConnection");
}
