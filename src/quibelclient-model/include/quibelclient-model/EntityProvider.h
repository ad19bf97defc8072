#pragma once
// The read side of the entity context, announcing every attach and detach.

#include <quibelclient-model/Entity.h>

namespace quibel::client {

class QUIBELCLIENT_MODEL_EXPORT EntityProvider : public QObject {
    Q_OBJECT
public:
    explicit EntityProvider(QObject* parent = nullptr);
    ~EntityProvider() override;

    QSharedPointer<Entity> getById(const QUuid& id) const { return doGetById(id); }
    QSharedPointer<Entity> getByAlias(const QString& alias) const { return doGetByAlias(alias); }

    // Typed lookups: null when absent, expired or not a T.
    template <typename T>
    QSharedPointer<T> getById(const QUuid& id) const noexcept
    {
        return qSharedPointerObjectCast<T>(doGetById(id));
    }
    template <typename T>
    QSharedPointer<T> getByAlias(const QString& alias) const noexcept
    {
        return qSharedPointerObjectCast<T>(doGetByAlias(alias));
    }

Q_SIGNALS:
    void entityAttached(const quibel::client::EntityId& id);
    void entityDetached(const quibel::client::EntityId& id);

private:
    virtual QSharedPointer<Entity> doGetById(const QUuid& id) const = 0;
    virtual QSharedPointer<Entity> doGetByAlias(const QString& alias) const = 0;
};

} // namespace quibel::client

// QML proxies find the provider part of any object by this interface id.
Q_DECLARE_INTERFACE(quibel::client::EntityProvider, "EntityProvider")
