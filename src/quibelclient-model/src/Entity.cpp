/*
 * Stores the uuid and passes the parent on to QObject; both destructors are defined here, out of
 * the headers.
 */
#include <quibelclient-model/Entity.h>
#include <quibelclient-model/EntityProvider.h>

namespace quibel::client {

Entity::Entity(const QUuid& id, QObject* parent)
    : QObject(parent)
    , m_id(id)
{
}

Entity::~Entity() = default;

EntityProvider::EntityProvider(QObject* parent)
    : QObject(parent)
{
}

EntityProvider::~EntityProvider() = default;

} // namespace quibel::client
