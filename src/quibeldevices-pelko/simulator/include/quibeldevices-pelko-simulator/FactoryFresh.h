#pragma once
// A factory-fresh amplifier: the audible preset, the user presets and the factory presets in
// the current format, as the driver expects them (a new simulator holds zeros, format 0).
// Needs quibeldevices-pelko for the factory table.

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/FactoryPresetTable.h>

namespace quibel::devices::tbx::sim {

inline void loadFactoryPresets(PtyAmplifierSimulator& simulator)
{
    const auto& table = pelko::factoryPresetTable();
    simulator.setRecord(7, 0, table[0]);
    for (unsigned int i = 0; i < pelko::kUserPresets; ++i)
        simulator.setRecord(13, i, table[0]);
    for (unsigned int j = 0; j < pelko::kFactoryPresetRows; ++j)
        simulator.setRecord(14, j, table[j]);
}

} // namespace quibel::devices::tbx::sim
