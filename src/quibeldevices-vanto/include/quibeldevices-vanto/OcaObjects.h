#pragma once
// The OCA object wrappers: one class per AES70 property or method a driver may bind to a parameter.
// Each caches one value and moves it with the proxy calls of its class (OcaValueObject.h).

#include <quibeldevices-vanto/OcaValueObject.h>

#include <string>
#include <vector>

namespace quibel::devices::vanto {

// A connection of a Dante media port as the wrappers cache it.
struct QUIBELDEVICES_VANTO_EXPORT AUDIOCONNECTION {
    std::uint16_t connectionId = 0;
    std::string connectionText;
};

// "Bootloader:  1.2.3\r\n..." for a component version list; entries past the name table are
// named by their position.
QUIBELDEVICES_VANTO_EXPORT std::string FirmwareVersionsText(const std::vector<OcaVersion>& versions);

namespace access {
template <auto Call, auto BeginCall, auto EndCall, bool OnManager>
struct Action : NoEvents {
    struct Cache {
        int value = 0;
    };
    static constexpr bool kRead = false, kReadAsync = false, kWrite = true, kWriteAsync = true;
    static OcaStatus endGet(Session, OcaUint32, Cache&) { return OcaStatus::NotImplemented; }
    static OcaStatus set(Session s, OcaONo o, const Cache&)
    {
        if constexpr (OnManager)
            return Call(s);
        else
            return Call(s, o);
    }
    static bool beginSet(Session s, OcaONo o, const Cache&, OcaUint32& h, IAsyncDelegate* d)
    {
        if constexpr (OnManager)
            return BeginCall(s, h, d, nullptr);
        else
            return BeginCall(s, o, h, d, nullptr);
    }
    static OcaStatus endSet(Session s, OcaUint32 h, Cache&) { return EndCall(s, h); }
};

// A threshold travels as an OcaDBr of (cached value, reference 0).
struct Threshold : Ranged<OcaDBr, OcaDB, &OcaDynamicsProxy::GetThreshold, &OcaDynamicsProxy::BeginGetThreshold,
                          &OcaDynamicsProxy::EndGetThreshold> {
    static constexpr bool kWrite = true, kWriteAsync = true;
    static OcaStatus set(Session s, OcaONo o, const Cache& c)
    {
        return OcaDynamicsProxy::SetThreshold(s, o, OcaDBr(c.value.Value, 0));
    }
    static bool beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
    {
        return OcaDynamicsProxy::BeginSetThreshold(s, o, OcaDBr(c.value.Value, 0), h, d, nullptr);
    }
    static OcaStatus endSet(Session s, OcaUint32 h, Cache&) { return OcaDynamicsProxy::EndSetThreshold(s, h); }
};

struct FirmwareVersions : NoEvents {
    struct Cache {
        std::vector<OcaVersion> versions;
        std::string text;
    };
    static constexpr bool kRead = true, kReadAsync = true, kWrite = false, kWriteAsync = false;
    static OcaStatus get(Session s, OcaONo, Cache& c)
    {
        const OcaStatus status = OcaFirmwareManagerProxy::GetComponentVersions(s, c.versions);
        if (status == OcaStatus::OK)
            c.text = FirmwareVersionsText(c.versions);
        return status;
    }
    static bool beginGet(Session s, OcaONo, OcaUint32& h, IAsyncDelegate* d)
    {
        return OcaFirmwareManagerProxy::BeginGetComponentVersions(s, h, d, nullptr);
    }
    // An asynchronous read refreshes the list only.
    static OcaStatus endGet(Session s, OcaUint32 h, Cache& c)
    {
        return OcaFirmwareManagerProxy::EndGetComponentVersions(s, h, c.versions);
    }
    static OcaStatus endSet(Session, OcaUint32, Cache&) { return OcaStatus::NotImplemented; }
};

struct ResetKey : NoEvents {
    struct Cache {
        OcaBlobFixedLen<16> key;
        OcaNetworkAddress address;
        int value = 0;
    };
    static constexpr bool kRead = false, kReadAsync = false, kWrite = true, kWriteAsync = true;
    QUIBELDEVICES_VANTO_EXPORT static bool refuseEmpty(const Cache& c);
    static OcaStatus endGet(Session, OcaUint32, Cache&) { return OcaStatus::NotImplemented; }
    static OcaStatus set(Session s, OcaONo, const Cache& c)
    {
        if (refuseEmpty(c))
            return OcaStatus::ParameterError;
        return OcaDeviceManagerProxy::SetResetKey(s, c.key, c.address);
    }
    static bool beginSet(Session s, OcaONo, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
    {
        return !refuseEmpty(c) && OcaDeviceManagerProxy::BeginSetResetKey(s, c.key, c.address, h, d, nullptr);
    }
    static OcaStatus endSet(Session s, OcaUint32 h, Cache&) { return OcaDeviceManagerProxy::EndSetResetKey(s, h); }
};

// Generating is read as a property and written with Start or Stop.
struct GeneratorEnable : Plain<OcaBoolean, &OcaSignalGeneratorProxy::GetGenerating,
                               &OcaSignalGeneratorProxy::BeginGetGenerating, &OcaSignalGeneratorProxy::EndGetGenerating> {
    static constexpr bool kWrite = true, kWriteAsync = true;
    static OcaStatus set(Session s, OcaONo o, const Cache& c)
    {
        return c.value ? OcaSignalGeneratorProxy::Start(s, o) : OcaSignalGeneratorProxy::Stop(s, o);
    }
    static bool beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
    {
        return c.value ? OcaSignalGeneratorProxy::BeginStart(s, o, h, d, nullptr)
                       : OcaSignalGeneratorProxy::BeginStop(s, o, h, d, nullptr);
    }
    static OcaStatus endSet(Session s, OcaUint32 h, Cache& c)
    {
        return c.value ? OcaSignalGeneratorProxy::EndStart(s, h) : OcaSignalGeneratorProxy::EndStop(s, h);
    }
};

// Dante media port connections (RS SS on the connection object, RA SA RS SS on the adder,
// SA SS on the deleter).
struct MediaConnectionBase : NoEvents {
    using Cache = AUDIOCONNECTION;
    static constexpr bool kSetWritesBack = true;
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus get(Session s, OcaONo o, Cache& c);
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus add(Session s, OcaONo o, Cache& c);
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus endGet(Session s, OcaUint32 h, Cache& c);
    static OcaStatus endSet(Session, OcaUint32, Cache&) { return OcaStatus::NotImplemented; }
};
struct MediaConnection : MediaConnectionBase {
    static constexpr bool kRead = true, kReadAsync = false, kWrite = true, kWriteAsync = false;
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus set(Session s, OcaONo o, Cache& c);
};
struct MediaAddConnection : MediaConnectionBase {
    static constexpr bool kRead = true, kReadAsync = true, kWrite = true, kWriteAsync = true;
    static OcaStatus set(Session s, OcaONo o, Cache& c) { return add(s, o, c); }
    QUIBELDEVICES_VANTO_EXPORT static bool beginGet(Session s, OcaONo o, OcaUint32& h, IAsyncDelegate* d);
    QUIBELDEVICES_VANTO_EXPORT static bool beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h,
                                                    IAsyncDelegate* d);
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus endSet(Session s, OcaUint32 h, Cache& c);
};
struct MediaDeleteConnection : MediaConnectionBase {
    static constexpr bool kRead = false, kReadAsync = false, kWrite = true, kWriteAsync = true;
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus set(Session s, OcaONo o, Cache& c);
    QUIBELDEVICES_VANTO_EXPORT static bool beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h,
                                                    IAsyncDelegate* d);
    QUIBELDEVICES_VANTO_EXPORT static OcaStatus endSet(Session s, OcaUint32 h, Cache& c);
};

#define VANTO_RANGED(Proxy, Property, T)                                                           \
    Ranged<T, T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property, &Proxy::Set##Property, \
           &Proxy::BeginSet##Property, &Proxy::EndSet##Property>
#define VANTO_RANGED_READ(Proxy, Property, T)                                                      \
    Ranged<T, T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property>
#define VANTO_PLAIN(Proxy, Property, T)                                                            \
    Plain<T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property, &Proxy::Set##Property, \
          &Proxy::BeginSet##Property, &Proxy::EndSet##Property>
#define VANTO_PLAIN_READ(Proxy, Property, T)                                                       \
    Plain<T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property>
#define VANTO_MANAGER(Proxy, Property, T)                                                          \
    Manager<T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property, &Proxy::Set##Property, \
            &Proxy::BeginSet##Property, &Proxy::EndSet##Property>
#define VANTO_MANAGER_READ(Proxy, Property, T)                                                     \
    Manager<T, &Proxy::Get##Property, &Proxy::BeginGet##Property, &Proxy::EndGet##Property>

using AudioLevelSensor = WithEvents<VANTO_RANGED_READ(OcaAudioLevelSensorProxy, Reading, OcaDB),
                                    AUDIO_LEVEL_SENSOR_EVENT_HANDLER_ONO, float>;
using BitstringActuator = VANTO_PLAIN(OcaBitstringActuatorProxy, Bitstring, OcaBitstring);
using BitstringSensor = VANTO_PLAIN_READ(OcaBitstringSensorProxy, Bitstring, OcaBitstring);
using BooleanActuator =
    WithEvents<VANTO_PLAIN(OcaBooleanActuatorProxy, Setting, OcaBoolean), BOOLEAN_ACTUATOR_EVENT_HANDLER_ONO, bool>;
using BooleanSensor = VANTO_PLAIN_READ(OcaBooleanSensorProxy, Reading, OcaBoolean);
using Delay = VANTO_RANGED(OcaDelayProxy, DelayTime, OcaTimeInterval);
using DeviceName = VANTO_MANAGER(OcaDeviceManagerProxy, DeviceName, OcaString);
using DeviceRole = VANTO_MANAGER(OcaDeviceManagerProxy, DeviceRole, OcaString);
using SerialNumber = VANTO_MANAGER_READ(OcaDeviceManagerProxy, SerialNumber, OcaString);
using DeviceState = VANTO_MANAGER_READ(OcaDeviceManagerProxy, State, OcaDeviceState);
using ResetCause = VANTO_MANAGER_READ(OcaDeviceManagerProxy, ResetCause, OcaResetCause);
using ClearResetCause = Action<&OcaDeviceManagerProxy::ClearResetCause, &OcaDeviceManagerProxy::BeginClearResetCause,
                               &OcaDeviceManagerProxy::EndClearResetCause, true>;
using AttackTime = VANTO_RANGED(OcaDynamicsProxy, AttackTime, OcaTimeInterval);
using ReleaseTime = VANTO_RANGED(OcaDynamicsProxy, ReleaseTime, OcaTimeInterval);
using Float32Actuator = VANTO_RANGED(OcaFloat32ActuatorProxy, Setting, OcaFloat32);
using Float32Sensor = VANTO_RANGED_READ(OcaFloat32SensorProxy, Reading, OcaFloat32);
using Gain = WithEvents<VANTO_RANGED(OcaGainProxy, Gain, OcaDB), GAIN_EVENT_HANDLER_ONO, float>;
using Int16Sensor = VANTO_RANGED_READ(OcaInt16SensorProxy, Reading, OcaInt16);
using Mute = WithEvents<VANTO_PLAIN(OcaMuteProxy, State, OcaMuteState), MUTE_EVENT_HANDLER_ONO, OcaMuteState>;
using Polarity = VANTO_PLAIN(OcaPolarityProxy, State, OcaPolarityState);
using Frequency1 = VANTO_RANGED(OcaSignalGeneratorProxy, Frequency1, OcaFrequency);
using GeneratorLevel = VANTO_RANGED(OcaSignalGeneratorProxy, Level, OcaDB);
using Waveform = VANTO_PLAIN(OcaSignalGeneratorProxy, Waveform, OcaWaveformType);
using GeneratorStart =
    Action<&OcaSignalGeneratorProxy::Start, &OcaSignalGeneratorProxy::BeginStart, &OcaSignalGeneratorProxy::EndStart, false>;
using GeneratorStop =
    Action<&OcaSignalGeneratorProxy::Stop, &OcaSignalGeneratorProxy::BeginStop, &OcaSignalGeneratorProxy::EndStop, false>;
using StringActuator = VANTO_PLAIN(OcaStringActuatorProxy, Setting, OcaString);
using Switch = VANTO_RANGED(OcaSwitchProxy, Position, OcaUint16);
using TemperatureActuator = VANTO_RANGED(OcaTemperatureActuatorProxy, Temperature, OcaTemperature);
using TemperatureSensor = VANTO_RANGED_READ(OcaTemperatureSensorProxy, Reading, OcaTemperature);
using Uint32Sensor = VANTO_RANGED_READ(OcaUint32SensorProxy, Reading, OcaUint32);
using Uint8Sensor = VANTO_RANGED_READ(OcaUint8SensorProxy, Reading, OcaUint8);
using WorkerEnable = VANTO_PLAIN(OcaWorkerProxy, Enabled, OcaBoolean);
using WorkerLabel = VANTO_PLAIN(OcaWorkerProxy, Label, OcaString);

#undef VANTO_RANGED
#undef VANTO_RANGED_READ
#undef VANTO_PLAIN
#undef VANTO_PLAIN_READ
#undef VANTO_MANAGER
#undef VANTO_MANAGER_READ
} // namespace access

