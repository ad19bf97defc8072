/*
 * Mirrors the server's processing blocks (equalizers, crossover, limiter, delay, fader and VU)
 * into the entities a screen shows, and sends edits back. A link function records the wanted
 * server id on the entity and sends a read when that id is new. The answer goes to the matching
 * update function, which first asks the entity to confirm the payload's id and changes no values
 * if it refuses. Equalizers need a second round: the bank names its points, these are read
 * separately, and a point's payload finds its filter by server id.
 */
#include <pelko-client/app/BlockViews.h>

#include <pelko-client/app/Api.h>
#include <pelko-client/app/OptionTables.h>
#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/VU.h>
#include <pelko-client/entity/XOverFilter.h>

#include <quibelclient-model/EntityContext.h>

namespace pelko::client {

namespace fbs = pelko::server::fbs;
using limits::clamp;

namespace {

constexpr int GeqBands = 31;
constexpr double LimiterThresholdDefault = 15.0;
// Added to input levels but not to output levels: an input of -30 reaches the VU as -9.
constexpr double InputOffsetDb = 21.0;

// Records the id the view asks for; true when a read should go out.
template <typename Request>
bool recordLink(bool has, const QUuid& id, const QUuid& requested, Request request)
{
    // An absent link and a null id count as the same case from here on.
    const QUuid wanted = has ? id : QUuid();
    if (wanted.isNull()) {
        // The link is gone: the old request is replaced by null and there is nothing to read.
        request(QUuid());
        return false;
    }
    // A payload that repeats the link already asked for must not start another read.
    if (requested == wanted)
        return false;
    request(wanted);
    return true;
}

EqualizerFilter* filterByServerId(quibel::client::EntityContext& context, const QUuid& id)
{
    // Searches the whole context, not one equalizer's list. The plain pointer is null when no
    // filter carries the id, and stays valid only while something else, such as the context, holds
    // the filter.
    return context.findFirst<EqualizerFilter>([&id](EqualizerFilter* f) { return f->eqFilterServerId() == id; }).data();
}

} // namespace

void linkPeqFilterBank(const Api& api, Equalizer& equalizer, bool has, const QUuid& id)
{
    // The id can be read as it is, because true from recordLink means that has is set and id is
    // not null.
    if (recordLink(has, id, equalizer.requestedEqBankServerId(), [&](const QUuid& u) { equalizer.requestEqBankServerId(u); }))
        api.getPEQFilterBank(id);
}

void linkGeqFilterBank(const Api& api, Equalizer& equalizer, bool has, const QUuid& id)
{
    // Both kinds of bank share the equalizer's one request slot, so linking a graphic bank
    // replaces a parametric one, and the reverse.
    if (recordLink(has, id, equalizer.requestedEqBankServerId(), [&](const QUuid& u) { equalizer.requestEqBankServerId(u); }))
        api.getGEQFilterBank(id);
}

void linkVu(const Api& api, VU& vu, bool has, const QUuid& id)
{
    if (recordLink(has, id, vu.requestedVuServerId(), [&](const QUuid& u) { vu.requestVuServerId(u); }))
        api.getVu(id);
}

void linkRelativeFader(const Api& api, RelativeFader& fader, bool has, const QUuid& id)
{
    if (recordLink(has, id, fader.requestedRelativeFaderServerId(),
                   [&](const QUuid& u) { fader.requestRelativeFaderServerId(u); })) {
        // Runs only when the id changes: the previous fader's gain is wiped until the read below
        // brings the new one.
        fader.setGainFromServer(0.0, true);
        api.getRelativeFader(id);
    }
}

void linkDelay(const Api& api, Delay& delay, bool has, const QUuid& id)
{
    if (recordLink(has, id, delay.requestedDelayServerId(), [&](const QUuid& u) { delay.requestDelayServerId(u); })) {
        api.getDelay(id);
        api.indexSystemSettings();
    }
}

void updateEqualizerFromPeqFilterBank(quibel::client::EntityContext& context, const Api& api, Equalizer& equalizer,
                                      const fbs::PEQFilterBankQBean& bank)
{
    if (!equalizer.confirmEqBankServerId(bank.getId()))
        return;
    // Set before the points are read, since their effective bypass is worked out from it when
    // their payloads arrive.
    equalizer.setBypassFromServer(bank.getBypass(), false);
    equalizer.clearEqualizerFilters();
    equalizer.setShow(false);
    const QList<QUuid> points = bank.getEq();
    for (int i = 0; i < points.size(); ++i) {
        const QUuid& pointId = points.at(i);
        // Filters stay attached after the list is cleared, so a point seen before gets its old
        // filter back.
        QSharedPointer<EqualizerFilter> filter =
            context.findFirst<EqualizerFilter>([&pointId](EqualizerFilter* f) { return f->eqFilterServerId() == pointId; });
        if (!filter) {
            // The entity id is made by the client and is what the equalizer's list is given; the
            // server's point id is kept beside it for matching payloads. The index counts from 1,
            // and a filter found again keeps the one it had.
            filter = EqualizerFilter::create(QUuid::createUuid());
            filter->setIndex(i + 1);
            filter->setEqFilterServerId(pointId);
            context.attach(filter);
        }
        equalizer.addEqualizerFilter(&context, filter->getId());
        // The bank carries point ids but no point values, so known points are read again too.
        // Their payloads also bring the effective bypass up to date after the bank's bypass has
        // changed.
        api.getPEQFilterPoint(pointId);
        // Banks arrive again and again; the filter needs this connection only once.
        QObject::connect(filter.data(), &EqualizerFilter::serverValueDelayTimeout, &equalizer,
                         &Equalizer::requestRefresh, Qt::UniqueConnection);
    }
    equalizer.setShow(true);
    equalizer.requestRefresh();
}

void updateEqualizerFilterFromPeqPoint(const Equalizer& equalizer, EqualizerFilter& filter,
                                       const fbs::PEQFilterPointQBean& point)
{
    // Type and slope are each kept in two forms taken from one server value, a bode plot type and
    // an option key, so both must be set together.
    filter.setTypeFromServer(findBodeplotTypeByServerValue(peqTypeOptions, point.getEqtype()), false);
    filter.setTypeKey(findKeyByServerValue(peqTypeOptions, point.getEqtype()));
    filter.setSlopeFromServer(findBodeplotTypeByServerValue(peqSlopeOptions, point.getSlope()), false);
    filter.setSlopeKey(findKeyByServerValue(peqSlopeOptions, point.getSlope()));
    filter.setBypassFilterFromServer(point.getBypass(), false);
    // The point's own bypass and the effective one are kept apart: a point with bypass off in a
    // bypassed bank stores false above and true here.
    filter.setBypass(point.getBypass() || equalizer.bypass());
    filter.setFreqFromServer(clamp(point.getFrequency(), limits::FrequencyMin, limits::FrequencyMax), false);
    filter.setGainFromServer(clamp(point.getGain(), limits::PeqGainMin, limits::PeqGainMax), false);
    filter.setQualityFromServer(point.getQuality(), false);
    filter.setVisible(true);
    // The label is one above the server's index: index 0 is shown as 1.
    filter.setLabel(QString::number(point.getIndex() + 1));
    filter.setErrorFlag(!point.getConsistent());
}

void updateEqualizerFromPeqFilterPoint(quibel::client::EntityContext& context, Equalizer& equalizer,
                                       const fbs::PEQFilterPointQBean& point)
{
    // Until a bank has created a filter with this id, the point's payload is dropped; the read
    // sent along with the bank fetches it again.
    EqualizerFilter* filter = filterByServerId(context, point.getId());
    if (!filter)
        return;
    updateEqualizerFilterFromPeqPoint(equalizer, *filter, point);
    equalizer.requestRefresh();
}

void updateEqualizerFromGeqFilterBank(quibel::client::EntityContext& context, const Api& api, Equalizer& equalizer,
                                      const fbs::GEQFilterBankQBean& bank)
{
    if (!equalizer.confirmEqBankServerId(bank.getId()))
        return;
    const QList<QUuid> points = bank.getEq();
    // Points and filters are paired by position below, so both lists must hold exactly 31 entries.
    if (points.size() != GeqBands)
        return;
    // The server reports enabled, the equalizer stores bypassed: true from getEnable() gives a
    // bypass of false.
    equalizer.setBypassFromServer(!bank.getEnable(), false);
    QList<QSharedPointer<EqualizerFilter>> filters;
    for (auto row : equalizer.getEqualizerFilters()) {
        // A row without a filter is left out, so the count falls short of 31 and the whole set is
        // rebuilt.
        if (auto filter = row.get())
            filters.append(filter);
    }
    const bool created = filters.size() != GeqBands;
    if (created) {
        // Empty, or left by another kind of bank: the 31 bands are made anew.
        equalizer.setShow(false);
        equalizer.clearEqualizerFilters();
        filters.clear();
        for (int i = 0; i < GeqBands; ++i) {
            auto filter = EqualizerFilter::create(QUuid::createUuid());
            filter->setIndex(i + 1);
            filter->setEqFilterServerId(QUuid());
            context.attach(filter);
            equalizer.addEqualizerFilter(&context, filter->getId());
            filters.append(filter);
        }
        equalizer.setShow(true);
    }
    const int bodeplotType = findBodeplotTypeByServerValue(qModeOptions, bank.getType());
    for (int i = 0; i < GeqBands; ++i) {
        EqualizerFilter& filter = *filters.at(i);
        const QUuid& pointId = points.at(i);
        // Has to look at the old id before it is overwritten below. In a kept set, only changed
        // points are read: one new id among the 31 sends one read.
        if (created || filter.eqFilterServerId() != pointId)
            api.getGEQFilterPoint(pointId);
        filter.setEqFilterServerId(pointId);
        // Quality and type belong to the whole graphic bank, so the bands all get the same values
        // and point payloads leave them alone.
        filter.setQualityFromServer(bank.getQuality(), false);
        filter.setTypeFromServer(bodeplotType, false);
        // Worked out again here because an unchanged point is not read: when the bank becomes
        // bypassed, a band with its own bypass off must still turn to true.
        filter.setBypass(equalizer.bypass() || filter.bypassFilter());
    }
    equalizer.requestRefresh();
}

void updateEqualizerFilterFromGeqPoint(const Equalizer& equalizer, EqualizerFilter& filter,
                                       const fbs::GEQFilterPointQBean& point)
{
    filter.setBypassFilterFromServer(point.getBypass(), false);
    filter.setBypass(point.getBypass() || equalizer.bypass());
    filter.setFreqFromServer(clamp(point.getFrequency(), limits::FrequencyMin, limits::FrequencyMax), false);
    filter.setGainFromServer(clamp(point.getGain(), limits::GeqGainMin, limits::GeqGainMax), false);
    filter.setVisible(true);
    filter.setLabel(QString::number(point.getIndex() + 1));
}

void updateEqualizerFromGeqFilterPoint(quibel::client::EntityContext& context, Equalizer& equalizer,
                                       const fbs::GEQFilterPointQBean& point)
{
    EqualizerFilter* filter = filterByServerId(context, point.getId());
    if (!filter)
        return;
    updateEqualizerFilterFromGeqPoint(equalizer, *filter, point);
    equalizer.requestRefresh();
}

void updateXOverFilterFromPayload(XOverFilter& xover, const fbs::XOverFilterQBean& payload)
{
    if (!xover.confirmXOverFilterServerId(payload.getId()))
        return;
    // Low-pass and high-pass share one option table. Index and text come from the same server
    // value and have to change together.
    xover.setHpTypeFromServer(findIndexByServerValue(xOverTypeOptions, payload.getHpType()), false);
    xover.setHpTypeText(findKeyByServerValue(xOverTypeOptions, payload.getHpType()));
    xover.setLpTypeFromServer(findIndexByServerValue(xOverTypeOptions, payload.getLpType()), false);
    xover.setLpTypeText(findKeyByServerValue(xOverTypeOptions, payload.getLpType()));
    xover.setLpFrequencyFromServer(clamp(payload.getLpFrequency(), limits::FrequencyMin, limits::FrequencyMax), false);
    xover.setHpFrequencyFromServer(clamp(payload.getHpFrequency(), limits::FrequencyMin, limits::FrequencyMax), false);
    xover.setBypassFromServer(payload.getBypass(), false);
    xover.setTrimFromServer(payload.getTrim(), false);
    xover.setPolarityInvertedFromServer(payload.getPolarityInv(), false);
    xover.requestRefresh();
}

void updatePeakLimiterFromPayload(PeakLimiter& limiter, const fbs::PeakLimiterQBean& payload)
{
    if (!limiter.confirmPeakLimiterServerId(payload.getId()))
        return;
    // Missing fields fall back to fixed values: 15 for the threshold, 0 for attack and release,
    // off for bypass.
    limiter.setThresholdFromServer(payload.hasThresholdVpk() ? payload.getThresholdVpk() : LimiterThresholdDefault,
                                   false);
    limiter.setAttackFromServer(payload.hasAttack() ? payload.getAttack() : 0.0, false);
    limiter.setReleaseFromServer(payload.hasRelease() ? payload.getRelease() : 0.0, false);
    limiter.setBypassFromServer(payload.hasBypass() && payload.getBypass(), false);
    // A missing field raises the error flag, as the inner test is then false. The relative fader
    // does the reverse and takes a missing flag as consistent.
    limiter.setErrorFlag(!(payload.hasConsistent() && payload.getConsistent()));
    limiter.requestRefresh();
}

void updateDelayFromPayload(Delay& delay, const fbs::DelayQBean& payload)
{
    if (!delay.confirmDelayServerId(payload.getId()))
        return;
    delay.setDelayMaxValue(payload.getMaxDelay());
    delay.setDelayFromServer(payload.getDelay(), false);
    delay.setDelayBypassFromServer(payload.getBypass(), false);
    delay.setDelayUnits(optionKeys(delayUnitOptions));
    // Looked up in the same table as the list of units above, so the two match.
    delay.setDelayUnit(findKeyByServerValue(delayUnitOptions, quint16(payload.getUnit())));
}

void updateRelativeFaderFromPayload(RelativeFader& fader, const fbs::RelativeFaderQBean& payload)
{
    if (!fader.confirmRelativeFaderServerId(payload.getId()))
        return;
    fader.setGainFromServer(payload.getGain(), false);
    fader.setGainConsistent(payload.hasGainConsistent() ? payload.getGainConsistent() : true);
    // Starts empty, so a payload without children gains removes the ticks of an earlier one.
    QList<double> ticks;
    if (payload.hasChildrenGains()) {
        for (double gain : payload.getChildrenGains())
            ticks.append(clamp(gain, limits::TickMin, limits::TickMax));
    }
    fader.setGainTicks(ticks);
    fader.setMuteFromServer(payload.getMute(), false);
    fader.setMuteConsistent(payload.hasMuteConsistent() ? payload.getMuteConsistent() : true);
}

void updateVuFromPayload(VU& vu, const fbs::VuQBean& payload)
{
    if (!vu.confirmVuServerId(payload.getId()))
        return;
    // The peak is preferred, then the plain level, then the meter's minimum: with no peak and an
    // input of -40, the VU gets -40 + 21 = -19.
    const double input = payload.hasInputPeak() ? payload.getInputPeak()
                         : payload.hasInput()   ? payload.getInput()
                                                : vu.inputMin();
    vu.setInput(input + InputOffsetDb);
    vu.setOutput(payload.hasOutputPeak() ? payload.getOutputPeak()
                 : payload.hasOutput()   ? payload.getOutput()
                                         : vu.outputMin());
    vu.setOutputClip(payload.hasOutputClip() && payload.getOutputClip());
    vu.setInputClip(payload.hasInputClip() && payload.getInputClip());
}

void sendControlGroupGain(const Api& api, RelativeFader& fader, double gain)
{
    // Dropped while a newly linked fader is unconfirmed, as its real gain has not arrived yet.
    if (fader.isRelativeFaderServerIdConfirmPending())
        return;
    fader.setGain(gain);
    api.setRelativeFaderGain(fader.relativeFaderServerId(), gain);
}

void sendControlGroupMute(const Api& api, RelativeFader& fader, bool mute)
{
    if (fader.isRelativeFaderServerIdConfirmPending())
        return;
    fader.setMute(mute);
    api.setRelativeFaderMute(fader.relativeFaderServerId(), mute);
}

void sendEdit(const Api& api, const SetEqFilterFrequencyAction& a)
{
    // Held to the same limits as incoming frequencies, then narrowed to the float that is sent.
    api.setPEQFilterPointFrequency(a.eqFilterId, float(clamp(a.frequency, limits::FrequencyMin, limits::FrequencyMax)));
}

void sendEdit(const Api& api, const SetEqFilterGainAction& a)
{
    api.setPEQFilterPointGain(a.eqFilterId, float(clamp(a.gain, limits::PeqGainMin, limits::PeqGainMax)));
}

void sendEdit(const Api& api, const SetEqFilterQualityAction& a)
{
    api.setPEQFilterPointQuality(a.eqFilterId, float(a.quality));
}

void sendEdit(const Api& api, const SetEqFilterByPassAction& a)
{
    api.setPEQFilterPointBypass(a.eqFilterId, a.byPass);
}

void sendEdit(const Api& api, const SetEqFilterTypeAction& a)
{
    // The action names the type by its option key; the table turns it back into the server's
    // number, the reverse of the lookup for incoming points.
    api.setPEQFilterPointEqType(a.eqFilterId, quint16(findServerValueByKey(peqTypeOptions, a.filterTypeKey)));
}

void sendEdit(const Api& api, const SetEqFilterSlopeAction& a)
{
    api.setPEQFilterPointSlope(a.eqFilterId, quint16(findServerValueByKey(peqSlopeOptions, a.filterSlopeKey)));
}

void sendEdit(const Api& api, const SetEqFilterAction& a)
{
    // One call carries all three values, so a combined change does not go out as separate edits.
    api.setPEQFilterPoint(a.eqFilterId, float(a.frequency), float(a.gain), float(a.quality));
}

void sendEdit(const Api& api, const SetDelayAction& a)
{
    api.setDelay(a.delayServerId, float(a.value));
}

void sendEdit(const Api& api, const SetDelayUnitAction& a)
{
    api.setDelayUnit(a.delayServerId, quint16(findServerValueByKey(delayUnitOptions, a.key)));
}

void sendEdit(const Api& api, const SetDelayBypassAction& a)
{
    api.setDelayBypass(a.delayServerId, a.bypass);
}

} // namespace pelko::client
