// The configuration-group, speaker-setting, control-group, operate and operate-equaliser
// handlers at the Hux boundary, with the other handlers in front of and behind them as in the
// product.

#include "HandlerFixture.h"

#include <pelko-client/app/BlockViews.h>
#include <pelko-client/entity/ConfigGroupTab.h>
#include <pelko-client/entity/ControlGroupTab.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/OperateScreenSystemPreset.h>

using namespace handlertest;

namespace {

QUuid newId()
{
    return QUuid::createUuid();
}

// Builds the text the tests compare with describe(): the resource, one space and the uuid without
// braces. A request for a whole list has the bare resource as its text.
QString target(const QString& resource, const QUuid& id)
{
    return resource + QLatin1Char(' ') + id.toString(QUuid::WithoutBraces);
}

// Workflow requests are told apart by their path, so the expected text is the workflow resource, a
// space and a path such as "/flattenPeq".
QString workflow(const char* path)
{
    return AppConstants::RESOURCE_WORKFLOW + QLatin1Char(' ') + QLatin1String(path);
}

// The payload is verified before a bean is made from it. A payload of another type or a damaged
// one gives null, which is why callers assert on the result before they read it.
template <typename Bean>
QSharedPointer<Bean> decode(const apitest::SeenRequest& request)
{
    if (!Bean::verify(request.payload))
        return {};
    return Bean::create(reinterpret_cast<const std::uint8_t*>(request.payload.constData()));
}

// The one request sent since the last read, decoded; null when there was not exactly one.
template <typename Bean>
QSharedPointer<Bean> onlyRequest(Scenario& s, const QString& expected)
{
    // Reading takes the requests out of the scenario, so a later check sees just what was sent
    // after this point.
    const auto seen = s.requests();
    if (seen.size() != 1 || describe(seen.front()) != expected) {
        // This failure does not stop the test by itself; the null returned below lets the caller's
        // ASSERT_TRUE do that.
        ADD_FAILURE() << "expected one request " << expected.toStdString() << ", got " << seen.size();
        return {};
    }
    return decode<Bean>(seen.front());
}

// The bank carries the ids of its points and not their values. Gains and frequencies travel in
// separate point events.
QByteArray peqBank(const QUuid& id, const QList<QUuid>& points, bool bypass = false)
{
    auto p = fbs::PEQFilterBankQBean::create();
    p->setId(id);
    p->setEq(points);
    p->setBypass(bypass);
    return p->toByteArray();
}

// A graphic bank says enable where a parametric one says bypass, so enable false has to show up as
// bypass true.
QByteArray geqBank(const QUuid& id, const QList<QUuid>& points, bool enable = true)
{
    auto p = fbs::GEQFilterBankQBean::create();
    p->setId(id);
    p->setEq(points);
    p->setEnable(enable);
    p->setType(2);
    p->setQuality(1.5);
    return p->toByteArray();
}

// Each id is fresh, so two lists made by separate calls share no point or band.
QList<QUuid> newIds(int count)
{
    QList<QUuid> out;
    for (int i = 0; i < count; ++i)
        out << newId();
    return out;
}

QByteArray fader(const QUuid& id, double gain)
{
    auto p = fbs::RelativeFaderQBean::create();
    p->setId(id);
    p->setGain(gain);
    return p->toByteArray();
}

QByteArray meter(const QUuid& id)
{
    auto p = fbs::VuQBean::create();
    p->setId(id);
    p->setInput(-30.0);
    return p->toByteArray();
}

// Unit 2 is the value that the delay-mode test later expects to read as "s".
QByteArray delay(const QUuid& id)
{
    auto p = fbs::DelayQBean::create();
    p->setId(id);
    p->setUnit(2);
    return p->toByteArray();
}

// The ids of a configuration group and its three blocks are drawn once, when the object is made.
// Events built from one object therefore describe the same group and blocks, while index, label
// and channels can differ from event to event.
struct Config {
    QUuid id = newId(), peq = newId(), xover = newId(), limiter = newId();
    QByteArray event(int index, const QString& label = QStringLiteral("Group"), const QList<QUuid>& selected = {},
                     const QList<QUuid>& available = {}) const
    {
        auto p = fbs::ConfigGroupQBean::create();
        p->setId(id);
        p->setIndex(index);
        p->setLabel(label);
        p->setPeq(peq);
        p->setXover(xover);
        p->setPeakLimiter(limiter);
        p->setSelected(selected);
        p->setAvailable(available);
        return p->toByteArray();
    }
};

// A control group with fixed ids for itself and its five blocks, so that several events can
// describe the same group. Tests use the block ids to answer the requests that the group's event
// sets off.
struct Control {
    QUuid id = newId(), fader = newId(), vu = newId(), delay = newId(), peq = newId(), geq = newId();
    // Returns the bean and not its bytes, so a test can change more fields before sending. The
    // default for selected is evaluated at each call: it is one channel with a new id, which makes
    // the channel count 1. Pass an empty list for a group without channels.
    QSharedPointer<fbs::ControlGroupQBean> bean(int index, const QList<QUuid>& selected = {newId()}) const
    {
        auto p = fbs::ControlGroupQBean::create();
        p->setId(id);
        p->setIndex(index);
        p->setLabel(QStringLiteral("Control ") + QString::number(index));
        p->setFader(fader);
        p->setVu(vu);
        p->setDelay(delay);
        p->setPeq(peq);
        p->setGeq(geq);
        p->setSelected(selected);
        return p;
    }
    QByteArray event(int index, const QList<QUuid>& selected = {newId()}) const
    {
        return bean(index, selected)->toByteArray();
    }
};

// The speaker-setting screen open for a group whose bank holds one point, all confirmed.
struct SpeakerSetting {
    Scenario s;
    Config group;
    QUuid point = newId();
    QSharedPointer<ConfigGroupPeqScreenState> state;

    // With confirmBank false the group is known but its bank has not arrived, which is the state
    // the pending-bank test needs.
    explicit SpeakerSetting(bool confirmBank = true)
    {
        s.loadedProject();
        state = s.entities.getByAlias<ConfigGroupPeqScreenState>(ConfigGroupPeqScreenState::ALIAS);
        // The switch has to come before the events: it makes the screen ask for this group, and
        // the group's event in turn names the bank that the next event confirms.
        s.dispatcher.dispatch(SwitchToConfigGroupPeqScreenAction(group.id, QStringLiteral("peq")));
        s.changed(AppConstants::RESOURCE_CONFIGGROUP, group.id, group.event(1));
        if (confirmBank)
            s.changed(AppConstants::RESOURCE_PEQFILTERBANK, group.peq, peqBank(group.peq, {point}));
        // Drops the requests made while loading, so that a test's first read holds its own edits
        // alone.
        s.requests();
    }
};

} // namespace

