/*
 * Runs the screen for one configuration group's parametric equalizer, crossover with its delay,
 * and peak limiter. Data arrives in a chain: switching here records the group's id and reads the
 * group, the group's payload links the first three blocks, and the crossover's payload links the
 * delay. Payload handlers check screenEventGuards, edits check screenGuards. Point edits also need
 * a confirmed group and bank, while block edits use the id in the action. A crossover frequency or
 * type edit with a filter key other than the two known ones sends nothing.
 */
#include <pelko-client/app/GroupHandlers.h>

#include "GroupScreens.h"

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/BlockViews.h>
#include <pelko-client/app/OptionTables.h>

namespace pelko::client {

ConfigGroupPeqScreenActionHandler::ConfigGroupPeqScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::CONFIGGROUPPEQ, context)
{
}

// Does not look at whether the bank id itself is null.
bool ConfigGroupPeqScreenActionHandler::canEditPeq() const
{
    // While a group or bank is pending, the filters on show can still be those of the one before,
    // so an edit could reach a point the user no longer means.
    return !screenState->isConfigGroupServerIdConfirmPending()
           && !screenState->speakerSettingPeq()->isEqBankServerIdConfirmPending()
           && !screenState->configGroupServerId().isNull();
}

void ConfigGroupPeqScreenActionHandler::doEnterScreen()
{
    // Set on entry, because leaving the screen resets the state.
    screenState->setXOverFilterTypes(optionKeys(xOverTypeOptions));
    const QUuid requested = screenState->requestedConfigGroupServerId();
    // A null id means that no group was asked for, so there is nothing to read.
    if (!requested.isNull())
        api->getConfigGroup(requested);
}

void ConfigGroupPeqScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
}

void ConfigGroupPeqScreenActionHandler::handle(const SwitchToConfigGroupPeqScreenAction& action)
{
    if (!standardGuards())
        return;
    screenState->setModeHint(action.modeHint);
    // Has to come before the switch, since doEnterScreen takes the group to read from this id.
    screenState->requestConfigGroupServerId(action.configGroupId);
    switchToScreen(Screen::CONFIGGROUPPEQ, false);
    // Re-entering the active screen reset the state, hint included.
    screenState->setModeHint(action.modeHint);
}

void ConfigGroupPeqScreenActionHandler::handle(const ConfigGroupAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // Confirming comes last, so that nothing is confirmed on an inactive screen and the id is not
    // taken from a null payload.
    if (!screenEventGuards() || !p || !screenState->confirmConfigGroupServerId(p->getId()))
        return;
    ConfigGroupPeqScreenState& s = *screenState;
    s.setLabel(p->getLabel());
    // A missing flag means not editable, whereas a missing name below leaves the shown one in
    // place.
    s.setIsSpeakerSettingEditable(p->hasSpeakerSettingsEditable() && p->getSpeakerSettingsEditable());
    if (p->hasSpeakerSettingsName())
        s.setSpeakerSetting(p->getSpeakerSettingsName());
    // The delay is not passed along; it is linked once the crossover's payload arrives.
    linkSpeakerSetting(*api, *p, *s.speakerSettingPeq(), *s.speakerSettingXOver(), *s.speakerSettingPeakLimiter());
}

void ConfigGroupPeqScreenActionHandler::handle(const PEQFilterBankAddedOrChangedAction& action)
{
    // canEditPeq must not be asked here: it refuses while the bank is pending, and it is this
    // payload that gets the bank confirmed, inside the called function.
    if (screenEventGuards() && action.payload())
        updateEqualizerFromPeqFilterBank(*entities(), *api, *screenState->speakerSettingPeq(), *action.payload());
}

void ConfigGroupPeqScreenActionHandler::handle(const PEQFilterPointAddedOrChangedAction& action)
{
    // Points are read only after their bank is confirmed, so answers to those reads pass
    // canEditPeq unless another group or bank has been requested since.
    if (screenEventGuards() && canEditPeq() && action.payload())
        updateEqualizerFromPeqFilterPoint(*entities(), *screenState->speakerSettingPeq(), *action.payload());
}

void ConfigGroupPeqScreenActionHandler::handle(const SelectEqFilterPointAction& action)
{
    // The selection is kept in the view; nothing is sent to the server.
    if (screenGuards() && canEditPeq())
        screenState->speakerSettingPeq()->setSelectedEqualizerFilterId(action.operatePeqScreenFilterPointId);
}