// Class head, value accessors and limit accessors shared by the wrappers below.
#define VANTO_WRAPPER(Name, Access)                                                                  \
    class QUIBELDEVICES_VANTO_EXPORT Name : public OcaValueObject<access::Access> {                    \
    public:                                                                                        \
        using OcaValueObject<access::Access>::OcaValueObject;                                          \
        ~Name() override;
#define VANTO_VALUE(T)                                                                             \
    T fetchValue() const                                                                           \
    {                                                                                              \
        return withCache([](const Cache& c) { return static_cast<T>(c.value); });                 \
    }                                                                                              \
    void updateValue(T v)                                                                          \
    {                                                                                              \
        changeCache([&](Cache& c) { c.value = static_cast<decltype(c.value)>(v); });               \
    }
#define VANTO_CONNECTION                                                                           \
    AUDIOCONNECTION fetchValue() const                                                             \
    {                                                                                              \
        return cache();                                                                            \
    }                                                                                              \
    void updateValue(const AUDIOCONNECTION& v)                                                     \
    {                                                                                              \
        changeCache([&](Cache& c) { c = v; });                                                     \
    }
#define VANTO_LIMITS(T)                                                                            \
    T minimum() const                                                                              \
    {                                                                                              \
        return withCache([](const Cache& c) { return c.min; });                                    \
    }                                                                                              \
    T maximum() const                                                                              \
    {                                                                                              \
        return withCache([](const Cache& c) { return c.max; });                                    \
    }
#define VANTO_TEXT                                                                                 \
    std::string fetchValue() const                                                                 \
    {                                                                                              \
        return withCache([](const Cache& c) { return c.value.GetString(); });                     \
    }                                                                                              \
    void updateValue(const std::string& v)                                                         \
    {                                                                                              \
        changeCache([&](Cache& c) { c.value.SetString(v); });                                      \
    }
#define VANTO_NO_VALUE                                                                             \
    int fetchValue() const { return 0; }                                                           \
    void updateValue(int) {}

VANTO_WRAPPER(AudioLevelSensorObject, AudioLevelSensor) VANTO_VALUE(float) VANTO_LIMITS(float) };

