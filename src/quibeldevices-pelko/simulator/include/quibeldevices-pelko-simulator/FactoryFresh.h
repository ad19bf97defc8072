#pragma once
// A factory-fresh amplifier: the audible preset, the user presets and the factory presets in
// the current format, as the driver expects them (a new simulator holds zeros, format 0).

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/FactoryPresetTable.h>

namespace quibel::devices::tbx::sim {

inline void loadFactoryPresets(PtyAmplifierSimulator& simulator)
{
    simulator.loadFactoryPresets();
}

} // namespace quibel::devices::tbx::sim
