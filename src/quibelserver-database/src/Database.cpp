/*
 * Keeps the entities in three containers that must agree: an ordered map that owns them, a hashed
 * index for lookup by id and one ordered map per exact class, the last two holding plain pointers.
 * Adding fills all three before a listener is told, and deleting empties all three first, so a
 * slot that calls back finds them in step. Signals and serializer families sit in maps of their
 * own, keyed by type.
 */
#include <quibelserver-database/Database.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

namespace quibel {
namespace server {

namespace {

// The shared object kept under the type; empty when there is none.
template <typename Map>
typename Map::mapped_type findShared(const Map& map, std::type_index type)
{
    // Uses find, not operator[], so that asking for an unknown type leaves no empty entry behind.
    // The handle is returned as a copy and outlives a change to the map.
    auto it = map.find(type);
    return it == map.end() ? typename Map::mapped_type() : it->second;
}

// Each step can be undone, so different inputs give different results; the products wrap modulo
// 2^64. Zero stays zero, which is why the seed goes in before the first call.
std::uint64_t mix(std::uint64_t x)
{
    // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

std::size_t UuidHash::operator()(const boost::uuids::uuid& id) const
{
    // One draw of random_device fills 32 bits, so two make up the 64. The seed must stay the same
    // for the whole process, or stored ids would no longer be found.
    static const std::uint64_t seed = (std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    // The first half is mixed before the second joins it, so swapping the halves of an id does not
    // simply give the same hash.
    return static_cast<std::size_t>(mix(mix(UuidOrder::half(id, 0) ^ seed) ^ UuidOrder::half(id, 8)));
}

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
    // An entity stored under the id stays: the others that point at it would be left dangling.
    const auto [stored, inserted] = entities_.try_emplace(added->id(), std::move(entity));
    // Adding the same entity a second time ends here too. Nothing has been indexed or signalled
    // yet.
    if (!inserted)
        throw std::invalid_argument(std::string(added->className()) + " " + added->strId() + ": the id is taken by a " +
                                    stored->second->className());
    index_[added->id()] = added.get();
    byClass_[added->typeId()].emplace(added->id(), added.get());
    fireAdd(added.get());
}

void Database::add(std::vector<std::shared_ptr<Entity>> entities)
{
    // Nulls go first: the sort and the checks below dereference every element.
    entities.erase(std::remove(entities.begin(), entities.end(), nullptr), entities.end());
    // Stored in uuid order, each beside the one before it: a load of thousands does not search
    // the whole store for each.
    std::vector<const std::shared_ptr<Entity>*> sorted;
    sorted.reserve(entities.size());
    for (const auto& entity : entities)
        sorted.push_back(&entity);
    // Sorting puts equal ids side by side, so a look at the previous element finds a duplicate
    // within the batch. The sorted pointers point into entities, which must not be resized from
    // here on.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return UuidOrder()((*a)->id(), (*b)->id()); });
    // The whole batch is checked before the first insertion, so that a throw leaves the store as
    // it was.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Entity& entity = **sorted[i];
        const Entity* other = i > 0 && (*sorted[i - 1])->id() == entity.id() ? sorted[i - 1]->get() : nullptr;
        if (const auto stored = index_.find(entity.id()); !other && stored != index_.end())
            other = stored->second;
        if (other)
            throw std::invalid_argument(std::string(entity.className()) + " " + entity.strId() +
                                        ": the id is taken by a " + other->className());
    }
    index_.reserve(index_.size() + sorted.size());
    // Store and batch both ascend, so next only moves forward. With 2, 5, 9 stored and 3, 7 added,
    // it stops at 5 for the 3 and at 9 for the 7, each time the right hint.
    auto next = entities_.begin();
    ClassMembers* members = nullptr;
    std::type_index type = typeid(void);
    for (const auto* held : sorted) {
        Entity* const entity = held->get();
        while (next != entities_.end() && UuidOrder()(next->first, entity->id()))
            ++next;
        entities_.emplace_hint(next, entity->id(), *held);
        index_.emplace(entity->id(), entity);
        // Looks the class map up only when the class changes from one entity to the next. The
        // pointer stays good because std::map does not move its elements.
        if (!members || entity->typeId() != type) {
            type = entity->typeId();
            members = &byClass_[type];
        }
        // The end is only a hint: when the class already holds higher ids, the map searches for
        // the place and the order still holds.
        members->emplace_hint(members->end(), entity->id(), entity);
    }
    // The vector holds them through the slots, which may delete them again.
    for (const auto& entity : entities)
        fireAdd(entity.get());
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
    // It also keeps id readable, which may refer to the entity's own member, as in the overload
    // above, and is used again after the erase.
    std::shared_ptr<Entity> removed = it->second; // keeps it alive through the slots
    unindex(*removed);
    entities_.erase(it);
    index_.erase(id);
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
    index_.clear();
    byClass_.clear();
}

void Database::unindex(const Entity& entity)
{
    const auto members = byClass_.find(entity.typeId());
    if (members == byClass_.end())
        return;
    members->second.erase(entity.id());
    // A class leaves with its last entity, so a class that is listed has a first member to test.
    if (members->second.empty())
        byClass_.erase(members);
}

std::uint64_t Database::size() const
{
    return entities_.size();
}

void Database::reserve(std::size_t entities)
{
    // Only the hashed index has buckets to prepare; the ordered maps allocate node by node.
    index_.reserve(entities);
}

std::shared_ptr<Database::SerializerMap> Database::serializerFamily(std::type_index family) const
{
    return findShared(serializers_, family);
}

void Database::fireAdd(Entity* entity)
{
    // Copies of the signal handles: a slot may register further listeners.
    if (const auto everyEntity = findShared(addSignals_, std::type_index(typeid(Entity))))
        (*everyEntity)(entity);
    // Looked up after the first signal has run, so a listener for this class connected by one of
    // its slots is told as well. Entity is abstract, so the two keys never coincide.
    if (const auto exactClass = findShared(addSignals_, entity->typeId()))
        (*exactClass)(entity);
}

void Database::fireDelete(std::shared_ptr<Entity> entity)
{
    if (!entity)
        return;
    if (const auto everyEntity = findShared(removeSignals_, std::type_index(typeid(Entity))))
        (*everyEntity)(entity);
    if (const auto exactClass = findShared(removeSignals_, entity->typeId()))
        (*exactClass)(entity);
}

} // namespace server
} // namespace quibel
