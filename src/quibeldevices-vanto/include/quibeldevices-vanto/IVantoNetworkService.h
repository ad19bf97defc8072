#pragma once
// The network service's operations beyond the event table of IVantoService, in the order the
// service declares them: node life, the device table and the session handlers.

#include <quibeldevices-vanto/IVantoService.h>
#include <quibeldevices-vanto/ServiceInformation.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class OcaRoot;

namespace quibel::devices::vanto {

class IOcaDevice;

class QUIBELDEVICES_VANTO_EXPORT IVantoNetworkService : public IVantoService {
public:
    ~IVantoNetworkService() override;
    virtual void setConfigFileWidthFullPathName(const std::string& path) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // A copy; a default record when the name is unknown.
    virtual ServiceInformation getServiceInformation(std::string fullServiceName) = 0;
    virtual std::list<ServiceInformation> getServiceInformationList() = 0;
    virtual bool isRunning() const = 0;
    // The shared record, null when the name is unknown.
    virtual std::shared_ptr<OcaServiceInformation> getOcaServiceInformation(std::string fullServiceName) = 0;
    virtual void AddSessionHandlerObject(std::uint16_t session, IOcaDevice* device) = 0;
    virtual void RemoveSessionHandlerObject(std::uint16_t session) = 0;
    virtual bool AddOcaObject(OcaRoot& object) = 0;
    virtual void RemoveOcaObject(std::uint32_t objectNumber) = 0;
};

} // namespace quibel::devices::vanto