VANTO_WRAPPER(BitstringActuatorObject, BitstringActuator)
    // Unpacks the cached bitstring into a vector owned by the object.
    std::vector<bool>& fetchValue();
    // Packs the bools most significant bit first: bit i goes to byte i / 8 under 0x80 >> (i % 8).
    void updateValue(const std::vector<bool>& bits);
private:
    std::vector<bool> m_bits;
};

VANTO_WRAPPER(BitstringSensorObject, BitstringSensor)
    std::vector<bool>& fetchValue();
    void updateValue(std::vector<bool> bits);
private:
    std::vector<bool> m_bits;
};

VANTO_WRAPPER(BooleanActuatorObject, BooleanActuator) VANTO_VALUE(bool) };
VANTO_WRAPPER(BooleanSensorObject, BooleanSensor) VANTO_VALUE(bool) };
VANTO_WRAPPER(DelayObject, Delay) VANTO_VALUE(float) VANTO_LIMITS(float) };
// The device manager has a fixed object number: the wrapper's number is kept but not sent.
VANTO_WRAPPER(DeviceManagerDeviceNameObject, DeviceName) VANTO_TEXT };
VANTO_WRAPPER(DeviceManagerRoleObject, DeviceRole) VANTO_TEXT };
VANTO_WRAPPER(DeviceManagerSerialNumberObject, SerialNumber) VANTO_TEXT };
VANTO_WRAPPER(DeviceManagerGetStateObject, DeviceState) VANTO_VALUE(int) };
VANTO_WRAPPER(DeviceManagerGetResetCauseObject, ResetCause) VANTO_VALUE(int) };
VANTO_WRAPPER(DeviceManagerClearResetCauseObject, ClearResetCause) VANTO_NO_VALUE };