TEST(ConfigGroupPeqScreenHandler, LoadingAskForTheGroupThenItsBlocks)
{
    Scenario s;
    s.loadedProject();
    const Config group;
    // The mode hint is passed through as given and read back from the state below.
    s.dispatcher.dispatch(SwitchToConfigGroupPeqScreenAction(group.id, QStringLiteral("xover")));
    auto state = s.entities.getByAlias<ConfigGroupPeqScreenState>(ConfigGroupPeqScreenState::ALIAS);
    EXPECT_EQ(s.app->activeScreen(), Screen::CONFIGGROUPPEQ);
    EXPECT_EQ(state->modeHint(), QStringLiteral("xover"));
    EXPECT_EQ(state->getXOverFilterTypes().size(), 18);
    // The group goes out alone because the ids of its blocks are not known until its event
    // arrives.
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_CONFIGGROUP, group.id)}));
    s.changed(AppConstants::RESOURCE_CONFIGGROUP, group.id, group.event(1, QStringLiteral("Tops")));
    EXPECT_EQ(state->label(), QStringLiteral("Tops"));
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_PEQFILTERBANK, group.peq),
                                             target(AppConstants::RESOURCE_XOVERFILTER, group.xover),
                                             target(AppConstants::RESOURCE_PEAKLIMITER, group.limiter)}));
    // The crossover brings its delay.
    const QUuid xoverDelay = newId();
    auto x = fbs::XOverFilterQBean::create();
    x->setId(group.xover);
    x->setDelay(xoverDelay);
    // 5 Hz lies below the range shown, so the view is expected to hold 20 Hz.
    x->setHpFrequency(5.0);
    s.changed(AppConstants::RESOURCE_XOVERFILTER, group.xover, x->toByteArray());
    EXPECT_DOUBLE_EQ(state->speakerSettingXOver()->hpFrequency(), 20.0);
    EXPECT_EQ(s.requestTexts(),
              QStringList({target(AppConstants::RESOURCE_DELAY, xoverDelay), AppConstants::RESOURCE_SYSTEMSETTING}));
    // Switching to the shown group again loads it again, hint kept.
    s.dispatcher.dispatch(SwitchToConfigGroupPeqScreenAction(group.id, QStringLiteral("xover")));
    EXPECT_EQ(state->modeHint(), QStringLiteral("xover"));
    // The label "Tops" is gone at once: the screen is cleared and waits for the group's next event
    // even though the id is the same.
    EXPECT_EQ(state->label(), QString());
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_CONFIGGROUP, group.id)}));
}

// Each case opens its own screen, sends one edit and checks the single request that leaves. An
// edit of one value is limited before sending: gain to -18 to 12 dB, frequency to 20 to 20000 Hz.
// Quality 50 passes unchanged, and so does gain 15 when the whole point is set in one action.
TEST(ConfigGroupPeqScreenHandler, PointEditsAreLimitedAsTheySend)
{
    struct Case {
        const char* name;
        std::function<void(quibel::client::ActionDispatcher&, const QUuid&)> act;
        std::function<void(const fbs::PEQFilterPointQBean&)> check;
    };
    // The first check also shows that an edit carries just the changed field: a gain edit leaves
    // frequency unset. An unknown type name is still sent, as type 0, instead of being dropped.
    const std::vector<Case> cases = {
        {"gain 15", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterGainAction(p, 15.0)); },
         [](const auto& b) { EXPECT_TRUE(b.hasGain()); EXPECT_DOUBLE_EQ(b.getGain(), 12.0); EXPECT_FALSE(b.hasFrequency()); }},
        {"gain -25", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterGainAction(p, -25.0)); },
         [](const auto& b) { EXPECT_DOUBLE_EQ(b.getGain(), -18.0); }},
        {"frequency 10", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterFrequencyAction(p, 10.0)); },
         [](const auto& b) { EXPECT_DOUBLE_EQ(b.getFrequency(), 20.0); }},
        {"frequency 25000", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterFrequencyAction(p, 25000.0)); },
         [](const auto& b) { EXPECT_DOUBLE_EQ(b.getFrequency(), 20000.0); }},
        {"quality 50", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterQualityAction(p, 50.0)); },
         [](const auto& b) { EXPECT_DOUBLE_EQ(b.getQuality(), 50.0); }},
        {"whole point, gain 15", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterAction(p, 100.0, 15.0, 2.0)); },
         [](const auto& b) { EXPECT_DOUBLE_EQ(b.getGain(), 15.0); EXPECT_DOUBLE_EQ(b.getFrequency(), 100.0); }},
        {"unknown type", [](auto& d, const QUuid& p) { d.dispatch(SetEqFilterTypeAction(p, QStringLiteral("??"))); },
         [](const auto& b) { EXPECT_TRUE(b.hasEqtype()); EXPECT_EQ(b.getEqtype(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen per case keeps the request list and the shown point free of the previous
        // edit.
        SpeakerSetting screen;
        c.act(screen.s.dispatcher, screen.point);
        const auto bean =
            onlyRequest<fbs::PEQFilterPointQBean>(screen.s, target(AppConstants::RESOURCE_PEQFILTERPOINT, screen.point));
        ASSERT_TRUE(bean);
        EXPECT_EQ(bean->getId(), screen.point);
        c.check(*bean);
    }
}

TEST(ConfigGroupPeqScreenHandler, TheServersAnswerShowsTheStoredGain)
{
    SpeakerSetting screen;
    Scenario& s = screen.s;
    s.dispatcher.dispatch(SetEqFilterGainAction(screen.point, 15.0));
    const auto sent =
        onlyRequest<fbs::PEQFilterPointQBean>(s, target(AppConstants::RESOURCE_PEQFILTERPOINT, screen.point));
    ASSERT_TRUE(sent);
    // The server stores what it got and publishes the point.
    auto stored = fbs::PEQFilterPointQBean::create();
    stored->setId(screen.point);
    stored->setIndex(0);
    // Taken from the decoded request and not from the action, so the round trip is 15 asked for,
    // 12 sent, 12 stored and 12 shown.
    stored->setGain(sent->getGain());
    stored->setFrequency(1000.0);
    // This is what clears the error flag; the point events in the BlockViews test leave it unset
    // and expect the flag to be raised.
    stored->setConsistent(true);
    s.changed(AppConstants::RESOURCE_PEQFILTERPOINT, screen.point, stored->toByteArray());
    auto filters = screen.state->speakerSettingPeq()->getEqualizerFilters();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_DOUBLE_EQ(filters[0].get()->gain(), 12.0);
    // The stored index 0 is shown as label "1": labels count from one.
    EXPECT_EQ(filters[0].get()->label(), QStringLiteral("1"));
    EXPECT_FALSE(filters[0].get()->errorFlag());
    EXPECT_TRUE(screen.state->speakerSettingPeq()->show());
}

// Edits and selection of a point are dropped until the bank's event has arrived. Bypass is an edit
// of the bank itself, addressed by the bank's id, so it goes out.
TEST(ConfigGroupPeqScreenHandler, WhileTheBankIsPendingOnlyBankEditsGo)
{
    SpeakerSetting screen(false);
    Scenario& s = screen.s;
    s.dispatcher.dispatch(SetEqFilterGainAction(screen.point, 3.0));
    s.dispatcher.dispatch(SelectEqFilterPointAction(screen.point));
    EXPECT_TRUE(s.requestTexts().isEmpty());
    s.dispatcher.dispatch(SetEqBypassAction(screen.group.peq, true));
    const auto bank = onlyRequest<fbs::PEQFilterBankQBean>(s, target(AppConstants::RESOURCE_PEQFILTERBANK, screen.group.peq));
    ASSERT_TRUE(bank);
    EXPECT_TRUE(bank->getBypass());
}

// The ids in these actions are fresh and match none of the group's blocks, which shows that the
// requests follow the action's id and not the id of the block on screen.
TEST(ConfigGroupPeqScreenHandler, BlockEditsGoToTheirIds)
{
    SpeakerSetting screen;
    Scenario& s = screen.s;
    const QUuid xover = newId(), limiter = newId(), delayId = newId();
    // "hp" is not "HP": nothing goes out.
    s.dispatcher.dispatch(SetXOverFilterTypeAction(xover, QStringLiteral("hp"), QStringLiteral("6 dB")));
    EXPECT_TRUE(s.requestTexts().isEmpty());
    // The pass kind picks the side and the name picks the code: "HP" with "Bessel 12" sets the
    // high-pass type to 10 and leaves the low-pass type unset in the message.
    s.dispatcher.dispatch(SetXOverFilterTypeAction(xover, QStringLiteral("HP"), QStringLiteral("Bessel 12")));
    auto x = onlyRequest<fbs::XOverFilterQBean>(s, target(AppConstants::RESOURCE_XOVERFILTER, xover));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->getHpType(), 10);
    EXPECT_FALSE(x->hasLpType());
    // An unknown unit name is not refused; it is sent as unit 1.
    s.dispatcher.dispatch(SetDelayUnitAction(delayId, QStringLiteral("parsec")));
    auto d = onlyRequest<fbs::DelayQBean>(s, target(AppConstants::RESOURCE_DELAY, delayId));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getUnit(), 1);
    // The threshold shows before the server answers.
    s.dispatcher.dispatch(SetPeakLimiterThresholdAction(limiter, 42.0));
    EXPECT_DOUBLE_EQ(screen.state->speakerSettingPeakLimiter()->threshold(), 42.0);
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_PEAKLIMITER, limiter)}));
    // Resetting a bank is asked for as one workflow, so no request per point is expected.
    s.dispatcher.dispatch(ResetEqAction(screen.group.peq));
    EXPECT_EQ(s.requestTexts(), QStringList({workflow("/flattenPeq")}));
    // Another screen active: nothing.
    s.dispatcher.dispatch(SwitchToRackScreenAction());
    // Clears away what the rack screen asked for on entry; otherwise the check for no requests
    // would fail on those.
    s.requests();
    s.dispatcher.dispatch(SetPeakLimiterThresholdAction(limiter, 10.0));
    EXPECT_TRUE(s.requestTexts().isEmpty());
}

