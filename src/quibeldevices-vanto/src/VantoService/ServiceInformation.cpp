/*
 * Holds what is known about one discovered service and lets several threads read and change it.
 * Readers and setters take the record's own recursive mutex, and copies take the mutexes of both
 * records. The derived class adds the network object number and browser needed to open a session,
 * and widens the copy to include them under the same locks. Moves are carried out as copies, so
 * the source keeps its contents. Each activity change is stamped on two clocks, one for a point in
 * time and one for measuring elapsed time.
 */
#include <quibeldevices-vanto/ServiceInformation.h>

#include <mutex>

namespace quibel::devices::vanto {

namespace {
// 100 ns ticks since 1970 on the system clock.
std::int64_t nowStamp()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // One second is 10,000,000 ticks, so a time 1.5 s after the epoch gives 15,000,000.
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

ServiceInformation::ServiceInformation() : m_lastActiveStateChangeSteady(std::chrono::steady_clock::now()) {}

// A record starts active only if it has a port; port 0 marks a service that cannot be reached yet.
ServiceInformation::ServiceInformation(std::string serviceName, std::string fullServiceName, std::string hostName,
                                       std::string hostIpAddress, const std::string& deviceName,
                                       std::string serialNumber, std::string role, std::uint16_t port, bool secure)
    : m_serviceName(std::move(serviceName)), m_fullServiceName(std::move(fullServiceName)),
      m_hostName(std::move(hostName)), m_hostIpAddress(std::move(hostIpAddress)), m_role(std::move(role)),
      m_serialNumber(std::move(serialNumber)), m_port(port), m_secure(secure), m_active(port != 0),
      m_lastActiveStateChange(nowStamp()), m_lastActiveStateChangeSteady(std::chrono::steady_clock::now())
{
    // No lock is needed here, as no other thread can know the object while it is being built.
    setDeviceName(deviceName);
}

ServiceInformation::ServiceInformation(const ServiceInformation& other) : IDiscoveredDeviceInformation()
{
    assignFrom(other);
}

// Copies instead of moving, so the source stays a complete record for others that still share it.
ServiceInformation::ServiceInformation(ServiceInformation&& other) : IDiscoveredDeviceInformation()
{
    assignFrom(other);
}

ServiceInformation& ServiceInformation::operator=(const ServiceInformation& other)
{
    // Skipping self-assignment also keeps assignFrom from being handed the same mutex twice.
    if (this != &other)
        assignFrom(other);
    return *this;
}

ServiceInformation& ServiceInformation::operator=(ServiceInformation&& other)
{
    if (this != &other)
        assignFrom(other);
    return *this;
}

ServiceInformation::~ServiceInformation() = default;

void ServiceInformation::assignFrom(const ServiceInformation& other)
{
    // scoped_lock takes both mutexes without deadlock, even when one thread assigns a to b while
    // another assigns b to a. Both stay held to the end, so the copy never mixes two states of the
    // source. A new field must be added to this list or copies will lose it.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    IDiscoveredDeviceInformation::operator=(other);
    m_serviceName = other.m_serviceName;
    m_fullServiceName = other.m_fullServiceName;
    m_hostName = other.m_hostName;
    m_hostIpAddress = other.m_hostIpAddress;
    m_role = other.m_role;
    m_serialNumber = other.m_serialNumber;
    m_modelGuid = other.m_modelGuid;
    m_modelDescription = other.m_modelDescription;
    m_port = other.m_port;
    m_secure = other.m_secure;
    m_active = other.m_active;
    m_lastActiveStateChange = other.m_lastActiveStateChange;
    m_lastActiveStateChangeSteady = other.m_lastActiveStateChangeSteady;
}

// The result is returned by value and is built before the lock is released, so callers never hold
// a reference into the guarded record.
#define VANTO_GUARDED_READER(Type, name, field)                                                    \
    Type ServiceInformation::name() const                                                          \
    {                                                                                              \
        std::lock_guard<std::recursive_mutex> lock(m_mutex);                                       \
        return field;                                                                              \
    }
// Each reader locks only for itself, so two calls in a row may see different states; copy the
// whole record to get values that belong together.
VANTO_GUARDED_READER(std::string, servicename, m_serviceName)
VANTO_GUARDED_READER(std::string, fullservicename, m_fullServiceName)
VANTO_GUARDED_READER(std::string, hostname, m_hostName)
VANTO_GUARDED_READER(std::string, hostipaddress, m_hostIpAddress)
VANTO_GUARDED_READER(std::string, role, m_role)
VANTO_GUARDED_READER(std::string, serialnumber, m_serialNumber)
VANTO_GUARDED_READER(std::string, modelguid, m_modelGuid)
VANTO_GUARDED_READER(std::string, modeldescription, m_modelDescription)
VANTO_GUARDED_READER(std::uint16_t, port, m_port)
VANTO_GUARDED_READER(bool, isSecure, m_secure)
VANTO_GUARDED_READER(bool, isActive, m_active)
VANTO_GUARDED_READER(std::int64_t, lastActiveStateChangeStamp, m_lastActiveStateChange)
VANTO_GUARDED_READER(std::string, reportedDeviceName, getDeviceName())
#undef VANTO_GUARDED_READER

std::chrono::seconds ServiceInformation::lastActiveStateChange() const
{
    // Uses the steady clock, so setting the system time does not distort the age. The cast drops
    // fractions: 2.9 s gives 2.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            m_lastActiveStateChangeSteady);
}

void ServiceInformation::setRole(const std::string& role)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_role = role;
}

void ServiceInformation::setSerialNumber(const std::string& serialNumber)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_serialNumber = serialNumber;
}

