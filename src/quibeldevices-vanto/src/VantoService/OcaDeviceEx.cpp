/*
 * Opens and closes one OCP.1 session for a device and keeps its IP address as an observable value.
 * Connect looks up the discovered record through the registered service, copies it, opens the
 * session and then registers the device as that session's handler. Disconnect reverses this, and
 * the destructor calls it if a session is still open. A session id of 0 means not connected, and a
 * service must be registered before the first Connect.
 */
#include <quibeldevices-vanto/OcaDeviceEx.h>

#include <quibeldevices-vanto/IVantoService.h>

#include "VantoService/PreSharedKey.h"
#include <quibeldevices-common/VariableValueObject.h>

#include <quibelcommon-log/Log.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaHostInterfaces.h>

namespace quibel::devices::vanto {

namespace {
const char* const kInsecureSuffix = "._oca._tcp.local.";

// A name that already names an OCP.1 service type (secure or not) is a full service name.
bool carriesServicePart(const std::string& name)
{
    // The match may be anywhere in the name. A bare "Desk" has neither part, so Connect turns it
    // into "Desk._oca._tcp.local.", which means that a secure service must be given by its full
    // name.
    return name.find("._oca._tcp.") != std::string::npos || name.find("._ocasec._tcp.") != std::string::npos;
}
} // namespace

IOcaDevice::~IOcaDevice() = default;

// The value object stores nothing of the address through these two functions: they read and write
// m_ipAddress under m_ipMutex, the same field and lock that ipadress() uses.
OcaDeviceEx::OcaDeviceEx()
    : m_ipAddressValue(std::make_shared<IpAddressValue>(
          *this,
          [](const OcaDeviceEx& device, int, int) {
              std::lock_guard<std::mutex> lock(device.m_ipMutex);
              return device.m_ipAddress;
          },
          [](OcaDeviceEx& device, int, int, const std::string& address) {
              std::lock_guard<std::mutex> lock(device.m_ipMutex);
              device.m_ipAddress = address;
          },
          0, 0, nullptr))
{
}

OcaDeviceEx::OcaDeviceEx(const boost::uuids::uuid&) : OcaDeviceEx() {}

OcaDeviceEx::~OcaDeviceEx()
{
    // The service must not keep a pointer to a device that is gone.
    if (m_sessionId != 0)
        OcaDeviceEx::Disconnect();
}

void OcaDeviceEx::registerVantoService(IVantoService* service) { m_service = service; }

bool OcaDeviceEx::setIpAdress(std::string address) { return m_ipAddressValue->setValue(address); }

std::string OcaDeviceEx::ipadress() const
{
    std::lock_guard<std::mutex> lock(m_ipMutex);
    return m_ipAddress;
}

boost::signals2::connection OcaDeviceEx::onIpAdressChanged(const ChangedSlot& slot)
{
    return m_ipAddressValue->onChanged(slot);
}

boost::signals2::connection OcaDeviceEx::onIpAdressValueChanged(const ValueChangedSlot& slot)
{
    return m_ipAddressValue->onValueChanged(slot);
}

void OcaDeviceEx::updateServiceInfo(const std::shared_ptr<OcaServiceInformation>& info) { m_serviceInfo = *info; }

bool OcaDeviceEx::Connect(std::string serviceName)
{
    if (!carriesServicePart(serviceName))
        serviceName += kInsecureSuffix;
    // One read of the member serves the null test and both later uses.
    IVantoService* service = m_service;
    if (!service) {
        QB_LOG_WARNING << serviceName << " not connected: no network service is registered";
        return false;
    }
    const auto info = service->getOcaServiceInformation(serviceName);
    if (!info)
        return false;
    const bool secure = info->isSecure();
    // Tested before the old session is closed, so a missing key leaves an existing connection as
    // it was.
    if (secure && !OcfHostInterface::GetInstance().GetConfiguration().HasPreSharedKey(kPreSharedKeyIdentity)) {
        QB_LOG_WARNING << "Secure session to " << serviceName << " refused: no pre-shared key is set";
        return false;
    }
    // There is room for one session id only; opening a new session first would overwrite the id
    // needed to close the old one.
    if (m_sessionId != 0 && !Disconnect())
        return false;
    updateServiceInfo(info);

    const Ocp1ConnectParameters parameters(m_serviceInfo.hostname(), m_serviceInfo.port(), 0,
                                           m_serviceInfo.servicebrowser(), m_serviceInfo.servicename(), secure,
                                           secure ? kPreSharedKeyIdentity : "");
    m_sessionId =
        OcaCommandHandlerController::GetInstance().Connect(m_serviceInfo.networkobjectnumber(), parameters);
    // The copied service record stays updated after a failed connect, but no address is set and no
    // handler is registered.
    if (m_sessionId == 0)
        return false;
    setIpAdress(m_serviceInfo.hostipaddress());
    service->AddSessionHandlerObject(m_sessionId, this);
    return true;
}

bool OcaDeviceEx::Disconnect()
{
    if (m_sessionId == 0)
        return true;
    // When the controller refuses, the id, address and registration all stay, so the call can be
    // repeated.
    if (!OcaCommandHandlerController::GetInstance().Disconnect(m_sessionId))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_ipMutex);
        m_ipAddress.clear();
    }
    // The service finds the entry by session id, so the id may be reset only after this call.
    if (m_service)
        m_service->RemoveSessionHandlerObject(m_sessionId);
    m_sessionId = 0;
    return true;
}

} // namespace quibel::devices::vanto
