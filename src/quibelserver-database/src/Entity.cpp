/*
 * Supplies the defaults of an entity that has no fields by name and is neither saved nor
 * published; derived classes override what differs. The id is set once at construction, and
 * changes are reported through one shared signal object that also carries the follower.
 */
#include <quibelserver-database/Entity.h>

#include <quibelserver-common/Uuid.h>

#include <typeinfo>

namespace quibel {
namespace server {

ChangeFollower::~ChangeFollower() = default;

// The text form is made once here, so strId() can hand out a reference without converting each
// time.
Entity::Entity(const boost::uuids::uuid& id)
    : id_(id)
    , strId_(UuidToS(id))
{
}

Entity::~Entity() = default;

void Entity::resolvePointers(const Lookup&) {}

bool Entity::hasProperty(const char*) const
{
    return false;
}

boost::optional<PropertyValue> Entity::getProperty(const char*) const
{
    return boost::none;
}

bool Entity::setProperty(const char*, const PropertyValue&)
{
    return false;
}

boost::optional<boost::signals2::connection> Entity::onPropertyChanged(const char*, const PropertyChangedSlot&)
{
    return boost::none;
}

bool Entity::hasProperties() const
{
    return false;
}

bool Entity::isFileFlagSet() const
{
    return false;
}

bool Entity::isKeptWithProject() const
{
    // A virtual call: a class that only overrides isFileFlagSet() to return true counts as kept
    // too.
    return isFileFlagSet();
}

bool Entity::changesProject(const char*) const
{
    return true;
}

bool Entity::isInterfaceFlagSet() const
{
    return false;
}

const boost::uuids::uuid& Entity::id() const
{
    return id_;
}

const std::string& Entity::strId() const
{
    return strId_;
}

std::type_index Entity::typeId() const
{
    // Gives the most derived class, but only once construction is complete: within a base
    // constructor it names that base.
    return std::type_index(typeid(*this));
}

// signals2's ungrouped connect trips a false -Wmaybe-uninitialized when built with the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection Entity::onAnyFieldChanged(const AnyFieldChangedSlot& slot)
{
    // The first connection creates the underlying signal.
    return anyFieldChanged.connect(slot);
}
#pragma GCC diagnostic pop

bool Entity::hasAnyFieldChangedSlots() const
{
    // A follower is not a slot and does not count here.
    return !anyFieldChanged.empty();
}

void Entity::setChangeFollower(std::shared_ptr<ChangeFollower> follower)
{
    anyFieldChanged.follower = std::move(follower);
}

const std::shared_ptr<ChangeFollower>& Entity::changeFollower() const
{
    return anyFieldChanged.follower;
}

} // namespace server
} // namespace quibel
