// The frame every handler shares: the screen switch with its hooks, the guards during an
// enter hook, get-or-create and the selection helpers.

#include "HandlerFixture.h"
#include "SignalRecorder.h"

#include <pelko-client/entity/OperateScreenState.h>

using namespace handlertest;

namespace {

// A screen handler that logs its hooks and takes one guarded action of its screen.
struct Probe : ScreenBaseActionHandler<OperateScreenState>, quibel::client::ActionHandler<SetStandbyAction> {
    explicit Probe(HandlerContext context)
        : ScreenBaseActionHandler(Screen::OPERATE, context)
    {
    }
    using ScreenBaseActionHandler::handle;
    // Declaring this overload hides the base class's handle overloads, so the using line above is
    // what keeps them callable on a Probe.
    void handle(const SetStandbyAction&) override
    {
        // "standby" enters the log only when the guards pass, so a missing entry is how the tests
        // see a refusal.
        if (screenGuards())
            log << QStringLiteral("standby");
    }
    void doEnterScreen() override
    {
        // Logged before the dispatch, so an action that the guards let through shows up after
        // "enter".
        log << QStringLiteral("enter");
        // The old screen is still active: the screen's own actions are refused here.
        dispatch(SetStandbyAction(true));
    }
    void doLeaveScreen() override { log << QStringLiteral("leave"); }
    void doResetProjectSpace() override { log << QStringLiteral("reset"); }
    QStringList log;
};

// A probe registered with a dispatcher over its own entity context. The dispatcher is handed a raw
// pointer, so the destructor deregisters the handler before the members, the probe included, are
// released.
struct Frame {
    quibel::client::EntityContext entities;
    quibel::client::ActionDispatcher dispatcher;
    QSharedPointer<Probe> probe;
    QSharedPointer<ApplicationState> app;
    Frame()
    {
        testsupport::app();
        // The probe gets the entity context and the dispatcher; with the other two members null,
        // tests on this frame must stay on paths that do without them.
        probe = QSharedPointer<Probe>::create(HandlerContext{&entities, nullptr, &dispatcher, nullptr});
        dispatcher.registerHandler(probe.data());
        app = entities.getByAlias<ApplicationState>(AppConstants::ALIAS_APPLICATIONSTATE);
        // The id and LOADED satisfy two of the standard guards; the active screen is left for each
        // test to set.
        app->setServerApplicationId(QUuid::createUuid());
        app->setServerApplicationState(ServerApplicationStatus::LOADED);
    }
    ~Frame() { dispatcher.deregisterHandler(probe.data()); }
};

QVariantList screens(std::initializer_list<int> values)
{
    QVariantList out;
    for (int v : values)
        out << QVariant::fromValue(static_cast<Screen::Type>(v));
    return out;
}

} // namespace