// The point edits: sent only for a confirmed group and bank.
#define PELKO_PEQ_POINT_EDIT(Name)                                                             \
    void ConfigGroupPeqScreenActionHandler::handle(const Name##Action& action)                 \
    {                                                                                          \
        if (!screenGuards() || !canEditPeq())                                                  \
            return;                                                                            \
        sendEdit(*api, action);                                                                \
    }
// Each line defines one handler: SetEqFilterFrequency gives the handler for
// SetEqFilterFrequencyAction, and the action's type picks the sendEdit overload that converts the
// values. The filter is not changed here; its values are set when a point payload arrives.
PELKO_PEQ_POINT_EDIT(SetEqFilterFrequency)
PELKO_PEQ_POINT_EDIT(SetEqFilterGain)
PELKO_PEQ_POINT_EDIT(SetEqFilterQuality)
PELKO_PEQ_POINT_EDIT(SetEqFilterByPass)
PELKO_PEQ_POINT_EDIT(SetEqFilterType)
PELKO_PEQ_POINT_EDIT(SetEqFilterSlope)
PELKO_PEQ_POINT_EDIT(SetEqFilter)
#undef PELKO_PEQ_POINT_EDIT

// The block edits go to the id the action carries, guarded by the screen only.
#define PELKO_BLOCK_EDIT(Name, send)                                                           \
    void ConfigGroupPeqScreenActionHandler::handle(const Name##Action& action)                 \
    {                                                                                          \
        if (!screenGuards())                                                                   \
            return;                                                                            \
        send;                                                                                  \
    }
PELKO_BLOCK_EDIT(SetXOverFilterFrequency,
                 if (action.filter == AppConstants::KEY_CONFIGGROUP_XOVER_LP)
                     api->setXOverFilterLpFrequency(action.xOverFilterServerId, action.frequency);
                 else if (action.filter == AppConstants::KEY_CONFIGGROUP_XOVER_HP)
                     api->setXOverFilterHpFrequency(action.xOverFilterServerId, action.frequency))
PELKO_BLOCK_EDIT(SetXOverFilterType,
                 const auto type = quint16(findServerValueByKey(xOverTypeOptions, action.type));
                 if (action.filter == AppConstants::KEY_CONFIGGROUP_XOVER_LP)
                     api->setXOverFilterLpType(action.xOverFilterServerId, type);
                 else if (action.filter == AppConstants::KEY_CONFIGGROUP_XOVER_HP)
                     api->setXOverFilterHpType(action.xOverFilterServerId, type))
PELKO_BLOCK_EDIT(SetXOverFilterBypass, api->setXOverFilterBypass(action.xOverFilterServerId, action.bypass))
PELKO_BLOCK_EDIT(SetXOverFilterTrim, api->setXOverFilterTrim(action.xOverFilterServerId, action.trim))
PELKO_BLOCK_EDIT(SetXOverFilterPolarity, api->setXOverFilterPolarityInv(action.xOverFilterServerId, action.inverted))
PELKO_BLOCK_EDIT(SetPeakLimiterThreshold,
                 screenState->speakerSettingPeakLimiter()->setThreshold(action.threshold);
                 api->setPeakLimiterThreshold(action.peakLimiterServerId, action.threshold))
PELKO_BLOCK_EDIT(SetPeakLimiterByPass, api->setPeakLimiterBypass(action.peakLimiterServerId, action.byPass))
PELKO_BLOCK_EDIT(SetPeakLimiterAttack, api->setPeakLimiterAttack(action.peakLimiterServerId, action.attack))
PELKO_BLOCK_EDIT(SetPeakLimiterRelease, api->setPeakLimiterRelease(action.peakLimiterServerId, action.release))
PELKO_BLOCK_EDIT(ResetEq, api->flattenPeq(action.eqFilterBankId))
PELKO_BLOCK_EDIT(ResetXOverFilter, api->resetXOver(action.xOverFilterServerId))
PELKO_BLOCK_EDIT(ResetPeakLimiter, api->resetPeakLimiter(action.peakLimiterServerId))
PELKO_BLOCK_EDIT(SetEqBypass, api->setPEQFilterBankBypass(action.eqFilterBankId, action.bypass))
PELKO_BLOCK_EDIT(SetDelay, sendEdit(*api, action))
PELKO_BLOCK_EDIT(SetDelayUnit, sendEdit(*api, action))
PELKO_BLOCK_EDIT(SetDelayBypass, sendEdit(*api, action))
#undef PELKO_BLOCK_EDIT

void ConfigGroupPeqScreenActionHandler::handle(const XOverFilterAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    // Confirmed here as well as in updateXOverFilterFromPayload, because a foreign crossover must
    // not reach the delay link below. Confirming the same id twice therefore has to succeed both
    // times.
    if (!screenEventGuards() || !p || !screenState->speakerSettingXOver()->confirmXOverFilterServerId(p->getId()))
        return;
    updateXOverFilterFromPayload(*screenState->speakerSettingXOver(), *p);
    // The crossover's delay is found through the crossover.
    Delay& delay = *screenState->speakerSettingXOverDelay();
    // An unchanged delay id needs no work. If the crossover has lost its delay, linkDelay still
    // has to run: it gets has as false and clears the request without a read.
    if (p->getDelay() != delay.requestedDelayServerId())
        linkDelay(*api, delay, p->hasDelay(), p->getDelay());
}

void ConfigGroupPeqScreenActionHandler::handle(const PeakLimiterAddedOrChangedAction& action)
{
    // Needs no id check of its own, as the called function leaves when the limiter does not
    // confirm the payload's id.
    if (screenEventGuards() && action.payload())
        updatePeakLimiterFromPayload(*screenState->speakerSettingPeakLimiter(), *action.payload());
}

void ConfigGroupPeqScreenActionHandler::handle(const DelayAddedOrChangedAction& action)
{
    // Checked against the delay recorded through the crossover, so a delay that was not linked
    // there changes nothing.
    if (screenEventGuards() && action.payload())
        updateDelayFromPayload(*screenState->speakerSettingXOverDelay(), *action.payload());
}

} // namespace pelko::client
