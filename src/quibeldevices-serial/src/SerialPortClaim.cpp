#include <quibeldevices-serial/SerialPortClaim.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

namespace quibel::devices {

namespace {

struct Claims {
    std::mutex mutex;
    std::condition_variable released;
    std::set<std::string> taken;
};

Claims& claims()
{
    // Never destroyed: a claim may end after the statics of the program.
    static auto* table = new Claims;
    return *table;
}

// Every user names a port as the discovery listed it; "ttyUSB0" is "/dev/ttyUSB0". Links are
// not followed: under a umockdev testbed the device nodes are not what the file system says.
std::string keyOf(const std::string& portName)
{
    return !portName.empty() && portName.front() == '/' ? portName : "/dev/" + portName;
}

constexpr std::chrono::milliseconds kSlice{50};

} // namespace

SerialPortClaim::SerialPortClaim(const std::string& portName, std::chrono::milliseconds patience,
                                 const std::function<bool()>& abandon)
    : m_key(keyOf(portName))
{
    Claims& table = claims();
    const auto end = std::chrono::steady_clock::now() + patience;
    std::unique_lock<std::mutex> lock(table.mutex);
    while (table.taken.count(m_key)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || (abandon && abandon())) {
            QB_LOG_INFO << "serial port " << m_key << " stayed in use by another reader";
            return;
        }
        // In slices, so that abandon is asked again while the other owner takes long.
        table.released.wait_until(lock, std::min(end, now + kSlice));
    }
    table.taken.insert(m_key);
    m_owned = true;
}

SerialPortClaim::~SerialPortClaim()
{
    if (!m_owned)
        return;
    Claims& table = claims();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        table.taken.erase(m_key);
    }
    table.released.notify_all();
}

} // namespace quibel::devices
