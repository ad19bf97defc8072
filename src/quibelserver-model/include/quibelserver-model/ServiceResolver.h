#pragma once

// One service per registered class, listed in the order of the class names without their
// namespace (ties broken by the full name). Used on the entity worker only: no lock.

#include <quibelserver-model/Service.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_MODEL_EXPORT ServiceResolver {
public:
    ServiceResolver() noexcept;
    ServiceResolver(const ServiceResolver&) = default;
    ServiceResolver& operator=(const ServiceResolver&) = default;
    ~ServiceResolver() noexcept;

    std::vector<std::shared_ptr<Service>> all() const;

    // Replaces a service registered under T before.
    template <typename T>
    void add(std::shared_ptr<T> service)
    {
        std::shared_ptr<Service> replaced; // released after the map is consistent again
        auto& slot = services_[keyOf(std::type_index(typeid(T)))];
        replaced.swap(slot);
        slot = std::static_pointer_cast<Service>(std::move(service));
    }

    // Empty when nothing is registered under T.
    template <typename T>
    std::shared_ptr<T> get() const
    {
        auto it = services_.find(keyOf(std::type_index(typeid(T))));
        return it == services_.end() ? std::shared_ptr<T>() : std::dynamic_pointer_cast<T>(it->second);
    }

    template <typename T>
    void remove()
    {
        std::shared_ptr<Service> removed;
        auto it = services_.find(keyOf(std::type_index(typeid(T))));
        if (it == services_.end())
            return;
        removed.swap(it->second);
        services_.erase(it);
    }

    bool has(std::type_index type) const;

private:
    struct Key {
        std::string shortName;
        std::string fullName;
        std::type_index type;
    };
    struct KeyOrder {
        bool operator()(const Key& left, const Key& right) const;
    };
    static Key keyOf(std::type_index type);

    std::map<Key, std::shared_ptr<Service>, KeyOrder> services_;
};

} // namespace server
} // namespace quibel
