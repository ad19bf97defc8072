#pragma once

// The server's in-memory store of entities by uuid, with add/remove signals per exact class
// and the registry of serializers per family. Used on the entity worker only: no lock.

#include <quibelserver-database/quibelserver-database_export.h>

#include <quibelserver-database/Entity.h>
#include <quibelserver-database/EntitySerializer.h>
#include <quibelserver-database/TypedMap.h>

#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace quibel {
namespace server {

// Uuid byte order, as two 64-bit compares instead of a call to memcmp.
struct UuidOrder {
    static std::uint64_t half(const boost::uuids::uuid& id, std::size_t at)
    {
        std::uint64_t value;
        std::memcpy(&value, id.data + at, sizeof value);
        return __builtin_bswap64(value);
    }
    bool operator()(const boost::uuids::uuid& a, const boost::uuids::uuid& b) const
    {
        const std::uint64_t ha = half(a, 0);
        const std::uint64_t hb = half(b, 0);
        return ha != hb ? ha < hb : half(a, 8) < half(b, 8);
    }
};

// Hashes a uuid with a seed drawn once per process, so that ids in a file cannot be chosen to
// collide.
struct QUIBELSERVER_DATABASE_EXPORT UuidHash {
    std::size_t operator()(const boost::uuids::uuid& id) const;
};

class QUIBELSERVER_DATABASE_EXPORT Database {
public:
    using AddSignal = boost::signals2::signal<void(Entity*)>;
    using RemoveSignal = boost::signals2::signal<void(std::shared_ptr<Entity>)>;
    using SerializerMap = common::TypedMap<EntitySerializer>;

    Database();
    // Copies share the entities, the signals and the serializer families.
    Database(const Database&);
    Database& operator=(const Database&);
    ~Database();

    // Throws std::invalid_argument, storing nothing, when an entity is stored under the same uuid.
    void add(std::shared_ptr<Entity> entity);
    // All of them, the add listeners told of each in the given order once all are stored;
    // throws std::invalid_argument, storing none, when an id is taken or given twice.
    void add(std::vector<std::shared_ptr<Entity>> entities);
    // The remove listeners get a live pointer; the entity has already left the store.
    void deleteEntity(const Entity* entity);
    void deleteEntity(const boost::uuids::uuid& id);
    // In uuid byte order.
    std::vector<Entity*> all();
    // Emits nothing; listeners and serializers stay.
    void clear();
    std::uint64_t size() const;
    // Room for that many entities in all, so that a load does not grow the index step by step.
    void reserve(std::size_t entities);

    // Only the classes that are T or derive from it are walked: one check per class.
    template <typename T>
    std::vector<T*> all()
    {
        std::vector<T*> result;
        const ClassMembers* single = nullptr;
        std::size_t classes = 0;
        for (const auto& entry : byClass_) {
            if (!entry.second.empty() && dynamic_cast<T*>(entry.second.begin()->second)) {
                single = &entry.second;
                ++classes;
            }
        }
        if (classes == 0)
            return result;
        if (classes == 1) {
            result.reserve(single->size());
            for (const auto& member : *single)
                result.push_back(static_cast<T*>(member.second));
            return result;
        }
        // Several classes: merged back into uuid order.
        std::vector<std::pair<boost::uuids::uuid, Entity*>> merged;
        for (const auto& entry : byClass_)
            if (!entry.second.empty() && dynamic_cast<T*>(entry.second.begin()->second))
                merged.insert(merged.end(), entry.second.begin(), entry.second.end());
        std::sort(merged.begin(), merged.end(),
                  [](const auto& a, const auto& b) { return UuidOrder()(a.first, b.first); });
        result.reserve(merged.size());
        for (const auto& member : merged)
            result.push_back(dynamic_cast<T*>(member.second));
        return result;
    }

