/*
 * Keeps the control group screen in step with the server's group events and sends the user's edits
 * back as API calls. An accepted event updates that group's tab, but the detailed fields are
 * filled only when the event confirms the requested group id. Choosing or creating a group
 * therefore starts with a request in the screen state, and edits are dropped until it is
 * confirmed. Leaving the screen empties the state and the tabs.
 */
#include <pelko-client/app/GroupHandlers.h>

#include "GroupScreens.h"

#include <pelko-client/app/Api.h>
#include <pelko-client/entity/ControlGroupTab.h>

namespace pelko::client {

const QString ControlGroupScreenActionHandler::DefaultColorKey = QStringLiteral("#191919");

ControlGroupScreenActionHandler::ControlGroupScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::CONTROLGROUP, context)
{
}

// A requested id still waiting for its event does not count, so an edit made in that gap is
// dropped and cannot reach the group shown before.
bool ControlGroupScreenActionHandler::hasConfirmedControlGroup() const
{
    return !screenState->isControlGroupServerIdConfirmPending() && !screenState->controlGroupServerId().isNull();
}

void ControlGroupScreenActionHandler::doEnterScreen()
{
    api->indexControlGroups();
    screenState->setMinTabIndex(NoTabIndex);
    screenState->setMaxTabIndex(NoTabIndex);
}

void ControlGroupScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
    // The list is emptied before its tabs are detached, so it does not go on naming tabs that the
    // context has dropped.
    screenState->controlGroupTabs()->clear();
    entities()->detachAll<ControlGroupTab>();
}

void ControlGroupScreenActionHandler::doResetProjectSpace()
{
    // With a null request, the next added or changed event for the group at index 1 makes that
    // group the requested one.
    screenState->requestControlGroupServerId(QUuid());
}

void ControlGroupScreenActionHandler::handle(const ControlGroupAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    const int index = p->getIndex();
    ControlGroupScreenState& s = *screenState;
    // Label and index are handed over only when the payload has them; an existing tab keeps its
    // old value for a missing one.
    updateGroupTab<ControlGroupTab>(*entities(), *s.controlGroupTabs(), id,
                                    p->hasLabel() ? std::optional<QString>(p->getLabel()) : std::nullopt,
                                    p->hasIndex() ? std::optional<int>(index) : std::nullopt);
    // The first index sets both bounds and later ones widen them: 3, 1, 5 gives 3 to 3, then 1 to
    // 3, then 1 to 5.
    if (s.minTabIndex() == NoTabIndex || s.maxTabIndex() == NoTabIndex) {
        s.setMinTabIndex(index);
        s.setMaxTabIndex(index);
    } else if (index < s.minTabIndex()) {
        s.setMinTabIndex(index);
    } else if (index > s.maxTabIndex()) {
        s.setMaxTabIndex(index);
    }
    // Without a request, the group at index 1 becomes the default. This must come before the
    // confirm below, so that the same event can also fill the screen.
    if (s.requestedControlGroupServerId().isNull() && index == 1)
        s.requestControlGroupServerId(id);
    if (!s.confirmControlGroupServerId(id))
        return;
    if (p->hasLabel())
        s.setLabelFromServer(p->getLabel(), false);
    s.setIndex(index);
    // A feature that is on is always offered.
    s.setGeqSelected(p->hasGeqSelected() && p->getGeqSelected());
    // Reads back the selected flag stored just above, so the order matters. A missing flag counts
    // as off, yet selected true with selectable missing still gives selectable true.
    s.setGeqSelectable(s.geqSelected() || (p->hasGeqSelectable() && p->getGeqSelectable()));
    s.setPeqSelected(p->hasPeqSelected() && p->getPeqSelected());
    s.setPeqSelectable(s.peqSelected() || (p->hasPeqSelectable() && p->getPeqSelectable()));
    s.setDelaySelected(p->hasDelaySelected() && p->getDelaySelected());
    s.setDelaySelectable(s.delaySelected() || (p->hasDelaySelectable() && p->getDelaySelectable()));
    s.setColorKey(p->hasColorKey() && !p->getColorKey().isEmpty() ? p->getColorKey() : DefaultColorKey);
    s.setIsControlGroupUsed(updateChannelGroupStates(*entities(), p->getSelected(), p->getAvailable()));
    s.setShowContent(true);
}

