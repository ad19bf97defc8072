#pragma once
// Counts the changes of the open project since it was loaded: every field change, addition and
// removal of an entity that is saved to the project file. Used on the entity worker only.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-model/Service.h>

#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <map>
#include <memory>

namespace quibel::server {

class Entity;
class EntityContext;

// Not copyable: its slots refer to this very object.
class QUIBELSERVER_APPLICATION_EXPORT ProjectChangeService : public Service {
public:
    ProjectChangeService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                         QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    ProjectChangeService(const ProjectChangeService&) = delete;
    ProjectChangeService& operator=(const ProjectChangeService&) = delete;
    ~ProjectChangeService() override;

    // Starts counting, once the project's own entities are in and resolved.
    void follow();
    // Only ever grows, also over loads: a differing count is a change.
    std::uint64_t changeCount() const { return m_count; }

    void unload() override;

private:
    void watch(Entity* entity);
    void stopFollowing();

    std::uint64_t m_count = 0;
    boost::signals2::connection m_addConnection;
    boost::signals2::connection m_removeConnection;
    std::map<boost::uuids::uuid, boost::signals2::connection> m_fieldConnections;
};

} // namespace quibel::server
