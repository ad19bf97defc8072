#include "VantoService/PreSharedKey.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace quibel::devices::vanto {

namespace {
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

PreSharedKeySetting fromText(const std::string& text, std::string source)
{
    PreSharedKeySetting setting;
    setting.source = std::move(source);
    if (auto key = parsePreSharedKey(text)) {
        setting.state = PreSharedKeyState::Found;
        setting.key = std::move(*key);
    } else {
        setting.state = PreSharedKeyState::Malformed;
    }
    return setting;
}
} // namespace

std::optional<std::vector<std::uint8_t>> parsePreSharedKey(const std::string& text)
{
    const std::string t = trimmed(text);
    if (t.size() != 2 * kPreSharedKeyLength)
        return std::nullopt;
    std::vector<std::uint8_t> key;
    for (std::size_t i = 0; i < t.size(); i += 2) {
        const int high = hexValue(t[i]);
        const int low = hexValue(t[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return key;
}

PreSharedKeySetting readPreSharedKey(const std::string& settingsFile)
{
    if (const char* env = std::getenv(kPreSharedKeyVariable); env && *env)
        return fromText(env, std::string("the environment variable ") + kPreSharedKeyVariable);
    std::ifstream in(settingsFile);
    std::string line;
    while (in && std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (trimmed(line.substr(0, eq)) == "PreSharedKey")
            return fromText(line.substr(eq + 1), settingsFile);
    }
    return {};
}

} // namespace quibel::devices::vanto
