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

    // The walks run over a copy of the tables (implicitly shared, so free to take): entities
    // attached or detached meanwhile, by the walk itself too, do not disturb it. They visit only
    // the entities of T's class and those derived from it, never a long fault journal beside.
    template <typename T>
    void detachAll() noexcept
    {
        QList<QUuid> ids;
        walk<T>([&ids](const QSharedPointer<T>& t) {
            ids.append(t->getId());
            return true;
        });
        for (const QUuid& id : ids)
            detach(id);
    }

    // The first T the predicate accepts, in the tables' order; an empty predicate finds nothing.
    // The predicate must not throw.
    template <typename T>
    QSharedPointer<T> findFirst(const std::function<bool(T*)>& predicate) const noexcept
    {
        if (!predicate)
            return {};
        QSharedPointer<T> found;
        walk<T>([&](const QSharedPointer<T>& t) {
            if (!predicate(t.data()))
                return true;
            found = t;
            return false;
        });
        return found;
    }

    template <typename T>
    QList<QSharedPointer<T>> all() const noexcept
    {
        QList<QSharedPointer<T>> result;
        walk<T>([&result](const QSharedPointer<T>& t) {
            result.append(t);
            return true;
        });
        return result;
    }

private:
    QSharedPointer<Entity> doGetById(const QUuid& id) const override;
    QSharedPointer<Entity> doGetByAlias(const QString& alias) const override;

    using Table = QHash<QUuid, QSharedPointer<Entity>>;

    // Visits every T until visit returns false.
    template <typename T, typename Visit>
    void walk(Visit&& visit) const
    {
        const QHash<const QMetaObject*, Table> classes = m_byClass;
        for (auto c = classes.cbegin(); c != classes.cend(); ++c) {
            if (!c.key()->inherits(&T::staticMetaObject))
                continue;
            const Table entities = c.value();
            for (auto it = entities.cbegin(); it != entities.cend(); ++it) {
                if (!visit(it.value().template staticCast<T>()))
                    return;
            }
        }
    }
    void unfile(const QSharedPointer<Entity>& entity);

    Table m_entities;
    // The same entities by their class.
    QHash<const QMetaObject*, Table> m_byClass;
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
