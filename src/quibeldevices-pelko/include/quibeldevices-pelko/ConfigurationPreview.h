#pragma once
// What going online would change on one amplifier: read from it without changing anything, and
// compared block by block with what the project holds for it.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quibel::devices::pelko {

struct ConfigurationPreview {
    // The amplifier answered, on its serial port or its network session.
    bool present = false;
    // The blocks that differ, by the names the user knows ("level A", "PEQ B band 2", "name");
    // empty when the amplifier holds what the project holds.
    std::vector<std::string> differences;
};

// What the amplifier holds, read for a comparison before going online; writes nothing.
struct HeldConfiguration {
    bool answered = false;
    std::uint32_t fingerprint = 0;
    DEVICE_SETTING::NAME name{};
    // Read only when its fingerprint is not the one expected.
    bool presetRead = false;
    DEVICE_PRESET preset{};
};

// The blocks of the audible preset in which the amplifier's differs from the project's, channel
// A before B; "other settings" when the records differ outside every named block.
QUIBELDEVICES_PELKO_EXPORT std::vector<std::string> presetDifferences(const DEVICE_PRESET& project,
                                                                      const DEVICE_PRESET& amplifier);

// The comparison of what the amplifier holds with the project's preset and name.
QUIBELDEVICES_PELKO_EXPORT ConfigurationPreview previewOf(const DEVICE_PRESET& project,
                                                          const DEVICE_SETTING::NAME& projectName,
                                                          const HeldConfiguration& held);

} // namespace quibel::devices::pelko
