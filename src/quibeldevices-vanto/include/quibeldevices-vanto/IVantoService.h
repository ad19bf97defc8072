#pragma once
// The process-wide network service as the device objects see it: node life, the device table,
// the session handlers, the table of event callbacks by (session, object number) and the local
// objects on the root block.

#include <quibeldevices-vanto/ServiceInformation.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <boost/any.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <tuple>

class OcaRoot;

namespace quibel::devices::vanto {

class IOcaDevice;

using EventObjectKey = std::tuple<std::uint16_t, std::uint32_t>;

// Object numbers of the service's local event handlers, one per class that sends events.
constexpr std::uint32_t DEVICE_MANAGER_EVENT_HANDLER_ONO = 9700;
constexpr std::uint32_t MUTE_EVENT_HANDLER_ONO = 9701;
constexpr std::uint32_t GAIN_EVENT_HANDLER_ONO = 9702;
constexpr std::uint32_t AUDIO_LEVEL_SENSOR_EVENT_HANDLER_ONO = 9703;
constexpr std::uint32_t BOOLEAN_ACTUATOR_EVENT_HANDLER_ONO = 9704;

class QUIBELDEVICES_VANTO_EXPORT IVantoService {
public:
    virtual ~IVantoService();
    virtual void setConfigFileWidthFullPathName(const std::string& path) = 0;
    // True once the node is up (browsing follows); false when it could not start, the log says why.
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
    // callback holds a std::function taking the property's value type.
    virtual void AddEventObject(const EventObjectKey& key, boost::any callback) = 0;
    virtual void RemoveEventObject(const EventObjectKey& key) = 0;
    virtual bool EventObject(const EventObjectKey& key, boost::any& callback) = 0;
    virtual bool AddOcaObject(OcaRoot& object) = 0;
    virtual void RemoveOcaObject(std::uint32_t objectNumber) = 0;
};

} // namespace quibel::devices::vanto
