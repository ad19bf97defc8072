#pragma once
// Actions and their handlers: a visitor, so each action picks the handler interface of its own type.

#include <quibelclient-action/quibelclient-action_export.h>

#include <QString>

namespace quibel::client {

class ActionHandlerBase;

// Base of every client action. Actions are small values owned by whoever dispatches them.
class QUIBELCLIENT_ACTION_EXPORT Action {
public:
    Action() = default;
    Action(const Action&) = default;
    Action(Action&&) = default;
    Action& operator=(const Action&) = default;
    Action& operator=(Action&&) = default;

    virtual QString name() const = 0;
    // Hands the action to the handler when it handles this action's type.
    virtual void accept(ActionHandlerBase* handler) const = 0;
};

class QUIBELCLIENT_ACTION_EXPORT ActionHandlerBase {
public:
    ActionHandlerBase() = default;
    ActionHandlerBase(const ActionHandlerBase&) = default;
    ActionHandlerBase& operator=(const ActionHandlerBase&) = default;
    virtual ~ActionHandlerBase();
};

// A handler derives from one instance per action type it handles; the base is shared virtually.
template <typename T>
class ActionHandler : public virtual ActionHandlerBase {
public:
    virtual void handle(const T& action) = 0;
};

} // namespace quibel::client
