/*
 * Keeps message and type in property cells, reachable through typed calls or by field name through
 * getProperty and setProperty, with slots told of changes. The subject stays outside that scheme:
 * it has no field name and no signal, so setting it late reaches no listener through this class.
 * It therefore belongs on the notice before the notice is added.
 */
#pragma once
// A short-lived message to the user: added and at once removed, so every connected client
// sees it once.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/PropertyCell.h>

#include <quibelserver-database/Entity.h>

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace quibel::server {

// NOTIFICATIONTYPE_MAX is one past the last real type: 2 is a valid value, 3 is not. The enum can
// hold any 32-bit integer, so a cast from a number checks nothing and the range has to be tested
// separately.
enum NotificationType : std::int32_t {
    NOTIFICATION_INFO = 0,
    NOTIFICATION_WARNING = 1,
    NOTIFICATION_ERROR = 2,
    NOTIFICATIONTYPE_MAX = 3,
};

class QUIBELSERVER_APPLICATION_EXPORT Notification : public Entity {
public:
    static constexpr const char* CLASS_NAME = "quibel::server::Notification";
    static constexpr const char* FIELD_MESSAGE = "message";
    static constexpr const char* FIELD_TYPE = "type";
    static const boost::uuids::uuid UUID_MESSAGE;
    static const boost::uuids::uuid UUID_TYPE;

    explicit Notification(const boost::uuids::uuid& id);
    ~Notification() override;

    void resolvePointers(const Lookup& lookup) override;
    bool hasProperty(const char* field) const override;
    boost::optional<PropertyValue> getProperty(const char* field) const override;
    bool setProperty(const char* field, const PropertyValue& value) override;
    boost::optional<boost::signals2::connection> onPropertyChanged(const char* field,
                                                                   const PropertyChangedSlot& slot) override;
    const char* className() const override;
    bool isFileFlagSet() const override;
    bool isInterfaceFlagSet() const override;

    void setMessage(const std::string& message, bool fromDevice);
    const std::string& getMessage() const;
    // Dropping the returned connection does not disconnect the slot; a caller that may die before
    // the notification must disconnect it or keep it in a scoped_connection.
    boost::signals2::connection onMessageChanged(const std::function<void(std::string, bool)>& slot);

    void setType(NotificationType type, bool fromDevice);
    NotificationType getType() const;
    boost::signals2::connection onTypeChanged(const std::function<void(NotificationType, bool)>& slot);

    // The entity the notice is about (an amplifier), so that a client ties it by id; nil for none.
    void setSubject(const boost::uuids::uuid& subject) { m_subject = subject; }
    const boost::uuids::uuid& getSubject() const { return m_subject; }

private:
    PropertyCell<std::string> m_message;
    PropertyCell<NotificationType> m_type;
    // The braces zero the id, which makes it the nil uuid that stands for no subject.
    boost::uuids::uuid m_subject{};
};

} // namespace quibel::server
