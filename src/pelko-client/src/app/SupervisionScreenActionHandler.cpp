#include <pelko-client/app/Handlers.h>

#include <pelko-client/app/Api.h>

namespace pelko::client {

namespace {
constexpr double InputOffsetDb = 21.0;
constexpr double InputFloorDb = -40.0;
constexpr double OutputFloorDb = -50.0;
} // namespace

SupervisionScreenActionHandler::SupervisionScreenActionHandler(HandlerContext context)
    : ScreenBaseActionHandler(Screen::SUPERVISION, context)
{
}

void SupervisionScreenActionHandler::doEnterScreen()
{
    api->indexAmplifiers();
    api->indexAmplifierChannels();
}

void SupervisionScreenActionHandler::doLeaveScreen()
{
    screenState->reset();
    for (const auto& slot : entities()->all<AmplifierRackSlot>()) {
        slot->setSupervisionDetailsId(QUuid());
        slot->setSupervisionChannelADetailsId(QUuid());
        slot->setSupervisionChannelBDetailsId(QUuid());
    }
    entities()->detachAll<SupervisionAmplifierChannelDetail>();
    entities()->detachAll<SupervisionAmplifierDetail>();
}

QSharedPointer<SupervisionAmplifierDetail>
SupervisionScreenActionHandler::createAmplifierDetail(AmplifierRackSlot& slot) const
{
    if (!slot.supervisionDetailsId().isNull())
        return {};
    auto detail = getOrCreate<SupervisionAmplifierDetail>(QUuid::createUuid());
    slot.setSupervisionDetailsId(detail->getId());
    return detail;
}

QSharedPointer<SupervisionAmplifierChannelDetail>
SupervisionScreenActionHandler::createChannelDetail(AmplifierRackSlot& slot, int index) const
{
    if (index != 0 && index != 1)
        return {};
    const QUuid existing = index == 0 ? slot.supervisionChannelADetailsId() : slot.supervisionChannelBDetailsId();
    if (!existing.isNull())
        return {};
    auto detail = getOrCreate<SupervisionAmplifierChannelDetail>(QUuid::createUuid());
    if (index == 0)
        slot.setSupervisionChannelADetailsId(detail->getId());
    else
        slot.setSupervisionChannelBDetailsId(detail->getId());
    return detail;
}

void SupervisionScreenActionHandler::applyVuToChannelDetail(SupervisionAmplifierChannelDetail& detail,
                                                            const pelko::server::fbs::VuQBean& vu)
{
    if (!detail.confirmVuServerId(vu.getId()))
        return;
    const double input = vu.hasInputPeak() ? vu.getInputPeak() : vu.hasInput() ? vu.getInput() : InputFloorDb;
    detail.setInputVU(input + InputOffsetDb);
    detail.setOutputVU(vu.hasOutputPeak() ? vu.getOutputPeak() : vu.hasOutput() ? vu.getOutput() : OutputFloorDb);
    if (vu.hasImpedance())
        detail.setImpedance(vu.getImpedance());
    if (vu.hasImpedanceValid())
        detail.setImpedanceValid(vu.getImpedanceValid());
}

SupervisionAmplifierChannelDetail* SupervisionScreenActionHandler::channelDetailWhere(
    const std::function<bool(SupervisionAmplifierChannelDetail*)>& predicate) const
{
    return entities()->findFirst<SupervisionAmplifierChannelDetail>(predicate).data();
}

void SupervisionScreenActionHandler::handle(const SwitchToSupervisionScreenAction&)
{
    if (!standardGuards())
        return;
    switchToScreen(Screen::SUPERVISION, false);
}

void SupervisionScreenActionHandler::handle(const AmplifierAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    AmplifierRackSlot* slot = rackSlotByAmplifierId(p->getId());
    if (!slot)
        return;
    auto detail = createAmplifierDetail(*slot);
    if (!detail)
        return;
    detail->setPreset(p->getPresetSlot());
    detail->requestAmplifierErrorFlagsServerId(p->getErrorFlags());
    api->getAmplifierErrorFlags(p->getErrorFlags());
}

void SupervisionScreenActionHandler::handle(const AmplifierChannelAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    AmplifierRackSlot* slot = rackSlotByChannelId(p->getId());
    if (!slot)
        return;
    auto detail = createChannelDetail(*slot, int(p->getIndex()));
    if (!detail)
        return;
    detail->setAmplifierChannelServerId(p->getId());
    detail->setInputRouting(p->getInputRouting());
    detail->setSpeakerSettingName(p->getSpeakerSettingEdited() ? QStringLiteral("edited")
                                                               : p->getSpeakerSettingsName());
    detail->requestVuServerId(p->getVu());
    api->getVu(p->getVu());
    detail->requestRelativeFaderServerId(p->getFader());
    api->getRelativeFader(p->getFader());
    detail->requestPeqBankServerId(p->getPeq());
    api->getPEQFilterBank(p->getPeq());
    detail->requestGeqBankServerId(p->getGeq());
    api->getGEQFilterBank(p->getGeq());
    detail->requestDelayServerId(p->getDelay());
    api->getDelay(p->getDelay());
    detail->requestAmplifierChannelErrorFlagsServerId(p->getErrorFlags());
    api->getAmplifierChannelErrorFlags(p->getErrorFlags());
}

void SupervisionScreenActionHandler::handle(const VuAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    if (auto* detail = channelDetailByVuId(p->getId()))
        applyVuToChannelDetail(*detail, *p);
}

void SupervisionScreenActionHandler::handle(const RelativeFaderAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedRelativeFaderServerId() == id; })) {
        detail->setGain(p->getGain());
        detail->setMute(p->getMute());
    }
}

