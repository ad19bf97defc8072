#pragma once
// The AES70 session of one amplifier: resolves its DNS-SD service name through the network
// service, opens and closes the OCP.1 session and publishes the device's IP address.

#include <quibeldevices-vanto/ServiceInformation.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace quibel::devices::common {
template <typename Data, typename T>
class VariableValueObject;
}

namespace quibel::devices::vanto {

class IVantoService;

class QUIBELDEVICES_VANTO_EXPORT IOcaDevice {
public:
    // The network service reports the session established (up) or lost, on its worker thread.
    virtual void sessionChanged(std::uint16_t session, bool up) = 0;
    virtual ~IOcaDevice();
    virtual bool Connect(std::string serviceName) = 0;
    virtual bool Disconnect() = 0;
};

// A derived class calls Disconnect in its own destructor: until the session handler is removed
// the service's worker may call sessionChanged, which must not reach a half-destroyed object.
class QUIBELDEVICES_VANTO_EXPORT OcaDeviceEx : public IOcaDevice {
public:
    using IpAddressValue = common::VariableValueObject<OcaDeviceEx, std::string>;
    using ChangedSlot = boost::signals2::signal<void()>::slot_type;
    using ValueChangedSlot = boost::signals2::signal<void(std::string)>::slot_type;

    OcaDeviceEx();
    explicit OcaDeviceEx(const boost::uuids::uuid& ignored);
    // Not copyable: the value object reads the address of the device it was built over.
    OcaDeviceEx(const OcaDeviceEx&) = delete;
    OcaDeviceEx& operator=(const OcaDeviceEx&) = delete;
    ~OcaDeviceEx() override;

    void registerVantoService(IVantoService* service);

    // True when the address changed; the value object then fires its two signals.
    bool setIpAdress(std::string address);
    std::string ipadress() const;
    boost::signals2::connection onIpAdressChanged(const ChangedSlot& slot);
    boost::signals2::connection onIpAdressValueChanged(const ValueChangedSlot& slot);

    // The object wrappers of the device read the session id through this reference.
    const std::uint16_t& sessionId() const { return m_sessionId; }

protected:
    // Accepts the bare instance name or the full DNS-SD service name.
    bool Connect(std::string serviceName) override;
    bool Disconnect() override;
    IVantoService* vantoService() const { return m_service; }

    std::uint16_t m_sessionId = 0;

private:
    void updateServiceInfo(const std::shared_ptr<OcaServiceInformation>& info);

    OcaServiceInformation m_serviceInfo;
    IVantoService* m_service = nullptr;
    mutable std::mutex m_ipMutex;
    std::string m_ipAddress;
    std::shared_ptr<IpAddressValue> m_ipAddressValue;
};

} // namespace quibel::devices::vanto
