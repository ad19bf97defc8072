/*
 * Attaches and detaches entities, keeping the uuid table and the per-class tables in step. An
 * attach files the entity first, then runs attachChildren, attached and the entityAttached signal,
 * so hooks and slots can already look it up. detach() takes the entity out of the tables first and
 * then tells it and the listeners. Aliases are weak references kept apart: they own nothing, and a
 * detach by uuid leaves them in place.
 */
#include <quibelclient-model/EntityContext.h>

namespace quibel::client {

EntityContext::EntityContext(QObject* parent)
    : EntityProvider(parent)
{
}

// Releases every reference without hooks or signals.
EntityContext::~EntityContext() = default;

void EntityContext::attach(const QSharedPointer<Entity>& entity)
{
    if (!entity)
        return;
    const QUuid id = entity->getId();
    auto it = m_entities.find(id);
    if (it != m_entities.end()) {
        if (it.value() == entity)
            return;
        const QSharedPointer<Entity> older = it.value();
        older->detachChildren(this);
        older->detached();
        Q_EMIT entityDetached(id);
        unfile(older);
        // Looked up anew, because the hooks and slots above may change the table and invalidate
        // the iterator.
        m_entities[id] = entity;
    } else {
        m_entities.insert(id, entity);
    }
    m_byClass[entity->metaObject()].insert(id, entity);
    entity->attachChildren(this);
    entity->attached(this);
    Q_EMIT entityAttached(id);
}

void EntityContext::attach(const QSharedPointer<Entity>& entity, const QString& alias)
{
    if (!entity)
        return;
    attach(entity);
    // Reached for an already attached object too, so one entity can gain several aliases without
    // its hooks running again.
    m_aliases.insert(alias, entity.toWeakRef());
}

void EntityContext::detach(const QUuid& id)
{
    // This reference keeps the entity alive for its hooks once the tables let go of it.
    const QSharedPointer<Entity> entity = doGetById(id);
    if (!entity)
        return;
    m_entities.remove(id);
    unfile(entity);
    // What the entity owns lives only as long as it does, so it leaves the context with it.
    entity->detachChildren(this);
    entity->detached();
    Q_EMIT entityDetached(id);
}

void EntityContext::detach(const QString& alias)
{
    const QSharedPointer<Entity> entity = doGetByAlias(alias);
    m_aliases.remove(alias);
    if (entity)
        detach(entity->getId());
}

void EntityContext::unfile(const QSharedPointer<Entity>& entity)
{
    const QUuid id = entity->getId();
    for (auto c = m_byClass.begin(); c != m_byClass.end(); ++c) {
        auto it = c.value().find(id);
        if (it == c.value().end() || it.value() != entity)
            continue;
        c.value().erase(it);
        if (c.value().isEmpty())
            m_byClass.erase(c);
        // The erase may have invalidated the loop's iterator, and an entity is filed under one
        // class, so the search ends here.
        return;
    }
}

QSharedPointer<Entity> EntityContext::doGetById(const QUuid& id) const
{
    return m_entities.value(id);
}

QSharedPointer<Entity> EntityContext::doGetByAlias(const QString& alias) const
{
    return m_aliases.value(alias).toStrongRef();
}

EntityContextFactory::EntityContextFactory(QObject* parent)
    : QObject(parent)
{
}

EntityContextFactory::~EntityContextFactory() = default;

QSharedPointer<EntityContext> EntityContextFactory::doCreate() const
{
    return QSharedPointer<EntityContext>::create();
}

EntityContext* EntityContextFactory::doCreate(QObject* parent) const
{
    return new EntityContext(parent);
}

} // namespace quibel::client
