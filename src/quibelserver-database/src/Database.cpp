#include <quibelserver-database/Database.h>

namespace quibel {
namespace server {

namespace {

template <typename Map>
typename Map::mapped_type findSignal(const Map& signals, std::type_index type)
{
    auto it = signals.find(type);
    return it == signals.end() ? typename Map::mapped_type() : it->second;
}

} // namespace

Database::Database() = default;
Database::Database(const Database&) = default;
Database& Database::operator=(const Database&) = default;
Database::~Database() = default;

void Database::add(std::shared_ptr<Entity> entity)
{
    if (!entity)
        return;
    // Held through the slots, which may delete it again.
    const std::shared_ptr<Entity> added = entity;
    // The replaced entity, if any, is released here without a remove signal.
    entities_[added->id()] = std::move(entity);
    fireAdd(added.get());
}

void Database::deleteEntity(const Entity* entity)
{
    if (!entity)
        return;
    deleteEntity(entity->id());
}

void Database::deleteEntity(const boost::uuids::uuid& id)
{
    auto it = entities_.find(id);
    if (it == entities_.end())
        return;
    std::shared_ptr<Entity> removed = it->second; // keeps it alive through the slots
    entities_.erase(it);
    fireDelete(std::move(removed));
}

std::vector<Entity*> Database::all()
{
    std::vector<Entity*> result;
    result.reserve(entities_.size());
    for (const auto& entry : entities_)
        result.push_back(entry.second.get());
    return result;
}

void Database::clear()
{
    entities_.clear();
}

std::uint64_t Database::size() const
{
    return entities_.size();
}

std::shared_ptr<Database::SerializerMap> Database::serializerFamily(std::type_index family) const
{
    auto it = serializers_.find(family);
    return it == serializers_.end() ? std::shared_ptr<SerializerMap>() : it->second;
}

void Database::fireAdd(Entity* entity)
{
    // Copies of the signal handles: a slot may register further listeners.
    if (const auto everyEntity = findSignal(addSignals_, std::type_index(typeid(Entity))))
        (*everyEntity)(entity);
    if (const auto exactClass = findSignal(addSignals_, entity->typeId()))
        (*exactClass)(entity);
}

void Database::fireDelete(std::shared_ptr<Entity> entity)
{
    if (!entity)
        return;
    if (const auto everyEntity = findSignal(removeSignals_, std::type_index(typeid(Entity))))
        (*everyEntity)(entity);
    if (const auto exactClass = findSignal(removeSignals_, entity->typeId()))
        (*exactClass)(entity);
}

} // namespace server
} // namespace quibel
