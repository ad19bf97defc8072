#include <quibelserver-stack/SubscriptionService.h>

#include <quibelserver-database/Database.h>
#include <quibelserver-database/Entity.h>

#include <quibelcommon-common/HuxTypes.h>

#include <cstdint>
#include <cstring>

namespace quibel::server {

namespace {

constexpr std::size_t PublishSlice = 64;

std::shared_ptr<HuxEvent> makeEvent(common::HuxEventType type, const Entity& entity)
{
    auto event = std::make_shared<HuxEvent>();
    event->type = 3;
    event->eventType = static_cast<std::uint8_t>(type);
    event->resource = entity.className();
    // The uuid travels; the id text is for no writer (version 2 sends none), so none is made.
    event->uuid = entity.id();
    event->hasData = 1;
    return event;
}

void writeWireForm(EntityFlatbufferSerializer& serializer, const Entity* entity, HuxEvent& event)
{
    serializer.setOutputData(&event.payload);
    serializer.serialize(entity);
}

} // namespace

class SubscriptionService::Follower : public ChangeFollower {
public:
    explicit Follower(SubscriptionService* service)
        : m_service(service)
    {
    }
    void entityChanged(Entity* entity) override
    {
        // A replaced entity stays followed (there is no removal), but only the one stored under
        // its uuid speaks for it.
        if (m_service && m_service->db()->get<Entity>(entity->id()) == entity)
            m_service->fireChanged(entity);
    }
    void stop() { m_service = nullptr; }

private:
    SubscriptionService* m_service;
};

SubscriptionService::SubscriptionService(const std::shared_ptr<Database>& database,
                                         const std::shared_ptr<VuriDuzad>& zeitgeist,
                                         QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
    , m_follower(std::make_shared<Follower>(this))
{
}

SubscriptionService::~SubscriptionService()
{
    m_follower->stop();
    m_addConnection.disconnect();
    m_removeConnection.disconnect();
    for (auto& [uuid, connection] : m_changeConnections)
        connection.disconnect();
}

void SubscriptionService::setReplier(std::weak_ptr<IHuxReplier> replier)
{
    m_replier = std::move(replier);
}

void SubscriptionService::afterLoad()
{
    // A second call replaces the connections; the earlier ones are dropped, not doubled.
    m_addConnection.disconnect();
    m_removeConnection.disconnect();
    m_addConnection = db()->onAdd<Entity>([this](Entity* entity) { onAdded(entity); });
    m_removeConnection = db()->onDelete<Entity>([this](std::shared_ptr<Entity> entity) { onRemoved(entity); });
}

void SubscriptionService::beforeUnload()
{
    m_addConnection.disconnect();
    m_removeConnection.disconnect();
}

void SubscriptionService::unload()
{
    m_follower->stop();
    m_follower = std::make_shared<Follower>(this);
    for (auto& [uuid, connection] : m_changeConnections)
        connection.disconnect();
    m_changeConnections.clear();
}

void SubscriptionService::fireChanged(Entity* entity)
{
    if (!entity)
        return;
    const auto serializer = db()->serializer<EntityFlatbufferSerializer>(std::string(entity->className()));
    if (!serializer)
        return;
    const auto event = makeEvent(common::HuxEventType::CHANGED, *entity);
    writeWireForm(*serializer, entity, *event);
    publish(event);
}

void SubscriptionService::fireChanged(const std::vector<Entity*>& entities)
{
    std::vector<std::shared_ptr<HuxEvent>> events;
    // An index lists entities of one class: the serializer is looked up once per class met.
    const char* className = nullptr;
    std::shared_ptr<EntityFlatbufferSerializer> serializer;
    for (Entity* entity : entities) {
        if (!entity)
            continue;
        if (!className || std::strcmp(className, entity->className()) != 0) {
            className = entity->className();
            serializer = db()->serializer<EntityFlatbufferSerializer>(std::string(className));
        }
        if (!serializer)
            continue;
        events.push_back(makeEvent(common::HuxEventType::CHANGED, *entity));
        writeWireForm(*serializer, entity, *events.back());
        // In slices, so the Hux server sends the first events while the later ones are made.
        if (events.size() == PublishSlice)
            publishAll(events);
    }
    publishAll(events);
}

void SubscriptionService::publishAll(std::vector<std::shared_ptr<HuxEvent>>& events)
{
    if (events.empty())
        return;
    if (const auto replier = m_replier.lock())
        replier->publishAll(std::move(events));
    events.clear();
}

void SubscriptionService::onAdded(Entity* entity)
{
    if (!entity || !entity->isInterfaceFlagSet())
        return;
    if (const auto serializer = db()->serializer<EntityFlatbufferSerializer>(entity)) {
        const auto event = makeEvent(common::HuxEventType::ADDED, *entity);
        writeWireForm(*serializer, entity, *event);
        publish(event);
    }
    // An entity that replaced another under the same uuid: the old one's slot must go with it.
    const auto replaced = m_changeConnections.find(entity->id());
    if (replaced != m_changeConnections.end()) {
        replaced->second.disconnect();
        m_changeConnections.erase(replaced);
    }
    if (!entity->hasAnyFieldChangedSlots()) {
        entity->setChangeFollower(m_follower);
        return;
    }
    m_changeConnections[entity->id()] =
        entity->onAnyFieldChanged([this](Entity* changed, const char*, bool) { fireChanged(changed); });
}

void SubscriptionService::onRemoved(const std::shared_ptr<Entity>& entity)
{
    if (!entity || !entity->isInterfaceFlagSet())
        return;
    if (db()->serializer<EntityFlatbufferSerializer>(entity.get()))
        publish(makeEvent(common::HuxEventType::REMOVED, *entity)); // keeps the 400 zero bytes
    if (entity->changeFollower() == m_follower)
        entity->setChangeFollower(nullptr);
    const auto it = m_changeConnections.find(entity->id());
    if (it != m_changeConnections.end()) {
        it->second.disconnect(); // a removed entity publishes nothing, whoever still holds it
        m_changeConnections.erase(it);
    }
}

std::size_t SubscriptionService::followedCount() const
{
    std::size_t followed = m_changeConnections.size();
    for (Entity* entity : db()->all())
        followed += entity->changeFollower() == m_follower ? 1 : 0;
    return followed;
}

void SubscriptionService::publish(const std::shared_ptr<HuxEvent>& event)
{
    if (const auto replier = m_replier.lock())
        replier->publish(event);
}

} // namespace quibel::server
