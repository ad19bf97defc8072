#pragma once
// The driver's value objects whose presented value differs from its packed form.

#include <quibeldevices-pelko/ConverterVariableValueObject.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/RecordConverters.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-common/FirConversion.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// class, Data, Raw, T, Raw to T, T to Raw (names as seen from quibel::devices)
#define QUIBEL_PELKO_CONVERTING_OBJECTS(X)                                                                       \
    X(ChannelFlagObject, pelko::PelkoData, pelko::CHANNELFLAGS, std::uint32_t, toChannelFlagBits,                 \
      fromChannelFlagBits)                                                                                       \
    X(DeviceFlagObject, pelko::PelkoData, pelko::DEVICEFLAGS, std::uint32_t, toDeviceFlagBits, fromDeviceFlagBits) \
    X(EQTypeObject, pelko::DEVICE_PRESET, std::uint8_t, ::quibel::common::EQTYPE, toEqType, fromEqType)           \
    X(EQSlopeObject, pelko::DEVICE_PRESET, std::uint8_t, ::quibel::common::SLOPETYPE, toSlopeType, fromSlopeType) \
    X(XOverTypeObject, pelko::DEVICE_PRESET, std::uint8_t, ::quibel::common::XOVERTYPE, toXOverType,              \
      fromXOverType)                                                                                             \
    X(EQObject, pelko::DEVICE_PRESET, pelko::PEQ_PRM, ::quibel::common::ParametricEq, toParametricEq,             \
      fromParametricEq)                                                                                          \
    X(XOverObject, pelko::DEVICE_PRESET, pelko::XOVER_PRM, ::quibel::common::XOver, toXOver, fromXOver)           \
    X(LimiterObject, pelko::DEVICE_PRESET, pelko::PEAK_LIMITER_PRM, ::quibel::common::Limiter, toLimiter,         \
      fromLimiter)                                                                                               \
    X(ThermoLimiterObject, pelko::DEVICE_PRESET, pelko::TEMP_LIMITER_PRM, ::quibel::common::ThermoLimiter,        \
      toThermoLimiter, fromThermoLimiter)                                                                        \
    X(FirObject, pelko::DEVICE_PRESET, pelko::FIR_PRM, ::quibel::common::Fir, toFir, fromFir)                     \
    X(SpeakerSettingObject, pelko::DEVICE_PRESET, pelko::SPEAKER_SETTING, ::quibel::common::SpeakerSetting,       \
      toSpeakerSetting, fromSpeakerSetting)                                                                      \
    X(RoutingObject, pelko::DEVICE_PRESET, pelko::ROUTE_OC_PRM, std::string, toRoutingString, fromRoutingString)

namespace quibel::devices::common {

namespace detail {
template <typename T>
T initialConverted()
{
    return T{};
}
// A FIR has no default of its own: start from the pass-through filter.
template <>
inline ::quibel::common::Fir initialConverted<::quibel::common::Fir>()
{
    return legacy_dsp::defaultFir();
}
} // namespace detail

#define QUIBEL_PELKO_CONVERSION(Class, Data, Raw, T, ToT, ToRaw)                                                 \
    template <>                                                                                                  \
    struct ValueConversion<Raw, T> {                                                                             \
        static T toValue(const Raw& raw) { return pelko::ToT(raw); }                                             \
        static Raw toRaw(const T& v) { return pelko::ToRaw(v); }                                                 \
        static T initial() { return detail::initialConverted<T>(); }                                            \
    };
QUIBEL_PELKO_CONVERTING_OBJECTS(QUIBEL_PELKO_CONVERSION)
QUIBEL_PELKO_CONVERSION(DelayObject, pelko::DEVICE_PRESET, pelko::DELAY_PRM, ::quibel::common::Delay, toDelay,
                        fromDelay)
QUIBEL_PELKO_CONVERSION(DeviceSettingPresetObject, pelko::DEVICE_SETTING, std::int16_t, std::string,
                        presetIndexToName, presetNameToIndex)
#undef QUIBEL_PELKO_CONVERSION

} // namespace quibel::devices::common

namespace quibel::devices::pelko {

#define QUIBEL_PELKO_CONVERTING_CLASS(Class, Data, Raw, T, ToT, ToRaw)                                           \
    class QUIBEL_DEVICES_COMMON_VISIBLE Class : public common::ConverterVariableValueObject<Data, Raw, T> {       \
    public:                                                                                                      \
        using common::ConverterVariableValueObject<Data, Raw, T>::ConverterVariableValueObject;                  \
    };
QUIBEL_PELKO_CONVERTING_OBJECTS(QUIBEL_PELKO_CONVERTING_CLASS)
#undef QUIBEL_PELKO_CONVERTING_CLASS

// A delay whose bypass may also have a switch of its own on the amplifier.
class QUIBEL_DEVICES_COMMON_VISIBLE DelayObject
    : public common::ConverterVariableValueObject<DEVICE_PRESET, DELAY_PRM, ::quibel::common::Delay> {
public:
    using common::ConverterVariableValueObject<DEVICE_PRESET, DELAY_PRM, ::quibel::common::Delay>::ConverterVariableValueObject;

    // Both sets always run, the bypass first; true when either changed something.
    bool setValue(const ::quibel::common::Delay& delay)
    {
        const bool bypassChanged = bypassSetter(delay.bypass);
        const bool delayChanged = ConverterVariableValueObject::setValue(delay);
        return bypassChanged || delayChanged;
    }

    // The serial builder points it at the driver's bypass setter of the object's channel.
    std::function<bool(bool)> bypassSetter = [](bool) { return false; };
};

// The driver's translation between the model's own factory preset numbers (50 + k) and the
// amplifier's indexes (50 + factory table row).
class QUIBELDEVICES_PELKO_EXPORT IPresetIndexTranslator {
public:
    virtual ~IPresetIndexTranslator();
    virtual int translateToPresetIndex(int index) = 0;
    virtual int translateFromPresetIndex(int index) = 0;
};

// A preset index of the device setting shown as a preset name ("U07", "F03", "").
class QUIBELDEVICES_PELKO_EXPORT DeviceSettingPresetObject
    : public common::ConverterVariableValueObject<DEVICE_SETTING, std::int16_t, std::string> {
public:
    DeviceSettingPresetObject(DEVICE_SETTING& data, Getter getter, Setter setter, int index1, int index2,
                              const std::shared_ptr<common::IVariableObject>& parent);
    ~DeviceSettingPresetObject() override;

    // The displayed name, factory presets numbered as the model numbers them.
    std::string value();
    // Always true, so the caller writes the setting even when the index stayed.
    bool setValue(const std::string& name);
    void setPresetName(const std::string& name);

    void refreshAndNotifyParent() override;
    void refreshAndNotifyChildren() override;

    common::LazySignal<void(std::string)> presetNameChanged;
    // Called with the index the name selects, before translation; does nothing by default.
    std::function<void(int)> presetIndexCallback = [](int) {};
    // Not owned. Without it factory indexes pass untranslated.
    IPresetIndexTranslator* driver = nullptr;

private:
    bool refreshName();

    std::string m_presetName;
};

// The value the bound device object holds, for the driver's change callbacks; the data's
// value when no device object of that type is bound.
template <typename T>
T fetchObjectValue(common::VariableValueObject<PelkoData, T>& valueObject)
{
    if (auto typed = std::dynamic_pointer_cast<common::IObjectT<PelkoData, T>>(valueObject.object()))
        return typed->fetchValue();
    return valueObject.value();
}

} // namespace quibel::devices::pelko
