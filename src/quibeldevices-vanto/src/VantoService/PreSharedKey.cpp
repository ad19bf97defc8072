/*
 * Finds the pre-shared key and reports how the search ended. A non-empty environment variable
 * decides alone; otherwise the settings file is opened, checked, read and searched for its key
 * line. Both routes end in fromText, which tells a usable key from a malformed one. Missing means
 * that no setting was found, whereas Refused means that a file or its folder failed a check and
 * carries the reason.
 */
#include "VantoService/PreSharedKey.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quibel::devices::vanto {

namespace {
// Text of blanks only gives an empty string. For " ab " first is 1 and last is 2, so two
// characters are kept.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Gives 0 to 15, or -1 for anything else: 'B' is lowered to 'b' and gives 11. The cast to unsigned
// char matters because tolower is undefined for negative char values.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Text that does not parse is reported as Malformed with its source, never as Missing, so the user
// learns which setting to correct.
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
    // The exact length makes the count even, which keeps t[i + 1] inside the string in the loop
    // below.
    if (t.size() != 2 * kPreSharedKeyLength)
        return std::nullopt;
    std::vector<std::uint8_t> key;
    for (std::size_t i = 0; i < t.size(); i += 2) {
        const int high = hexValue(t[i]);
        const int low = hexValue(t[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits make one byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
        key.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return key;
}

namespace {
constexpr off_t kMaxSettingsSize = 64 * 1024;

PreSharedKeySetting refused(const std::string& file, std::string reason)
{
    PreSharedKeySetting setting;
    setting.state = PreSharedKeyState::Refused;
    setting.source = file;
    setting.reason = std::move(reason);
    return setting;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x"; the root needs its own case
// because the part before its slash is empty.
std::string folderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}
} // namespace

PreSharedKeySetting readPreSharedKey(const std::string& settingsFile)
{
    // An empty variable counts as unset. A malformed one is returned as such and does not fall
    // back to the file.
    if (const char* env = std::getenv(kPreSharedKeyVariable); env && *env)
        return fromText(env, std::string("the environment variable ") + kPreSharedKeyVariable);

    struct stat folder {};
    if (::stat(folderOf(settingsFile).c_str(), &folder) != 0)
        return {}; // no folder, no file
    // The owner of a folder can replace files in it whatever their own modes are, so the file's
    // checks alone would not do.
    if (folder.st_uid != ::geteuid())
        return refused(settingsFile, "in a folder of another owner");
    // The checks look at the file that was opened, so it cannot be swapped in between.
    const int fd = ::open(settingsFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, so the regular-file check
    // below is reached.
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return refused(settingsFile, std::string("not readable (") + std::strerror(errno) + ")");
    }
    struct stat file {};
    // An empty reason means that the checks so far have passed; the first failing one fills it,
    // and the descriptor is closed in either case before the result is returned.
    std::string reason;
    if (::fstat(fd, &file) != 0)
        reason = std::string("not readable (") + std::strerror(errno) + ")";
    else if (!S_ISREG(file.st_mode))
        reason = "not a regular file";
    else if (file.st_uid != ::geteuid())
        reason = "owned by another user";
    else if (file.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH))
        reason = "readable or writable by group or others (it must be mode 0600)";
    else if (file.st_size > kMaxSettingsSize)
        reason = "too large for a settings file";
    std::string content;
    if (reason.empty()) {
        char buffer[4096];
        ssize_t n = 0;
        // The file may grow after fstat, so the loop has its own limit: it stops once content
        // exceeds 65536 bytes, which caps it at 65536 + 4096 = 69632.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && content.size() <= std::size_t(kMaxSettingsSize))
            content.append(buffer, static_cast<std::size_t>(n));
        if (n < 0)
            reason = std::string("not readable (") + std::strerror(errno) + ")";
    }
    ::close(fd);
    if (!reason.empty())
        return refused(settingsFile, reason);

    std::istringstream in(content);
    std::string line;
    // The first line whose name matches decides, even if its value is malformed. Lines without '='
    // are skipped, and blanks around name and value do no harm.
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (trimmed(line.substr(0, eq)) == "PreSharedKey")
            return fromText(line.substr(eq + 1), settingsFile);
    }
    return {};
}

std::string defaultSettingsFile()
{
    const std::string name = "/quibeldevices-vanto.ini";
    if (const char* tmp = std::getenv("TMP"); tmp && *tmp)
        return tmp + name;
    // The per-user data location; a relative XDG_DATA_HOME does not count.
    std::string data;
    // Without a usable XDG_DATA_HOME or HOME the path is relative and so depends on the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = std::string(home) + "/.local/share";
    else
        data = ".local/share";
    return data + "/Helvanor/Helvanor VESK" + name;
}

} // namespace quibel::devices::vanto
