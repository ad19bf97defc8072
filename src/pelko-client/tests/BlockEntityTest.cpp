// The processing-block view entities: resets, held server values, rows, throttles.

#include "ResetTable.h"

#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/VU.h>
#include <pelko-client/entity/XOverFilter.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace pelko::client;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// One random id serves all the reset cases, since they only need an id that is not null.
const QUuid someId = QUuid::createUuid();

} // namespace

// Each case names an entity, a step that dirties it, the signals expected from reset and a check
// of the values afterwards. The bool given to the check tells whether the dirtying step ran,
// because values that reset leaves alone depend on it.
TEST(BlockReset, SignalsInOrderClearsTheServerIdSilentlyAndStopsEveryTimer)
{
    const std::vector<ResetCase> cases = {
        resetCase<Delay>(
            "Delay",
            [](Delay& d) {
                // The id is requested but not confirmed, so the request is still pending when
                // reset comes.
                d.requestDelayServerId(someId);
                d.setDelay(3.5);
                d.setDelayBypass(true);
                d.setDelayUnit("ms");
                d.setDelayMaxValue(680.0);
                d.setDelayUnits({"ms", "m"});
            },
            resetSignals::delay,
            [](Delay& d, const SignalRecorder&, bool) {
                EXPECT_EQ(d.delay(), 0.0);
                EXPECT_TRUE(d.delayUnits().isEmpty());
                EXPECT_FALSE(d.delayBypass());
            }),
        resetCase<Equalizer>(
            "Equalizer",
            [](Equalizer& e) {
                e.requestEqBankServerId(someId);
                // The first request emits at once and opens the throttle window; the second has to
                // wait for the window to close.
                e.requestRefresh();
                e.requestRefresh(); // a trailing refresh now pending
                e.setBypass(true);
                e.setSelectedEqualizerFilterId(someId);
                e.setShow(true);
                // A null provider still adds a row: it is listed by its uuid even though it cannot
                // be resolved.
                e.addEqualizerFilter(nullptr, someId);
            },
            resetSignals::equalizer,
            [](Equalizer& e, const SignalRecorder&, bool dirtied) {
                EXPECT_EQ(e.getEqualizerFilters().size(), dirtied ? 1 : 0); // the rows stay
                EXPECT_TRUE(e.selectedEqualizerFilterId().isNull());
                EXPECT_FALSE(e.show());
            }),
        resetCase<EqualizerFilter>(
            "EqualizerFilter",
            [](EqualizerFilter& f) {
                // This server id has an ordinary setter, and its change signal is in the expected
                // list below. That list also names signals such as loadedChanged and
                // visibleChanged that no setter here touches: reset announces values that were not
                // dirtied as well.
                f.setEqFilterServerId(someId);
                f.setIndex(4);
                f.setGain(6.0);
                f.setFreqFromServer(1000.0, false);
                f.setBypassFilter(true);
                f.setQuality(1.4);
                f.setType(2);
                f.setSlope(1);
                f.setTypeKey("HS");
                f.setLabel("4");
                f.setErrorFlag(true);
            },
            {"eqFilterServerIdChanged", "loadedChanged", "indexChanged", "gainChanged", "freqChanged",
             "bypassFilterChanged", "bypassChanged", "qualityChanged", "typeChanged", "slopeChanged",
             "typeKeyChanged", "slopeKeyChanged", "visibleChanged", "labelChanged", "errorFlagChanged"},
            [](EqualizerFilter& f, const SignalRecorder&, bool) {
                EXPECT_EQ(f.freq(), 0.0);
                EXPECT_EQ(f.typeKey(), "");
                EXPECT_EQ(f.index(), 0);
            }),
        resetCase<PeakLimiter>(
            "PeakLimiter",
            [](PeakLimiter& p) {
                p.requestPeakLimiterServerId(someId);
                p.requestRefresh();
                p.requestRefresh();
                p.setThreshold(12.0);
                // The last argument is the force flag. No edit of the attack is being held, so the
                // value is taken without it.
                p.setAttackFromServer(5.0, false);
                p.setBypass(true);
                p.setErrorFlag(true);
            },
            resetSignals::peakLimiter,
            [](PeakLimiter& p, const SignalRecorder& r, bool) {
                // Comparing with a one-element list checks the number of emissions as well as the
                // value: a second thresholdChanged would fail here.
                EXPECT_EQ(r.values("thresholdChanged"), QVariantList{0.0});
                EXPECT_EQ(r.values("errorFlagChanged"), QVariantList{false});
                EXPECT_EQ(p.attack(), 0.0);
            }),
        resetCase<XOverFilter>(
            "XOverFilter",
            [](XOverFilter& x) {
                x.requestXOverFilterServerId(someId);
                // The only case that confirms its request, so reset has a visible server id to
                // clear and not just a requested one.
                x.confirmXOverFilterServerId(someId);
                x.requestRefresh();
                x.requestRefresh();
                x.setHpFrequency(80.0);
                x.setHpTypeText("Butter 24");
                x.setLpTypeFromServer(5, false);
                x.setLpTypeText("12dB/0.7");
                x.setTrim(-3.0);
                x.setPolarityInverted(true);
            },
            resetSignals::xOverFilter,
            [](XOverFilter& x, const SignalRecorder& r, bool) {
                EXPECT_EQ(r.values("hpTypeTextChanged"), QVariantList{""});
                EXPECT_EQ(r.values("lpTypeTextChanged"), QVariantList{""});
                EXPECT_TRUE(x.xOverFilterServerId().isNull());
                EXPECT_EQ(x.lpType(), 0);
            }),
        resetCase<RelativeFader>(
            "RelativeFader",
            [](RelativeFader& f) {
                f.requestRelativeFaderServerId(someId);
                // Mute starts as true, so false is the value that makes the entity dirty.
                f.setMute(false);
                f.setGain(-10.0);
                f.setMuteConsistent(false);
                f.setGainConsistent(false);
                f.setGainTicks({-20.0, -30.0});
            },
            resetSignals::relativeFader,
            [](RelativeFader& f, const SignalRecorder& r, bool) {
                // The fader returns to its own defaults, muted and at -80.0, not to false and 0.0.
                EXPECT_EQ(r.values("muteChanged"), QVariantList{true});
                EXPECT_EQ(r.values("gainChanged"), QVariantList{-80.0});
                EXPECT_TRUE(f.muteConsistent());
                EXPECT_TRUE(f.gainConsistent());
                EXPECT_TRUE(f.getGainTicks().isEmpty());
            }),
        resetCase<VU>(
            "VU",
            [](VU& v) {
                v.requestVuServerId(someId);
                v.setInput(-3.0);
                // The range limits are set so that the check can show that reset does not touch
                // them: after dirtying inputMin stays at -60.0, otherwise it is still the initial
                // -80.0.
                v.setInputMin(-60.0);
                v.setOutputMax(0.0);
                v.setInputClip(true);
                v.setOutputClip(true);
            },
            resetSignals::vu,
            [](VU& v, const SignalRecorder&, bool dirtied) {
                EXPECT_EQ(v.input(), -80.0);
                EXPECT_EQ(v.inputMin(), dirtied ? -60.0 : -80.0); // left alone
                EXPECT_EQ(v.outputMax(), dirtied ? 0.0 : -80.0);
            }),
    };

    // Three throttle windows are long enough for a trailing refresh that survived the reset to
    // show up.
    runResetTable(cases, 3 * RefreshThrottle<Equalizer>::IntervalMs);
}

