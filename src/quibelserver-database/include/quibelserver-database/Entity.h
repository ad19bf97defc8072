#pragma once

// Base of every server entity: identity, the generic change signal and by-name field access.

#include <quibelserver-database/quibelserver-database_export.h>

#include <quibelserver-database/LazySignal.h>

#include <boost/optional.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/variant.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace quibel {
namespace server {

// Value of a field reached by name. The alternative order fixes which() and must not change.
// Build it from std::string, never from a string literal: a literal converts to bool.
using PropertyValue = boost::variant<bool, int, std::string, float, double, unsigned int>;

class Entity;

// What follows every field change of many entities (the clients' mirrors) without a slot for
// each: a slot allocates a signal and its connection per entity, which adds up over a project.
class QUIBELSERVER_DATABASE_EXPORT ChangeFollower {
public:
    virtual ~ChangeFollower();
    virtual void entityChanged(Entity* entity) = 0;
};

class QUIBELSERVER_DATABASE_EXPORT Entity {
public:
    using AnyFieldChangedSlot = std::function<void(Entity*, const char*, bool)>;
    using PropertyChangedSlot = std::function<void(PropertyValue, bool)>;
    using Lookup = std::function<Entity*(const boost::uuids::uuid&)>;

    explicit Entity(const boost::uuids::uuid& id);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity();

    // Turns relations kept as uuids (after loading) into pointers; nothing to do here.
    virtual void resolvePointers(const Lookup& lookup);
    virtual bool hasProperty(const char* field) const;
    virtual boost::optional<PropertyValue> getProperty(const char* field) const;
    virtual bool setProperty(const char* field, const PropertyValue& value);
    // Empty when the entity has no such field.
    virtual boost::optional<boost::signals2::connection> onPropertyChanged(const char* field,
                                                                           const PropertyChangedSlot& slot);
    // The full namespace-qualified class name, e.g. "quibel::server::ApplicationState".
    virtual const char* className() const = 0;
    virtual bool hasProperties() const;
    // Saved to and loaded from the project file.
    virtual bool isFileFlagSet() const;
    // Kept with the project: in the entities' file (isFileFlagSet) or in a file of its own.
    virtual bool isKeptWithProject() const;
    // False for a field that only reports what a device measures or flags (a meter, a fault
    // flag, the connection): its changes leave the project as it was saved. field is null for a
    // change of several fields at once.
    virtual bool changesProject(const char* field) const;
    // Published to the clients.
    virtual bool isInterfaceFlagSet() const;

    const boost::uuids::uuid& id() const;
    // 36 lower-case characters without braces.
    const std::string& strId() const;
    std::type_index typeId() const;

    // A plain connection: dropping it does not disconnect.
    boost::signals2::connection onAnyFieldChanged(const AnyFieldChangedSlot& slot);
    // Whether any slot is connected to the change of any field.
    bool hasAnyFieldChangedSlots() const;
    // The follower is told of each change before the slots are called; empty: none.
    void setChangeFollower(std::shared_ptr<ChangeFollower> follower);
    const std::shared_ptr<ChangeFollower>& changeFollower() const;

protected:
    class AnyFieldChangedSignal : public LazySignal<void(Entity*, const char*, bool)> {
    public:
        void operator()(Entity* entity, const char* field, bool fromDevice)
        {
            if (follower)
                follower->entityChanged(entity);
            LazySignal::operator()(entity, field, fromDevice);
        }
        std::shared_ptr<ChangeFollower> follower;
    };

    // Emitted after a field's own signal with (this, field name, the setter's flag).
    AnyFieldChangedSignal anyFieldChanged;

private:
    boost::uuids::uuid id_;
    std::string strId_;
};

} // namespace server
} // namespace quibel