void SupervisionScreenActionHandler::handle(const PEQFilterBankAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedPeqBankServerId() == id; }))
        detail->setPeqActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const GEQFilterBankAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedGeqBankServerId() == id; }))
        detail->setGeqActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const DelayAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    const QUuid id = p->getId();
    if (auto* detail = channelDetailWhere([&id](auto* d) { return d->requestedDelayServerId() == id; }))
        detail->setDelayActive(p->getActive());
}

void SupervisionScreenActionHandler::handle(const AmplifierErrorFlagsAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    SupervisionAmplifierDetail* detail = amplifierDetailByErrorFlagsId(p->getId());
    if (!detail)
        return;
    detail->confirmAmplifierErrorFlagsServerId(p->getId());
    detail->setProtectFlag(p->hasProtect() && p->getProtect());
    detail->setGpi1StateFlag(p->hasGpi1state() && p->getGpi1state());
    detail->setGpi2StateFlag(p->hasGpi2state() && p->getGpi2state());
    detail->setUCWatchdogFlag(p->hasWatchdogReset() && p->getWatchdogReset());
}

void SupervisionScreenActionHandler::handle(const AmplifierChannelErrorFlagsAddedOrChangedAction& action)
{
    const auto* p = action.payload();
    if (!screenEventGuards() || !p)
        return;
    SupervisionAmplifierChannelDetail* d = channelDetailByErrorFlagsId(p->getId());
    if (!d)
        return;
    d->confirmAmplifierChannelErrorFlagsServerId(p->getId());
    d->setClipFlag(p->hasClip() && p->getClip());
    d->setInputPilotFlag(p->hasInputpilot() && p->getInputpilot());
    d->setLimitAmpFlag(p->hasLimitamp() && p->getLimitamp());
    d->setLimitPeakFlag(p->hasLimitpeak() && p->getLimitpeak());
    d->setLimitPowerFlag(p->hasLimitpower() && p->getLimitpower());
    d->setLimitSpeakerFlag(p->hasLimitspeaker() && p->getLimitspeaker());
    d->setLimitVoltageFlag(p->hasLimitvoltage() && p->getLimitvoltage());
    d->setOpenFlag(p->hasOpenFlag() && p->getOpenFlag());
    d->setShortFlag(p->hasShortFlag() && p->getShortFlag());
    d->setLimitSummaryFlag(d->limitAmpFlag() || d->limitPeakFlag() || d->limitPowerFlag() || d->limitSpeakerFlag()
                           || d->limitVoltageFlag());
}

} // namespace pelko::client
