/*
 * Runs the screen that shows one control group's fader, meter, delay and equaliser. Switching to
 * it requests the group; the group's event is confirmed and then links the blocks to their server
 * ids, and the blocks' own events fill in their values. One equaliser view serves both the PEQ and
 * the GEQ bank, chosen by geqSelected. Edits travel the other way, through the guards to the API.
 */
#include <pelko-client/app/GroupHandlers.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/BlockViews.h>
#include <pelko-client/app/VisibilityHelpers.h>

namespace pelko::client {

OperatePeqScreenActionHandler::OperatePeqScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::OPERATEPEQ, context)
{
}

bool OperatePeqScreenActionHandler::hasConfirmedControlGroup() const
{
    return !screenState->isControlGroupServerIdConfirmPending() && !screenState->controlGroupServerId().isNull();
}

// A group can be confirmed while its bank is still pending, so both ids must be settled. Otherwise
// an edit or a point event could be applied to the bank shown before.
bool OperatePeqScreenActionHandler::canEditEq() const
{
    const Equalizer& equalizer = *screenState->equalizer();
    return hasConfirmedControlGroup() && !equalizer.isEqBankServerIdConfirmPending()
           && !equalizer.eqBankServerId().isNull();
}

void OperatePeqScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
    // Emptied before the filters are detached below, so the equaliser does not list filters that
    // the context has dropped.
    screenState->equalizer()->clearEqualizerFilters();
    // Every filter of the client: a mode change starts from an empty equaliser.
    entities()->detachAll<EqualizerFilter>();
}

void OperatePeqScreenActionHandler::handle(const SwitchToOperatePeqScreenAction& action)
{
    if (!standardGuards())
        return;
    OperatePeqScreenState& s = *screenState;
    s.setShowContent(false);
    // Forced, so that a switch from this screen to itself, as for a change of mode, still sets the
    // active screen to NONE and back and dispatches the after action.
    switchToScreen(Screen::OPERATEPEQ, true);
    // Hidden again whatever the switch did to the flag; updateShowContent decides when the content
    // appears.
    s.setShowContent(false);
    // doLeaveScreen resets the whole state, so the group and the mode are set only after the
    // switch.
    s.requestControlGroupServerId(action.controlGroupId);
    api->getControlGroup(action.controlGroupId);
    // An unknown hint sets none of the modes. The choice counts later, when geqSelected picks the
    // bank that the group's event links.
    if (action.modeHint == AppConstants::KEY_OPERATEPEQ_MODE_GEQ)
        s.setGeqSelected(true);
    else if (action.modeHint == AppConstants::KEY_OPERATEPEQ_MODE_PEQ)
        s.setPeqSelected(true);
    else if (action.modeHint == AppConstants::KEY_OPERATEPEQ_MODE_DELAY)
        s.setDelaySelected(true);
}

void OperatePeqScreenActionHandler::handle(const ControlGroupAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // The confirm stands last because it reads the payload and can change the state: it must not
    // run for a null payload or while the guards fail.
    if (!screenEventGuards() || !p || !screenState->confirmControlGroupServerId(p->getId()))
        return;
    OperatePeqScreenState& s = *screenState;
    s.setLabel(p->getLabel());
    s.setColorKey(p->getColorKey());
    // The server's selected flags become Active here, meaning the feature is on for the group.
    // This screen's own Selected flags hold the mode being shown, so geqActive can be true while
    // geqSelected is false.
    s.setPeqActive(p->hasPeqSelected() && p->getPeqSelected());
    s.setGeqActive(p->hasGeqSelected() && p->getGeqSelected());
    s.setDelayActive(p->hasDelaySelected() && p->getDelaySelected());
    linkRelativeFader(*api, *s.relativeFader(), p->hasFader(), p->getFader());
    linkVu(*api, *s.vU(), p->hasVu(), p->getVu());
    linkDelay(*api, *s.delay(), p->hasDelay(), p->getDelay());
    // One equaliser serves both banks, so only the shown mode's bank is linked. Without GEQ mode
    // it is the PEQ bank, in delay mode too.
    if (!s.geqSelected())
        linkPeqFilterBank(*api, *s.equalizer(), p->hasPeq(), p->getPeq());
    else
        linkGeqFilterBank(*api, *s.equalizer(), p->hasGeq(), p->getGeq());
    updateShowContent(s);
}

void OperatePeqScreenActionHandler::handle(const RelativeFaderAddedOrChangedAction& action)
{
    if (!screenEventGuards() || !action.payload())
        return;
    updateRelativeFaderFromPayload(*screenState->relativeFader(), *action.payload());
    updateShowContent(*screenState);
}

void OperatePeqScreenActionHandler::handle(const VuAddedOrChangedAction& action)
{
    if (screenEventGuards() && action.payload())
        updateVuFromPayload(*screenState->vU(), *action.payload());
}

