/*
 * Expands the payload and action lists into one message-action instantiation per payload, and a
 * name, an accept() and a handler instantiation per action. accept() passes the action on under
 * its concrete type.
 */
#include <pelko-client/app/ApiActions.h>

#define PELKO_INSTANTIATE_MESSAGE_ACTION(Payload) template class quibel::client::HuxMessageAction<Payload>;
PELKO_API_PAYLOADS(PELKO_INSTANTIATE_MESSAGE_ACTION)

namespace pelko::client {

#define PELKO_DEFINE_API_ACTION(Name, Payload)                                                 \
    QString Name##Action::name() const { return QStringLiteral("apiActions." #Name); }         \
    void Name##Action::accept(::quibel::client::ActionHandlerBase* handler) const              \
    {                                                                                          \
        acceptAction(*this, handler);                                                          \
    }
PELKO_API_ACTIONS(PELKO_DEFINE_API_ACTION)

} // namespace pelko::client

// Expanded outside pelko::client, because an explicit instantiation must stand in a namespace that
// encloses the template's.
#define PELKO_INSTANTIATE_API_HANDLER(Name, ...)                                               \
    template class quibel::client::ActionHandler<pelko::client::Name##Action>;
PELKO_API_ACTIONS(PELKO_INSTANTIATE_API_HANDLER)
