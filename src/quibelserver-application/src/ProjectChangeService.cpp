#include <quibelserver-application/ProjectChangeService.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/HistoryService.h>

#include <quibelserver-database/Database.h>
#include <quibelserver-model/ServiceResolver.h>

namespace quibel::server {

namespace {

// The application state tells what the application does; its changes are no edits of the
// project.
bool counts(const Entity* entity)
{
    return entity && entity->isKeptWithProject() && !dynamic_cast<const ApplicationState*>(entity);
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
    // Class by class: a class none of whose changes count (a meter, the journal's records) is
    // passed over whole. A class's entities all answer as their class does.
    for (const auto& [type, members] : db()->byClass()) {
        const Entity* first = members.begin()->second;
        if (!counts(first) || !first->changesProject(nullptr))
            continue;
        for (const auto& [id, entity] : members)
            watch(entity);
    }
    m_addConnection = db()->onAdd<Entity>([this](Entity* entity) {
        if (!counts(entity))
            return;
        watch(entity);
        changed();
    });
    m_removeConnection = db()->onDelete<Entity>([this](std::shared_ptr<Entity> entity) {
        if (!counts(entity.get()))
            return;
        const auto it = m_fieldConnections.find(entity->id());
        if (it != m_fieldConnections.end()) {
            it->second.disconnect();
            m_fieldConnections.erase(it);
        }
        changed();
    });
}

void ProjectChangeService::markSaved()
{
    if (const auto history = services()->get<HistoryService>())
        history->markSaved();
    publish(false);
}

void ProjectChangeService::markUnsaved()
{
    if (const auto history = services()->get<HistoryService>())
        history->forgetSavedPoint();
    publish(true);
}

void ProjectChangeService::historyMoved()
{
    const auto history = services()->get<HistoryService>();
    if (m_unsaved && history && history->atSavedPoint())
        publish(false);
}

void ProjectChangeService::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

void ProjectChangeService::unload()
{
    stopFollowing();
}

void ProjectChangeService::watch(Entity* entity)
{
    // A class whose every field only reports (a meter) needs no slot: none of its changes count.
    if (!counts(entity) || !entity->changesProject(nullptr))
        return;
    auto& connection = m_fieldConnections[entity->id()];
    connection.disconnect();
    connection = entity->onAnyFieldChanged([this](Entity* changedEntity, const char* field, bool) {
        if (changedEntity->changesProject(field))
            changed();
    });
}

ProjectChangeService::Hold::Hold(ProjectChangeService* changes)
    : m_changes(changes)
{
    if (m_changes)
        ++m_changes->m_holding;
}

ProjectChangeService::Hold::~Hold()
{
    if (!m_changes || --m_changes->m_holding > 0 || !m_changes->m_held)
        return;
    m_changes->m_held = false;
    if (m_kept)
        m_changes->changed();
}

void ProjectChangeService::changed()
{
    if (m_holding > 0) {
        m_held = true;
        return;
    }
    ++m_count;
    // What no unit of the history made cannot be undone back to the saved state.
    const auto history = services()->get<HistoryService>();
    if (history && !history->applying())
        history->forgetSavedPoint();
    publish(true);
}

void ProjectChangeService::publish(bool unsaved)
{
    // The state entity may be new since the last word (a project loaded back): it is told too.
    auto* state = db()->first<ApplicationState>();
    if (unsaved != m_unsaved || !unsaved || (state && state->getUnsaved() != unsaved)) {
        m_unsaved = unsaved;
        if (state)
            state->setUnsaved(unsaved);
    }
    if (m_listener)
        m_listener(unsaved);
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
