#pragma once
// The pre-shared key of secure OCP.1 sessions comes from a setting, never from the code:
// the environment variable QUIBELDEVICES_VANTO_PSK, else the line "PreSharedKey=" of the
// service's settings file; 20 hexadecimal digits (10 bytes) either way. The key is never logged.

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

enum class PreSharedKeyState { Found, Missing, Malformed };
struct PreSharedKeySetting {
    PreSharedKeyState state = PreSharedKeyState::Missing;
    std::vector<std::uint8_t> key;
    std::string source; // where it was read (never the key itself)
};

// The environment first, then the settings file.
PreSharedKeySetting readPreSharedKey(const std::string& settingsFile);

} // namespace quibel::devices::vanto
