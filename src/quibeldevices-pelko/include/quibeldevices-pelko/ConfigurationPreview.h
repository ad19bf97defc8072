#pragma once
// What going online would change on one amplifier: read from it without changing anything, and
// compared block by block with what the project holds for it.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <string>
#include <vector>

namespace quibel::devices::pelko {

struct ConfigurationPreview {
    // The amplifier answered on its port.
    bool present = false;
    // The blocks that differ, by the names the user knows ("level A", "PEQ B band 2", "name");
    // empty when the amplifier holds what the project holds.
    std::vector<std::string> differences;
};

// The blocks of the audible preset in which the amplifier's differs from the project's, channel
// A before B; "other settings" when the records differ outside every named block.
QUIBELDEVICES_PELKO_EXPORT std::vector<std::string> presetDifferences(const DEVICE_PRESET& project,
                                                                      const DEVICE_PRESET& amplifier);

} // namespace quibel::devices::pelko
