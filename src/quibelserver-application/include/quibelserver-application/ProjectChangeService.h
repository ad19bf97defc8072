#pragma once
// The server's one notion of unsaved work: counts the changes of the open project (every field
// change, addition and removal of what is kept with the project, except the values that only
// report what a device measures or flags) and knows whether the project still equals its file.
// The application state shows it to the clients, and the recovery keeper is told of each change.
// Used on the entity worker only.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-model/Service.h>

#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quibel::server {

class Entity;
class EntityContext;

// Not copyable: its slots refer to this very object.
class QUIBELSERVER_APPLICATION_EXPORT ProjectChangeService : public Service {
public:
    // Told of every change, and of every return to the saved state, with whether the project is
    // unsaved now.
    using Listener = std::function<void(bool unsaved)>;

    ProjectChangeService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                         QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ProjectChangeService(const ProjectChangeService&) = delete;
    ProjectChangeService& operator=(const ProjectChangeService&) = delete;
    ~ProjectChangeService() override;

    // Starts counting, once the project's own entities are in and resolved.
    void follow();
    // Only ever grows, also over loads: a differing count is a change.
    std::uint64_t changeCount() const { return m_count; }
    bool unsaved() const { return m_unsaved; }

    // The project equals its file now (loaded, saved): the history's saved point is here.
    void markSaved();
    // The project is not in its file (a recovery copy was opened): no undo leads to a saved state.
    void markUnsaved();
    // After an undo or a redo: back at the history's saved point, the project is saved again.
    void historyMoved();
    void setListener(Listener listener);

    // Holds back the changes made while it lives; at its end they count only when kept (an
    // update that gave every field the value it had changed nothing). A null service holds
    // nothing.
    class QUIBELSERVER_APPLICATION_EXPORT Hold {
    public:
        explicit Hold(ProjectChangeService* changes);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void keep(bool kept) { m_kept = kept; }

    private:
        ProjectChangeService* m_changes;
        bool m_kept = true;
    };

    void unload() override;

private:
    void watch(Entity* entity);
    void changed();
    void publish(bool unsaved);
    void stopFollowing();

    std::uint64_t m_count = 0;
    bool m_unsaved = false;
    int m_holding = 0;
    bool m_held = false;
    Listener m_listener;
    boost::signals2::connection m_addConnection;
    boost::signals2::connection m_removeConnection;
    std::map<boost::uuids::uuid, boost::signals2::connection> m_fieldConnections;
};

} // namespace quibel::server
