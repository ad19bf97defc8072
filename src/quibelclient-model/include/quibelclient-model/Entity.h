#pragma once
// Base of the client's entities: Qt objects named by a uuid, held by shared pointers.

#include <quibelclient-model/quibelclient-model_export.h>

#include <QEnableSharedFromThis>
#include <QObject>
#include <QSharedPointer>
#include <QUuid>

namespace quibel::client {

using EntityId = QUuid;

class EntityProvider;
class EntityContext;

class QUIBELCLIENT_MODEL_EXPORT Entity : public QObject, public QEnableSharedFromThis<Entity> {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ getId CONSTANT)
public:
    Entity(const QUuid& id, QObject* parent = nullptr);
    ~Entity() override;

    const QUuid& id() const { return m_id; }
    QUuid getId() const { return m_id; }
    QSharedPointer<Entity> toSharedPointer() { return sharedFromThis(); }

    // The entity resolves its references through the provider that attached it.
    virtual void attached(EntityProvider* provider) = 0;
    // Detached or replaced.
    virtual void detached() = 0;
    // Called before attached(): the entity attaches what it owns to the same context.
    virtual void attachChildren(EntityContext* context) = 0;
    virtual void detachChildren(EntityContext* context) = 0;

private:
    const QUuid m_id;
};

} // namespace quibel::client