// Besides the shown value, an entity remembers the last value the server sent. Both have to be
// cleared, or the first report after a reset would be compared with an outdated one.
TEST(BlockReset, ClearsTheLastServerValues)
{
    auto limiter = PeakLimiter::create();
    limiter->setThresholdFromServer(15.0, false);
    limiter->reset();
    // Created after the reset, so the signals of the reset itself are not recorded.
    SignalRecorder limiterRecorder(limiter.data());
    // Traced: the server value was 15.0, reset makes it 0.0, and a report of 0.0 is then no change
    // and stays silent.
    limiter->setThresholdFromServer(0.0, false); // the last server value is 0.0 again
    EXPECT_TRUE(limiterRecorder.emissions.empty());

    auto filter = EqualizerFilter::create();
    filter->setGainFromServer(3.0, false);
    filter->reset();
    SignalRecorder filterRecorder(filter.data());
    // The opposite direction: 3.0 was known before the reset, and is news again after it. If the
    // old server value had survived, the filter would stay at 0.0.
    filter->setGainFromServer(3.0, false); // not taken as already known
    EXPECT_EQ(filterRecorder.values("gainChanged"), QVariantList{3.0});
    EXPECT_EQ(filter->gain(), 3.0);
}

TEST(BlockDelayedValues, EqualizerBypassEditHoldsTheServerForTenMilliseconds)
{
    auto eq = Equalizer::create();
    // The forced report sets the starting point: true is both the shown value and the last server
    // value.
    eq->setBypassFromServer(true, true);
    SignalRecorder recorder(eq.data());
    eq->setBypass(false);
    // The edit shows false and starts the hold. When the hold ends the server still says true, so
    // the bypass goes back to true and is signalled a second time.
    eq->setBypassFromServer(true, false); // a stale report within the interval: held
    EXPECT_FALSE(eq->bypass());
    EXPECT_EQ(recorder.names(), QStringList{"bypassChanged"});
    // The timeout signal follows the value change, so once it has arrived both bypassChanged
    // emissions have been recorded.
    ASSERT_TRUE(waitFor([&] { return recorder.names().contains("serverValueDelayTimeout"); }));
    EXPECT_EQ(recorder.names(), (QStringList{"bypassChanged", "bypassChanged", "serverValueDelayTimeout"}));
    EXPECT_EQ(recorder.values("bypassChanged"), (QVariantList{false, true}));
    EXPECT_TRUE(eq->bypass());
}