// ---- the processing-block views ---------------------------------------------------------

namespace {

// Reads the connection count of a filter's signal; the member pointer is formed here, where
// the protected member may be named, and applied to the filter itself.
struct FilterSignals : EqualizerFilter {
    // The signal signature must match the declared one, since SIGNAL compares text. The member
    // pointer belongs to QObject, where receivers is declared, so it works on a plain
    // EqualizerFilter without a cast.
    static int delayTimeoutReceivers(const EqualizerFilter* filter)
    {
        return (filter->*(&FilterSignals::receivers))(SIGNAL(serverValueDelayTimeout()));
    }
};

// Drives the block-view functions directly on one equalizer, without a screen handler in between.
// The scenario supplies the entity context and the api, so the requests for points can still be
// read.
struct Views {
    Scenario s;
    QSharedPointer<Equalizer> equalizer = Equalizer::create();
    QUuid bank = newId();
    Views() { s.entities.attach(equalizer); }

    // Borrowed pointer, and the row is not checked: a test must know that the bank has produced
    // that many filters.
    EqualizerFilter* filter(int row) const { return equalizer->getEqualizerFilters()[row].get().data(); }
    void peq(const QList<QUuid>& points)
    {
        // Names the bank the equalizer is to show before the bank's payload is applied, as a
        // screen would once it knows the id.
        equalizer->requestEqBankServerId(bank);
        auto p = fbs::PEQFilterBankQBean::create(reinterpret_cast<const std::uint8_t*>(peqBank(bank, points).constData()));
        updateEqualizerFromPeqFilterBank(s.entities, s.api, *equalizer, *p);
    }
    void geq(const QList<QUuid>& points, bool enable = true)
    {
        // The same id is asked for at each call, so repeated calls stand for repeated events of
        // one bank and not for a change of bank.
        equalizer->requestEqBankServerId(bank);
        const QByteArray bytes = geqBank(bank, points, enable);
        auto p = fbs::GEQFilterBankQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
        updateEqualizerFromGeqFilterBank(s.entities, s.api, *equalizer, *p);
    }
};

} // namespace

// Feeds points beyond both ends of the range and one inside it. Gain 20 shows as 12 and -30 as
// -18, frequency 5 shows as 20 and 30000 as 20000, while quality has no limit here: 100 stays 100.
TEST(BlockViews, PointsAreShownWithinTheirLimits)
{
    Views v;
    const QUuid point = newId();
    v.peq({point});
    struct Case {
        double gain, frequency, quality;
        double shownGain, shownFrequency;
    };
    for (const Case& c : {Case{20, 5, 100, 12, 20}, Case{-30, 30000, 0.5, -18, 20000}, Case{-3, 1000, 2, -3, 1000}}) {
        auto p = fbs::PEQFilterPointQBean::create();
        p->setId(point);
        p->setGain(c.gain);
        p->setFrequency(c.frequency);
        p->setQuality(c.quality);
        // Type 3 is the one whose key reads "HS" in the check below.
        p->setEqtype(3);
        updateEqualizerFromPeqFilterPoint(v.s.entities, *v.equalizer, *p);
        EqualizerFilter* f = v.filter(0);
        EXPECT_DOUBLE_EQ(f->gain(), c.shownGain);
        EXPECT_DOUBLE_EQ(f->freq(), c.shownFrequency);
        EXPECT_DOUBLE_EQ(f->quality(), c.quality);
        EXPECT_EQ(f->typeKey(), QStringLiteral("HS"));
        // The events do not mark the point as consistent, and the filter reports that as an error.
        EXPECT_TRUE(f->errorFlag());
    }
    // A graphic band keeps to +-12 dB.
    Views g;
    // The bank needs its full 31 bands; a shorter one would leave no filter for the point event to
    // reach.
    const QList<QUuid> bands = newIds(31);
    g.geq(bands);
    auto band = fbs::GEQFilterPointQBean::create();
    band->setId(bands.at(4));
    band->setIndex(4);
    band->setGain(-15.0);
    updateEqualizerFromGeqFilterPoint(g.s.entities, *g.equalizer, *band);
    EXPECT_DOUBLE_EQ(g.filter(4)->gain(), -12.0);
    EXPECT_EQ(g.filter(4)->label(), QStringLiteral("5"));
}

