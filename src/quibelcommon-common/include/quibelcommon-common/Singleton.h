#pragma once

// Process-wide service objects of the server, found by the type they were registered under.

#include <quibelcommon-common/quibelcommon-common_export.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>

namespace quibel {
namespace common {

// Base of everything the singleton registry can hold.
class QUIBELCOMMON_COMMON_EXPORT ISingleton {
public:
    ISingleton() = default;
    ISingleton(const ISingleton&) = default;
    ISingleton& operator=(const ISingleton&) = default;
    virtual ~ISingleton();
};

// Type-keyed registry of shared service objects; the last registration of a type wins.
class QUIBELCOMMON_COMMON_EXPORT SingletonRegistry {
public:
    SingletonRegistry();
    ~SingletonRegistry();
    SingletonRegistry(const SingletonRegistry&) = delete;
    SingletonRegistry& operator=(const SingletonRegistry&) = delete;

    // Registers under T, the type the caller names, not the object's dynamic type.
    template <typename T>
    void add(const std::shared_ptr<T>& object)
    {
        add(std::type_index(typeid(T)), std::static_pointer_cast<ISingleton>(object));
    }

    // Empty when T was never registered or the entry does not hold a T.
    template <typename T>
    std::shared_ptr<T> get() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = entries_.find(std::type_index(typeid(T)));
        if (it == entries_.end())
            return {};
        return std::dynamic_pointer_cast<T>(it->second);
    }

    // Removes every entry that holds this object, under whatever type.
    void release(const std::shared_ptr<ISingleton>& object);

    std::uint64_t size() const;

private:
    void add(std::type_index type, std::shared_ptr<ISingleton> object);

    mutable std::recursive_mutex mutex_;
    std::map<std::type_index, std::shared_ptr<ISingleton>> entries_;
};

} // namespace common
} // namespace quibel
