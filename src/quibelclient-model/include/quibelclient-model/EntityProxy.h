#pragma once
// A value-type reference to a client entity by uuid or alias, resolved lazily through an
// entity provider and cached; the rows of list models and the elements of entity lists.

#include <quibelclient-model/EntityProvider.h>

#include <QString>
#include <QUuid>
#include <QWeakPointer>

#include <type_traits>

namespace quibel::client {

template <typename T>
class EntityProxy {
public:
    virtual ~EntityProxy() = default;
    // The referenced entity, or null when it cannot be resolved.
    virtual QSharedPointer<Entity> entity() noexcept = 0;
    virtual bool isNull() noexcept = 0;

    QSharedPointer<T> get() noexcept { return qSharedPointerObjectCast<T>(entity()); }
};

// Ptr is QWeakPointer<T> (follows the context, keeps nothing alive) or QSharedPointer<T>
// (keeps its target alive until the cache is cleared).
template <typename T, typename Ptr>
class EntityProxyContainer : public EntityProxy<T> {
    static_assert(std::is_same_v<Ptr, QWeakPointer<T>> || std::is_same_v<Ptr, QSharedPointer<T>>,
                  "the cache is a weak or a shared pointer to T");

public:
    EntityProxyContainer() = default;
    EntityProxyContainer(const QUuid& id, EntityProvider* provider)
        : m_id(id)
        , m_provider(provider)
    {
    }

    void setId(const QUuid& id)
    {
        m_id = id;
        m_alias = QString();
        m_cache = Ptr();
    }
    void setAlias(const QString& alias)
    {
        m_id = QUuid();
        m_alias = alias;
        m_cache = Ptr();
    }
    void setProvider(EntityProvider* provider)
    {
        m_provider = provider;
        m_cache = Ptr();
    }
    const QUuid& id() const { return m_id; }
    const QString& alias() const { return m_alias; }
    EntityProvider* provider() const { return m_provider; }

    QSharedPointer<Entity> entity() noexcept override
    {
        QSharedPointer<T> live = strong();
        if (live)
            return live;
        if (m_provider && !m_id.isNull()) {
            m_cache = m_provider->template getById<T>(m_id);
            live = strong();
        }
        // An empty but non-null alias is still looked up.
        if (!live && m_provider && !m_alias.isNull()) {
            m_cache = m_provider->template getByAlias<T>(m_alias);
            live = strong();
        }
        return live;
    }

    bool isNull() noexcept override
    {
        if (strong())
            return false;
        return entity().isNull();
    }

private:
    QSharedPointer<T> strong() const noexcept
    {
        if constexpr (std::is_same_v<Ptr, QWeakPointer<T>>)
            return m_cache.toStrongRef();
        else
            return m_cache;
    }

    QUuid m_id;
    QString m_alias;
    Ptr m_cache;
    EntityProvider* m_provider = nullptr;
};

} // namespace quibel::client