// A band is asked for when its id is new to the equalizer. The steps are an incomplete bank, a
// full one, the same one again, one changed id and, last, a full bank over five parametric
// filters.
TEST(BlockViews, GraphicBanksAskOnlyForNewBands)
{
    Views v;
    QList<QUuid> bands = newIds(31);
    // 30 bands: nothing at all, not even the bypass.
    v.geq(bands.mid(0, 30), false);
    // The short bank came with enable false, so a bypass that is still off shows that none of it
    // was applied.
    EXPECT_FALSE(v.equalizer->bypass());
    EXPECT_EQ(v.equalizer->getEqualizerFilters().size(), 0);
    EXPECT_TRUE(v.s.requests().empty());
    v.geq(bands);
    EXPECT_EQ(v.s.requests().size(), 31u);
    EXPECT_EQ(v.equalizer->getEqualizerFilters().size(), 31);
    // Row 30 holds index 31: the rows count from zero and the shown index from one.
    EXPECT_EQ(v.filter(30)->index(), 31);
    v.geq(bands);
    EXPECT_TRUE(v.s.requests().empty());
    // One id out of 31 changes, so one request is expected and the other 30 filters keep what they
    // have.
    bands[2] = newId();
    v.geq(bands, false);
    EXPECT_EQ(v.s.requestTexts(), QStringList({target(AppConstants::RESOURCE_GEQFILTERPOINT, bands[2])}));
    // Enable false is turned into bypass on the equalizer, and the filters take it over as well.
    EXPECT_TRUE(v.equalizer->bypass());
    EXPECT_TRUE(v.filter(0)->bypass());
    EXPECT_EQ(v.filter(0)->type(), 6); // proportional
    // Filters of another kind of bank are replaced by 31 bands.
    Views mixed;
    mixed.peq(newIds(5));
    // The five parametric points have asked for their values; without this read they would be
    // counted with the 31 bands.
    mixed.s.requests();
    mixed.geq(bands);
    EXPECT_EQ(mixed.equalizer->getEqualizerFilters().size(), 31);
    EXPECT_EQ(mixed.s.requests().size(), 31u);
}

// Ten events for the same three points must leave three filters with one connection each. If each
// event connected again, the count would reach ten and one timeout would be handled ten times.
TEST(BlockViews, ParametricBanksConnectEachFilterOnce)
{
    Views v;
    const QList<QUuid> points = newIds(3);
    for (int i = 0; i < 10; ++i)
        v.peq(points);
    ASSERT_EQ(v.equalizer->getEqualizerFilters().size(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(FilterSignals::delayTimeoutReceivers(v.filter(row)), 1) << row;
    EXPECT_EQ(v.filter(2)->index(), 3);
    // Every event asks for every point again.
    EXPECT_EQ(v.s.requests().size(), 30u);
    EXPECT_EQ(v.s.entities.all<EqualizerFilter>().size(), 3);
}

// Payloads that hold little more than an id show what the views fall back on: threshold 15, gain
// 0, and meter levels derived from the meter's own minimum.
TEST(BlockViews, LimiterFaderAndMeterDefaults)
{
    Scenario s;
    auto limiter = PeakLimiter::create();
    const QUuid limiterId = newId();
    limiter->requestPeakLimiterServerId(limiterId);
    auto l = fbs::PeakLimiterQBean::create();
    l->setId(limiterId);
    updatePeakLimiterFromPayload(*limiter, *l);
    EXPECT_DOUBLE_EQ(limiter->threshold(), 15.0);
    // The limiter's payload says nothing about consistency, and that counts as an error here.
    EXPECT_TRUE(limiter->errorFlag());

    auto fader = RelativeFader::create();
    const QUuid faderId = newId();
    linkRelativeFader(s.api, *fader, true, faderId);
    EXPECT_DOUBLE_EQ(fader->gain(), 0.0);
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_RELATIVEFADER, faderId)}));
    // A second link to the same id finds the fader already linked and must not ask again,
    // otherwise each group event would cost a request per fader.
    linkRelativeFader(s.api, *fader, true, faderId);
    EXPECT_TRUE(s.requests().empty());
    auto f = fbs::RelativeFaderQBean::create();
    f->setId(faderId);
    // The ticks are limited to -80 to 0: -100 becomes -80, -40 stays and 3 becomes 0. Their order
    // is kept.
    f->setChildrenGains({-100.0, -40.0, 3.0});
    updateRelativeFaderFromPayload(*fader, *f);
    EXPECT_EQ(fader->getGainTicks(), (QList<double>{-80.0, -40.0, 0.0}));
    EXPECT_TRUE(fader->gainConsistent());

    // A gain while the fader waits for its id is dropped.
    linkRelativeFader(s.api, *fader, true, newId());
    s.requests();
    sendControlGroupGain(s.api, *fader, -6.0);
    EXPECT_TRUE(s.requests().empty());

    auto vu = VU::create();
    const QUuid vuId = newId();
    vu->requestVuServerId(vuId);
    auto m = fbs::VuQBean::create();
    m->setId(vuId);
    updateVuFromPayload(*vu, *m);
    // Without an input level the view sits 21 above its minimum, while a missing output level sits
    // exactly at the minimum.
    EXPECT_DOUBLE_EQ(vu->input(), vu->inputMin() + 21.0);
    EXPECT_DOUBLE_EQ(vu->output(), vu->outputMin());
}

// ---- configuration-group screen ---------------------------------------------------------