void ControlGroupScreenActionHandler::handle(const ControlGroupRemovedAction& action)
{
    if (!screenEventGuards())
        return;
    const QUuid id = action.entityId();
    // The null check matters: with no group shown the state's id is null too, and a null id would
    // match it.
    if (!id.isNull() && id == screenState->controlGroupServerId()) {
        // The shown group is gone: the screen starts again from a fresh index.
        screenState->requestControlGroupServerId(QUuid());
        // Not forced: while this screen is active, the call only dispatches
        // BeforeSwitchToScreenAction with the screen as both source and target.
        switchToScreen(Screen::CONTROLGROUP, false);
        return;
    }
    removeGroupTab<ControlGroupTab>(*entities(), *screenState->controlGroupTabs(), id);
}

void ControlGroupScreenActionHandler::handle(const SwitchToControlGroupScreenAction&)
{
    if (standardGuards())
        switchToScreen(Screen::CONTROLGROUP, false);
}

void ControlGroupScreenActionHandler::handle(const AddControlGroupAction&)
{
    if (!screenGuards())
        return;
    // The client picks the id and requests it before the create call, so an event that carries
    // this id can be confirmed as the awaited group.
    const QUuid created = QUuid::createUuid();
    screenState->requestControlGroupServerId(created);
    screenState->setLabelFromServer(QString(), true);
    api->createControlGroup(created);
}

void ControlGroupScreenActionHandler::handle(const SelectControlGroupAction& action)
{
    if (!screenGuards())
        return;
    screenState->requestControlGroupServerId(action.controlGroupId);
    screenState->setLabelFromServer(QString(), true);
    api->getControlGroup(screenState->requestedControlGroupServerId());
}

void ControlGroupScreenActionHandler::handle(const ChangeControlGroupNameAction& action)
{
    if (!screenGuards() || !hasConfirmedControlGroup())
        return;
    const QString name = groupName(action.nameText);
    // The cleaned name is shown at once, without waiting for the server's event, and the same text
    // is sent.
    screenState->setLabel(name);
    api->setControlGroupLabel(screenState->controlGroupServerId(), name);
}

// The edits of the shown group, all sent for its confirmed id.
#define PELKO_CONTROLGROUP_EDIT(Name, send)                                                    \
    void ControlGroupScreenActionHandler::handle(const Name##Action& action)                   \
    {                                                                                          \
        if (!screenGuards() || !hasConfirmedControlGroup())                                    \
            return;                                                                            \
        const QUuid group = screenState->controlGroupServerId();                               \
        send;                                                                                  \
    }
PELKO_CONTROLGROUP_EDIT(SetControlGroupChannel, api->setControlGroupChannel(group, action.channelId, action.selected))
PELKO_CONTROLGROUP_EDIT(DeleteControlGroup, (void)action; api->deleteControlGroup(group))
PELKO_CONTROLGROUP_EDIT(ChangeControlGroupPeqFeature, api->setControlGroupPEQ(group, action.active))
PELKO_CONTROLGROUP_EDIT(ChangeControlGroupGeqFeature, api->setControlGroupGEQ(group, action.active))
PELKO_CONTROLGROUP_EDIT(ChangeControlGroupDelayFeature, api->setControlGroupDelay(group, action.active))
// The shown colour changes with the server's event only.
PELKO_CONTROLGROUP_EDIT(ChangeControlGroupColor, api->setControlGroupColorKey(group, action.colorKey))
// Moves the group by that many places; the server keeps the order in range.
PELKO_CONTROLGROUP_EDIT(SetControlGroupIndex, api->setControlGroupIndex(group, action.indexOffset))
#undef PELKO_CONTROLGROUP_EDIT

} // namespace pelko::client
