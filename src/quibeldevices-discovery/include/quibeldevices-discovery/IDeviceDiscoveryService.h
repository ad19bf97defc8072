#pragma once
// A service that announces found and lost devices, whatever the transport.

#include <quibeldevices-discovery/IDiscoveredDeviceInformation.h>

#include <boost/optional.hpp>
#include <boost/signals2.hpp>

#include <memory>

namespace quibel::devices {

using DiscoveredDevicePtr = std::shared_ptr<IDiscoveredDeviceInformation>;
using DeviceStatusSignal = boost::signals2::signal<void(const DiscoveredDevicePtr&, bool)>;
using FirstDeviceFoundSignal = boost::signals2::signal<bool(const DiscoveredDevicePtr&)>;

class IDeviceDiscoveryService {
public:
    IDeviceDiscoveryService() = default;
    IDeviceDiscoveryService(const IDeviceDiscoveryService&) = default;
    IDeviceDiscoveryService& operator=(const IDeviceDiscoveryService&) = default;
    virtual ~IDeviceDiscoveryService() = default;

    // The slot is told (record, true) for every device already known, then of every change.
    virtual boost::signals2::connection onDeviceStatusChanged(const DeviceStatusSignal::slot_type& slot) noexcept = 0;
    // Called for a candidate device before the service decides to keep it.
    virtual boost::signals2::connection onFirstDeviceFound(const FirstDeviceFoundSignal::slot_type& slot) noexcept = 0;
};

} // namespace quibel::devices