TEST(ConfigGroupScreenHandler, TabsSelectionNameAndChannels)
{
    Scenario s;
    s.loadedProject();
    auto state = s.entities.getByAlias<ConfigGroupScreenState>(ConfigGroupScreenState::ALIAS);
    s.dispatcher.dispatch(SwitchToConfigGroupScreenAction());
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_CONFIGGROUP}));
    const Config second, first;
    const QUuid channelA = newId(), channelB = newId();
    // The slot has to know its channel ids before the group's event, because the selected ids in
    // that event are matched against them.
    s.slot(1)->setChannelAId(channelA);
    s.slot(1)->setChannelBId(channelB);
    s.changed(AppConstants::RESOURCE_CONFIGGROUP, second.id, second.event(2, QStringLiteral("Subs")));
    EXPECT_FALSE(state->showContent());
    EXPECT_TRUE(state->requestedConfigGroupServerId().isNull());
    s.changed(AppConstants::RESOURCE_CONFIGGROUP, first.id, first.event(1, QStringLiteral("Tops"), {channelA}));
    EXPECT_EQ(state->configGroupServerId(), first.id);
    EXPECT_TRUE(state->showContent());
    EXPECT_EQ(state->label(), QStringLiteral("Tops"));
    // The event names no speaker setting, which the state shows as a dash.
    EXPECT_EQ(state->speakerSetting(), QStringLiteral("-"));
    EXPECT_EQ(s.slot(1)->channelAGroupState(), AmplifierRackSlotChannelGroupState::SELECTED);
    // Channel B is in neither the selected nor the available list of the event, so it counts as
    // unavailable.
    EXPECT_EQ(s.slot(1)->channelBGroupState(), AmplifierRackSlotChannelGroupState::UNAVAILABLE);
    EXPECT_TRUE(state->isConfigGroupUsed());
    // The tabs follow the group index and not the order of arrival: Subs came first but stands
    // second.
    auto tabs = state->configGroupTabs()->items();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].get()->label(), QStringLiteral("Tops"));
    EXPECT_EQ(tabs[1].get()->label(), QStringLiteral("Subs"));
    s.requests();

    // Outer blanks go and inner runs shrink to one, so "  a   b " becomes "a b". The tidied name
    // is shown before the server answers and is also what is sent.
    s.dispatcher.dispatch(ChangeConfigGroupNameAction(QStringLiteral("  a   b ")));
    EXPECT_EQ(state->label(), QStringLiteral("a b"));
    auto named = onlyRequest<fbs::ConfigGroupQBean>(s, target(AppConstants::RESOURCE_CONFIGGROUP, first.id));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getLabel(), QStringLiteral("a b"));

    // Another group goes: its tab only.
    s.removed(AppConstants::RESOURCE_CONFIGGROUP, second.id);
    EXPECT_EQ(state->configGroupTabs()->count(), 1);
    EXPECT_TRUE(s.requests().empty());
    // The shown group goes: the screen starts again.
    s.removed(AppConstants::RESOURCE_CONFIGGROUP, first.id);
    EXPECT_EQ(state->configGroupTabs()->count(), 0);
    EXPECT_TRUE(state->requestedConfigGroupServerId().isNull());
    EXPECT_FALSE(state->showContent());
    // The reload asks for the full list again, the same request as on entering the screen.
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_CONFIGGROUP}));
}

// The client chooses the new group's id and sends it with the workflow. That is why it can switch
// screens and ask for the group by id at once, without waiting for the server to tell it which
// group was made.
TEST(ConfigGroupScreenHandler, AControlGroupFromTheGroupOpensOnItsScreen)
{
    Scenario s;
    s.loadedProject();
    const Config group;
    s.dispatcher.dispatch(SwitchToConfigGroupScreenAction());
    s.changed(AppConstants::RESOURCE_CONFIGGROUP, group.id, group.event(1));
    s.requests();
    s.dispatcher.dispatch(AddControlGroupFromConfigGroupAction());
    const auto seen = s.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(describe(seen[0]), workflow("/createControlGroupFromConfigGroup"));
    const auto created = decode<fbs::WorkflowCreateControlGroupFromConfigGroupQBean>(seen[0]);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getConfigGroupId(), group.id);
    // The control-group screen asks for the whole list on entry, and then for the new group by
    // itself.
    EXPECT_EQ(describe(seen[1]), AppConstants::RESOURCE_CONTROLGROUP);
    EXPECT_EQ(describe(seen[2]), target(AppConstants::RESOURCE_CONTROLGROUP, created->getControlGroupId()));
    EXPECT_EQ(s.app->activeScreen(), Screen::CONTROLGROUP);
    auto control = s.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    EXPECT_EQ(control->requestedControlGroupServerId(), created->getControlGroupId());
}

// An absolute path may already begin with a slash, as on Linux, or with a drive letter, as on
// Windows. Either way the url must have three slashes after the scheme; a prefix added without
// care would give four.
TEST(ConfigGroupScreenHandler, SpeakerSettingFolderIsAFileUrl)
{
    const QString dir = ConfigGroupScreenActionHandler::speakerSettingDirectory();
    EXPECT_TRUE(dir.startsWith(QStringLiteral("file:///"))) << dir.toStdString();
    EXPECT_FALSE(dir.startsWith(QStringLiteral("file:////"))) << dir.toStdString();
}

// ---- control-group screen ---------------------------------------------------------------

TEST(ControlGroupScreenHandler, TabRangeSelectionColourAndFeatures)
{
    Scenario s;
    s.loadedProject();
    auto state = s.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    s.dispatcher.dispatch(SwitchToControlGroupScreenAction());
    // Before the first group arrives the range holds this marker in place of a real index.
    EXPECT_EQ(state->minTabIndex(), ControlGroupScreenActionHandler::NoTabIndex);
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_CONTROLGROUP}));
    const Control two, one, three;
    // Kept as a bean because the same group is sent again later with one field changed.
    auto firstBean = one.bean(1);
    firstBean->setGeqSelected(true);
    firstBean->setColorKey(QString());
    s.changed(AppConstants::RESOURCE_CONTROLGROUP, two.id, two.event(2));
    s.changed(AppConstants::RESOURCE_CONTROLGROUP, one.id, firstBean->toByteArray());
    s.changed(AppConstants::RESOURCE_CONTROLGROUP, three.id, three.event(3));
    EXPECT_EQ(state->minTabIndex(), 1);
    EXPECT_EQ(state->maxTabIndex(), 3);
    QList<int> order;
    for (auto row : state->controlGroupTabs()->items())
        order << row.get()->index();
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    EXPECT_EQ(state->controlGroupServerId(), one.id);
    EXPECT_EQ(state->colorKey(), QStringLiteral("#191919"));
    EXPECT_TRUE(state->geqSelected());
    // With the graphic equaliser selected it stays selectable, while the parametric one is not
    // offered.
    EXPECT_TRUE(state->geqSelectable());
    EXPECT_FALSE(state->peqSelectable());
    s.requests();

    // The colour shows with the server's event only.
    s.dispatcher.dispatch(ChangeControlGroupColorAction(QStringLiteral("#ff0000")));
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_CONTROLGROUP, one.id)}));
    EXPECT_EQ(state->colorKey(), QStringLiteral("#191919"));
    firstBean->setColorKey(QStringLiteral("#ff0000"));
    s.changed(AppConstants::RESOURCE_CONTROLGROUP, one.id, firstBean->toByteArray());
    EXPECT_EQ(state->colorKey(), QStringLiteral("#ff0000"));

    // The action takes an offset and not a target position: -1 asks for one place lower, and it
    // applies to the selected group.
    s.dispatcher.dispatch(SetControlGroupIndexAction(-1));
    const auto moved = onlyRequest<fbs::WorkflowSetControlGroupIndexQBean>(s, workflow("/setControlGroupIndex"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->getIndexOffset(), -1);
    EXPECT_EQ(moved->getControlGroupId(), one.id);
}

