/*
 * Supplies the defaults for entities that offer no properties by name: queries, writes and
 * subscriptions answer with false or none. Batched entities gather their changes in one touched
 * mark, and notifyChanged publishes them together as a single any-field signal.
 */
#include <pelko-server/entity/EntityBase.h>

namespace pelko::server {

// One pointer per thread, null at first, so a witness on one thread isn't seen by another.
thread_local ChangeWitness* ChangeWitness::s_current = nullptr;

ChangeWitness::~ChangeWitness() = default;

PelkoEntity::~PelkoEntity() = default;

bool PelkoEntity::hasProperty(const char*) const
{
    return false;
}

boost::optional<quibel::server::PropertyValue> PelkoEntity::getProperty(const char*) const
{
    return boost::none;
}

bool PelkoEntity::setProperty(const char*, const quibel::server::PropertyValue&)
{
    return false;
}

boost::optional<boost::signals2::connection> PelkoEntity::onPropertyChanged(const char*, const PropertyChangedSlot&)
{
    return boost::none;
}

bool PelkoEntity::isInterfaceFlagSet() const
{
    return true;
}

BatchedEntity::~BatchedEntity() = default;

void BatchedEntity::notifyChanged(bool fromDevice)
{
    if (!m_touched)
        return;
    // Cleared first, so that a slot sees the entity as published.
    m_touched = false;
    // The null field name says that no single property can be named, since several may have
    // changed.
    anyFieldChanged(this, nullptr, fromDevice);
}

bool BatchedEntity::isChanged() const
{
    return m_touched;
}

} // namespace pelko::server