void ServiceInformation::setModelDescription(const std::string& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modelDescription = description;
}

void ServiceInformation::setActive(bool active)
{
    // Flag and both stamps change under one lock, so a copy never pairs a new flag with old times.
    // The stamps restart on every call, even if the flag keeps its value.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_active = active;
    m_lastActiveStateChange = nowStamp();
    m_lastActiveStateChangeSteady = std::chrono::steady_clock::now();
}

void ServiceInformation::setModelGUID(std::uint32_t, std::uint32_t) {}

void ServiceInformation::setReportedDeviceName(const std::string& deviceName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    setDeviceName(deviceName);
}

OcaServiceInformation::OcaServiceInformation() = default;

// Fills in the service name only; with port 0 the record is inactive, and it is marked as not
// secure.
OcaServiceInformation::OcaServiceInformation(std::string serviceName)
    : ServiceInformation(std::move(serviceName), {}, {}, {}, {}, {}, {}, 0, false)
{
}

// The browser is kept as a plain pointer that the record never deletes, so it must stay valid for
// as long as anyone uses it from here.
OcaServiceInformation::OcaServiceInformation(std::uint32_t networkObjectNumber, IOcp1ServiceBrowser* browser,
                                             std::string serviceName, std::string fullServiceName,
                                             std::string hostName, std::string hostIpAddress,
                                             const std::string& deviceName, std::string serialNumber,
                                             std::string role, std::uint16_t port, bool secure)
    : ServiceInformation(std::move(serviceName), std::move(fullServiceName), std::move(hostName),
                         std::move(hostIpAddress), deviceName, std::move(serialNumber), std::move(role), port, secure),
      m_networkObjectNumber(networkObjectNumber), m_serviceBrowser(browser)
{
}

// The base starts out empty and the assignment fills everything. Copying the base part first would
// lock the source twice, and the source could change in between.
OcaServiceInformation::OcaServiceInformation(const OcaServiceInformation& other) : ServiceInformation()
{
    *this = other;
}

// A named rvalue reference is an lvalue, so the body picks the copy assignment.
OcaServiceInformation::OcaServiceInformation(OcaServiceInformation&& other) : ServiceInformation()
{
    *this = other;
}

OcaServiceInformation& OcaServiceInformation::operator=(const OcaServiceInformation& other)
{
    if (this == &other)
        return *this;
    // assignFrom locks the same two mutexes again, which works only because they are recursive.
    // The outer lock is needed so that the two fields below come from the same moment as the base
    // part.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    assignFrom(other);
    m_networkObjectNumber = other.m_networkObjectNumber;
    m_serviceBrowser = other.m_serviceBrowser;
    return *this;
}

OcaServiceInformation& OcaServiceInformation::operator=(OcaServiceInformation&& other)
{
    // The cast selects the copy assignment, which also handles self-assignment and locking.
    return *this = static_cast<const OcaServiceInformation&>(other);
}

OcaServiceInformation::~OcaServiceInformation() = default;

std::uint32_t OcaServiceInformation::networkobjectnumber() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_networkObjectNumber;
}

IOcp1ServiceBrowser* OcaServiceInformation::servicebrowser() const
{
    // The lock covers reading the pointer, not what the caller later does with the browser.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_serviceBrowser;
}

} // namespace quibel::devices::vanto