TEST(HandlerFrame, ScreenSwitchRunsTheHooksInOrder)
{
    // The numbers in changes are Screen values: 6 is OPERATE, 1 is RACK and 8 is SUPERVISION. A
    // move from an active screen to another one reports 0 first, so OPERATE to RACK gives 0, 1.
    struct Case {
        const char* name;
        Screen::Type from;
        Screen::Type to;
        bool force;
        QStringList hooks;
        QVariantList changes;
    };
    const Case cases[] = {
        {"first switch enters only", Screen::NONE, Screen::OPERATE, false, {"enter"}, screens({6})},
        // Entered again while active: its own actions pass in the enter hook.
        {"again re-enters in place", Screen::OPERATE, Screen::OPERATE, false, {"leave", "enter", "standby"}, {}},
        {"forced again changes twice", Screen::OPERATE, Screen::OPERATE, true, {"leave", "enter", "standby"},
         screens({0, 6})},
        {"away leaves", Screen::OPERATE, Screen::RACK, false, {"leave"}, screens({0, 1})},
        {"elsewhere touches nothing", Screen::RACK, Screen::SUPERVISION, false, {}, screens({0, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.app->setActiveScreen(c.from);
        // Attached after the starting screen is set, so that change stays out of the recorded
        // values.
        SignalRecorder recorder(f.app.data());
        f.probe->switchToScreen(c.to, c.force);
        EXPECT_EQ(f.probe->log, c.hooks);
        EXPECT_EQ(recorder.values(QStringLiteral("activeScreenChanged")), c.changes);
        EXPECT_EQ(f.app->activeScreen(), c.to);
    }
}

TEST(HandlerFrame, AnActionFromTheEnterHookIsRefusedAndPassesOnceActive)
{
    Frame f;
    f.probe->switchToScreen(Screen::OPERATE, false);
    EXPECT_EQ(f.probe->log, QStringList({"enter"}));
    f.dispatcher.dispatch(SetStandbyAction(true));
    EXPECT_EQ(f.probe->log, QStringList({"enter", "standby"}));
    // Each standard guard alone refuses.
    const std::vector<std::function<void(ApplicationState&)>> spoilers = {
        [](ApplicationState& s) { s.setServerApplicationId(QUuid()); },
        [](ApplicationState& s) { s.setServerApplicationState(ServerApplicationStatus::UNLOADED); },
        [](ApplicationState& s) { s.setBlockInteraction(true); },
        [](ApplicationState& s) { s.setActiveScreen(Screen::RACK); },
    };
    for (const auto& spoil : spoilers) {
        // A new frame per spoiler breaks one condition at a time; with a shared frame a refusal
        // could still come from an earlier spoiler.
        Frame g;
        g.app->setActiveScreen(Screen::OPERATE);
        spoil(*g.app);
        g.dispatcher.dispatch(SetStandbyAction(true));
        EXPECT_TRUE(g.probe->log.isEmpty());
    }
    f.dispatcher.dispatch(ResetProjectSpaceAction());
    EXPECT_EQ(f.probe->log.last(), QStringLiteral("reset"));
}

TEST(HandlerFrame, GetOrCreateFindsBeforeItCreates)
{
    Frame f;
    const QUuid id = QUuid::createUuid();
    auto a = f.probe->getOrCreate<AmplifierRackSlot>(id);
    EXPECT_EQ(f.probe->getOrCreate<AmplifierRackSlot>(id), a);
    EXPECT_TRUE(f.entities.contains(id));
    // Another class under the uuid is replaced.
    auto type = f.probe->getOrCreate<AmplifierType>(id);
    EXPECT_EQ(type->getId(), id);
    // The uuid now belongs to the AmplifierType, so a lookup by the former class finds nothing.
    EXPECT_EQ(f.entities.getById<AmplifierRackSlot>(id), nullptr);
    // By predicate: an earlier match is returned, else a new entity with a fresh uuid.
    a = f.probe->getOrCreate<AmplifierRackSlot>(QUuid::createUuid());
    // Index 4 marks this entity as the one match; the later search for 5 matches nothing and has
    // to create.
    a->setIndex(4);
    EXPECT_EQ(f.probe->getOrCreateWhere<AmplifierRackSlot>([](AmplifierRackSlot* s) { return s->index() == 4; }), a);
    auto fresh = f.probe->getOrCreateWhere<AmplifierRackSlot>([](AmplifierRackSlot* s) { return s->index() == 5; });
    EXPECT_NE(fresh, a);
    EXPECT_TRUE(f.entities.contains(fresh->getId()));
    // One per context, under the class's alias, made by the constructor.
    EXPECT_EQ(f.probe->getOrCreateOne<OperateScreenState>(),
              f.entities.getByAlias<OperateScreenState>(OperateScreenState::ALIAS));
}

TEST(HandlerFrame, SelectionFollowsTheSerialNumberOnce)
{
    Frame f;
    auto amp = fbs::AmplifierQBean::create();
    amp->setId(QUuid::createUuid());
    amp->setSerialNumber(QStringLiteral("S-1"));
    SignalRecorder recorder(f.app.data());
    f.probe->resetSelection();
    f.probe->resolveSelectedAmplifier(*amp); // nothing pending
    EXPECT_TRUE(recorder.names().isEmpty());
    // A serial number that differs from the amplifier's leaves the selection unresolved, here S-2
    // against S-1.
    f.app->setSelectedAmplifierSerialNumber(QStringLiteral("S-2"));
    f.probe->resolveSelectedAmplifier(*amp);
    EXPECT_TRUE(f.app->selectedAmplifierId().isNull());
    f.app->setSelectedAmplifierSerialNumber(QStringLiteral("S-1"));
    // Set so that the test can see resolving clear the channel along with the serial number.
    f.app->setSelectedAmplifierChannelId(QUuid::createUuid());
    f.probe->resolveSelectedAmplifier(*amp);
    EXPECT_EQ(f.app->selectedAmplifierId(), amp->getId());
    EXPECT_TRUE(f.app->selectedAmplifierSerialNumber().isNull());
    EXPECT_TRUE(f.app->selectedAmplifierChannelId().isNull());
    f.app->setActiveScreen(Screen::RACK);
    recorder.clear();
    // The active screen stays RACK, yet the step to 0 and back to 1 gives listeners a change to
    // react to.
    f.probe->refreshActiveScreen();
    EXPECT_EQ(recorder.values(QStringLiteral("activeScreenChanged")), screens({0, 1}));
}