// During a hold only the latest server value is kept. With 1.0 set by the user, reports of 2.0 and
// then 3.0 end in a single step from 1.0 to 3.0; the 2.0 is never shown.
TEST(BlockDelayedValues, OnlyTheLastOfTwoServerTrimsCountsAtTheTimeout)
{
    struct Case {
        double second;
        QStringList names;
        QVariantList trims;
    };
    const Case cases[] = {
        {3.0, {"trimChanged", "trimChanged", "serverValueDelayTimeout"}, {1.0, 3.0}},
        {1.0, {"trimChanged"}, {1.0}}, // the server ends on the user's value: nothing at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        auto x = XOverFilter::create();
        SignalRecorder recorder(x.data());
        x->setTrim(1.0);
        x->setTrimFromServer(2.0, false);
        x->setTrimFromServer(c.second, false);
        // Checked before the event loop runs, so the hold cannot have ended yet.
        EXPECT_EQ(recorder.names(), QStringList{"trimChanged"});
        // The second case ends without any signal to wait for, so both cases run for a fixed time
        // of ten hold intervals.
        spinFor(10 * XOverFilter::ServerValueDelayMs);
        EXPECT_EQ(recorder.names(), c.names);
        EXPECT_EQ(recorder.values("trimChanged"), c.trims);
    }
}

TEST(RelativeFaderEntity, NewFaderSitsMutedAtTheBottom)
{
    auto fader = RelativeFader::create();
    EXPECT_TRUE(fader->mute());
    EXPECT_EQ(fader->gain(), -80.0);
    EXPECT_TRUE(fader->muteConsistent());
    EXPECT_TRUE(fader->gainConsistent());
    EXPECT_TRUE(fader->gainTicks().isEmpty());
    // A new fader has a null id both requested and confirmed, so nothing is pending.
    EXPECT_FALSE(fader->isRelativeFaderServerIdConfirmPending());
}

