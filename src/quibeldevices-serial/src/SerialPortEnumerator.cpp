/*
 * Builds the port list from Qt's port information, which is kept between calls, and from simulated
 * device paths, which are checked at each call. availablePorts() compares a text snapshot of the
 * kernel's tty entries with the kept one and asks Qt again when it differs, is empty, has grown
 * too old or was marked stale by portsChanged(). The simulated paths come from the environment or
 * from a settings file that passes an ownership check. No lock guards the kept list, so an
 * enumerator must be used by one thread at a time.
 */
#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <quibelcommon-log/Log.h>

#include <QList>
#include <QSerialPortInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quibel::devices {

const char* const kSimulatedPortManufacturer = "Helvanor Amplifier Simulation";
const char* const kSimulatedPortsVariable = "QUIBELDEVICES_SERIAL_SIMULATED_PORTS";

namespace {

constexpr off_t kMaxSettingsSize = 64 * 1024;

// Trims each piece and drops the blank ones: " /dev/pts/3 : :/dev/pts/4" gives two paths.
std::vector<std::string> splitPaths(const std::string& text)
{
    std::vector<std::string> paths;
    std::istringstream in(text);
    for (std::string path; std::getline(in, path, ':');) {
        const auto first = path.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        paths.push_back(path.substr(first, path.find_last_not_of(" \t\r\n") - first + 1));
    }
    return paths;
}

// The file's text when it is a small regular file of this user that no one else may change:
// what it names is opened and written to.
bool readOwnSettings(const std::string& file, std::string& text)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one. The checks below use this descriptor, so they apply to the
    // very file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is the normal case and is not logged.
        if (errno != ENOENT)
            QB_LOG_WARNING << "cannot read the serial settings " << file << ": " << std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Mode 0644 passes, 0664 does not. A file of exactly 65536 bytes is still accepted.
    const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && !(st.st_mode & (S_IWGRP | S_IWOTH)) && st.st_size <= kMaxSettingsSize;
    if (own) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!own)
        QB_LOG_WARNING << "ignored the serial settings " << file
                       << ": not a regular file of this user, or writable by others";
    return own;
}

// Whether a descriptor of this process has the device open: the driver holding its port.
bool openHere(const std::string& path)
{
    // The links in /proc/self/fd show resolved paths, so the path is resolved before comparing.
    // One that cannot be resolved counts as not open.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // readlink() adds no terminator, so the length comes from n. For "." and ".." it fails,
        // which skips them.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == resolved) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// What the kernel shows of its tty devices: each entry's name and where it points and, for a
// device that is not virtual, the identity of its node. A port that comes, goes or is plugged
// anew changes it. Empty when there is nothing to read, and then nothing is kept.
std::string ttyEntries()
{
    static const std::string classDir = "/sys/class/tty/";
    DIR* dir = ::opendir(classDir.c_str());
    if (!dir)
        return {};
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string text = entry->d_name;
        char target[PATH_MAX];
        const ssize_t n = ::readlink((classDir + entry->d_name).c_str(), target, sizeof target);
        if (n > 0) {
            // Neither a name nor a link target can contain a zero byte, so it separates them
            // without ambiguity.
            text.append(1, '\0').append(target, static_cast<std::size_t>(n));
            struct stat st {};
            // Skips the name and its zero byte to search the target alone; for "ttyUSB0" the
            // target starts at offset 8.
            if (!std::strstr(text.c_str() + std::strlen(entry->d_name) + 1, "/virtual/")
                && ::stat((std::string("/dev/") + entry->d_name).c_str(), &st) == 0) {
                text += '\0';
                // A port plugged in again under the same name gets a new node, which shows in the
                // inode or the change time even when the name and device number are equal.
                text += std::to_string(st.st_ino) + ' ' + std::to_string(st.st_rdev) + ' '
                    + std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
            }
        }
        entries.push_back(std::move(text));
    }
    ::closedir(dir);
    // readdir() promises no order; sorting makes equal sets of entries give equal text.
    std::sort(entries.begin(), entries.end());
    std::string joined;
    for (const std::string& text : entries)
        joined.append(text).append(1, '\n');
    return joined;
}

// Leaves busy at false, since availablePorts() fills it in at each call.
SerialPortDescription describe(const QSerialPortInfo& info)
{
    SerialPortDescription p;
    p.portName = info.portName().toStdString();
    p.description = info.description().toStdString();
    p.manufacturer = info.manufacturer().toStdString();
    p.hasVendorIdentifier = info.hasVendorIdentifier();
    p.vendorIdentifier = info.vendorIdentifier();
    p.hasProductIdentifier = info.hasProductIdentifier();
    p.productIdentifier = info.productIdentifier();
    return p;
}

} // namespace