VANTO_WRAPPER(DeviceManagerSetResetKeyObject, ResetKey)
    // The stored int travels nowhere.
    int fetchValue() const;
    void updateValue(int value);
    // A key of 16 zero bytes (as constructed) is refused without traffic.
    void setResetKey(const OcaBlobFixedLen<16>& key, const OcaNetworkAddress& address);
};

VANTO_WRAPPER(DynamicsAttackTimeObject, AttackTime) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(DynamicsReleaseTimeObject, ReleaseTime) VANTO_VALUE(float) VANTO_LIMITS(float) };

VANTO_WRAPPER(DynamicsThresholdObject, Threshold)
    float fetchValue() const;
    void updateValue(float value);
    VANTO_LIMITS(float)
};

VANTO_WRAPPER(FirmwareManagerGetComponentObject, FirmwareVersions)
    // The version text of the current list.
    std::string getVersions() const;
    std::vector<OcaVersion> versions() const;
    // The text stored by the last ReadSync (or updateValue).
    std::string fetchValue() const;
    // Replaces the text and empties the list.
    void updateValue(const std::string& text);
};

VANTO_WRAPPER(Float32ActuatorObject, Float32Actuator) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(Float32SensorObject, Float32Sensor) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(GainObject, Gain) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(Int16SensorObject, Int16Sensor) VANTO_VALUE(std::int16_t) VANTO_LIMITS(std::int16_t) };

