#pragma once
// The objects a network amplifier holds, on an OCP.1 device simulator: shared by the network
// driver tests and the amplifier program they start in a process of its own.

#include <quibeldevices-pelko/ConfigurationPreview.h>
#include <quibeldevices-pelko/PelkoData.h>

#include <aes70-simulator/Ocp1DeviceSimulator.h>
#include <aes70/OcaMethods.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace oca_amplifier {

template <typename T>
std::vector<OcaUint8> bytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const OcaUint8*>(&record);
    return std::vector<OcaUint8>(p, p + sizeof(T));
}

inline std::uint32_t fingerprintOf(const quibel::devices::pelko::DEVICE_PRESET& preset)
{
    return quibel::devices::pelko::presetFingerprint(preset);
}

// The amplifier's objects, holding `preset` (in the current format) as its audible preset and
// `setting` as its device setting; false when the simulator refused one.
inline bool holdAmplifierObjects(aes70::sim::Ocp1DeviceSimulator& sim, quibel::devices::pelko::DEVICE_PRESET preset,
                                 const quibel::devices::pelko::DEVICE_SETTING& setting)
{
    const std::pair<const char*, std::vector<OcaONo>> classes[] = {
        {"BooleanActuator", {10000}},
        {"Worker", {10001, 10002}},
        {"Uint32Sensor", {10003, 10007}},
        {"Blob", {10004, 10005}},
        {"MeterReading", {10006}},
        {"Gain", {30000, 30001, 31000, 31001}},
        {"Mute", {30002, 30003, 31002, 31003}},
    };
    for (const auto& [cls, numbers] : classes)
        for (const OcaONo ono : numbers)
            if (!sim.addObject(cls, ono))
                return false;
    for (OcaONo base : {30000u, 31000u})
        for (OcaONo k = 4; k <= 19; ++k)
            if (!sim.addObject("Blob", base + k))
                return false;

    preset.formatVersion = 2;
    return sim.setValue(10001, OcaMethods::WorkerLabelProperty, OcaString(std::string(70, 'r')))
        && sim.setValue(10002, OcaMethods::WorkerLabelProperty, OcaString("SN-7"))
        && sim.setValue(10003, OcaMethods::Uint32SensorReadingProperty, OcaUint32(123456))
        && sim.setValue(10007, OcaMethods::Uint32SensorReadingProperty, OcaUint32(fingerprintOf(preset)))
        && sim.setValue(10004, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(setting)))
        && sim.setValue(10005, OcaMethods::BlobBlobProperty, OcaBlob(bytesOf(preset)))
        && sim.setValue(10006, OcaMethods::MeterReadingReadingProperty,
                        OcaBlob(bytesOf(quibel::devices::pelko::SUPERMETER{})));
}

} // namespace oca_amplifier
