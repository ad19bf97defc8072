/*
 * Turns the two action lists into code: every entry yields an action class's member definitions
 * and one explicit instantiation of its handler template. An action added to a list therefore
 * needs nothing written here.
 */
#include <pelko-client/app/Actions.h>

#include <utility>

#define PELKO_ACTION_INIT(Type, field, ...) PELKO_PP_MEMBER(Type, field, __VA_ARGS__)(std::move(field))
// Chosen when an action has no fields: it expands to nothing, so no constructor is defined.
#define PELKO_ACTION_CONSTRUCTOR_DEFINITION_0(Name, n, ...)
// Takes each field by parameter and moves it into its member, so the parameter is spent once the
// member is built.
#define PELKO_ACTION_CONSTRUCTOR_DEFINITION_1(Name, n, ...)                                    \
    Name##Action::Name##Action(PELKO_PP_EACH(n, PELKO_PP_PARAMETER, PELKO_PP_COMMA, __VA_ARGS__)) \
        : PELKO_PP_EACH(n, PELKO_ACTION_INIT, PELKO_PP_COMMA, __VA_ARGS__)                     \
    {                                                                                          \
    }

// The name is literal data: name() allocates nothing.
#define PELKO_DEFINE_ACTION(family, Name, method, n, ...)                                      \
    PELKO_PP_CAT(PELKO_ACTION_CONSTRUCTOR_DEFINITION_, PELKO_PP_ANY(n))(Name, n, __VA_ARGS__)  \
    QString Name##Action::name() const { return QStringLiteral(family "." #Name); }            \
    void Name##Action::accept(::quibel::client::ActionHandlerBase* handler) const              \
    {                                                                                          \
        acceptAction(*this, handler);                                                          \
    }                                                                                          \
    Name##Action::~Name##Action() = default;
// The family becomes the name's prefix: an entry X of this list gives the class XAction and the
// name "systemActions.X".
#define PELKO_DEFINE_SYSTEM_ACTION(...) PELKO_DEFINE_ACTION("systemActions", __VA_ARGS__)
#define PELKO_DEFINE_USER_ACTION(...) PELKO_DEFINE_ACTION("userActions", __VA_ARGS__)

namespace pelko::client {
PELKO_SYSTEM_ACTIONS(PELKO_DEFINE_SYSTEM_ACTION)
PELKO_USER_ACTIONS(PELKO_DEFINE_USER_ACTION)
} // namespace pelko::client

// Expanded outside pelko::client, because an explicit instantiation must stand in a namespace that
// encloses the template's own.
#define PELKO_INSTANTIATE_ACTION_HANDLER(Name, ...)                                            \
    template class quibel::client::ActionHandler<pelko::client::Name##Action>;
PELKO_SYSTEM_ACTIONS(PELKO_INSTANTIATE_ACTION_HANDLER)
PELKO_USER_ACTIONS(PELKO_INSTANTIATE_ACTION_HANDLER)