VANTO_WRAPPER(MuteObject, Mute)
    // True when the cached state is 1 (muted); any other state reads as unmuted.
    bool fetchValue() const;
    // Stores 1 for true and 2 for false.
    void updateValue(bool muted);
    std::uint32_t state() const;
};

VANTO_WRAPPER(NetworkMediaPortDanteConnectionObject, MediaConnection) VANTO_CONNECTION };
VANTO_WRAPPER(NetworkMediaPortDanteAddConnectionObject, MediaAddConnection) VANTO_CONNECTION };
VANTO_WRAPPER(NetworkMediaPortDanteDeleteConnectionObject, MediaDeleteConnection) VANTO_CONNECTION };

VANTO_WRAPPER(PolarityObject, Polarity)
    // True when the cached state is 2 (inverted).
    bool fetchValue() const;
    // Stores 2 for true and 1 for false.
    void updateValue(bool inverted);
};

VANTO_WRAPPER(OcaSignalGeneratorStartFrequency1Object, Frequency1) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(OcaSignalGeneratorLevelObject, GeneratorLevel) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(OcaSignalGeneratorEnableObject, GeneratorEnable) VANTO_VALUE(bool) };
VANTO_WRAPPER(OcaSignalGeneratorWaveformObject, Waveform) VANTO_VALUE(OcaWaveformType) };
VANTO_WRAPPER(OcaSignalGeneratorStartObject, GeneratorStart) VANTO_NO_VALUE };
VANTO_WRAPPER(OcaSignalGeneratorStopObject, GeneratorStop) VANTO_NO_VALUE };
VANTO_WRAPPER(StringActuatorObject, StringActuator) VANTO_TEXT };
VANTO_WRAPPER(SwitchObject, Switch) VANTO_VALUE(std::uint16_t) VANTO_LIMITS(std::uint16_t) };
VANTO_WRAPPER(TemperatureActuatorObject, TemperatureActuator) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(TemperatureSensorObject, TemperatureSensor) VANTO_VALUE(float) VANTO_LIMITS(float) };
VANTO_WRAPPER(Uint32SensorObject, Uint32Sensor) VANTO_VALUE(std::uint32_t) VANTO_LIMITS(std::uint32_t) };
VANTO_WRAPPER(Uint8SensorObject, Uint8Sensor) VANTO_VALUE(std::uint8_t) VANTO_LIMITS(std::uint8_t) };
VANTO_WRAPPER(WorkerEnableObject, WorkerEnable) VANTO_VALUE(bool) };
VANTO_WRAPPER(WorkerLabelObject, WorkerLabel) VANTO_TEXT };

#undef VANTO_WRAPPER
#undef VANTO_VALUE
#undef VANTO_LIMITS
#undef VANTO_TEXT
#undef VANTO_NO_VALUE
#undef VANTO_CONNECTION

} // namespace quibel::devices::vanto
