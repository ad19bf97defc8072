// Level meter and system setting services.

#include <pelko-server/service/VuSettingServices.h>

#include <pelko-server/service/Propagation.h>

#include <algorithm>

namespace pelko::server {

// Anything other than FAHRENHEIT converts as Celsius, an unknown unit included, so a caller that
// must refuse such a unit has to check it first, as validTemperature() does with isKnown().
quibel::common::TEMPERATUREUNIT toCommonTemperatureUnit(TemperatureUnit unit)
{
    return unit == FAHRENHEIT ? quibel::common::TEMPERATURE_FAHRENHEIT : quibel::common::TEMPERATURE_CELSIUS;
}

// ---- meters --------------------------------------------------------------------------------

VuService::~VuService() = default;

// Levels are live readings, so whatever the stored meters hold after a load is replaced by the
// floor, no clip and no valid impedance.
void VuService::loaded()
{
    for (Vu* meter : db()->all<Vu>())
        reset(meter);
}

Vu* VuService::create()
{
    const auto meter = make<Vu>();
    // Reset comes before the add, so the meter is already at the floor when it enters the
    // database.
    reset(meter.get());
    db()->add(meter);
    return meter.get();
}

void VuService::destroy(Vu* meter)
{
    if (!meter)
        return;
    // The relations are cut while the meter still exists; after the erase the pointer must not be
    // used.
    propagation::detach(meter);
    erase(meter);
}

// Sets this meter alone. Its groups follow at commit(), so several values can be set first and
// rolled up once.
void VuService::setInput(Vu* meter, double value)
{
    if (meter)
        meter->setInput(value, false);
}

void VuService::setOutput(Vu* meter, double value)
{
    if (meter)
        meter->setOutput(value, false);
}

void VuService::setInputPeak(Vu* meter, double value)
{
    if (meter)
        meter->setInputPeak(value, false);
}

void VuService::setOutputPeak(Vu* meter, double value)
{
    if (meter)
        meter->setOutputPeak(value, false);
}

void VuService::setInputClip(Vu* meter, bool clip)
{
    if (meter)
        meter->setInputClip(clip, false);
}

void VuService::setOutputClip(Vu* meter, bool clip)
{
    if (meter)
        meter->setOutputClip(clip, false);
}

// The validity is kept beside the number, so an impedance of 0.0 with valid false means not
// measured. aggregate() doesn't combine impedances from the children.
void VuService::setImpedance(Vu* meter, bool valid, double impedance)
{
    if (!meter)
        return;
    meter->setImpedanceValid(valid, false);
    meter->setImpedance(impedance, false);
}

// The floor is also where aggregate() starts its maxima, so a meter that was reset doesn't raise
// the level of its group.
void VuService::reset(Vu* meter)
{
    if (!meter)
        return;
    meter->setInput(kFloor, false);
    meter->setOutput(kFloor, false);
    meter->setInputPeak(kFloor, false);
    meter->setOutputPeak(kFloor, false);
    meter->setInputClip(false, false);
    meter->setOutputClip(false, false);
    meter->setImpedance(0.0, false);
    meter->setImpedanceValid(false, false);
}

// Works one level up: the direct parents are recomputed and notified, while a parent's own groups
// are reached by committing that parent. The meter's values must be set before this call, as the
// parents read them here.
void VuService::commit(Vu* meter)
{
    if (!meter)
        return;
    meter->notifyChanged(false);
    for (Vu* group : meter->parents()) {
        aggregate(group);
        group->notifyChanged(false);
    }
}

// A group shows its loudest child, not a sum: with the floor below both, inputs of -20 and -6 give
// -6. One clipping child is enough to mark the group as clipping. The group must not be null; the
// callers check that.
void VuService::aggregate(Vu* group)
{
    const auto& children = group->childrens();
    // Without this a group that lost its last child would have nothing to read; it goes back to
    // the floor, and its impedance is cleared too.
    if (children.empty()) {
        reset(group);
        return;
    }
    bool inputClip = false;
    bool outputClip = false;
    double input = kFloor;
    double output = kFloor;
    double inputPeak = kFloor;
    double outputPeak = kFloor;
    for (const Vu* child : children) {
        inputClip = inputClip || child->getInputClip();
        outputClip = outputClip || child->getOutputClip();
        input = std::max(input, child->getInput());
        output = std::max(output, child->getOutput());
        inputPeak = std::max(inputPeak, child->getInputPeak());
        outputPeak = std::max(outputPeak, child->getOutputPeak());
    }
    group->setInput(input, false);
    group->setOutput(output, false);
    group->setInputPeak(inputPeak, false);
    group->setOutputPeak(outputPeak, false);
    group->setInputClip(inputClip, false);
    group->setOutputClip(outputClip, false);
}

void VuService::addChild(Vu* group, Vu* meter)
{
    if (!group || !meter)
        return;
    // Linked before the aggregate, so that the new child already counts in the group's levels.
    propagation::link(group, meter);
    aggregate(group);
    group->notifyChanged(false);
    meter->notifyChanged(false);
}

void VuService::removeChild(Vu* group, Vu* meter)
{
    if (!group || !meter)
        return;
    // Unlinked before the aggregate, so the group's maximum drops at once if this child was the
    // loudest.
    propagation::unlink(group, meter);
    aggregate(group);
    group->notifyChanged(false);
    meter->notifyChanged(false);
}

// ---- system setting ------------------------------------------------------------------------

SystemSettingService::~SystemSettingService() = default;

// Nothing is read from the container here; loading only makes sure that a setting exists, and
// reports success.
bool SystemSettingService::load(const std::shared_ptr<quibel::server::FileContainer>&)
{
    getOrCreateSystemSetting();
    return true;
}

// The first stored setting is used. A new one gets its defaults before it is added: 20 degrees in
// a range of -20 to 60, with the Celsius limits equal to the shown ones because the unit starts as
// Celsius.
SystemSetting* SystemSettingService::getOrCreateSystemSetting()
{
    if (SystemSetting* setting = db()->first<SystemSetting>())
        return setting;
    const auto setting = make<SystemSetting>();
    setting->setTemperatureUnit(CELSIUS, false);
    setting->setTemperature(20.0f, false);
    setting->setTemperatureMin(-20.0f, false);
    setting->setTemperatureMax(60.0f, false);
    setting->setDefaultDelayUnit(MS, false);
    setting->setTemperatureMinCelsius(-20.0f, false);
    setting->setTemperatureMaxCelsius(60.0f, false);
    db()->add(setting);
    return setting.get();
}

// The limits are worked out from their Celsius values, not from the shown ones, so switching back
// and forth doesn't pile up rounding: -20 and 60 become -4 and 140 in Fahrenheit.
void SystemSettingService::setTemperatureUnit(SystemSetting* setting, TemperatureUnit unit)
{
    if (!setting)
        return;
    using quibel::common::convertTemperature;
    const auto target = toCommonTemperatureUnit(unit);
    const auto celsius = quibel::common::TEMPERATURE_CELSIUS;
    setting->setTemperatureMin(static_cast<float>(convertTemperature(setting->getTemperatureMinCelsius(), celsius, target)),
                               false);
    setting->setTemperatureMax(static_cast<float>(convertTemperature(setting->getTemperatureMaxCelsius(), celsius, target)),
                               false);
    // This reads the old unit from the setting, so the new unit is stored last. Stored earlier, 20
    // Celsius would stay 20 and be taken as Fahrenheit instead of becoming 68.
    setting->setTemperature(static_cast<float>(convertTemperature(
                                setting->getTemperature(), toCommonTemperatureUnit(setting->getTemperatureUnit()), target)),
                            false);
    setting->setTemperatureUnit(unit, false);
}

// The value is taken in the setting's current unit and stored without a range check;
// validTemperature() is the separate test for it.
void SystemSettingService::setTemperature(SystemSetting* setting, float value)
{
    if (setting)
        setting->setTemperature(value, false);
}

void SystemSettingService::setTemperatureMin(SystemSetting* setting, float value)
{
    if (setting)
        setting->setTemperatureMin(value, false);
}

void SystemSettingService::setTemperatureMax(SystemSetting* setting, float value)
{
    if (setting)
        setting->setTemperatureMax(value, false);
}

void SystemSettingService::setDefaultDelayUnit(SystemSetting* setting, DelayUnitType unit)
{
    if (setting)
        setting->setDefaultDelayUnit(unit, false);
}

// Doesn't create a setting when there is none, unlike getOrCreateSystemSetting(), but answers with
// the same default.
DelayUnitType SystemSettingService::getDefaultDelayUnit()
{
    const SystemSetting* setting = db()->first<SystemSetting>();
    return setting ? setting->getDefaultDelayUnit() : MS;
}

bool SystemSettingService::validTemperature(float value, TemperatureUnit unit)
{
    // Compared as the float the setting keeps: -273.15f itself is absolute zero.
    constexpr float AbsoluteZeroCelsius = -273.15f;
    // The unit is tested first because the conversion would treat an unknown one as Celsius. In
    // Fahrenheit, -459 is about -272.8 Celsius and passes, while -460 is about -273.3 and doesn't.
    return isKnown(unit) &&
           static_cast<float>(quibel::common::convertTemperature(value, toCommonTemperatureUnit(unit),
                                                                 quibel::common::TEMPERATURE_CELSIUS)) > AbsoluteZeroCelsius;
}

// Without a setting the answer is 0, which a caller can't tell from a real 0 degrees. A stored 68
// Fahrenheit gives 20.
float SystemSettingService::getTemperatureCelsius()
{
    const SystemSetting* setting = db()->first<SystemSetting>();
    if (!setting)
        return 0.0f;
    return static_cast<float>(quibel::common::convertTemperature(setting->getTemperature(),
                                                                 toCommonTemperatureUnit(setting->getTemperatureUnit()),
                                                                 quibel::common::TEMPERATURE_CELSIUS));
}

} // namespace pelko::server
