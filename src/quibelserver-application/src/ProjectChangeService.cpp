#include <quibelserver-application/ProjectChangeService.h>

#include <quibelserver-application/ApplicationState.h>

#include <quibelserver-database/Database.h>

namespace quibel::server {

namespace {

// The application state tells what the application does; its changes are no edits of the
// project.
bool counts(const Entity* entity)
{
    return entity && entity->isFileFlagSet() && !dynamic_cast<const ApplicationState*>(entity);
}

} // namespace

ProjectChangeService::ProjectChangeService(const std::shared_ptr<Database>& database,
                                           const std::shared_ptr<VuriDuzad>& zeitgeist,
                                           QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
}

ProjectChangeService::~ProjectChangeService()
{
    stopFollowing();
}

void ProjectChangeService::follow()
{
    stopFollowing();
    for (Entity* entity : db()->all())
        watch(entity);
    m_addConnection = db()->onAdd<Entity>([this](Entity* entity) {
        if (!counts(entity))
            return;
        ++m_count;
        watch(entity);
    });
    m_removeConnection = db()->onDelete<Entity>([this](std::shared_ptr<Entity> entity) {
        if (!counts(entity.get()))
            return;
        ++m_count;
        const auto it = m_fieldConnections.find(entity->id());
        if (it != m_fieldConnections.end()) {
            it->second.disconnect();
            m_fieldConnections.erase(it);
        }
    });
}

void ProjectChangeService::unload()
{
    stopFollowing();
}

void ProjectChangeService::watch(Entity* entity)
{
    if (!counts(entity))
        return;
    auto& connection = m_fieldConnections[entity->id()];
    connection.disconnect();
    connection = entity->onAnyFieldChanged([this](Entity*, const char*, bool) { ++m_count; });
}

void ProjectChangeService::stopFollowing()
{
    m_addConnection.disconnect();
    m_removeConnection.disconnect();
    for (auto& entry : m_fieldConnections)
        entry.second.disconnect();
    m_fieldConnections.clear();
}

} // namespace quibel::server
