#pragma once
// The member kinds every product entity is built from: a value kept as requested by the system
// and as reported by the device, its batched twin without a signal, and relations held as
// non-owning pointers beside the ids that are stored and sent.

#include <quibelserver-database/Entity.h>
#include <quibelserver-database/LazySignal.h>

#include <boost/optional.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

namespace pelko::server::entity {

// How a value is passed and returned: scalars by value, texts, uuids and lists by const reference.
template <typename T>
using Arg = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

template <typename T>
struct IsList : std::false_type {};
template <typename E>
struct IsList<std::vector<E>> : std::true_type {};

// Requested value, device value and which of the two is current, as the framework's PropertyCell
// keeps them, with the product's rule for a device report: one equal to the stored device value
// is no change, unless it ends a differing requested value, which makes the current value change.
template <typename T>
class RequestedAndDevice {
public:
    Arg<T> get() const { return m_requestedIsCurrent ? m_requested : m_device; }

    // True when the current value or the stored value changed.
    bool store(Arg<T> value, bool fromDevice)
    {
        const bool endsRequest = endsDifferingRequest(fromDevice);
        m_requestedIsCurrent = !fromDevice;
        if (!fromDevice) {
            m_requested = value;
            return true;
        }
        if (value == m_device)
            return endsRequest;
        m_device = value;
        return true;
    }

    // One element of the list the flag selects; an index outside that list changes nothing.
    template <typename L = T, typename = std::enable_if_t<IsList<L>::value>>
    bool storeElement(std::size_t index, Arg<typename L::value_type> value, bool fromDevice)
    {
        L& list = fromDevice ? m_device : m_requested;
        if (index >= list.size())
            return false;
        const bool endsRequest = endsDifferingRequest(fromDevice);
        m_requestedIsCurrent = !fromDevice;
        if (fromDevice && list[index] == value)
            return endsRequest;
        list[index] = value;
        return true;
    }

private:
    bool endsDifferingRequest(bool fromDevice) const
    {
        return fromDevice && m_requestedIsCurrent && !(m_requested == m_device);
    }

    T m_requested{};
    T m_device{};
    bool m_requestedIsCurrent = false;
};

// A value property with its own change signal of (value, fromDevice).
template <typename T>
class Value : public RequestedAndDevice<T> {
public:
    using Slot = std::function<void(Arg<T>, bool)>;

    // True when the change was signalled; the entity then raises its any-field signal.
    bool set(Arg<T> value, bool fromDevice)
    {
        if (!this->store(value, fromDevice))
            return false;
        m_changed(value, fromDevice);
        return true;
    }

    boost::signals2::connection onChanged(const Slot& slot) { return m_changed.connect(slot); }

private:
    quibel::server::LazySignal<void(Arg<T>, bool)> m_changed;
};

// A value of a batched entity: no signal of its own, the entity's touched mark stands for it.
template <typename T>
using Batched = RequestedAndDevice<T>;

template <typename X>
class ToOne {
public:
    using Slot = std::function<void(X*)>;

    void set(X* target)
    {
        m_target = target;
        m_id = target ? boost::optional<boost::uuids::uuid>(target->id()) : boost::none;
        m_set(target);
    }

    X* get() const { return m_target; }
    const boost::optional<boost::uuids::uuid>& id() const { return m_id; }

    void setId(const boost::uuids::uuid& id)
    {
        m_id = id;
        m_target = nullptr;
    }

    // A missing target or one of another class leaves the pointer null; the id stays.
    void resolve(const quibel::server::Entity::Lookup& lookup)
    {
        m_target = nullptr;
        if (m_id)
            m_target = dynamic_cast<X*>(lookup(*m_id));
    }

    boost::signals2::connection onSet(const Slot& slot) { return m_set.connect(slot); }

private:
    quibel::server::LazySignal<void(X*)> m_set;
    X* m_target = nullptr;
    boost::optional<boost::uuids::uuid> m_id;
};

template <typename X>
class ToMany {
public:
    using Slot = std::function<void(X*)>;

    // Duplicates are kept: the relation is a list, not a set.
    void add(X* target)
    {
        if (!target)
            return;
        m_targets.push_back(target);
        m_ids.push_back(target->id());
        m_added(target);
    }

    // Drops every occurrence; signalled also when the target was not listed.
    void remove(X* target)
    {
        if (!target)
            return;
        const boost::uuids::uuid id = target->id();
        m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), target), m_targets.end());
        m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), id), m_ids.end());
        m_removed(target);
    }

    const std::vector<X*>& targets() const { return m_targets; }
    const std::vector<boost::uuids::uuid>& ids() const { return m_ids; }

    void setIds(const std::vector<boost::uuids::uuid>& ids)
    {
        m_ids = ids;
        m_targets.clear();
    }

    // Ids that find nothing, or an entity of another class, add no pointer but stay listed.
    void resolve(const quibel::server::Entity::Lookup& lookup)
    {
        m_targets.clear();
        for (const auto& id : m_ids) {
            if (X* target = dynamic_cast<X*>(lookup(id)))
                m_targets.push_back(target);
        }
    }

    boost::signals2::connection onAdd(const Slot& slot) { return m_added.connect(slot); }
    boost::signals2::connection onRemove(const Slot& slot) { return m_removed.connect(slot); }

private:
    quibel::server::LazySignal<void(X*)> m_added;
    quibel::server::LazySignal<void(X*)> m_removed;
    std::vector<X*> m_targets;
    std::vector<boost::uuids::uuid> m_ids;
};

} // namespace pelko::server::entity
