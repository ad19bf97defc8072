/*
 * Holds the values of one discovery entry on top of the Entity base; reset passes six members on,
 * and their order is the reset order.
 */
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>

namespace pelko::client {

RackScreenDeviceDiscoveryEntry::RackScreenDeviceDiscoveryEntry(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

RackScreenDeviceDiscoveryEntry::~RackScreenDeviceDiscoveryEntry() = default;

void RackScreenDeviceDiscoveryEntry::reset()
{
    resetMembers(m_deviceName, m_typeId, m_model, m_serialNumber, m_visible, m_identificationActive);
}

} // namespace pelko::client