// ---- operate screen ---------------------------------------------------------------------

namespace {

// Opens the operate screen and plays the server for it. A test normally answers the count and then
// sends tiles; enter can be called again for a further visit, and each call stores that visit's
// count request.
struct Operate {
    Scenario s;
    QSharedPointer<OperateScreenState> state;
    apitest::SeenRequest countRequest;

    Operate()
    {
        s.loadedProject();
        state = s.entities.getByAlias<OperateScreenState>(OperateScreenState::ALIAS);
        enter();
    }
    void enter()
    {
        s.dispatcher.dispatch(SwitchToOperateScreenAction());
        for (const auto& r : s.requests()) {
            // A request with a uuid is one that expects an answer. The count is kept for
            // answerCount, while the list requests are met with change events.
            if (!r.uuid.isNull())
                countRequest = r;
        }
    }
    // The ids sent back are fresh and match no tile, since the number of ids is what this answer
    // is for.
    void answerCount(int count)
    {
        auto p = fbs::ControlGroupsQBean::create();
        p->setIds(newIds(count));
        s.peer.respond(countRequest, 200, 1, p->toByteArray());
        // Answers arrive through the event loop, so the helper waits until the state has taken the
        // number. A failed assertion here leaves this helper but not the calling test.
        ASSERT_TRUE(testsupport::processUntil([&] { return state->expectedGroupCount() == count; }));
    }
    // The order matters: the group's event carries the ids of its fader and meter, and the tile
    // must know them before their own events arrive.
    void tile(const Control& c, int index)
    {
        s.changed(AppConstants::RESOURCE_CONTROLGROUP, c.id, c.event(index));
        s.changed(AppConstants::RESOURCE_RELATIVEFADER, c.fader, fader(c.fader, -3.0));
        s.changed(AppConstants::RESOURCE_VU, c.vu, meter(c.vu));
    }
};

} // namespace

// Entering fills 50 preset slots, indexes 0 to 49 with labels U1 to U50, before any preset has
// come from the server. No preset is active yet, hence index -1.
TEST(OperateScreenHandler, EnteringMakesTheSlotsAndAsksInOrder)
{
    Scenario s;
    s.loadedProject();
    auto state = s.entities.getByAlias<OperateScreenState>(OperateScreenState::ALIAS);
    s.dispatcher.dispatch(SwitchToOperateScreenAction());
    auto presetRows = state->operateScreenSystemPresets()->items();
    ASSERT_EQ(presetRows.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(presetRows[i].get()->index(), i);
        EXPECT_EQ(presetRows[i].get()->label(), QStringLiteral("U") + QString::number(i + 1));
    }
    EXPECT_EQ(state->activeSystemPreset()->index(), -1);
    const auto seen = s.requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(describe(seen[0]), AppConstants::RESOURCE_SYSTEMPRESET);
    EXPECT_EQ(describe(seen[1]), AppConstants::RESOURCE_CONTROLGROUP);
    EXPECT_FALSE(seen[1].uuid.isNull()) << "the count comes back as an answer";
    EXPECT_EQ(describe(seen[2]), AppConstants::RESOURCE_CONTROLGROUP);
    EXPECT_EQ(describe(seen[3]), AppConstants::RESOURCE_SCENE);
}

// Plays both orders of arrival, tiles before the count and the count before the tiles, and then
// follows single tiles through hiding, renaming, gain edits and removal.
TEST(OperateScreenHandler, ContentShowsOnceEveryExpectedTileIsConfirmed)
{
    Operate o;
    const Control a, b, c;
    // All three complete before the count: still hidden.
    o.tile(a, 2);
    o.tile(b, 1);
    o.tile(c, 3);
    EXPECT_FALSE(o.state->showContent());
    o.answerCount(3);
    EXPECT_FALSE(o.state->showContent()) << "the answer itself only counts and sorts";
    QList<int> order;
    for (auto row : o.state->operateScreenGroups()->items())
        order << row.get()->index();
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    // A repeated meter event changes no value, but it makes the screen check again whether its
    // content is complete, now with a known count.
    o.s.changed(AppConstants::RESOURCE_VU, c.vu, meter(c.vu));
    EXPECT_TRUE(o.state->showContent());

    // A fresh screen: the count first, then the tiles.
    Operate fresh;
    fresh.answerCount(3);
    fresh.tile(a, 1);
    fresh.tile(b, 2);
    EXPECT_FALSE(fresh.state->showContent());
    // Looks the tile up anew at each call and gives null when no tile holds the group. The pointer
    // is borrowed from the entity context.
    const auto tileOf = [&](const Control& group) {
        return fresh.s.entities
            .findFirst<OperateScreenGroup>([&](OperateScreenGroup* g) { return g->controlGroupServerId() == group.id; })
            .data();
    };
    // The last tile listed: the screen shows, the tile waits for its fader and meter.
    fresh.s.changed(AppConstants::RESOURCE_CONTROLGROUP, c.id, c.event(3));
    EXPECT_TRUE(fresh.state->showContent());
    ASSERT_TRUE(tileOf(c));
    EXPECT_FALSE(tileOf(c)->show());
    // The fader shows 0 until its own event arrives, so this value alone does not tell that it is
    // confirmed.
    EXPECT_DOUBLE_EQ(tileOf(c)->relativeFader()->gain(), 0.0);
    fresh.s.changed(AppConstants::RESOURCE_RELATIVEFADER, c.fader, fader(c.fader, 0.0));
    fresh.s.changed(AppConstants::RESOURCE_VU, c.vu, meter(c.vu));
    EXPECT_TRUE(tileOf(c)->show());
    // Without channels a tile stays hidden.
    fresh.s.changed(AppConstants::RESOURCE_CONTROLGROUP, c.id, c.event(3, {}));
    EXPECT_FALSE(tileOf(c)->show());
    OperateScreenGroup* tile = tileOf(a);
    ASSERT_TRUE(tile);
    // -3 is the gain the tile helper sent, and the one channel is its default selection.
    EXPECT_DOUBLE_EQ(tile->relativeFader()->gain(), -3.0);
    EXPECT_EQ(tile->channelCount(), 1);

    // A long name is cut; gain goes to the tile's fader at once.
    auto longName = a.bean(1);
    // 60 characters go in and 50 remain.
    longName->setLabel(QString(60, QLatin1Char('x')));
    fresh.s.changed(AppConstants::RESOURCE_CONTROLGROUP, a.id, longName->toByteArray());
    EXPECT_EQ(tile->label().size(), 50);
    fresh.s.requests();
    fresh.s.dispatcher.dispatch(SetControlGroupGainAction(a.fader, -10.0));
    // Shown before the server has answered; the event sent below repeats the value and must not
    // move it.
    EXPECT_DOUBLE_EQ(tile->relativeFader()->gain(), -10.0);
    EXPECT_EQ(fresh.s.requestTexts(), QStringList({target(AppConstants::RESOURCE_RELATIVEFADER, a.fader)}));
    fresh.s.changed(AppConstants::RESOURCE_RELATIVEFADER, a.fader, fader(a.fader, -10.0));
    EXPECT_DOUBLE_EQ(tile->relativeFader()->gain(), -10.0);
    // A fader no tile asked for: nothing.
    fresh.s.dispatcher.dispatch(SetControlGroupGainAction(newId(), -20.0));
    EXPECT_TRUE(fresh.s.requests().empty());

    fresh.s.removed(AppConstants::RESOURCE_CONTROLGROUP, b.id);
    EXPECT_EQ(fresh.state->operateScreenGroups()->count(), 2);
}

