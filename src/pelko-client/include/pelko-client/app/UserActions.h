#pragma once
// "userActions" and "systemActions" in QML: one invokable per catalogue row, each building its
// action from the arguments as given and dispatching it before it returns. They check and
// convert nothing; guards, limits and requests are the handlers' business.

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/Actions.h>

#include <QObject>

namespace quibel::client {
class ActionDispatcher;
}

#define PELKO_ACTION_INVOKABLE(Name, method, n, ...)                                           \
    Q_INVOKABLE void method(PELKO_PP_EACH(n, PELKO_PP_PARAMETER, PELKO_PP_COMMA, __VA_ARGS__));

namespace pelko::client {

class PELKO_CLIENT_EXPORT UserActions : public QObject {
    Q_OBJECT
public:
    // The dispatcher is not owned and must outlive the object.
    UserActions(quibel::client::ActionDispatcher* dispatcher, QObject* parent = nullptr);
    ~UserActions() override;

    PELKO_USER_ACTIONS(PELKO_ACTION_INVOKABLE)

private:
    quibel::client::ActionDispatcher* m_dispatcher;
};

class PELKO_CLIENT_EXPORT SystemActions : public QObject {
    Q_OBJECT
public:
    // Also makes Screen::Type known to the meta-type system, so QML can pass screens.
    SystemActions(quibel::client::ActionDispatcher* dispatcher, QObject* parent = nullptr);
    ~SystemActions() override;

    PELKO_SYSTEM_ACTIONS(PELKO_ACTION_INVOKABLE)

private:
    quibel::client::ActionDispatcher* m_dispatcher;
};

} // namespace pelko::client
