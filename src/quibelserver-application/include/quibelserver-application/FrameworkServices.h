#pragma once
// The services through which other code changes the application state and publishes
// notifications. Used on the entity worker only.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-model/Service.h>

#include <memory>
#include <string>

namespace quibel::server {

class EntityContext;

class QUIBELSERVER_APPLICATION_EXPORT ApplicationStateService : public Service {
public:
    ApplicationStateService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                            QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ~ApplicationStateService() override;

    void setProjectName(ApplicationState* entity, const std::string& name, bool fromDevice);
    void setState(ApplicationState* entity, ApplicationStatus status);
    void setProjectSavePath(ApplicationState* entity, const std::string& path, bool fromDevice);
};

class QUIBELSERVER_APPLICATION_EXPORT NotificationService : public Service {
public:
    NotificationService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                        QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ~NotificationService() override;

    void setMessage(Notification* notification, const std::string& message);
    void setType(Notification* notification, NotificationType type);
    // Adds a notice (information unless told), about the entity `subject` when given, and
    // removes it at once: connected clients see it come and go.
    void create(const std::string& message, NotificationType type = NOTIFICATION_INFO,
                const boost::uuids::uuid& subject = boost::uuids::uuid{});
};

// A NotificationService, then an ApplicationStateService, each replacing one registered before.
QUIBELSERVER_APPLICATION_EXPORT void registerAllServices(const std::shared_ptr<EntityContext>& context);
QUIBELSERVER_APPLICATION_EXPORT void deregisterAllServices(const std::shared_ptr<EntityContext>& context);

} // namespace quibel::server
