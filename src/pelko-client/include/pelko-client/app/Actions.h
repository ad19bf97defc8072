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

#include <cstddef>
#include <typeinfo>
#include <vector>

namespace pelko::client {

// What every action's accept does: a null handler is a broken dispatcher and raises
// std::bad_alloc (qBadAlloc); otherwise only a handler of exactly this class handles it.
template <typename A>
void acceptAction(const A& action, quibel::client::ActionHandlerBase* handler)
{
    if (!handler)
        qBadAlloc();
    // A cast across a handler's many bases costs more than most handling, and every event is
    // offered to every handler. Its outcome depends on the handler's class and layout alone
    // (told by its class and the table its base points to, which also differs while a class is
    // only part of one under construction): learned once for each, as the distance to the
    // handler's ActionHandler<A> part, or as none.
    struct Learned {
        const std::type_info* handlerClass;
        const void* table;
        std::ptrdiff_t offset;
        bool handles;
    };
    thread_local std::vector<Learned> learned;
    const std::type_info* handlerClass = &typeid(*handler);
    const void* table = *reinterpret_cast<const void* const*>(handler);
    auto* base = reinterpret_cast<char*>(handler);
    for (const Learned& known : learned) {
        if (known.handlerClass == handlerClass && known.table == table) {
            if (known.handles)
                reinterpret_cast<quibel::client::ActionHandler<A>*>(base + known.offset)->handle(action);
            return;
        }
    }
    auto* typed = dynamic_cast<quibel::client::ActionHandler<A>*>(handler);
    learned.push_back({handlerClass, table, typed ? reinterpret_cast<char*>(typed) - base : 0, typed != nullptr});
    if (typed)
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