TEST(RelativeFaderEntity, ServerValuesDuringTheSecondAfterAnEdit)
{
    // atOnce lists the signals right after act, atEnd all signals once the hold has passed. gains
    // collects the argument of every gainChanged, and mute is the final state.
    struct Case {
        const char* name;
        std::function<void(RelativeFader&)> act;
        QStringList atOnce;
        QStringList atEnd;
        QVariantList gains;
        bool mute;
    };
    const Case cases[] = {
        {"unechoed edit: the server's value follows",
         [](RelativeFader& f) {
             // The edit shows -10.0 and -20.0 is held back. At the end of the hold the two differ,
             // so the fader moves to -20.0 and then reports the timeout.
             f.setGain(-10.0);
             f.setGainFromServer(-20.0, false);
         },
         {"gainChanged"}, {"gainChanged", "gainChanged", "serverValueDelayTimeout"}, {-10.0, -20.0}, true},
        {"echo of the edit",
         [](RelativeFader& f) {
             // The server agrees with the user, so the hold ends with neither a second gainChanged
             // nor a timeout signal.
             f.setGain(-10.0);
             f.setGainFromServer(-10.0, false);
         },
         {"gainChanged"}, {"gainChanged"}, {-10.0}, true},
        {"server value already held",
         [](RelativeFader& f) {
             // The first report is taken at once because no edit is held. The repeated -20.0
             // brings nothing new, yet the edit to -10.0 is still dropped at the end because the
             // server never took it over.
             f.setGainFromServer(-20.0, false);
             f.setGain(-10.0);
             f.setGainFromServer(-20.0, false); // nothing, though -10 is shown
         },
         {"gainChanged", "gainChanged"}, {"gainChanged", "gainChanged", "gainChanged", "serverValueDelayTimeout"},
         {-20.0, -10.0, -20.0}, true},
        {"new server value while idle",
         [](RelativeFader& f) { f.setGainFromServer(-30.0, false); }, {"gainChanged"}, {"gainChanged"}, {-30.0}, true},
        {"forced mute during an edit",
         [](RelativeFader& f) {
             // Force signals even though false is already shown, and it ends the hold, so no
             // timeout signal follows. The list of gains stays empty because only mute is touched.
             f.setMute(false);
             f.setMuteFromServer(false, true);
         },
         {"muteChanged", "muteChanged"}, {"muteChanged", "muteChanged"}, {}, false},
    };

    // The faders run side by side.
    struct Run {
        // The recorder is declared after the fader and is therefore destroyed before it. It sits
        // behind a pointer, so moving a Run into the vector leaves the recorder where it is.
        QSharedPointer<RelativeFader> fader;
        std::unique_ptr<SignalRecorder> recorder;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run run{RelativeFader::create(), nullptr};
        run.recorder = std::make_unique<SignalRecorder>(run.fader.data());
        c.act(*run.fader);
        // No events are processed inside this loop, so no hold can end before the immediate
        // signals are checked, even for the faders started first.
        EXPECT_EQ(run.recorder->names(), c.atOnce);
        runs.push_back(std::move(run));
    }
    // One wait covers all the faders: the hold time plus 300 ms of slack for the timers.
    spinFor(RelativeFader::ServerValueDelayMs + 300);
    for (size_t i = 0; i < runs.size(); ++i) {
        // Runs were added in the order of the cases, so the same index pairs each fader with its
        // expectations.
        const Case& c = cases[i];
        const Run& run = runs[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run.recorder->names(), c.atEnd);
        EXPECT_EQ(run.recorder->values("gainChanged"), c.gains);
        EXPECT_EQ(run.fader->mute(), c.mute);
        // A negative time means that the signal was not emitted, as expected for the cases without
        // a timeout.
        const qint64 timeoutAt = run.recorder->firstAt("serverValueDelayTimeout");
        if (timeoutAt >= 0) {
            EXPECT_GE(timeoutAt, 800); // the user's value still showed at 800 ms
        }
    }
}

// Number and text arrive as separate values, and setting one must not rewrite the other. Type 3
// leaves the key "PEQ" in place, and slope 2 leaves the slope key empty because no key was set.
TEST(BlockValues, TextsAndKeysAreNotDerivedFromTheNumbers)
{
    auto filter = EqualizerFilter::create();
    filter->setTypeKey("PEQ");
    filter->setTypeFromServer(3, false);
    filter->setSlopeFromServer(2, false);
    EXPECT_EQ(filter->type(), 3);
    EXPECT_EQ(filter->typeKey(), "PEQ");
    EXPECT_EQ(filter->slopeKey(), "");

    auto x = XOverFilter::create();
    x->setHpTypeText("thru");
    x->setHpTypeFromServer(16, false);
    EXPECT_EQ(x->hpType(), 16);
    EXPECT_EQ(x->hpTypeText(), "thru");
}

