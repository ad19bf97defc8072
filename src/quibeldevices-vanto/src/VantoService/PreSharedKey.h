#pragma once
// The pre-shared key of secure OCP.1 sessions comes from a setting, never from the code:
// the environment variable QUIBELDEVICES_VANTO_PSK, else the line "PreSharedKey=" of the
// service's settings file; 20 hexadecimal digits (10 bytes) either way. The key is never logged.
// A settings file is read only when it is the user's own, neither readable nor writable by
// group or others, in a folder of the user's own: anyone else could read the key or plant theirs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quibel::devices::vanto {

inline constexpr const char* kPreSharedKeyIdentity = "Proto";
inline constexpr const char* kPreSharedKeyVariable = "QUIBELDEVICES_VANTO_PSK";
inline constexpr std::size_t kPreSharedKeyLength = 10;

// The key bytes from a setting's text; empty when the text is not 20 hexadecimal digits.
std::optional<std::vector<std::uint8_t>> parsePreSharedKey(const std::string& text);

enum class PreSharedKeyState { Found, Missing, Malformed, Refused };
struct PreSharedKeySetting {
    PreSharedKeyState state = PreSharedKeyState::Missing;
    std::vector<std::uint8_t> key;
    std::string source; // where it was read (never the key itself)
    std::string reason; // why a settings file was refused
};

// The environment first, then the settings file.
PreSharedKeySetting readPreSharedKey(const std::string& settingsFile);

// $TMP/quibeldevices-vanto.ini when TMP is set, else the file in the per-user data location
// ($XDG_DATA_HOME, or ~/.local/share, then "Helvanor/Helvanor VESK").
std::string defaultSettingsFile();

} // namespace quibel::devices::vanto
