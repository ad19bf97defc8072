#include <quibelclient-action/ActionDispatcher.h>

#include <new>

namespace quibel::client {

ActionHandlerBase::~ActionHandlerBase() = default;

ActionDispatcher::ActionDispatcher(QObject* parent)
    : QObject(parent)
{
}

ActionDispatcher::~ActionDispatcher() = default;

void ActionDispatcher::registerHandler(ActionHandlerBase* handler)
{
    if (!handler)
        throw std::bad_alloc();
    m_handlers.append(handler);
}

void ActionDispatcher::deregisterHandler(ActionHandlerBase* handler)
{
    if (!handler)
        throw std::bad_alloc();
    m_handlers.removeOne(handler);
}

void ActionDispatcher::dispatch(const Action& action) const
{
    // A copy, so a handler that (de)registers during the dispatch changes only later dispatches.
    const QList<ActionHandlerBase*> handlers = m_handlers;
    for (ActionHandlerBase* handler : handlers) {
        // Handler failures are theirs to report; one failing handler must not starve the others.
        try {
            action.accept(handler);
        } catch (...) {
        }
    }
}

ActionDispatcherFactory::ActionDispatcherFactory(QObject* parent)
    : QObject(parent)
{
}

ActionDispatcherFactory::~ActionDispatcherFactory() = default;

QSharedPointer<ActionDispatcher> ActionDispatcherFactory::doCreate() const
{
    return QSharedPointer<ActionDispatcher>::create();
}

ActionDispatcher* ActionDispatcherFactory::doCreate(QObject* parent) const
{
    return new ActionDispatcher(parent);
}

} // namespace quibel::client
