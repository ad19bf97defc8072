/*
 * Turns the rows of OcaMethods.h into typed calls on a remote device. Macros generate blocking,
 * Begin and End forms that hand a method id and the values to the aes70::detail templates, so the
 * proxy classes hold no data and need no instance. The classes derive from each other much as the
 * AES70 classes do, which lets OcaGainProxy::GetLabel reach the Worker's label. Events run the
 * other way: the root handler's OnEvent passes a change to the virtual OnPropertyChanged, and from
 * there it reaches a callback. A handle from Begin belongs to the End of the same method on the
 * same session.
 */
#pragma once
// Static proxies of the AES70 control classes: (session, object number) calls that block
// (Get/Set) or start an asynchronous call (Begin...) whose result End... collects.
// Nested EventHandler classes are local subscribers with one virtual call per changed property.

#include <aes70/OcaMethods.h>
#include <aes70/OcaProxyCall.h>
#include <aes70/OcaRoot.h>
#include <aes70/aes70_export.h>

// Getters and setters of a property on an addressed object; method ids from OcaMethods.h.
#define AES70_GETTER(Class, Property, Type)                                                        \
    static OcaStatus Get##Property(OcaSessionID s, OcaONo o, Type& value)                          \
    {                                                                                              \
        return aes70::detail::get(s, o, OcaMethods::Class##Get##Property, value);                  \
    }                                                                                              \
    static bool BeginGet##Property(OcaSessionID s, OcaONo o, OcaUint32& handle, IAsyncDelegate* d, \
                                   void* context)                                                  \
    {                                                                                              \
        return aes70::detail::begin(s, o, OcaMethods::Class##Get##Property, handle, d, context);   \
    }                                                                                              \
    static OcaStatus EndGet##Property(OcaSessionID s, OcaUint32 handle, Type& value)               \
    {                                                                                              \
        return aes70::detail::end(s, handle, value);                                               \
    }

// The results are passed in the order value, minimum, maximum, which is the order of the reply.
// LimitType is apart from Type because a limit can have another type than the value, as with the
// threshold of OcaDynamicsProxy. The Begin form equals that of a plain getter, as the request
// carries no parameters; only End has to know the shape of the reply.
#define AES70_MINMAX_GETTER(Class, Property, Type, LimitType)                                      \
    static OcaStatus Get##Property(OcaSessionID s, OcaONo o, Type& value, LimitType& min, LimitType& max) \
    {                                                                                              \
        return aes70::detail::get(s, o, OcaMethods::Class##Get##Property, value, min, max);        \
    }                                                                                              \
    static bool BeginGet##Property(OcaSessionID s, OcaONo o, OcaUint32& handle, IAsyncDelegate* d, \
                                   void* context)                                                  \
    {                                                                                              \
        return aes70::detail::begin(s, o, OcaMethods::Class##Get##Property, handle, d, context);   \
    }                                                                                              \
    static OcaStatus EndGet##Property(OcaSessionID s, OcaUint32 handle, Type& value, LimitType& min, \
                                      LimitType& max)                                              \
    {                                                                                              \
        return aes70::detail::end(s, handle, value, min, max);                                     \
    }

// Use it only for rows whose setIndex is not 0: a read-only property has a Set constant too, so a
// wrong use compiles. BeginSet takes the value ahead of the handle, while the begin template takes
// call parameters last, after the context. EndSet gives back just the status, and nothing in these
// wrappers compares the value with the property's limits.
#define AES70_SETTER(Class, Property, Type)                                                        \
    static OcaStatus Set##Property(OcaSessionID s, OcaONo o, const Type& value)                    \
    {                                                                                              \
        return aes70::detail::set(s, o, OcaMethods::Class##Set##Property, value);                  \
    }                                                                                              \
    static bool BeginSet##Property(OcaSessionID s, OcaONo o, const Type& value, OcaUint32& handle, \
                                   IAsyncDelegate* d, void* context)                               \
    {                                                                                              \
        return aes70::detail::begin(s, o, OcaMethods::Class##Set##Property, handle, d, context, value); \
    }                                                                                              \
    static OcaStatus EndSet##Property(OcaSessionID s, OcaUint32 handle) { return aes70::detail::end(s, handle); }

// A method without parameters or results.
#define AES70_ACTION(Class, Method)                                                                \
    static OcaStatus Method(OcaSessionID s, OcaONo o)                                              \
    {                                                                                              \
        return aes70::detail::set(s, o, OcaMethods::Class##Method);                                \
    }                                                                                              \
    static bool Begin##Method(OcaSessionID s, OcaONo o, OcaUint32& handle, IAsyncDelegate* d, void* context) \
    {                                                                                              \
        return aes70::detail::begin(s, o, OcaMethods::Class##Method, handle, d, context);          \
    }                                                                                              \
    static OcaStatus End##Method(OcaSessionID s, OcaUint32 handle) { return aes70::detail::end(s, handle); }

// Managers have fixed object numbers, so their calls take the session only.
#define AES70_MANAGER_GETTER(Class, Property, Type, ONo)                                           \
    static OcaStatus Get##Property(OcaSessionID s, Type& value)                                    \
    {                                                                                              \
        return aes70::detail::get(s, ONo, OcaMethods::Class##Get##Property, value);                \
    }                                                                                              \
    static bool BeginGet##Property(OcaSessionID s, OcaUint32& handle, IAsyncDelegate* d, void* context) \
    {                                                                                              \
        return aes70::detail::begin(s, ONo, OcaMethods::Class##Get##Property, handle, d, context); \
    }                                                                                              \
    static OcaStatus EndGet##Property(OcaSessionID s, OcaUint32 handle, Type& value)               \
    {                                                                                              \
        return aes70::detail::end(s, handle, value);                                               \
    }

// With the number filled in, SetDeviceName becomes level 3, index 5 on object 1.
#define AES70_MANAGER_SETTER(Class, Property, Type, ONo)                                           \
    static OcaStatus Set##Property(OcaSessionID s, const Type& value)                              \
    {                                                                                              \
        return aes70::detail::set(s, ONo, OcaMethods::Class##Set##Property, value);                \
    }                                                                                              \
    static bool BeginSet##Property(OcaSessionID s, const Type& value, OcaUint32& handle, IAsyncDelegate* d, \
                                   void* context)                                                  \
    {                                                                                              \
        return aes70::detail::begin(s, ONo, OcaMethods::Class##Set##Property, handle, d, context, value); \
    }                                                                                              \
    static OcaStatus EndSet##Property(OcaSessionID s, OcaUint32 handle) { return aes70::detail::end(s, handle); }

// The event handler of a class that reports one property of its own beyond its base's.
#define AES70_EVENT_HANDLER(BaseProxy, Callback, Type)                                             \
    class AES70_EXPORT EventHandler : public BaseProxy::EventHandler {                             \
    public:                                                                                        \
        using BaseProxy::EventHandler::EventHandler;                                               \
                                                                                                   \
    protected:                                                                                     \
        bool OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,       \
                               const OcaPropertyID& property, IOcaReader& valueAndChangeType) override; \
        virtual void Callback(OcaSessionID, const OcaBlob&, OcaONo, Type) {}                       \
    };

// Holds the calls of level 1, which objects of the derived classes answer too, so the other
// proxies inherit them with the object number as an argument.
class AES70_EXPORT OcaRootProxy {
public:
    AES70_GETTER(Root, Role, OcaString)
    static OcaStatus GetClassIdentification(OcaSessionID s, OcaONo o, OcaClassIdentification& id)
    {
        // Lets a caller learn the class of an object from its number alone, then choose the proxy
        // that fits. It blocks; there is no Begin form.
        return aes70::detail::get(s, o, OcaMethods::RootGetClassIdentification, id);
    }

    // Decodes PropertyChanged events; derived handlers take the properties of their class.
    class AES70_EXPORT EventHandler : public OcaEventHandler {
    public:
        // objectNumber is the number of this local handler; the object that changed is given to
        // each callback as the emitter.
        EventHandler(OcaONo objectNumber, OcaBoolean lockable, const OcaString& name);
        static OcaEventID GetPropertyChangedEventID();

    protected:
        // The property id comes ahead of the value in the event's data, so OnPropertyChanged gets
        // the reader already placed at the value. Derived handlers override OnPropertyChanged
        // rather than this, which keeps the event decoding in one place.
        void OnEvent(OcaSessionID session, const OcaBlob& context, const OcaEvent& event,
                     IOcaReader& eventParameters) override;
        // Value and change type follow in the reader; true when the property was this class's.
        virtual bool OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                                       const OcaPropertyID& property, IOcaReader& valueAndChangeType);
        // Empty rather than pure, like the other callbacks, so a subclass overrides just the ones
        // it needs.
        virtual void OnRoleChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaString&) {}
    };
};

// Base of the actuator and sensor proxies. Its calls are on level 2 and work on a gain as on a
// sensor: OcaGainProxy::SetLabel sends level 2, index 9 to the gain's object number.
class AES70_EXPORT OcaWorkerProxy : public OcaRootProxy {
public:
    AES70_GETTER(Worker, Enabled, OcaBoolean)
    AES70_SETTER(Worker, Enabled, OcaBoolean)
    AES70_GETTER(Worker, Label, OcaString)
    AES70_SETTER(Worker, Label, OcaString)

    class AES70_EXPORT EventHandler : public OcaRootProxy::EventHandler {
    public:
        using OcaRootProxy::EventHandler::EventHandler;

    protected:
        // An override answers for the properties of its own class and has to leave the others to
        // its base, or role changes would no longer reach OnRoleChanged. Reading moves the reader
        // on, so the value may be taken only once the property is known.
        bool OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                               const OcaPropertyID& property, IOcaReader& valueAndChangeType) override;
        virtual void OnEnabledChanged(OcaSessionID, const OcaBlob&, OcaONo, OcaBoolean) {}
        // The string is a reference; copy it if it is needed after the callback returns.
        virtual void OnLabelChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaString&) {}
    };
};

// The handler macro only declares OnPropertyChanged. Each class that uses it needs a definition in
// a source file, otherwise a program that creates the handler does not link.
class AES70_EXPORT OcaGainProxy : public OcaWorkerProxy {
public:
    // The limits come with every read, so a caller can scale a fader or clamp a value before
    // SetGain.
    AES70_MINMAX_GETTER(Gain, Gain, OcaDB, OcaDB)
    AES70_SETTER(Gain, Gain, OcaDB)

    AES70_EVENT_HANDLER(OcaWorkerProxy, OnGainChanged, OcaDB)
};

// Unlike a gain, the state has no range, so the plain getter is used and the reply is the state
// alone.
class AES70_EXPORT OcaMuteProxy : public OcaWorkerProxy {
public:
    AES70_GETTER(Mute, State, OcaMuteState)
    AES70_SETTER(Mute, State, OcaMuteState)

    AES70_EVENT_HANDLER(OcaWorkerProxy, OnStateChanged, OcaMuteState)
};

// Declares no handler: OcaPolarityProxy::EventHandler names the one inherited from OcaWorkerProxy,
// which has callbacks for role, enabled and label but not for the state. The same holds for the
// other proxies derived directly from OcaWorkerProxy that declare no handler.
class AES70_EXPORT OcaPolarityProxy : public OcaWorkerProxy {
public:
    AES70_GETTER(Polarity, State, OcaPolarityState)
    AES70_SETTER(Polarity, State, OcaPolarityState)
};

class AES70_EXPORT OcaSwitchProxy : public OcaWorkerProxy {
public:
    // Position and both limits are 16-bit values, six bytes in all. The lowest position is
    // whatever min says; do not assume 0 or 1.
    AES70_MINMAX_GETTER(Switch, Position, OcaUint16, OcaUint16)
    AES70_SETTER(Switch, Position, OcaUint16)
};

class AES70_EXPORT OcaDelayProxy : public OcaWorkerProxy {
public:
    AES70_MINMAX_GETTER(Delay, DelayTime, OcaTimeInterval, OcaTimeInterval)
    AES70_SETTER(Delay, DelayTime, OcaTimeInterval)
};

class AES70_EXPORT OcaDynamicsProxy : public OcaWorkerProxy {
public:
    // The value is an OcaDBr and the limits are OcaDB, the DBrMinMax shape of the table. Limits
    // declared as OcaDBr would compile but take the wrong bytes of the reply.
    AES70_MINMAX_GETTER(Dynamics, Threshold, OcaDBr, OcaDB)
    AES70_SETTER(Dynamics, Threshold, OcaDBr)
    AES70_MINMAX_GETTER(Dynamics, AttackTime, OcaTimeInterval, OcaTimeInterval)
    AES70_SETTER(Dynamics, AttackTime, OcaTimeInterval)
    AES70_MINMAX_GETTER(Dynamics, ReleaseTime, OcaTimeInterval, OcaTimeInterval)
    AES70_SETTER(Dynamics, ReleaseTime, OcaTimeInterval)
};

class AES70_EXPORT OcaSignalGeneratorProxy : public OcaWorkerProxy {
public:
    // Generating can be read but not set, its setIndex being 0. To change it, call Start (index
    // 16) or Stop (index 17); GetGenerating then tells the current state.
    AES70_MINMAX_GETTER(SignalGenerator, Frequency1, OcaFrequency, OcaFrequency)
    AES70_SETTER(SignalGenerator, Frequency1, OcaFrequency)
    AES70_MINMAX_GETTER(SignalGenerator, Level, OcaDB, OcaDB)
    AES70_SETTER(SignalGenerator, Level, OcaDB)
    AES70_GETTER(SignalGenerator, Waveform, OcaWaveformType)
    AES70_SETTER(SignalGenerator, Waveform, OcaWaveformType)
    AES70_GETTER(SignalGenerator, Generating, OcaBoolean)
    AES70_ACTION(SignalGenerator, Start)
    AES70_ACTION(SignalGenerator, Stop)
};

class AES70_EXPORT OcaTemperatureActuatorProxy : public OcaWorkerProxy {
public:
    AES70_MINMAX_GETTER(TemperatureActuator, Temperature, OcaTemperature, OcaTemperature)
    AES70_SETTER(TemperatureActuator, Temperature, OcaTemperature)
};

class AES70_EXPORT OcaBooleanActuatorProxy : public OcaWorkerProxy {
public:
    AES70_GETTER(BooleanActuator, Setting, OcaBoolean)
    AES70_SETTER(BooleanActuator, Setting, OcaBoolean)

    AES70_EVENT_HANDLER(OcaWorkerProxy, OnSettingChanged, OcaBoolean)
};

class AES70_EXPORT OcaFloat32ActuatorProxy : public OcaWorkerProxy {
public:
    // The basic actuators share names such as SetSetting but not the value type, so the proxy must
    // match the class of the object; these wrappers do not check it.
    AES70_MINMAX_GETTER(Float32Actuator, Setting, OcaFloat32, OcaFloat32)
    AES70_SETTER(Float32Actuator, Setting, OcaFloat32)
};

class AES70_EXPORT OcaStringActuatorProxy : public OcaWorkerProxy {
public:
    AES70_GETTER(StringActuator, Setting, OcaString)
    AES70_SETTER(StringActuator, Setting, OcaString)
};

class AES70_EXPORT OcaBitstringActuatorProxy : public OcaWorkerProxy {
public:
    // The getter is index 4 and the setter 5, where the other basic actuators use 1 and 2. The
    // whole bit string is moved, so changing one bit means read, alter and write back, and a
    // change by another controller in between is overwritten.
    AES70_GETTER(BitstringActuator, Bitstring, OcaBitstring)
    AES70_SETTER(BitstringActuator, Bitstring, OcaBitstring)
};

// Sensor readings have setIndex 0 in the table, so only a getter is generated beyond the inherited
// Worker calls.
class AES70_EXPORT OcaBooleanSensorProxy : public OcaWorkerProxy {
public:
    AES70_GETTER(BooleanSensor, Reading, OcaBoolean)
};

class AES70_EXPORT OcaInt16SensorProxy : public OcaWorkerProxy {
public:
    // The reading is signed: ocp1::unmarshal takes the bytes FF FB as 65531 and casts them to -5.
    AES70_MINMAX_GETTER(Int16Sensor, Reading, OcaInt16, OcaInt16)
};

class AES70_EXPORT OcaUint8SensorProxy : public OcaWorkerProxy {
public:
    AES70_MINMAX_GETTER(Uint8Sensor, Reading, OcaUint8, OcaUint8)
};

class AES70_EXPORT OcaUint32SensorProxy : public OcaWorkerProxy {
public:
    // Unsigned, so the difference of two readings wraps when the later one is smaller: 3 - 5 gives
    // 4294967294.
    AES70_MINMAX_GETTER(Uint32Sensor, Reading, OcaUint32, OcaUint32)
};

class AES70_EXPORT OcaFloat32SensorProxy : public OcaWorkerProxy {
public:
    AES70_MINMAX_GETTER(Float32Sensor, Reading, OcaFloat32, OcaFloat32)
};

class AES70_EXPORT OcaBitstringSensorProxy : public OcaWorkerProxy {
public:
    // Index 3, not 1 as with the other basic sensors.
    AES70_GETTER(BitstringSensor, Bitstring, OcaBitstring)
};

class AES70_EXPORT OcaLevelSensorProxy : public OcaWorkerProxy {
public:
    // GetReading polls, while OnReadingChanged is told of changes. The callback carries no limits,
    // so take those from a GetReading first.
    AES70_MINMAX_GETTER(LevelSensor, Reading, OcaDB, OcaDB)

    AES70_EVENT_HANDLER(OcaWorkerProxy, OnReadingChanged, OcaDB)
};

// Class id {1, 1, 2, 2, 1} is one step below the level sensor's {1, 1, 2, 2} and has no properties
// of its own in the table. GetReading is the inherited one and still sends level 4, index 1.
class AES70_EXPORT OcaAudioLevelSensorProxy : public OcaLevelSensorProxy {
public:
    class AES70_EXPORT EventHandler : public OcaLevelSensorProxy::EventHandler {
    public:
        using OcaLevelSensorProxy::EventHandler::EventHandler;
    };
};

class AES70_EXPORT OcaTemperatureSensorProxy : public OcaWorkerProxy {
public:
    AES70_MINMAX_GETTER(TemperatureSensor, Reading, OcaTemperature, OcaTemperature)
};

// Inherited calls are not tied to the fixed number: GetRole still needs it, as in GetRole(s,
// OCA_DEVICE_MANAGER_ONO, role).
class AES70_EXPORT OcaDeviceManagerProxy : public OcaRootProxy {
public:
    AES70_MANAGER_GETTER(DeviceManager, OcaVersion, OcaUint16, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, ModelGUID, OcaModelGUID, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, SerialNumber, OcaString, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, DeviceName, OcaString, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_SETTER(DeviceManager, DeviceName, OcaString, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, ModelDescription, OcaModelDescription, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, DeviceRole, OcaString, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_SETTER(DeviceManager, DeviceRole, OcaString, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, State, OcaDeviceState, OCA_DEVICE_MANAGER_ONO)
    AES70_MANAGER_GETTER(DeviceManager, ResetCause, OcaResetCause, OCA_DEVICE_MANAGER_ONO)

    static OcaStatus ClearResetCause(OcaSessionID s)
    {
        // An action goes through set with nothing after the method id, so the request has no
        // parameters and the result is a status.
        return aes70::detail::set(s, OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerClearResetCause);
    }
    static bool BeginClearResetCause(OcaSessionID s, OcaUint32& handle, IAsyncDelegate* d, void* context)
    {
        return aes70::detail::begin(s, OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerClearResetCause, handle, d,
                                    context);
    }
    static OcaStatus EndClearResetCause(OcaSessionID s, OcaUint32 handle) { return aes70::detail::end(s, handle); }

    // The key's type fixes its length at 16 bytes, so no other length can be passed.
    static OcaStatus SetResetKey(OcaSessionID s, const OcaBlobFixedLen<16>& key, const OcaNetworkAddress& address)
    {
        return aes70::detail::set(s, OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerSetResetKey, key, address);
    }
    static bool BeginSetResetKey(OcaSessionID s, const OcaBlobFixedLen<16>& key, const OcaNetworkAddress& address,
                                 OcaUint32& handle, IAsyncDelegate* d, void* context)
    {
        // The parameters come last and in the same order as in the blocking call, key before
        // address, as the device decodes them by position.
        return aes70::detail::begin(s, OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerSetResetKey, handle, d,
                                    context, key, address);
    }
    static OcaStatus EndSetResetKey(OcaSessionID s, OcaUint32 handle) { return aes70::detail::end(s, handle); }

    class AES70_EXPORT EventHandler : public OcaRootProxy::EventHandler {
    public:
        using OcaRootProxy::EventHandler::EventHandler;

    protected:
        // Has callbacks for three properties of level 3: DeviceName (4), DeviceRole (6) and State
        // (9). Others in the table, such as Message (12), have none here. The base is the root's
        // handler, so the Worker callbacks for enabled and label do not exist in this class.
        bool OnPropertyChanged(OcaSessionID session, const OcaBlob& context, OcaONo emitter,
                               const OcaPropertyID& property, IOcaReader& valueAndChangeType) override;
        virtual void OnDeviceNameChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaString&) {}
        virtual void OnDeviceRoleChanged(OcaSessionID, const OcaBlob&, OcaONo, const OcaString&) {}
        virtual void OnStateChanged(OcaSessionID, const OcaBlob&, OcaONo, OcaDeviceState) {}
    };
};

class AES70_EXPORT OcaFirmwareManagerProxy : public OcaRootProxy {
public:
    // A list travels as a 16-bit count and that many versions. ocp1::unmarshal replaces the
    // vector's contents when it succeeds, so old entries do not mix with new ones.
    AES70_MANAGER_GETTER(FirmwareManager, ComponentVersions, std::vector<OcaVersion>, OCA_FIRMWARE_MANAGER_ONO)
};

// Offers the general subscription calls only, and both block until the device has answered or the
// call has failed.
class AES70_EXPORT OcaSubscriptionManagerProxy : public OcaRootProxy {
public:
    // event names the emitter and the event to watch, subscriber the object and method to notify.
    // The context comes back with each notification and reaches the handler's callbacks, so it can
    // tell subscriptions apart.
    static OcaStatus AddSubscription(OcaSessionID s, const OcaEvent& event, const OcaMethod& subscriber,
                                     const OcaBlob& context, OcaNotificationDeliveryMode mode,
                                     const OcaNetworkAddress& destination)
    {
        // The device decodes by position, so the five parameters must stay in this order.
        return aes70::detail::set(s, OCA_SUBSCRIPTION_MANAGER_ONO, OcaMethods::SubscriptionManagerAddSubscription,
                                  event, subscriber, context, mode, destination);
    }
    // event and subscriber identify the subscription, so pass the same pair as to AddSubscription;
    // context, mode and destination are not needed.
    static OcaStatus RemoveSubscription(OcaSessionID s, const OcaEvent& event, const OcaMethod& subscriber)
    {
        return aes70::detail::set(s, OCA_SUBSCRIPTION_MANAGER_ONO, OcaMethods::SubscriptionManagerRemoveSubscription,
                                  event, subscriber);
    }
};

// A connection of a Dante network media port. The Dante objects are proprietary; this controller
// cannot speak them, so every call below fails with NotImplemented and nothing is sent.
struct AES70_EXPORT OcaNetworkMediaConnection {
    OcaUint16 id = 0;
    OcaString text;
    OcaONo ownerPort = 0;
    OcaBlob endPoint;
    OcaBlob streamParameters;
    OcaBoolean secure = false;
    OcaUint8 status = 0;
    OcaUint32 reserved1 = 0;
    OcaUint32 reserved2 = 0;
    OcaUint32 reserved3 = 0;
};

// The inherited GetRole and GetClassIdentification are not affected by the refusal and still go to
// the device.
class AES70_EXPORT OcaNetworkMediaPortProxy : public OcaRootProxy {
public:
    static OcaStatus GetConnections(OcaSessionID s, OcaONo o, std::vector<OcaNetworkMediaConnection>& connections);
    static OcaStatus AddConnection(OcaSessionID s, OcaONo o, const OcaNetworkMediaConnection& connection,
                                   OcaUint16& id);
    static OcaStatus DeleteConnection(OcaSessionID s, OcaONo o, OcaUint16 id);
    // Check the returned bool before using handle; an End call belongs only to a call that has
    // started.
    static bool BeginGetConnections(OcaSessionID s, OcaONo o, OcaUint32& handle, IAsyncDelegate* d, void* context);
    static OcaStatus EndGetConnections(OcaSessionID s, OcaUint32 handle,
                                       std::vector<OcaNetworkMediaConnection>& connections);
    static bool BeginAddConnection(OcaSessionID s, OcaONo o, const OcaNetworkMediaConnection& connection,
                                   OcaUint32& handle, IAsyncDelegate* d, void* context);
    static OcaStatus EndAddConnection(OcaSessionID s, OcaUint32 handle, OcaUint16& id);
    static bool BeginDeleteConnection(OcaSessionID s, OcaONo o, OcaUint16 id, OcaUint32& handle, IAsyncDelegate* d,
                                      void* context);
    static OcaStatus EndDeleteConnection(OcaSessionID s, OcaUint32 handle);
};
