#pragma once
// The user and system action classes, declared from the catalogue. An action is a small value
// built where something is to be reported, dispatched at once and gone when dispatch returns;
// its fields start value-initialised (empty texts, zeros, false, null uuids).

#include <pelko-client/pelko-client_export.h>

#include <pelko-client/app/ActionCatalogue.h>
#include <pelko-client/entity/Enums.h>

#include <quibelclient-action/Action.h>

#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace pelko::client {

// What every action's accept does: a null handler is a broken dispatcher and raises
// std::bad_alloc (qBadAlloc); otherwise only a handler of exactly this class handles it.
template <typename A>
void acceptAction(const A& action, quibel::client::ActionHandlerBase* handler)
{
    if (!handler)
        qBadAlloc();
    if (auto* typed = dynamic_cast<quibel::client::ActionHandler<A>*>(handler))
        typed->handle(action);
}

#define PELKO_ACTION_FIELD(Type, ...) Type PELKO_PP_MEMBER(Type, __VA_ARGS__){};
#define PELKO_ACTION_CONSTRUCTOR_0(Name, n, ...)
#define PELKO_ACTION_CONSTRUCTOR_1(Name, n, ...)                                               \
    explicit Name##Action(PELKO_PP_EACH(n, PELKO_PP_PARAMETER, PELKO_PP_COMMA, __VA_ARGS__));

#define PELKO_DECLARE_ACTION(Name, method, n, ...)                                             \
    class PELKO_CLIENT_EXPORT Name##Action : public ::quibel::client::Action {                \
    public:                                                                                    \
        Name##Action() = default;                                                              \
        PELKO_PP_CAT(PELKO_ACTION_CONSTRUCTOR_, PELKO_PP_ANY(n))(Name, n, __VA_ARGS__)         \
        QString name() const override;                                                         \
        void accept(::quibel::client::ActionHandlerBase* handler) const override;             \
        virtual ~Name##Action();                                                               \
        PELKO_PP_EACH(n, PELKO_ACTION_FIELD, PELKO_PP_NOTHING, __VA_ARGS__)                    \
    };

PELKO_SYSTEM_ACTIONS(PELKO_DECLARE_ACTION)
PELKO_USER_ACTIONS(PELKO_DECLARE_ACTION)

} // namespace pelko::client

// The handler interfaces live in this library, so a handler built anywhere else (another
// library, a test) is the same type that accept casts to.
#define PELKO_EXPORT_ACTION_HANDLER(Name, ...)                                                 \
    extern template class PELKO_CLIENT_EXPORT quibel::client::ActionHandler<pelko::client::Name##Action>;
PELKO_SYSTEM_ACTIONS(PELKO_EXPORT_ACTION_HANDLER)
PELKO_USER_ACTIONS(PELKO_EXPORT_ACTION_HANDLER)