TEST(BlockValues, ListsSignalOnARealChangeAndANaNIsAlwaysOne)
{
    auto fader = RelativeFader::create();
    SignalRecorder faderRecorder(fader.data());
    fader->setGainTicks({-20.0, -0.0});
    // -0.0 and 0.0 compare equal, so this call changes nothing and emits nothing.
    fader->setGainTicks({-20.0, 0.0}); // equal element by element
    EXPECT_EQ(faderRecorder.names(), QStringList{"gainTicksChanged"});
    EXPECT_EQ(faderRecorder.emissions.front().arguments.front().value<QList<double>>(), (QList<double>{-20.0, -0.0}));
    fader->setGainTicks({nan});
    // NaN is unequal to itself, so comparing the list with its own content still finds a
    // difference. The count goes from 1 to 3 over the two NaN calls.
    fader->setGainTicks(fader->getGainTicks()); // the very list it holds, still a change
    EXPECT_EQ(faderRecorder.names().count("gainTicksChanged"), 3);
    fader->setGainTicks({-20.0});
    // The first element matches, but the length differs, which is enough for a change.
    fader->setGainTicks({-20.0, -30.0}); // longer
    EXPECT_EQ(faderRecorder.names().count("gainTicksChanged"), 5);
    EXPECT_EQ(fader->gainTicks(), (QVariantList{-20.0, -30.0}));

    auto delay = Delay::create();
    SignalRecorder delayRecorder(delay.data());
    delay->setDelayUnits({"ms", "m", "ft"});
    // An equal list of texts is silent, just like an equal list of numbers.
    delay->setDelayUnits({"ms", "m", "ft"});
    EXPECT_EQ(delayRecorder.names(), QStringList{"delayUnitsChanged"});
    EXPECT_EQ(delay->delayUnits(), (QVariantList{"ms", "m", "ft"}));
}

namespace {

// Gives each test an equalizer without rows and three filters with the indexes 1 to 3, all
// attached to one context. The rows are read through the QML list property, so the tests see what
// a QML view would see.
struct Rows : ::testing::Test {
    quibel::client::EntityContext context;
    QSharedPointer<Equalizer> eq = Equalizer::create();
    QList<QSharedPointer<EqualizerFilter>> filters;

    void SetUp() override
    {
        context.attach(eq);
        for (int i = 1; i <= 3; ++i) {
            auto f = EqualizerFilter::create();
            f->setIndex(i);
            context.attach(f);
            filters.append(f);
        }
    }
    int count() { return list().count(&m_list); }
    EqualizerFilter* at(int i) { return list().at(&m_list, i); }
    QList<int> indexes()
    {
        QList<int> result;
        // A row that resolves to nothing is written as -1, which keeps its place visible in the
        // expected lists.
        for (int i = 0; i < count(); ++i)
            result.append(at(i) ? at(i)->index() : -1);
        return result;
    }

private:
    QQmlListProperty<EqualizerFilter>& list()
    {
        // The count and at callbacks take a pointer to the property, so it is kept in a member. It
        // is fetched anew for each call, so a test never reads through one from before a change.
        m_list = eq->equalizerFilters();
        return m_list;
    }
    QQmlListProperty<EqualizerFilter> m_list;
};

} // namespace

