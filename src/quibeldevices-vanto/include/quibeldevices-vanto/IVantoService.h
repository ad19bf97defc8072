#pragma once
// The part of the network service that the OCA object wrappers use: the table of event callbacks
// by (session, object number). The service itself and the rest of its interface come with it.

#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <boost/any.hpp>

#include <cstdint>
#include <tuple>

namespace quibel::devices::vanto {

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
    // callback holds a std::function taking the property's value type.
    virtual void AddEventObject(const EventObjectKey& key, boost::any callback) = 0;
    virtual void RemoveEventObject(const EventObjectKey& key) = 0;
    virtual bool EventObject(const EventObjectKey& key, boost::any& callback) = 0;
};

} // namespace quibel::devices::vanto
