/*
 * Runs the screen that lists configuration groups as tabs and shows one of them in detail.
 * Entering asks for an index of the groups; a group's payload updates its tab, and if it confirms
 * the requested id it also fills the detail view and links equalizer, crossover and limiter.
 * Selecting or creating a group records its id before the call goes out, so that the answer is
 * recognised. Apart from the load limits, edits need a confirmed group. Leaving drops the tabs,
 * while the equalizer filters stay attached until the project space is reset.
 */
#include <pelko-client/app/GroupHandlers.h>

#include "GroupScreens.h"

#include <pelko-client/app/Api.h>
#include <pelko-client/app/BlockViews.h>
#include <pelko-client/entity/ConfigGroupTab.h>
#include <pelko-client/entity/EqualizerFilter.h>

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace pelko::client {

namespace {
const QString SpeakerSettingFolder = QStringLiteral("speakersettings");
} // namespace

ConfigGroupScreenActionHandler::ConfigGroupScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::CONFIGGROUP, context)
{
    // Worked out once, when the handler is built; entering the screen does not set it again.
    screenState->setSpeakerSettingDirectory(speakerSettingDirectory());
}

QString ConfigGroupScreenActionHandler::speakerSettingDirectory()
{
    // Without the folder the file dialog starts in its parent.
    QDir dir(QCoreApplication::applicationDirPath());
    // With the program in /opt/app/bin this gives /opt/app/speakersettings. If that folder is
    // missing, cd() fails and leaves the directory at /opt/app.
    dir.cdUp();
    dir.cd(SpeakerSettingFolder);
    // Handed out as a URL; the file the user picks is taken as a URL too and turned into a local
    // path before it is sent.
    return QUrl::fromLocalFile(dir.absolutePath()).toString();
}

bool ConfigGroupScreenActionHandler::hasConfirmedConfigGroup() const
{
    // Both tests are needed: an id that is not pending can still be null when no group is shown.
    return !screenState->isConfigGroupServerIdConfirmPending() && !screenState->configGroupServerId().isNull();
}

void ConfigGroupScreenActionHandler::doEnterScreen()
{
    api->indexConfigGroups();
}

void ConfigGroupScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
    // Emptied before the tabs are detached, so the list does not refer to entities the context has
    // already let go.
    screenState->configGroupTabs()->clear();
    entities()->detachAll<ConfigGroupTab>();
}

void ConfigGroupScreenActionHandler::doResetProjectSpace()
{
    // With no group requested, the new project's group with index 1 is picked when it arrives.
    screenState->requestConfigGroupServerId(QUuid());
    // The configuration-group screens leave their banks' filters attached for reuse; they are
    // the old project's and would pile up project after project.
    entities()->detachAll<EqualizerFilter>();
}

void ConfigGroupScreenActionHandler::switchHere()
{
    switchToScreen(Screen::CONFIGGROUP, false);
}

void ConfigGroupScreenActionHandler::handle(const ConfigGroupAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    // Tabs are updated for groups that are not on show too. The empty optional tells a field
    // missing from the payload apart from an empty label or an index of 0.
    updateGroupTab<ConfigGroupTab>(*entities(), *screenState->configGroupTabs(), id,
                                   p->hasLabel() ? std::optional<QString>(p->getLabel()) : std::nullopt,
                                   p->hasIndex() ? std::optional<int>(p->getIndex()) : std::nullopt);
    // Picks the first group to show when none was asked for. It has to precede the confirmation
    // below: a group with index 1 is requested and then confirmed by the same payload, while one
    // with index 2 gets just its tab.
    if (screenState->requestedConfigGroupServerId().isNull() && p->getIndex() == 1)
        screenState->requestConfigGroupServerId(id);
    if (!screenState->confirmConfigGroupServerId(id))
        return;
    ConfigGroupScreenState& s = *screenState;
    s.setIsSpeakerSettingEditable(p->hasSpeakerSettingsEditable() && p->getSpeakerSettingsEditable());
    if (p->hasLabel())
        s.setLabelFromServer(p->getLabel(), false);
    if (p->hasInputRouting())
        s.setInputRoutingFromServer(p->getInputRouting(), false);
    // An edited setting hides its name: edited with the name A shows "edited", unedited shows "A",
    // and without a name the dash appears.
    s.setSpeakerSetting(p->hasSpeakerSettingEdited() && p->getSpeakerSettingEdited() ? QStringLiteral("edited")
                        : p->hasSpeakerSettingsName()                                 ? p->getSpeakerSettingsName()
                                                                                      : QStringLiteral("-"));
    if (p->hasLoadLimitHigh())
        s.setLoadLimitHighFromServer(p->getLoadLimitHigh(), false);
    if (p->hasLoadLimitLow())
        s.setLoadLimitLowFromServer(p->getLoadLimitLow(), false);
    linkSpeakerSetting(*api, *p, *s.speakerSettingPeq(), *s.speakerSettingXOver(), *s.speakerSettingPeakLimiter());
    s.setIsConfigGroupUsed(updateChannelGroupStates(*entities(), p->getSelected(), p->getAvailable()));
    // Comes last, so the content appears once the fields above are filled.
    s.setShowContent(true);
}

