/*
 * Gives the action handlers their shared base: the application state, the amplifier selection,
 * screen switching, entity lookups, and the guards that decide whether an action may run. The
 * handlers meet in one ApplicationState entity, fetched by its alias, so a screen or selection set
 * by one is seen by the others. A real switch wraps the state change in a before and an after
 * action.
 */
#include <pelko-client/app/HandlerFrame.h>

#include <pelko-client/app/AppConstants.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionAmplifierDetail.h>

namespace pelko::client {

BaseActionHandler::BaseActionHandler(HandlerContext context)
    : api(context.api)
    , context(context)
{
    applicationState = getOrCreateByAlias<ApplicationState>(AppConstants::ALIAS_APPLICATIONSTATE);
}

BaseActionHandler::~BaseActionHandler() = default;

// Completes a selection made by serial number once the amplifier with that number, and so its id,
// is known. Other amplifiers and a null pending number change nothing.
void BaseActionHandler::resolveSelectedAmplifier(const pelko::server::fbs::AmplifierQBean& amplifier)
{
    const QString pending = applicationState->selectedAmplifierSerialNumber();
    if (pending.isNull() || pending != amplifier.getSerialNumber())
        return;
    applicationState->setSelectedAmplifierId(amplifier.getId());
    // Null marks the request as settled, so later events of this amplifier do not select it again.
    applicationState->setSelectedAmplifierSerialNumber(QString());
    applicationState->setSelectedAmplifierChannelId(QUuid());
}

void BaseActionHandler::resetSelection()
{
    applicationState->setSelectedAmplifierId(QUuid());
    applicationState->setSelectedAmplifierSerialNumber(QString());
    applicationState->setSelectedAmplifierChannelId(QUuid());
}

void BaseActionHandler::refreshActiveScreen()
{
    const Screen::Type current = applicationState->activeScreen();
    // Going through NONE makes the second set a real change of value; setting the current screen
    // directly would leave the value as it was.
    applicationState->setActiveScreen(Screen::NONE);
    applicationState->setActiveScreen(current);
}

void BaseActionHandler::switchToScreen(Screen::Type target, bool force)
{
    const Screen::Type current = applicationState->activeScreen();
    // An unforced switch from a screen to itself stops after the before action: the active screen
    // stays and no after action follows.
    if (target == current && !force) {
        dispatch(BeforeSwitchToScreenAction(target, target));
        return;
    }
    dispatch(BeforeSwitchToScreenAction(current, target));
    applicationState->setActiveScreen(Screen::NONE);
    applicationState->setActiveScreen(target);
    dispatch(AfterSwitchToScreenAction(current, target));
}

namespace {

template <typename T>
T* firstWhere(quibel::client::EntityContext* context, const std::function<bool(T*)>& predicate)
{
    // A bare pointer that the caller does not own, null when nothing matches; it is valid only
    // while the entity lives.
    return context->findFirst<T>(predicate).data();
}

} // namespace

AmplifierRackSlot* BaseActionHandler::rackSlotByIndex(int index) const
{
    return firstWhere<AmplifierRackSlot>(entities(), [index](AmplifierRackSlot* s) { return s->index() == index; });
}

AmplifierRackSlot* BaseActionHandler::rackSlotByAmplifierId(const QUuid& id) const
{
    return firstWhere<AmplifierRackSlot>(entities(), [&id](AmplifierRackSlot* s) { return s->amplifierId() == id; });
}

AmplifierRackSlot* BaseActionHandler::rackSlotByChannelId(const QUuid& id) const
{
    return firstWhere<AmplifierRackSlot>(entities(), [&id](AmplifierRackSlot* s) {
        return s->channelAId() == id || s->channelBId() == id;
    });
}

SupervisionAmplifierDetail* BaseActionHandler::amplifierDetailByErrorFlagsId(const QUuid& id) const
{
    return firstWhere<SupervisionAmplifierDetail>(entities(), [&id](SupervisionAmplifierDetail* d) {
        return d->requestedAmplifierErrorFlagsServerId() == id;
    });
}

SupervisionAmplifierChannelDetail* BaseActionHandler::channelDetailByErrorFlagsId(const QUuid& id) const
{
    return firstWhere<SupervisionAmplifierChannelDetail>(entities(), [&id](SupervisionAmplifierChannelDetail* d) {
        return d->requestedAmplifierChannelErrorFlagsServerId() == id;
    });
}

SupervisionAmplifierChannelDetail* BaseActionHandler::channelDetailByVuId(const QUuid& id) const
{
    return firstWhere<SupervisionAmplifierChannelDetail>(entities(), [&id](SupervisionAmplifierChannelDetail* d) {
        return d->requestedVuServerId() == id;
    });
}

bool BaseActionHandler::eventGuards() const
{
    return !applicationState->serverApplicationId().isNull()
           && applicationState->serverApplicationState() == ServerApplicationStatus::LOADED;
}

bool BaseActionHandler::standardGuards() const
{
    // Blocked interaction stops only what asks for these guards; eventGuards still passes, so
    // server events can go on updating the state.
    return eventGuards() && !applicationState->blockInteraction();
}

} // namespace pelko::client