// A preset's index names its slot: index 0 fills U1. A slot is not taken by a preset without a
// name, and index 50 lies one past the last slot, so that preset must appear nowhere.
TEST(OperateScreenHandler, PresetSlotsAndRecall)
{
    Operate o;
    const auto preset = [](const QUuid& id, int index, const QString& name) {
        auto p = fbs::SystemPresetQBean::create();
        p->setId(id);
        p->setIndex(index);
        p->setName(name);
        p->setDescription(QStringLiteral("Desc"));
        return p->toByteArray();
    };
    const auto slot = [&](int index) {
        auto rows = o.state->operateScreenSystemPresets()->items();
        return rows[index].get();
    };
    const QUuid nameless = newId(), named = newId(), outside = newId();
    o.s.changed(AppConstants::RESOURCE_SYSTEMPRESET, nameless, preset(nameless, 0, QString()));
    EXPECT_TRUE(slot(0)->systemPresetServerId().isNull());
    o.s.changed(AppConstants::RESOURCE_SYSTEMPRESET, named, preset(named, 0, QStringLiteral("Show")));
    EXPECT_EQ(slot(0)->systemPresetServerId(), named);
    // The slot keeps its own label; the preset's name "Show" does not replace it.
    EXPECT_EQ(slot(0)->label(), QStringLiteral("U1"));
    EXPECT_TRUE(slot(0)->canRecall());
    o.s.changed(AppConstants::RESOURCE_SYSTEMPRESET, outside, preset(outside, 50, QStringLiteral("Far")));
    for (auto row : o.state->operateScreenSystemPresets()->items())
        EXPECT_NE(row.get()->systemPresetServerId(), outside);

    const Control a;
    // One complete tile brings the content up, so that the recall below has something to hide and
    // remove.
    o.answerCount(1);
    o.tile(a, 1);
    EXPECT_TRUE(o.state->showContent());
    auto config = o.s.entities.getByAlias<ConfigGroupScreenState>(ConfigGroupScreenState::ALIAS);
    // Gives a different screen a pending selection, to see the recall reach beyond the operate
    // screen.
    config->requestConfigGroupServerId(newId());
    o.s.requests();
    o.s.dispatcher.dispatch(RecallSystemPresetAction(named));
    EXPECT_FALSE(o.state->showContent());
    EXPECT_EQ(o.state->operateScreenGroups()->count(), 0);
    // The answered count of 1 is put back to 1000, so the new list needs a new count before it can
    // be complete.
    EXPECT_EQ(o.state->expectedGroupCount(), 1000);
    EXPECT_TRUE(config->requestedConfigGroupServerId().isNull()) << "every screen's selection is reset";
    // The recall goes first and the reload after it. Presets come last here, although they are
    // asked for first on entering, and scenes are not asked for again.
    EXPECT_EQ(o.s.requestTexts(), QStringList({workflow("/recallSystemPreset"), AppConstants::RESOURCE_CONTROLGROUP,
                                               AppConstants::RESOURCE_CONTROLGROUP,
                                               AppConstants::RESOURCE_SYSTEMPRESET}));
    EXPECT_EQ(o.state->operateScreenSystemPresets()->count(), 50);
}

