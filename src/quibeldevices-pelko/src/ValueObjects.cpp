/*
 * Presents a numeric device setting as a preset name. Indices from 50 up pass through the driver's
 * translator, if there is one, on the way to and from the device; lower ones are used as they are.
 * A cached name lets the refresh methods tell whether the displayed name has changed, and they
 * pass a notification to parent or children only then.
 */
#include <quibeldevices-pelko/ValueObjects.h>

namespace quibel::devices::pelko {

IPresetIndexTranslator::~IPresetIndexTranslator() = default;

DeviceSettingPresetObject::DeviceSettingPresetObject(DEVICE_SETTING& data, Getter getter, Setter setter, int index1,
                                                     int index2,
                                                     const std::shared_ptr<common::IVariableObject>& parent)
    : ConverterVariableValueObject(data, std::move(getter), std::move(setter), index1, index2, parent)
{
}

DeviceSettingPresetObject::~DeviceSettingPresetObject() = default;

std::string DeviceSettingPresetObject::value()
{
    int index = VariableValueObject::value();
    if (index >= 50 && driver)
        index = driver->translateFromPresetIndex(index);
    return presetIndexToName(static_cast<std::int16_t>(index));
}

bool DeviceSettingPresetObject::setValue(const std::string& name)
{
    const int index = presetNameToIndex(name);
    int deviceIndex = index;
    if (index >= 50 && driver)
        deviceIndex = driver->translateToPresetIndex(index);
    // Stored before the notifications below, because value() builds the name from the stored
    // number.
    VariableValueObject::setValue(static_cast<std::int16_t>(deviceIndex));
    // The callback gets the untranslated index: for a name with index 50 it receives 50, whatever
    // number the translator gave for the device.
    presetIndexCallback(index);
    m_presetName = name;
    presetNameChanged(value());
    notifyParent();
    return true;
}

void DeviceSettingPresetObject::setPresetName(const std::string& name)
{
    if (m_presetName == name)
        return;
    // Only the cached name changes; the stored number stays, and listeners are sent the name
    // derived from it.
    m_presetName = name;
    presetNameChanged(value());
    notifyParent();
}

bool DeviceSettingPresetObject::refreshName()
{
    std::string displayed = value();
    if (displayed == m_presetName)
        return false;
    // Updated before the signals, so a listener that calls back into refreshName() finds no
    // difference and the chain ends.
    m_presetName = displayed;
    changed();
    presetNameChanged(displayed);
    return true;
}

void DeviceSettingPresetObject::refreshAndNotifyParent()
{
    if (refreshName())
        notifyParent();
}

void DeviceSettingPresetObject::refreshAndNotifyChildren()
{
    if (refreshName())
        notifyChildren();
}

} // namespace quibel::devices::pelko
