/*
 * Puts the application state and the notifications behind services, so callers change them through
 * null-tolerant setters. Both services are built with the context's database, zeitgeist and queue
 * and are kept in its resolver, where other code looks them up by type. A notification passes
 * through the database in one call: it is filled, added and deleted again.
 */
#include <quibelserver-application/FrameworkServices.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

namespace quibel::server {

ApplicationStateService::ApplicationStateService(const std::shared_ptr<Database>& database,
                                                 const std::shared_ptr<VuriDuzad>& zeitgeist,
                                                 QueuedAccessor<EntityContext>* const& loop,
                                                 ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
}

ApplicationStateService::~ApplicationStateService() = default;

void ApplicationStateService::setProjectName(ApplicationState* entity, const std::string& name, bool fromDevice)
{
    if (entity)
        entity->setProjectName(name, fromDevice);
}

// Takes no fromDevice argument, unlike the name and path setters: a state set here is passed on as
// not coming from a device.
void ApplicationStateService::setState(ApplicationState* entity, ApplicationStatus status)
{
    if (entity)
        entity->setState(status, false);
}

void ApplicationStateService::setProjectSavePath(ApplicationState* entity, const std::string& path, bool fromDevice)
{
    if (entity)
        entity->setProjectSavePath(path, fromDevice);
}

NotificationService::NotificationService(const std::shared_ptr<Database>& database,
                                         const std::shared_ptr<VuriDuzad>& zeitgeist,
                                         QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
}

NotificationService::~NotificationService() = default;

void NotificationService::setMessage(Notification* notification, const std::string& message)
{
    if (notification)
        notification->setMessage(message, false);
}

void NotificationService::setType(Notification* notification, NotificationType type)
{
    if (notification)
        notification->setType(type, false);
}

void NotificationService::create(const std::string& message, NotificationType type, const boost::uuids::uuid& subject)
{
    auto notification = std::make_shared<Notification>(random_uuid());
    // Message, type and subject are set before add(), so whoever reacts to the new entity finds it
    // complete.
    setMessage(notification.get(), message);
    setType(notification.get(), type);
    notification->setSubject(subject);
    db()->add(notification);
    // Deleting at once leaves nothing to clean up later; the local pointer keeps the object alive
    // until this call returns.
    db()->deleteEntity(notification.get());
}

void registerAllServices(const std::shared_ptr<EntityContext>& context)
{
    QueuedAccessor<EntityContext>* loop = context.get();
    const auto resolver = context->services();
    // The resolver goes in as a raw pointer because it holds the services itself.
    resolver->add(std::make_shared<NotificationService>(context->db(), context->zg(), loop, resolver.get()));
    resolver->add(std::make_shared<ApplicationStateService>(context->db(), context->zg(), loop, resolver.get()));
}

void deregisterAllServices(const std::shared_ptr<EntityContext>& context)
{
    // A service added in registerAllServices() needs its removal here as well.
    const auto resolver = context->services();
    resolver->remove<NotificationService>();
    resolver->remove<ApplicationStateService>();
}

} // namespace quibel::server