// Counts the entities in the context to find leftovers. After the first visit each further one
// must reach the same two numbers, on screen and after leaving, so even one forgotten entity per
// visit would fail the test.
TEST(OperateScreenHandler, VisitsAndProjectLoadsLeaveWhatOneVisitHolds)
{
    Operate o;
    // The eight groups keep their ids through the test, so each visit shows the same groups again.
    const std::vector<Control> groups(8);
    const auto entityCount = [&] { return o.s.entities.all<quibel::client::Entity>().size(); };
    // One visit with eight shown tiles; the count while on the screen and after leaving it.
    const auto visit = [&] {
        // Expects the operate screen to be open already with its count unanswered, and leaves with
        // the rack screen active. Call enter before the next visit.
        o.answerCount(int(groups.size()));
        for (std::size_t i = 0; i < groups.size(); ++i)
            o.tile(groups[i], int(i) + 1);
        EXPECT_TRUE(o.state->showContent());
        const auto onScreen = entityCount();
        o.s.dispatcher.dispatch(SwitchToRackScreenAction());
        o.s.requests();
        return std::make_pair(onScreen, entityCount());
    };
    // The first leave also detaches the state's own active-preset slot, for good.
    const auto first = visit();
    o.enter();
    // The second visit is the yardstick for the rest, since the first still held the active-preset
    // slot.
    const auto second = visit();
    EXPECT_EQ(second.second, first.second);
    // Three entities per tile: eight tiles make 24.
    EXPECT_GE(second.first, second.second + 8 * 3) << "a tile with its fader and meter";
    for (int n = 3; n <= 10; ++n) {
        o.enter();
        EXPECT_EQ(visit(), second) << "visit " << n;
    }
    // A recall and a group's removal drop the tiles' faders and meters too.
    o.enter();
    o.answerCount(int(groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i)
        o.tile(groups[i], int(i) + 1);
    o.s.removed(AppConstants::RESOURCE_CONTROLGROUP, groups[0].id);
    // One group gone takes its tile, fader and meter, so the count drops by three.
    EXPECT_EQ(entityCount(), second.first - 3);
    // The id belongs to no known preset; the tiles are dropped all the same, which makes 24
    // entities fewer.
    o.s.dispatcher.dispatch(RecallSystemPresetAction(newId()));
    EXPECT_EQ(entityCount(), second.first - 8 * 3);
    // The meter of a dropped tile reaches no tile.
    o.s.changed(AppConstants::RESOURCE_VU, groups[1].vu, meter(groups[1].vu));
    EXPECT_EQ(o.state->operateScreenGroups()->count(), 0);
    o.s.dispatcher.dispatch(SwitchToRackScreenAction());
    // Leaving after a recall ends at the same number as leaving after a plain visit.
    EXPECT_EQ(entityCount(), second.second);

    // Projects one after another, each with its speaker setting's bank opened.
    const auto project = [&] {
        o.s.serverState(4);
        o.s.serverState(5, QStringLiteral("Show"));
        const Config group;
        o.s.dispatcher.dispatch(SwitchToConfigGroupPeqScreenAction(group.id, QStringLiteral("peq")));
        o.s.changed(AppConstants::RESOURCE_CONFIGGROUP, group.id, group.event(1));
        o.s.changed(AppConstants::RESOURCE_PEQFILTERBANK, group.peq, peqBank(group.peq, newIds(8)));
        o.s.requests();
        return entityCount();
    };
    // The first run is the measure for runs two to five.
    const auto oneProject = project();
    for (int m = 2; m <= 5; ++m)
        EXPECT_EQ(project(), oneProject) << "project " << m;
}

// ---- operate equaliser screen -----------------------------------------------------------

namespace {

// Opens the detail screen for one group in the given mode and delivers the group's event. The
// requests are left unread, so a test can check the whole opening sequence.
struct Detail {
    Scenario s;
    Control group;
    QSharedPointer<OperatePeqScreenState> state;

    explicit Detail(const QString& mode)
    {
        s.loadedProject();
        state = s.entities.getByAlias<OperatePeqScreenState>(OperatePeqScreenState::ALIAS);
        s.dispatcher.dispatch(SwitchToOperatePeqScreenAction(group.id, mode));
        s.changed(AppConstants::RESOURCE_CONTROLGROUP, group.id, group.event(1));
    }
};

} // namespace

// Graphic mode is ready once the group, its fader and its bank have arrived. The rest of the test
// sends edits from the shown screen and ends by leaving it.
TEST(OperatePeqScreenHandler, GraphicModeShowsWithGroupFaderAndBank)
{
    Detail d(QStringLiteral("GEQ"));
    Scenario& s = d.s;
    // The group is asked for first and its blocks after its event. The mode decides the bank: the
    // graphic one is requested here and the parametric one is not.
    EXPECT_EQ(s.requestTexts(),
              QStringList({target(AppConstants::RESOURCE_CONTROLGROUP, d.group.id),
                           target(AppConstants::RESOURCE_RELATIVEFADER, d.group.fader),
                           target(AppConstants::RESOURCE_VU, d.group.vu), target(AppConstants::RESOURCE_DELAY, d.group.delay),
                           AppConstants::RESOURCE_SYSTEMSETTING, target(AppConstants::RESOURCE_GEQFILTERBANK, d.group.geq)}));
    // The fader alone is not enough, as the next check shows; the bank is still missing.
    s.changed(AppConstants::RESOURCE_RELATIVEFADER, d.group.fader, fader(d.group.fader, -2.0));
    EXPECT_FALSE(d.state->showContent());
    const QList<QUuid> bands = newIds(31);
    s.changed(AppConstants::RESOURCE_GEQFILTERBANK, d.group.geq, geqBank(d.group.geq, bands));
    EXPECT_TRUE(d.state->showContent()) << "the meter is not waited for";
    s.requests();

    s.dispatcher.dispatch(ResetEqAction(d.group.geq));
    EXPECT_EQ(s.requestTexts(), QStringList({workflow("/flattenGeq")}));
    s.dispatcher.dispatch(SetEqBypassAction(d.group.geq, true));
    const auto bank = onlyRequest<fbs::GEQFilterBankQBean>(s, target(AppConstants::RESOURCE_GEQFILTERBANK, d.group.geq));
    ASSERT_TRUE(bank);
    // Bypass true must leave as enable false. The field is checked for presence first, because an
    // unset one could also read as false.
    EXPECT_TRUE(bank->hasEnable());
    EXPECT_FALSE(bank->getEnable());
    s.dispatcher.dispatch(SetGeqFilterPointGainAction(bands.at(0), 20.0));
    const auto band = onlyRequest<fbs::GEQFilterPointQBean>(s, target(AppConstants::RESOURCE_GEQFILTERPOINT, bands.at(0)));
    ASSERT_TRUE(band);
    // A band's gain goes out as given, 20 included, although the band view limits what it shows to
    // 12.
    EXPECT_DOUBLE_EQ(band->getGain(), 20.0);
    // The screen's own fader, whatever the action names.
    s.dispatcher.dispatch(SetControlGroupGainAction(newId(), -10.0));
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_RELATIVEFADER, d.group.fader)}));
    EXPECT_DOUBLE_EQ(d.state->relativeFader()->gain(), -10.0);

    // Selecting an id that is not in the bank must not add a filter; the count stays at the 31
    // bands.
    s.dispatcher.dispatch(SelectEqFilterPointAction(newId()));
    EXPECT_EQ(s.entities.all<EqualizerFilter>().size(), 31);
    s.dispatcher.dispatch(SwitchToOperateScreenAction());
    // Leaving removes the 31 filters from the context, so a later visit starts without them.
    EXPECT_TRUE(s.entities.all<EqualizerFilter>().isEmpty());
    EXPECT_FALSE(d.state->showContent());
}

// In delay mode the parametric bank is still asked for, but the content shows without it: group,
// fader and delay are enough.
TEST(OperatePeqScreenHandler, DelayModeWaitsForTheDelayOnly)
{
    Detail d(QStringLiteral("DELAY"));
    Scenario& s = d.s;
    EXPECT_TRUE(s.requestTexts().contains(target(AppConstants::RESOURCE_PEQFILTERBANK, d.group.peq)));
    s.changed(AppConstants::RESOURCE_RELATIVEFADER, d.group.fader, fader(d.group.fader, 0.0));
    // The fader has arrived but the delay has not, so the content stays hidden.
    EXPECT_FALSE(d.state->showContent());
    s.changed(AppConstants::RESOURCE_DELAY, d.group.delay, delay(d.group.delay));
    EXPECT_TRUE(d.state->showContent());
    EXPECT_EQ(d.state->delay()->delayUnit(), QStringLiteral("s"));
    // Equaliser edits wait for a confirmed bank.
    s.dispatcher.dispatch(SetEqFilterGainAction(newId(), 3.0));
    EXPECT_TRUE(s.requestTexts().isEmpty());
}
