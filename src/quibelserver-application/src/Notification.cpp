/*
 * Holds a message and a type for the interface to show, and reports changes to them. Each setter
 * stores the value together with its fromDevice flag and raises the entity-wide signal if the
 * field's set() returns true. Listeners can follow a single field or the entity as a whole. Access
 * to properties by name is answered with nothing.
 */
#include <quibelserver-application/Notification.h>

#include <quibelserver-common/Uuid.h>

namespace quibel::server {

const boost::uuids::uuid Notification::UUID_MESSAGE = UuidFromS("6caaa6a5-8bbd-4dbe-b3b2-339e8d5721a3");
const boost::uuids::uuid Notification::UUID_TYPE = UuidFromS("9896b54d-992b-4aa5-80c7-30728b10a585");

Notification::Notification(const boost::uuids::uuid& id)
    : Entity(id)
{
}

Notification::~Notification() = default;

// There is nothing to look up: NotificationService::create() hands the subject over as an id, not
// as a pointer.
void Notification::resolvePointers(const Lookup&) {}

// The four functions for named properties agree: none exists, reads and connections come back
// empty, and writes return false.
bool Notification::hasProperty(const char*) const
{
    return false;
}

boost::optional<PropertyValue> Notification::getProperty(const char*) const
{
    return {};
}

bool Notification::setProperty(const char*, const PropertyValue&)
{
    return false;
}

boost::optional<boost::signals2::connection> Notification::onPropertyChanged(const char*, const PropertyChangedSlot&)
{
    return {};
}

const char* Notification::className() const
{
    return CLASS_NAME;
}

// Notifications live for one publication and are never written to the project.
bool Notification::isFileFlagSet() const
{
    return false;
}

bool Notification::isInterfaceFlagSet() const
{
    return true;
}

void Notification::setMessage(const std::string& message, bool fromDevice)
{
    // A set() that returns false raises no entity-wide signal.
    if (m_message.set(message, fromDevice))
        anyFieldChanged(this, FIELD_MESSAGE, fromDevice);
}

const std::string& Notification::getMessage() const
{
    return m_message.get();
}

boost::signals2::connection Notification::onMessageChanged(const std::function<void(std::string, bool)>& slot)
{
    // The caller keeps the returned connection to disconnect the slot; dropping a plain signals2
    // connection does not disconnect it.
    return m_message.onChanged(slot);
}

void Notification::setType(NotificationType type, bool fromDevice)
{
    if (m_type.set(type, fromDevice))
        anyFieldChanged(this, FIELD_TYPE, fromDevice);
}

NotificationType Notification::getType() const
{
    return m_type.get();
}

boost::signals2::connection Notification::onTypeChanged(const std::function<void(NotificationType, bool)>& slot)
{
    return m_type.onChanged(slot);
}

} // namespace quibel::server