void ConfigGroupScreenActionHandler::handle(const ConfigGroupRemovedAction& action)
{
    if (!screenEventGuards())
        return;
    const QUuid id = action.entityId();
    // The null test keeps a null id from matching a screen that has no group either.
    if (!id.isNull() && id == screenState->configGroupServerId()) {
        // The shown group is gone: the screen starts again from a fresh index.
        screenState->requestConfigGroupServerId(QUuid());
        // No single tab is removed on this path, as entering again rebuilds them all. The cleared
        // request lets the group with index 1 be picked next.
        switchHere();
        return;
    }
    // Another group was removed: its tab goes and the shown group stays.
    removeGroupTab<ConfigGroupTab>(*entities(), *screenState->configGroupTabs(), id);
}

void ConfigGroupScreenActionHandler::handle(const SwitchToConfigGroupScreenAction&)
{
    if (!standardGuards())
        return;
    switchHere();
}

void ConfigGroupScreenActionHandler::handle(const AddConfigGroupAction&)
{
    if (!screenGuards())
        return;
    // The client chooses the id, so the new group can be requested before the server has answered.
    const QUuid created = QUuid::createUuid();
    screenState->requestConfigGroupServerId(created);
    // Blanks the name of the group shown before until the new group's payload arrives.
    screenState->setLabelFromServer(QString(), true);
    api->createConfigGroup(created);
}

void ConfigGroupScreenActionHandler::handle(const SelectConfigGroupAction& action)
{
    if (!screenGuards())
        return;
    screenState->requestConfigGroupServerId(action.configGroupId);
    screenState->setLabelFromServer(QString(), true);
    api->getConfigGroup(screenState->requestedConfigGroupServerId());
}

void ConfigGroupScreenActionHandler::handle(const ChangeConfigGroupNameAction& action)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    // Screen and server get the same result of groupName, not the raw text.
    const QString name = groupName(action.nameText);
    screenState->setLabel(name);
    api->setConfigGroupLabel(screenState->configGroupServerId(), name);
}

void ConfigGroupScreenActionHandler::handle(const ChangeConfigGroupInputRoutingAction& action)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    screenState->setInputRouting(action.inputRouting);
    api->setConfigGroupInputRouting(screenState->configGroupServerId(), action.inputRouting);
}

void ConfigGroupScreenActionHandler::handle(const SetConfigGroupSpeakerSettingAction& action)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    api->setConfigGroupSpeakerSetting(screenState->configGroupServerId(),
                                      QUrl(action.speakerSettingFilePath).toLocalFile());
}

void ConfigGroupScreenActionHandler::handle(const ClearConfigGroupSpeakerSettingAction&)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    api->clearConfigGroupSpeakerSetting(screenState->configGroupServerId());
}

void ConfigGroupScreenActionHandler::handle(const SetConfigGroupChannelAction& action)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    api->setConfigGroupChannel(screenState->configGroupServerId(), action.channelServerId, action.selected);
}

void ConfigGroupScreenActionHandler::handle(const DeleteConfigGroupAction&)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    // Tab and details stay until the removal comes back as ConfigGroupRemovedAction.
    api->deleteConfigGroup(screenState->configGroupServerId());
}

void ConfigGroupScreenActionHandler::handle(const AddControlGroupFromConfigGroupAction&)
{
    if (!screenGuards() || !hasConfirmedConfigGroup())
        return;
    // Made here so that the selection below can name the new control group without waiting for the
    // server.
    const QUuid created = QUuid::createUuid();
    api->createControlGroupFromConfigGroup(screenState->configGroupServerId(), created);
    // The switch goes first, so that the selection comes after the change of screen.
    dispatch(SwitchToControlGroupScreenAction());
    dispatch(SelectControlGroupAction(created));
}

void ConfigGroupScreenActionHandler::handle(const PEQFilterBankAddedOrChangedAction& action)
{
    if (screenEventGuards() && action.payload())
        updateEqualizerFromPeqFilterBank(*entities(), *api, *screenState->speakerSettingPeq(), *action.payload());
}

void ConfigGroupScreenActionHandler::handle(const PEQFilterPointAddedOrChangedAction& action)
{
    // The point is not checked against the group or bank here; it is used if a filter with its id
    // is attached.
    if (screenEventGuards() && action.payload())
        updateEqualizerFromPeqFilterPoint(*entities(), *screenState->speakerSettingPeq(), *action.payload());
}

void ConfigGroupScreenActionHandler::handle(const XOverFilterAddedOrChangedAction& action)
{
    // Just the crossover itself is updated; its delay is not linked on this screen.
    if (screenEventGuards() && action.payload())
        updateXOverFilterFromPayload(*screenState->speakerSettingXOver(), *action.payload());
}

void ConfigGroupScreenActionHandler::handle(const PeakLimiterAddedOrChangedAction& action)
{
    if (screenEventGuards() && action.payload())
        updatePeakLimiterFromPayload(*screenState->speakerSettingPeakLimiter(), *action.payload());
}

// The load limits go out for the current group even before it is confirmed.
void ConfigGroupScreenActionHandler::handle(const SetConfigGroupLoadLimitLowAction& action)
{
    if (!screenGuards())
        return;
    // Shown at once, without waiting for the server's payload.
    screenState->setLoadLimitLow(action.value);
    api->setConfigGroupLoadLimitLow(screenState->configGroupServerId(), action.value);
}

void ConfigGroupScreenActionHandler::handle(const SetConfigGroupLoadLimitHighAction& action)
{
    if (!screenGuards())
        return;
    screenState->setLoadLimitHigh(action.value);
    api->setConfigGroupLoadLimitHigh(screenState->configGroupServerId(), action.value);
}

} // namespace pelko::client
