/*
 * Gives each entry of the two action lists a method that builds the action from its arguments and
 * hands it to the dispatcher. The list macros apply the definition macro per entry, so a new
 * action needs an entry in its list and no code here.
 */
#include <pelko-client/app/UserActions.h>

#include <quibelclient-action/ActionDispatcher.h>

// The action lives on this stack frame for the one dispatch; its texts share the arguments'.
#define PELKO_ACTION_INVOKABLE_DEFINITION(Class, Name, method, n, ...)                         \
    void Class::method(PELKO_PP_EACH(n, PELKO_PP_PARAMETER, PELKO_PP_COMMA, __VA_ARGS__))       \
    {                                                                                          \
        m_dispatcher->dispatch(Name##Action(PELKO_PP_EACH(n, PELKO_PP_ARGUMENT, PELKO_PP_COMMA, __VA_ARGS__))); \
    }
#define PELKO_USER_ACTION_INVOKABLE_DEFINITION(...) PELKO_ACTION_INVOKABLE_DEFINITION(UserActions, __VA_ARGS__)
#define PELKO_SYSTEM_ACTION_INVOKABLE_DEFINITION(...) PELKO_ACTION_INVOKABLE_DEFINITION(SystemActions, __VA_ARGS__)

namespace pelko::client {

// The dispatcher is not created here and must still exist whenever one of the methods is called.
UserActions::UserActions(quibel::client::ActionDispatcher* dispatcher, QObject* parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
{
}

UserActions::~UserActions() = default;

PELKO_USER_ACTIONS(PELKO_USER_ACTION_INVOKABLE_DEFINITION)

SystemActions::SystemActions(quibel::client::ActionDispatcher* dispatcher, QObject* parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
{
    // Qt needs the type registered at run time to carry it through queued or by-name calls.
    qRegisterMetaType<Screen::Type>();
}

SystemActions::~SystemActions() = default;

PELKO_SYSTEM_ACTIONS(PELKO_SYSTEM_ACTION_INVOKABLE_DEFINITION)

} // namespace pelko::client