TEST_F(Rows, OutOfRangeIsNullAndDetachedRowsResolveAgainAfterAttach)
{
    for (const auto& f : filters)
        eq->addEqualizerFilter(&context, f->getId());
    EXPECT_EQ(indexes(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(at(-1), nullptr);
    // The count is the first index past the end.
    EXPECT_EQ(at(count()), nullptr);

    // Detaching the equalizer takes the provider away from its rows but not the rows themselves:
    // three remain, all unresolved. Attaching it again brings them back without adding them anew.
    context.detach(eq->getId());
    EXPECT_EQ(indexes(), (QList<int>{-1, -1, -1}));
    context.attach(eq);
    EXPECT_EQ(indexes(), (QList<int>{1, 2, 3}));
}

// Adding checks whether the uuid is already listed, while removing and clearing signal even if
// they change nothing. Code that reacts to the signal must therefore not assume that a row has
// gone.
TEST_F(Rows, AddIsSilentForAListedUuidAndRemoveAndClearAlwaysSignal)
{
    SignalRecorder recorder(eq.data());
    eq->addEqualizerFilter(&context, filters[0]->getId());
    // The same uuid again gives no second row and no signal, so the four adds end in two rows and
    // two signals.
    eq->addEqualizerFilter(&context, filters[0]->getId());
    const QUuid missing = QUuid::createUuid();
    eq->addEqualizerFilter(&context, missing);
    eq->addEqualizerFilter(&context, missing); // listed though it resolves to nothing
    EXPECT_EQ(recorder.names(), (QStringList{"equalizerFiltersChanged", "equalizerFiltersChanged"}));
    EXPECT_EQ(count(), 2);

    recorder.clear();
    // No such row exists, but the signal is emitted all the same. It is the first of the four
    // expected below, one for each remove and each clear.
    eq->removeEqualizerFilter(QUuid::createUuid());
    eq->removeEqualizerFilter(missing); // an unresolved row is removed by its uuid
    EXPECT_EQ(indexes(), QList<int>{1});
    eq->clearEqualizerFilters();
    // The list is already empty here and still signals.
    eq->clearEqualizerFilters();
    EXPECT_EQ(recorder.names(), (QStringList{"equalizerFiltersChanged", "equalizerFiltersChanged",
                                             "equalizerFiltersChanged", "equalizerFiltersChanged"}));
    EXPECT_EQ(count(), 0);
}

// Setting rows by uuid passes no provider, so they are resolved through the context from the last
// attach, which SetUp made.
TEST_F(Rows, ReplacedRowsTakeTheProviderOfTheLastAttachAndSortPutsUnresolvedLast)
{
    const QUuid missing = QUuid::createUuid();
    // The given order is kept, including the place of the uuid that nobody has: 3, -1, 1, 2.
    eq->setEqualizerFilters({filters[2]->getId(), missing, filters[0]->getId(), filters[1]->getId()});
    EXPECT_EQ(indexes(), (QList<int>{3, -1, 1, 2}));
    SignalRecorder recorder(eq.data());
    // The comparator reads both pointers without a null test, so it depends on the sort keeping
    // unresolved rows away from it.
    eq->sortEqualizerFilters([](const EqualizerFilter* a, const EqualizerFilter* b) { return a->index() < b->index(); });
    EXPECT_EQ(indexes(), (QList<int>{1, 2, 3, -1}));
    EXPECT_EQ(recorder.names(), QStringList{"equalizerFiltersChanged"});
    // The unresolved row moves to the end but keeps its uuid, so it could still resolve later.
    EXPECT_EQ(eq->getEqualizerFilters().last().id(), missing);
}

namespace {

// Runs the same throttle tests for each entity type in ThrottledBlocks. The entity is declared
// first because the recorder needs it when it is constructed.
template <typename T>
struct Throttle : ::testing::Test {
    QSharedPointer<T> entity = T::create();
    SignalRecorder recorder{entity.data()};
};

using ThrottledBlocks = ::testing::Types<Equalizer, XOverFilter, PeakLimiter>;
TYPED_TEST_SUITE(Throttle, ThrottledBlocks);

} // namespace

TYPED_TEST(Throttle, FiveRequestsInAWindowGiveTwoRefreshes)
{
    // The members belong to a base class that depends on the template parameter, so they are only
    // found through this->.
    for (int i = 0; i < 5; ++i)
        this->entity->requestRefresh();
    // The first request goes out at once. The other four fall into the open window and merge into
    // a single refresh at its end.
    EXPECT_EQ(this->recorder.names(), QStringList{"refresh"});
    // Three windows leave time for a third refresh, which must not come.
    spinFor(3 * RefreshThrottle<TypeParam>::IntervalMs);
    EXPECT_EQ(this->recorder.names(), (QStringList{"refresh", "refresh"}));
}

TYPED_TEST(Throttle, RefreshNowEmitsAtOnceAndDropsThePendingOne)
{
    this->entity->requestRefresh();
    this->entity->requestRefresh();
    // Traced: the first request emits, the second becomes pending, and this call emits again and
    // cancels the pending one. Without the cancellation a third refresh would follow when the
    // window closes.
    this->entity->refreshNow();
    EXPECT_EQ(this->recorder.names(), (QStringList{"refresh", "refresh"}));
    spinFor(3 * RefreshThrottle<TypeParam>::IntervalMs);
    EXPECT_EQ(this->recorder.names(), (QStringList{"refresh", "refresh"}));
}
