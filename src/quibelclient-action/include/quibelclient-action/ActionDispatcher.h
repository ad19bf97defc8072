#pragma once
// Offers every action to every registered handler, in registration order.

#include <quibelclient-action/Action.h>

#include <QList>
#include <QObject>
#include <QSharedPointer>

namespace quibel::client {

class QUIBELCLIENT_ACTION_EXPORT ActionDispatcher : public QObject {
    Q_OBJECT
public:
    explicit ActionDispatcher(QObject* parent = nullptr);
    ~ActionDispatcher() override;

    // Handlers are not owned; a null pointer throws std::bad_alloc.
    void registerHandler(ActionHandlerBase* handler);
    // Removes the first registration of the handler, if any.
    void deregisterHandler(ActionHandlerBase* handler);
    // A handler's exception never leaves dispatch; the other handlers still get the action.
    void dispatch(const Action& action) const;

private:
    QList<ActionHandlerBase*> m_handlers;
};

class QUIBELCLIENT_ACTION_EXPORT ActionDispatcherFactory : public QObject {
    Q_OBJECT
public:
    explicit ActionDispatcherFactory(QObject* parent = nullptr);
    ~ActionDispatcherFactory() override;

    QSharedPointer<ActionDispatcher> create() const { return doCreate(); }
    ActionDispatcher* create(QObject* parent) const { return doCreate(parent); }

private:
    virtual QSharedPointer<ActionDispatcher> doCreate() const;
    virtual ActionDispatcher* doCreate(QObject* parent) const;
};

} // namespace quibel::client
