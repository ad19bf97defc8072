#pragma once
// Keeps the clients' mirrors current: publishes a Hux event for every interface entity that is
// added to or removed from the database and for every field change of such an entity.

#include <quibelserver-stack/quibelserver-stack_export.h>

#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-model/Service.h>

#include <boost/signals2/connection.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace quibel::server {

class Database;
class Entity;
class EntityContext;
class ServiceResolver;
class VuriDuzad;

// Used on the entity worker only. Not copyable: its change slots refer to this very object.
class QUIBELSERVER_STACK_EXPORT SubscriptionService : public Service {
public:
    SubscriptionService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                        QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    SubscriptionService(const SubscriptionService&) = delete;
    SubscriptionService& operator=(const SubscriptionService&) = delete;
    // Disconnects every slot it made, so no signal can reach a destroyed service.
    ~SubscriptionService() override;

    void setReplier(std::weak_ptr<IHuxReplier> replier);

    // Starts following additions and removals of every entity.
    void afterLoad();
    // Stops following additions and removals; entities followed so far keep their change slots.
    void beforeUnload();

    // Publishes a change event for any entity whose class has a FlatBuffers serializer.
    void fireChanged(Entity* entity);
    // The same for each entity in turn, handed to the Hux server as one batch.
    void fireChanged(const std::vector<Entity*>& entities);
    // How many entities have a change slot: each followed entity until it is removed or the
    // project is unloaded.
    std::size_t followedCount() const;

    void initialize() override {}
    bool load(const std::shared_ptr<FileContainer>&) override { return true; }
    void loaded() override {}
    void resolveReferences() override {}
    void save(const std::shared_ptr<FileContainer>&) override {}
    // The project's entities go with it: their change slots too.
    void unload() override;
    void uninitialize() override {}

private:
    // Follows the entities of one project; let go of at the unload.
    class Follower;

    void onAdded(Entity* entity);
    void onRemoved(const std::shared_ptr<Entity>& entity);
    void publish(const std::shared_ptr<HuxEvent>& event);
    void publishAll(std::vector<std::shared_ptr<HuxEvent>>& events);

    std::weak_ptr<IHuxReplier> m_replier;
    boost::signals2::connection m_addConnection;
    boost::signals2::connection m_removeConnection;
    std::shared_ptr<Follower> m_follower;
    // Entities that had slots before they were followed: their change slot comes after those.
    std::map<boost::uuids::uuid, boost::signals2::connection> m_changeConnections;
};

} // namespace quibel::server