    template <typename T>
    T* first()
    {
        const std::pair<const boost::uuids::uuid, Entity*>* best = nullptr;
        for (const auto& entry : byClass_) {
            if (entry.second.empty() || !dynamic_cast<T*>(entry.second.begin()->second))
                continue;
            const auto& candidate = *entry.second.begin();
            if (!best || UuidOrder()(candidate.first, best->first))
                best = &candidate;
        }
        return best ? dynamic_cast<T*>(best->second) : nullptr;
    }

    template <typename T>
    T* get(const boost::uuids::uuid& id)
    {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : dynamic_cast<T*>(it->second);
    }

    // Called for every added entity whose dynamic type is exactly T (T = Entity: every one).
    template <typename T>
    boost::signals2::connection onAdd(const std::function<void(T*)>& slot)
    {
        auto& signal = addSignals_[std::type_index(typeid(T))];
        if (!signal)
            signal = std::make_shared<AddSignal>();
        return signal->connect([slot](Entity* entity) { slot(dynamic_cast<T*>(entity)); });
    }

    template <typename T>
    boost::signals2::connection onDelete(const std::function<void(std::shared_ptr<T>)>& slot)
    {
        auto& signal = removeSignals_[std::type_index(typeid(T))];
        if (!signal)
            signal = std::make_shared<RemoveSignal>();
        return signal->connect(
            [slot](std::shared_ptr<Entity> entity) { slot(std::dynamic_pointer_cast<T>(entity)); });
    }

    template <typename F, typename E>
    void registerSerializer(const std::shared_ptr<F>& serializer)
    {
        auto& family = serializers_[std::type_index(typeid(F))];
        if (!family)
            family = std::make_shared<SerializerMap>();
        family->set(std::type_index(typeid(E)), serializer);
    }

    template <typename F, typename E>
    void deregisterSerializer()
    {
        auto it = serializers_.find(std::type_index(typeid(F)));
        if (it == serializers_.end())
            return;
        it->second->remove(std::type_index(typeid(E)));
        if (it->second->size() == 0)
            serializers_.erase(it);
    }

    template <typename F>
    std::shared_ptr<F> serializer(const std::string& className) const
    {
        const auto family = serializerFamily(std::type_index(typeid(F)));
        if (!family)
            return {};
        return std::dynamic_pointer_cast<F>(family->findIf([&className](const std::shared_ptr<EntitySerializer>& s) {
            return s && className == s->entityClassName();
        }));
    }

    template <typename F>
    std::shared_ptr<F> serializer(const Entity* entity) const
    {
        if (!entity)
            return {};
        const auto family = serializerFamily(std::type_index(typeid(F)));
        if (!family)
            return {};
        return std::dynamic_pointer_cast<F>(family->get(entity->typeId()));
    }

    // The entities of one exact class, in uuid order: all()'s order within the class.
    using ClassMembers = std::map<boost::uuids::uuid, Entity*, UuidOrder>;
    // Every exact class that has entities, with them; walking it touches no entity.
    const std::map<std::type_index, ClassMembers>& byClass() const { return byClass_; }
    // How many entities of exactly the class T there are, without walking them.
    template <typename T>
    std::size_t countExactly() const
    {
        const auto members = byClass_.find(std::type_index(typeid(T)));
        return members == byClass_.end() ? 0 : members->second.size();
    }

private:
    std::shared_ptr<SerializerMap> serializerFamily(std::type_index family) const;
    void fireAdd(Entity* entity);
    void fireDelete(std::shared_ptr<Entity> entity);
    void unindex(const Entity& entity);

    std::map<std::type_index, std::shared_ptr<SerializerMap>> serializers_;
    // Ordered for all() (the project file lists entities in this order), hashed for get().
    std::map<boost::uuids::uuid, std::shared_ptr<Entity>, UuidOrder> entities_;
    std::unordered_map<boost::uuids::uuid, Entity*, UuidHash> index_;
    // By exact class, so that all<T>() and first<T>() do not walk every entity.
    std::map<std::type_index, ClassMembers> byClass_;
    std::map<std::type_index, std::shared_ptr<AddSignal>> addSignals_;
    std::map<std::type_index, std::shared_ptr<RemoveSignal>> removeSignals_;
};

} // namespace server
} // namespace quibel