// ports[i] describes infos[i], and both lists are rebuilt together. The infos are kept because the
// busy state is asked of them again later.
struct QtSerialPortEnumerator::Kept {
    bool valid = false;
    std::chrono::steady_clock::time_point read;
    std::string entries;
    QList<QSerialPortInfo> infos;
    std::vector<SerialPortDescription> ports;
};

std::string defaultSerialSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()
        + "/Helvanor/Helvanor VESK/quibeldevices-serial.ini";
}

std::vector<std::string> simulatedPortPaths(const std::string& settingsFile)
{
    // A variable that is set and not empty wins, and the settings file is then not read at all.
    if (const char* env = std::getenv(kSimulatedPortsVariable); env && *env)
        return splitPaths(env);
    std::string text;
    if (!readOwnSettings(settingsFile, text))
        return {};
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Lines without '=', such as section headers, are skipped, and the first matching key ends
        // the search. "SimulatedPorts = /dev/pts/3:/dev/pts/4" gives both paths, because blanks
        // are removed from the key here and from the values in splitPaths().
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t'; }), key.end());
        if (key == "SimulatedPorts")
            return splitPaths(line.substr(eq + 1));
    }
    return {};
}

ISerialPortEnumerator::~ISerialPortEnumerator() = default;

// Does nothing by default, which suits an enumerator that keeps no list.
void ISerialPortEnumerator::portsChanged() {}

QtSerialPortEnumerator::QtSerialPortEnumerator(std::vector<std::string> simulatedPaths,
                                               std::chrono::milliseconds keptAtMost)
    : m_kept(std::make_unique<Kept>())
    , m_keptAtMost(keptAtMost)
    , m_simulatedPaths(std::move(simulatedPaths))
{
}

QtSerialPortEnumerator::~QtSerialPortEnumerator() = default;

void QtSerialPortEnumerator::portsChanged()
{
    // udev reports a device once its rules ran: what it adds to a port comes after the kernel's
    // entry, which alone would not show it.
    m_kept->valid = false;
}

std::vector<SerialPortDescription> QtSerialPortEnumerator::availablePorts()
{
    Kept& kept = *m_kept;
    // The snapshot is taken before Qt's list is read. A port that arrives between the two makes
    // the next snapshot differ and forces a new read; taken afterwards, it would hide a port that
    // the list lacks.
    std::string entries = ttyEntries();
    const auto now = std::chrono::steady_clock::now();
    // With the default limit of one minute and a scan every 5 s, an unchanged list is read anew
    // about every twelfth scan.
    if (!kept.valid || entries.empty() || entries != kept.entries || now - kept.read >= m_keptAtMost) {
        kept.read = now;
        kept.infos = QSerialPortInfo::availablePorts();
        kept.ports.clear();
        for (const QSerialPortInfo& info : kept.infos)
            kept.ports.push_back(describe(info));
        kept.entries = std::move(entries);
        // With no snapshot there is nothing to compare, so the next call reads again.
        kept.valid = !kept.entries.empty();
    }
    // The busy flags go into this copy, and the kept descriptions stay free of a state that can
    // change between calls.
    std::vector<SerialPortDescription> ports = kept.ports;
    for (int i = 0; i < kept.infos.size(); ++i)
        ports[static_cast<std::size_t>(i)].busy = kept.infos[i].isBusy();
    // A pseudo terminal is no udev device, so the port list never shows it.
    for (const std::string& path : m_simulatedPaths) {
        struct stat st {};
        const bool reached = ::stat(path.c_str(), &st) == 0;
        if (!reached || !S_ISCHR(st.st_mode)) {
            // Once while it stays away, not at every scan.
            if (m_reported.insert(path).second)
                QB_LOG_WARNING << "simulated serial port " << path << " skipped: "
                               << (reached ? "not a device" : std::strerror(errno));
            continue;
        }
        // Once the path is back, it is forgotten here, so that its next absence is logged again.
        m_reported.erase(path);
        SerialPortDescription p;
        // The name is the full path, not a bare port name. The ids stay at zero, which the
        // discovery service requires, along with the manufacturer text, to treat the port as
        // simulated.
        p.portName = path;
        p.manufacturer = kSimulatedPortManufacturer;
        // Looks at this process's descriptors only; a port held by another process does not show
        // as busy.
        p.busy = openHere(path);
        ports.push_back(std::move(p));
    }
    return ports;
}

} // namespace quibel::devices
