#pragma once
// The client's one store of attached entities, by uuid and by alias.

#include <quibelclient-model/EntityProvider.h>
#include <quibelclient-model/EntityProxy.h>

#include <QHash>
#include <QList>
#include <QWeakPointer>

#include <functional>

namespace quibel::client {

class QUIBELCLIENT_MODEL_EXPORT EntityContext : public EntityProvider {
    Q_OBJECT
    Q_INTERFACES(quibel::client::EntityProvider)
public:
    explicit EntityContext(QObject* parent = nullptr);
    ~EntityContext() override;

    void attach(const QSharedPointer<Entity>& entity);
    void attach(const QSharedPointer<Entity>& entity, const QString& alias);
    void detach(const QUuid& id);
    void detach(const QString& alias);
    bool contains(const QUuid& id) const { return m_entities.contains(id); }

    // The walks run over a copy of the entity table (implicitly shared, so free to take):
    // entities attached or detached meanwhile, by the walk itself too, do not disturb it. They
    // test each entity's class through its meta-object, far cheaper than a C++ cast when a
    // long fault journal sits in the table.
    template <typename T>
    void detachAll() noexcept
    {
        const auto copy = m_entities;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
            if (qobject_cast<T*>(it.value().data()))
                detach(it.key());
        }
    }

    // The first T the predicate accepts, in the table's order; an empty predicate finds nothing.
    // The predicate must not throw.
    template <typename T>
    QSharedPointer<T> findFirst(const std::function<bool(T*)>& predicate) const noexcept
    {
        if (!predicate)
            return {};
        const auto copy = m_entities;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
            if (auto t = qSharedPointerObjectCast<T>(it.value())) {
                if (predicate(t.data()))
                    return t;
            }
        }
        return {};
    }

    template <typename T>
    QList<QSharedPointer<T>> all() const noexcept
    {
        QList<QSharedPointer<T>> result;
        const auto copy = m_entities;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
            if (auto t = qSharedPointerObjectCast<T>(it.value()))
                result.append(t);
        }
        return result;
    }

private:
    QSharedPointer<Entity> doGetById(const QUuid& id) const override;
    QSharedPointer<Entity> doGetByAlias(const QString& alias) const override;

    QHash<QUuid, QSharedPointer<Entity>> m_entities;
    QHash<QString, QWeakPointer<Entity>> m_aliases;
};

class QUIBELCLIENT_MODEL_EXPORT EntityContextFactory : public QObject {
    Q_OBJECT
public:
    explicit EntityContextFactory(QObject* parent = nullptr);
    ~EntityContextFactory() override;

    // The caller owns the new context (through its parent).
    EntityContext* create(QObject* parent) const { return doCreate(parent); }
    QSharedPointer<EntityContext> create() const { return doCreate(); }

private:
    virtual QSharedPointer<EntityContext> doCreate() const;
    virtual EntityContext* doCreate(QObject* parent) const;
};

} // namespace quibel::client