void OperatePeqScreenActionHandler::handle(const DelayAddedOrChangedAction& action)
{
    if (!screenEventGuards() || !action.payload())
        return;
    updateDelayFromPayload(*screenState->delay(), *action.payload());
    updateShowContent(*screenState);
}

// Gain and mute use the screen's own fader, whatever fader the action names; a value the
// pending fader drops still counts as an edit.
void OperatePeqScreenActionHandler::handle(const SetControlGroupGainAction& action)
{
    if (!screenGuards() || !hasConfirmedControlGroup())
        return;
    sendControlGroupGain(*api, *screenState->relativeFader(), action.gain);
}

void OperatePeqScreenActionHandler::handle(const SetControlGroupMuteAction& action)
{
    if (!screenGuards() || !hasConfirmedControlGroup())
        return;
    sendControlGroupMute(*api, *screenState->relativeFader(), action.mute);
}

// Delay edits need only the screen guards, not a confirmed group; the whole action is passed on.
#define PELKO_DELAY_EDIT(Name)                                                                 \
    void OperatePeqScreenActionHandler::handle(const Name##Action& action)                     \
    {                                                                                          \
        if (!screenGuards())                                                                   \
            return;                                                                            \
        sendEdit(*api, action);                                                                \
    }
PELKO_DELAY_EDIT(SetDelay)
PELKO_DELAY_EDIT(SetDelayUnit)
PELKO_DELAY_EDIT(SetDelayBypass)
#undef PELKO_DELAY_EDIT

void OperatePeqScreenActionHandler::handle(const PEQFilterBankAddedOrChangedAction& action)
{
    if (!screenEventGuards() || !action.payload())
        return;
    updateEqualizerFromPeqFilterBank(*entities(), *api, *screenState->equalizer(), *action.payload());
    updateShowContent(*screenState);
}

void OperatePeqScreenActionHandler::handle(const PEQFilterPointAddedOrChangedAction& action)
{
    // Unlike the bank event above, a point event is dropped while the group or the bank is
    // unconfirmed.
    if (screenEventGuards() && canEditEq() && action.payload())
        updateEqualizerFromPeqFilterPoint(*entities(), *screenState->equalizer(), *action.payload());
}

void OperatePeqScreenActionHandler::handle(const GEQFilterBankAddedOrChangedAction& action)
{
    if (!screenEventGuards() || !action.payload())
        return;
    updateEqualizerFromGeqFilterBank(*entities(), *api, *screenState->equalizer(), *action.payload());
    updateShowContent(*screenState);
}

void OperatePeqScreenActionHandler::handle(const GEQFilterPointAddedOrChangedAction& action)
{
    if (screenEventGuards() && canEditEq() && action.payload())
        updateEqualizerFromGeqFilterPoint(*entities(), *screenState->equalizer(), *action.payload());
}

// The equaliser edits, sent only for a confirmed group and bank.
#define PELKO_EQ_EDIT(Name, send)                                                              \
    void OperatePeqScreenActionHandler::handle(const Name##Action& action)                     \
    {                                                                                          \
        if (!screenGuards() || !canEditEq())                                                   \
            return;                                                                            \
        send;                                                                                  \
    }
// Selecting a point changes only the local view and sends nothing; the other edits here go to the
// API. Reset and bypass pick their call by mode: geqSelected true gives flattenGeq, anything else
// flattenPeq.
PELKO_EQ_EDIT(SelectEqFilterPoint, screenState->equalizer()->setSelectedEqualizerFilterId(action.operatePeqScreenFilterPointId))
PELKO_EQ_EDIT(SetEqFilterFrequency, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilterGain, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilterQuality, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilterByPass, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilterType, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilterSlope, sendEdit(*api, action))
PELKO_EQ_EDIT(SetEqFilter, sendEdit(*api, action))
PELKO_EQ_EDIT(SetGeqFilterPointGain, api->setGEQFilterPointGain(action.geqFilterPointServerId, float(action.value)))
PELKO_EQ_EDIT(SetGeqFilterPointBypass, api->setGEQFilterPointBypass(action.geqFilterPointServerId, action.value))
PELKO_EQ_EDIT(ResetEq,
              if (screenState->geqSelected()) api->flattenGeq(action.eqFilterBankId);
              else api->flattenPeq(action.eqFilterBankId))
PELKO_EQ_EDIT(SetEqBypass,
              if (screenState->geqSelected()) api->setGEQFilterBankBypass(action.eqFilterBankId, action.bypass);
              else api->setPEQFilterBankBypass(action.eqFilterBankId, action.bypass))
#undef PELKO_EQ_EDIT

void OperatePeqScreenActionHandler::handle(const ResolveGroupErrorsAction& action)
{
    if (!screenGuards())
        return;
    // Takes the group id from the action, so no confirmed group is needed.
    api->resolveControlGroupErrors(action.controlGroupId);
}

} // namespace pelko::client
