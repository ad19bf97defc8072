#pragma once
// What going online would change on one amplifier: read from it without changing anything, and
// compared field by field with everything that going online writes to it.

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quibel::devices::pelko {

// One item in which the amplifier differs from the project, by the name the user knows ("level A",
// "PEQ B band 2 gain", "standby"), with both values as the user reads them ("-6.5 dB", "on").
// The values are empty for an item that has none to show (a FIR's taps, the amplifier's own bytes).
struct QUIBELDEVICES_PELKO_EXPORT Difference {
    std::string item;
    std::string project;
    std::string amplifier;

    // "level A: project -6.5 dB, amplifier 0.0 dB", or the item alone.
    std::string text() const;
    bool operator==(const Difference& other) const;
};

struct ConfigurationPreview {
    // The amplifier answered every read, on its serial port or its network session.
    bool present = false;
    // Empty when the amplifier holds what going online would write.
    std::vector<Difference> differences;
};

// Everything going online writes to one amplifier, as the project holds it.
struct WrittenConfiguration {
    DEVICE_PRESET preset{};
    DEVICE_SETTING setting{};
    // A serial amplifier also gets its link and bridge switches and the user presets marked to be
    // written (their numbers 0..49 with the project's fingerprints).
    bool serial = false;
    bool linked = false;
    bool bridged = false;
    std::vector<std::pair<int, std::uint32_t>> userPresets;
};

// What the amplifier holds of it, read for the comparison; the reading writes nothing.
struct HeldConfiguration {
    bool answered = false;
    std::uint32_t fingerprint = 0;
    DEVICE_SETTING setting{};
    // Read only when its fingerprint is not the project's.
    bool presetRead = false;
    DEVICE_PRESET preset{};
    bool linked = false;
    bool bridged = false;
    // The amplifier's fingerprints of the user presets that going online would write.
    std::vector<std::pair<int, std::uint32_t>> userPresets;
};

// The items of the audible preset in which the amplifier's differs from the project's, channel A
// before B, as the screens show them. Reserved bytes do not count, and 0.0 equals -0.0.
QUIBELDEVICES_PELKO_EXPORT std::vector<Difference> presetDifferences(const DEVICE_PRESET& project,
                                                                     const DEVICE_PRESET& amplifier);
// The items of the channels alone: a network amplifier is written its channels, never the
// preset's head (format, title, channel mode).
QUIBELDEVICES_PELKO_EXPORT std::vector<Difference> channelDifferences(const DEVICE_PRESET& project,
                                                                      const DEVICE_PRESET& amplifier);
// The items of the device setting; its bytes that have no name here are "device settings".
QUIBELDEVICES_PELKO_EXPORT std::vector<Difference> settingDifferences(const DEVICE_SETTING& project,
                                                                      const DEVICE_SETTING& amplifier);

// The comparison of what the amplifier holds with what going online would write to it.
QUIBELDEVICES_PELKO_EXPORT ConfigurationPreview previewOf(const WrittenConfiguration& project,
                                                          const HeldConfiguration& held);

// The preset's fingerprint as the amplifier computes it.
QUIBELDEVICES_PELKO_EXPORT std::uint32_t presetFingerprint(const DEVICE_PRESET& preset);

} // namespace quibel::devices::pelko
