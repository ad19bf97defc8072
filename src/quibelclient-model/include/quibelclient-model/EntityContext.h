#pragma once
// The client's one store of attached entities, by uuid and by alias.

#include <quibelclient-model/EntityProvider.h>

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

    template <typename T>
    void detachAll()
    {
        const auto copy = m_entities;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
            if (qobject_cast<T*>(it.value().data()))
                detach(it.key());
        }
    }

    template <typename T>
    QSharedPointer<T> findFirst(const std::function<bool(T*)>& predicate) const
    {
        const auto copy = m_entities;
        for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
            if (T* t = qobject_cast<T*>(it.value().data())) {
                if (predicate(t))
                    return qSharedPointerObjectCast<T>(it.value());
            }
        }
        return {};
    }

    template <typename T>
    QList<QSharedPointer<T>> all() const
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

// One entity's reference to another, by uuid or alias, resolved lazily.
template <typename T>
class EntityProxy {
public:
    virtual ~EntityProxy() = default;
    virtual QSharedPointer<T> entity() = 0;
    virtual bool isNull() = 0;

protected:
    QUuid m_id;
    QString m_alias;
};

// Ptr is QSharedPointer<T> (keeps the target alive) or QWeakPointer<T> (follows the context).
template <typename T, typename Ptr>
class EntityProxyContainer : public EntityProxy<T> {
public:
    EntityProxyContainer() = default;
    EntityProxyContainer(const QUuid& id, EntityProvider* provider)
        : m_provider(provider)
    {
        this->m_id = id;
    }

    void setId(const QUuid& id)
    {
        this->m_id = id;
        this->m_alias = QString();
        m_cached = Ptr();
    }
    void setAlias(const QString& alias)
    {
        this->m_id = QUuid();
        this->m_alias = alias;
        m_cached = Ptr();
    }
    void setProvider(EntityProvider* provider)
    {
        m_provider = provider;
        m_cached = Ptr();
    }
    const QUuid& id() const { return this->m_id; }
    const QString& alias() const { return this->m_alias; }

    QSharedPointer<T> entity() override
    {
        QSharedPointer<T> live = strong();
        if (live)
            return live;
        if (m_provider && !this->m_id.isNull()) {
            m_cached = m_provider->template getById<T>(this->m_id);
            live = strong();
        }
        if (!live && m_provider && !this->m_alias.isNull()) {
            m_cached = m_provider->template getByAlias<T>(this->m_alias);
            live = strong();
        }
        return live;
    }

    bool isNull() override
    {
        if (strong())
            return false;
        return entity().isNull();
    }

    QSharedPointer<T> get() { return entity(); }

private:
    QSharedPointer<T> strong() const
    {
        if constexpr (std::is_same_v<Ptr, QWeakPointer<T>>)
            return m_cached.toStrongRef();
        else
            return m_cached;
    }

    Ptr m_cached;
    EntityProvider* m_provider = nullptr;
};

} // namespace quibel::client
