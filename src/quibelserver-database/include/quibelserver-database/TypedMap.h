#pragma once

// Shared objects keyed by a run-time type, such as one serializer per entity class.

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace quibel {
namespace common {

template <typename T>
class TypedMap {
public:
    using Predicate = std::function<bool(const std::shared_ptr<T>&)>;

    bool has(std::type_index type) const { return entries_.find(type) != entries_.end(); }

    std::shared_ptr<T> get(std::type_index type) const
    {
        auto it = entries_.find(type);
        return it == entries_.end() ? std::shared_ptr<T>() : it->second;
    }

    template <typename X>
    std::shared_ptr<T> get() const
    {
        return get(std::type_index(typeid(X)));
    }

    void set(std::type_index type, const std::shared_ptr<T>& value) { entries_[type] = value; }

    void remove(std::type_index type) { entries_.erase(type); }

    std::size_t size() const { return entries_.size(); }

    // The first value in key order that the predicate accepts; an empty predicate throws
    // std::bad_function_call.
    std::shared_ptr<T> findIf(const Predicate& predicate) const
    {
        if (!predicate)
            throw std::bad_function_call();
        for (const auto& entry : entries_) {
            if (predicate(entry.second))
                return entry.second;
        }
        return {};
    }

private:
    std::map<std::type_index, std::shared_ptr<T>> entries_;
};

} // namespace common
} // namespace quibel
