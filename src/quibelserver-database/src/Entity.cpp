#include <quibelserver-database/Entity.h>

#include <quibelserver-common/Uuid.h>

#include <typeinfo>

namespace quibel {
namespace server {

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
    return std::type_index(typeid(*this));
}

// signals2's ungrouped connect trips a false -Wmaybe-uninitialized when built with the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection Entity::onAnyFieldChanged(const AnyFieldChangedSlot& slot)
{
    return anyFieldChanged.connect(slot);
}
#pragma GCC diagnostic pop

} // namespace server
} // namespace quibel
