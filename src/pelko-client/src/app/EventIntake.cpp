/*
 * Turns the server's Hux events into typed actions and hands them to the dispatcher. Registration
 * ties a resource and an event type to a small handler, which wraps the incoming event in its
 * action class. Added and changed events of a resource share one action class, while removals have
 * their own.
 */
#include <pelko-client/app/EventIntake.h>

#include <pelko-client/app/ApiActions.h>
#include <pelko-client/app/AppConstants.h>

#include <QDebug>

namespace pelko::client {

using quibel::client::HuxEvent;
using quibel::common::HuxEventType;

template <typename A>
void dispatchEventAction(quibel::client::ActionDispatcher* dispatcher, QSharedPointer<HuxEvent> event)
{
    A action;
    // A removal names its entity only: the server flags its fixed filler bytes as data, and
    // they are no payload to read.
    const bool removal = event && event->eventType == static_cast<std::uint8_t>(HuxEventType::REMOVED);
    // A null event makes both flags false, so it takes the plain setEvent branch and logs no
    // warning.
    const bool hasData = !removal && event && event->hasData == 1;
    if (removal)
        action.setEvent(event, {});
    else
        action.setEvent(event);
    // A payload that does not verify is not silent; the handlers still learn of the event.
    if (hasData && !action.payload())
        qWarning().noquote() << "Hux event payload does not verify, dispatched without it:" << event->resource
                             << "event" << event->eventType;
    if (dispatcher)
        dispatcher->dispatch(action);
}

namespace {

template <typename A>
quibel::client::HuxReceiver::EventHandler handlerOf(quibel::client::ActionDispatcher* dispatcher)
{
    // The handler keeps the bare dispatcher pointer, so the dispatcher must outlive the receiver's
    // use of these handlers.
    return [dispatcher](QSharedPointer<HuxEvent> event) { dispatchEventAction<A>(dispatcher, std::move(event)); };
}

template <typename Changed, typename Removed>
void follow(quibel::client::HuxReceiver& receiver, quibel::client::ActionDispatcher* dispatcher,
            const QString& resource)
{
    const auto changed = handlerOf<Changed>(dispatcher);
    receiver.addIncomingEventHandler(HuxEventType::ADDED, resource, changed);
    receiver.addIncomingEventHandler(HuxEventType::CHANGED, resource, changed);
    receiver.addIncomingEventHandler(HuxEventType::REMOVED, resource, handlerOf<Removed>(dispatcher));
}

} // namespace

// Notifications are registered separately for ADDED only; the resources passed to follow get all
// three event types.
void registerServerEventHandlers(quibel::client::HuxReceiver& receiver, quibel::client::ActionDispatcher* dispatcher)
{
#define PELKO_FOLLOW_RESOURCE(Resource, Kind)                                                  \
    follow<Kind##AddedOrChangedAction, Kind##RemovedAction>(receiver, dispatcher, AppConstants::Resource);
    PELKO_EVENT_RESOURCES(PELKO_FOLLOW_RESOURCE)
#undef PELKO_FOLLOW_RESOURCE
    receiver.addIncomingEventHandler(HuxEventType::ADDED, AppConstants::RESOURCE_NOTIFICATION,
                                     handlerOf<NotificationAddedOrChangedAction>(dispatcher));
    follow<VuAddedOrChangedAction, VuRemovedAction>(receiver, dispatcher, AppConstants::RESOURCE_VU);
}

// The template's body lives in this file, so code elsewhere can link only to the instantiations
// made here. A new entity action has to be in the list to be usable there.
#define PELKO_INSTANTIATE_DISPATCH(Name, Payload)                                              \
    template PELKO_CLIENT_EXPORT void dispatchEventAction<Name##Action>(quibel::client::ActionDispatcher*, \
                                                                        QSharedPointer<HuxEvent>);
PELKO_API_ENTITY_ACTIONS(PELKO_INSTANTIATE_DISPATCH)
#undef PELKO_INSTANTIATE_DISPATCH

} // namespace pelko::client
