// The member kinds on one probe entity that has each of them.

#include "EntityShape.h"
#include "EventLoop.h"
#include "SignalRecorder.h"

#include <pelko-client/entity/AmplifierType.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <limits>

using namespace pelko::client;

namespace {

// An entity with one member of each kind. The macros declare the accessors, and the fields at the
// end hold the state and are bound to the signals they emit. Because Q_OBJECT is used in a source
// file, the moc output has to be included at the bottom.
class Probe : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QUuid groupServerId READ groupServerId NOTIFY groupServerIdChanged)
    Q_PROPERTY(bool isGroupServerIdConfirmPending READ isGroupServerIdConfirmPending NOTIFY groupServerIdChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(pelko::client::AmplifierType* child READ child NOTIFY childChanged)
    Q_PROPERTY(QVariantList options READ options NOTIFY optionsChanged)
    Q_PROPERTY(QQmlListProperty<pelko::client::AmplifierType> types READ types NOTIFY typesChanged)
public:
    // How long, in milliseconds, an edit of the label holds back server values.
    static constexpr int LabelDelayMs = 60;

    explicit Probe(const QUuid& id, QObject* parent = nullptr)
        : Entity(id, parent)
    {
    }
    PELKO_ENTITY_CREATE(Probe)

    PELKO_PLAIN_VALUE(double, level, Level)
    PELKO_PLAIN_VALUE(QString, title, Title)
    PELKO_SERVER_ID(group, Group)
    PELKO_DELAYED_VALUE(QString, label, Label)
    PELKO_REFRESH_THROTTLE
    PELKO_OWNED_CHILD(AmplifierType, child, Child)
    PELKO_OPTION_LIST(options, Options)
    PELKO_ENTITY_LIST(AmplifierType, types, Types, Type)
    bool labelHolding() const { return m_label.holding(); }

    // List rows resolve through the provider handed over here. Detaching passes null, after which
    // the rows stay listed but resolve to nothing.
    void attached(quibel::client::EntityProvider* provider) override { setListProviders(provider, m_types); }
    void detached() override { setListProviders(nullptr, m_types); }
    // The child is registered in the same context as its owner, and detachChildren takes it out
    // again.
    void attachChildren(quibel::client::EntityContext* context) override { attachChildrenTo(context, m_child); }
    void detachChildren(quibel::client::EntityContext* context) override { detachChildrenFrom(context, m_child); }
    // The throttle and the server id are cleared first and silently. The remaining members follow
    // in argument order, with the child in front, and the order test below relies on that.
    virtual void reset()
    {
        m_refresh.reset();
        m_groupServerId.reset();
        resetMembers(m_child, m_level, m_title, m_label, m_options);
    }

Q_SIGNALS:
    void refresh();
    void levelChanged(double level);
    void titleChanged(const QString& title);
    void groupServerIdChanged(const QUuid& groupServerId);
    void labelChanged(const QString& label);
    void childChanged();
    void optionsChanged(const QStringList& options);
    void typesChanged();
    void serverValueDelayTimeout();

private:
    // Each field gets its owner and, apart from the throttle, the change signal to emit, so the
    // setters need no signal code of their own.
    PlainValue<Probe, double> m_level{this, &Probe::levelChanged};
    PlainValue<Probe, QString> m_title{this, &Probe::titleChanged};
    ServerId<Probe> m_groupServerId{this, &Probe::groupServerIdChanged};
    DelayedValue<Probe, QString> m_label{this, &Probe::labelChanged, LabelDelayMs};
    RefreshThrottle<Probe> m_refresh{this};
    OwnedChild<Probe, AmplifierType> m_child{this, &Probe::childChanged};
    OptionList<Probe> m_options{this, &Probe::optionsChanged};
    EntityList<Probe, AmplifierType> m_types{this, &Probe::typesChanged};
};

// The recorder is declared after the probe because it connects to it on construction; a new pair
// is made for every test.
struct Kit : ::testing::Test {
    QSharedPointer<Probe> probe = Probe::create();
    SignalRecorder recorder{probe.data()};
};

} // namespace

TEST_F(Kit, PlainValuesEmitOnARealChangeOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int emissions;
    };
    // 0.0 is the initial value: -0.0 equals it; a NaN never equals anything, itself included.
    const Case cases[] = {{0.0, 0}, {-0.0, 0}, {1.5, 1}, {1.5, 0}, {nan, 1}, {nan, 1}, {0.0, 1}};
    // All cases run on the same probe, so each value is compared with the one before it: the first
    // 1.5 emits, the second does not, and 0.0 after a NaN emits again.
    for (const Case& c : cases) {
        recorder.clear();
        probe->setLevel(c.value);
        EXPECT_EQ(static_cast<int>(recorder.emissions.size()), c.emissions) << c.value;
    }

    recorder.clear();
    EXPECT_FALSE(probe->title().isNull());
    probe->setTitle(QString()); // null over empty: no change, the text stays non-null
    EXPECT_FALSE(probe->title().isNull());
    probe->setTitle("A");
    // Texts are compared with case, so "A" to "a" is a change.
    probe->setTitle("a");
    EXPECT_EQ(recorder.names(), (QStringList{"titleChanged", "titleChanged"}));
    EXPECT_EQ(recorder.values("titleChanged"), (QVariantList{"A", "a"}));
}

// An id becomes visible in two steps: the request stores it as wanted, and only a confirmation of
// that same id makes it the current one and emits the signal.
TEST_F(Kit, ServerIdIsRequestedThenConfirmedOnce)
{
    const QUuid a = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    EXPECT_FALSE(probe->requestGroupServerId(QUuid())); // already the requested (null) id
    EXPECT_TRUE(probe->requestGroupServerId(a));
    EXPECT_FALSE(probe->requestGroupServerId(a));
    EXPECT_TRUE(probe->isGroupServerIdConfirmPending());
    EXPECT_TRUE(recorder.emissions.empty()); // pending turns true without a signal
    EXPECT_EQ(probe->requestedGroupServerId(), a);
    EXPECT_TRUE(probe->groupServerId().isNull());

    // A confirmation for another id, such as a late answer to an earlier request, is refused and
    // leaves the pending request as it was.
    EXPECT_FALSE(probe->confirmGroupServerId(other));
    EXPECT_TRUE(recorder.emissions.empty());
    EXPECT_TRUE(probe->confirmGroupServerId(a));
    // Confirming again still returns true, but the id is already current, so there is no second
    // signal.
    EXPECT_TRUE(probe->confirmGroupServerId(a));
    EXPECT_EQ(recorder.names(), QStringList{"groupServerIdChanged"});
    EXPECT_EQ(recorder.values("groupServerIdChanged"), QVariantList{QVariant::fromValue(a)});
    EXPECT_FALSE(probe->isGroupServerIdConfirmPending());
    EXPECT_EQ(probe->groupServerId(), a);
}

TEST_F(Kit, DelayedValueHoldsServerEchoesWhileTheUserEdits)
{
    // A forced report gives a known starting value; its signal is then cleared from the recorder.
    probe->setLabelFromServer("a", true);
    recorder.clear();

    // The server echoes a, then the edit b: nothing during the interval, nothing at its end.
    probe->setLabel("b");
    // While "b" is held, the old "a" and then the echo "b" only update the remembered server
    // value. At the end this equals the shown text, so nothing is emitted.
    probe->setLabelFromServer("a", false);
    probe->setLabelFromServer("b", false);
    EXPECT_EQ(recorder.names(), QStringList{"labelChanged"});
    ASSERT_TRUE(waitFor([&] { return !probe->labelHolding(); }));
    // Lets any event that is still queued run, so that a late signal would be caught by the check
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.names(), QStringList{"labelChanged"});
    EXPECT_EQ(probe->label(), "b");

    // The server answers c instead: c is shown when the interval ends, then the timeout signal.
    recorder.clear();
    probe->setLabel("d");
    probe->setLabelFromServer("c", false);
    EXPECT_EQ(probe->label(), "d");
    // The edit has given one signal; the change to "c" and the timeout make it three.
    ASSERT_TRUE(waitFor([&] { return recorder.emissions.size() >= 3; }));
    EXPECT_EQ(recorder.names(), (QStringList{"labelChanged", "labelChanged", "serverValueDelayTimeout"}));
    EXPECT_EQ(recorder.values("labelChanged"), (QVariantList{"d", "c"}));
}

// An edit that the server never confirms is given up when the hold ends, and the last server value
// comes back. Force skips both the comparison and the hold.
TEST_F(Kit, UnechoedEditRevertsAndForceAlwaysShows)
{
    probe->setLabelFromServer("server", false);
    probe->setLabelFromServer("server", false); // the same value again while idle: nothing
    probe->setLabel("edit");
    ASSERT_TRUE(waitFor([&] { return recorder.names().contains("serverValueDelayTimeout"); }));
    // The three changes are "server", "edit" and "server" again. The repeated report made while
    // idle adds none.
    EXPECT_EQ(recorder.names(),
              (QStringList{"labelChanged", "labelChanged", "labelChanged", "serverValueDelayTimeout"}));
    EXPECT_EQ(probe->label(), "server");

    recorder.clear();
    probe->setLabel("edit");
    ASSERT_TRUE(probe->labelHolding());
    // One of the two signals comes from the edit, the other from this call.
    probe->setLabelFromServer("edit", true); // equal to what is shown: still signals, stops the timer
    EXPECT_FALSE(probe->labelHolding());
    EXPECT_EQ(recorder.names(), (QStringList{"labelChanged", "labelChanged"}));
}

TEST_F(Kit, RefreshBurstGivesOneAtOnceAndOneWhenTheWindowCloses)
{
    probe->requestRefresh();
    probe->requestRefresh();
    probe->requestRefresh();
    EXPECT_EQ(recorder.names(), QStringList{"refresh"});
    // The two later requests were merged and are answered together when the window closes.
    ASSERT_TRUE(waitFor([&] { return recorder.emissions.size() >= 2; }));
    EXPECT_EQ(recorder.names(), (QStringList{"refresh", "refresh"}));

    // After the trailing refresh no window is open: the next request emits at once.
    recorder.clear();
    probe->requestRefresh();
    EXPECT_EQ(recorder.names(), QStringList{"refresh"});
    // The request just made has opened a new window, but refreshNow does not wait for it.
    probe->refreshNow();
    EXPECT_EQ(recorder.names(), (QStringList{"refresh", "refresh"}));
}

TEST_F(Kit, ResetResetsChildrenFirstThenSignalsEveryValueInOrder)
{
    // Gives the child a value of its own, so that its reset can be seen in a separate recorder.
    probe->getChild()->setModel("X");
    probe->setLevel(2.0);
    probe->setLabel("edit");
    probe->setOptions({"one", "two"});
    EXPECT_EQ(probe->options(), (QVariantList{"one", "two"}));
    const QUuid a = QUuid::createUuid();
    // Requested and confirmed, so both the wanted and the current id have something to clear.
    probe->requestGroupServerId(a);
    probe->confirmGroupServerId(a);
    // Opens a throttle window that reset has to close, or the request at the end of the test would
    // be delayed.
    probe->requestRefresh();
    SignalRecorder childRecorder(probe->child());
    recorder.clear();

    probe->reset();
    EXPECT_EQ(childRecorder.names(), QStringList{"modelChanged"});
    // The title was never set and is signalled all the same, since reset announces its values
    // unconditionally. The server id and the throttle are absent because they are cleared
    // silently.
    EXPECT_EQ(recorder.names(), (QStringList{"levelChanged", "titleChanged", "labelChanged", "optionsChanged"}));
    EXPECT_TRUE(probe->groupServerId().isNull());
    EXPECT_TRUE(probe->requestedGroupServerId().isNull());
    EXPECT_FALSE(probe->labelHolding());
    // The throttle was cleared: no trailing refresh, and the next request emits at once.
    recorder.clear();
    probe->requestRefresh();
    EXPECT_EQ(recorder.names(), QStringList{"refresh"});
}

TEST_F(Kit, OwnedChildIsAttachedWithItsOwnerAndSignalled)
{
    quibel::client::EntityContext context;
    const QUuid childId = probe->childId();
    EXPECT_EQ(probe->getChild().data(), probe->child());
    // Attaching the probe also attaches its child, which is why childChanged is emitted although
    // the child object stays the same.
    context.attach(probe);
    EXPECT_EQ(context.getById<AmplifierType>(childId), probe->getChild());
    EXPECT_EQ(recorder.names(), QStringList{"childChanged"});
    // Called directly, so only the child leaves the context and the probe remains attached.
    probe->detachChildren(&context);
    EXPECT_FALSE(context.contains(childId));
    EXPECT_EQ(recorder.names(), (QStringList{"childChanged", "childChanged"}));
    EXPECT_EQ(probe->childId(), childId); // the child lives as long as its owner
}

// Changes told later reach QML once, on the next turn of the event loop, and only when what
// the rows resolve to differs from what it was last told or last read.
TEST_F(Kit, ListChangesToldLaterSignalOnceAndOnlyWhenTheRowsDiffer)
{
    quibel::client::EntityContext context;
    context.attach(probe);
    auto a = AmplifierType::create();
    auto b = AmplifierType::create();
    context.attach(a);
    context.attach(b);
    // Sets the starting point for the first case: the rows a and b are what was last told.
    probe->setTypes({a->getId(), b->getId()}); // told at once
    const auto byModel = [](const AmplifierType* x, const AmplifierType* y) { return x->model() < y->model(); };
    // Ordered by model, b now comes before a, so the sort in the third case really changes the
    // order.
    a->setModel("2");
    b->setModel("1");
    struct Case {
        const char* what;
        std::function<void()> change;
        int emissions;
    };
    // Each case starts from the rows that the previous one left: a and b for the first three, then
    // b and a, then b alone, then the new b. Reordering the cases would change the expected
    // counts.
    const Case cases[] = {
        {"emptied and the same rows back", [&] {
             probe->clearTypes(Tell::Later);
             probe->addType(&context, a->getId(), Tell::Later);
             probe->addType(&context, b->getId(), Tell::Later);
         }, 0},
        {"emptied, read by a screen made meanwhile, and the same rows back", [&] {
             probe->clearTypes(Tell::Later);
             // The read makes the empty list the last known state, so putting the same rows back
             // is now a difference.
             auto shown = probe->types();
             EXPECT_EQ(shown.count(&shown), 0);
             probe->addType(&context, a->getId(), Tell::Later);
             probe->addType(&context, b->getId(), Tell::Later);
         }, 1},
        {"a burst that reorders", [&] {
             // Two sorts in one turn are merged: a and b become b and a once, with one signal.
             probe->sortTypes(byModel, Tell::Later);
             probe->sortTypes(byModel, Tell::Later);
         }, 1},
        {"one row fewer", [&] { probe->setTypes({b->getId()}, Tell::Later); }, 1},
        {"the same uuid, another entity", [&] {
             // The old entity leaves the context before another with the same uuid is attached.
             // The uuid list stays equal, so only comparing the resolved entities can reveal the
             // change.
             context.detach(b->getId());
             b = AmplifierType::create(b->getId());
             context.attach(b);
             probe->setTypes({b->getId()}, Tell::Later);
         }, 1},
        {"a row that resolves to nothing yet", [&] { probe->addType(&context, QUuid::createUuid(), Tell::Later); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.clear();
        c.change();
        EXPECT_TRUE(recorder.emissions.empty()); // not before the event loop turns
        // Delivers the posted notification directly, so the test does not have to wait for a
        // running event loop.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(recorder.names().count("typesChanged"), c.emissions);
    }
    // The rows themselves change at once.
    probe->clearTypes(Tell::Later);
    EXPECT_TRUE(probe->getTypes().isEmpty());
}

TEST(KitShape, EveryMemberKindKeepsTheBindingShape)
{
    // Works on the static meta-object, so no probe has to be created.
    expectEntityShape(Probe::staticMetaObject, {"refresh"}, 8);
}

TEST(KitCreate, CreateSetsSharedFromThisAndGivesFreshIds)
{
    auto a = AmplifierType::create();
    auto b = AmplifierType::create();
    EXPECT_NE(a->getId(), b->getId());
    // The object can hand out a shared pointer to itself, which only works if create set up that
    // link.
    EXPECT_EQ(a->toSharedPointer(), a.staticCast<quibel::client::Entity>());
    const QUuid id = QUuid::createUuid();
    auto c = AmplifierType::create(id);
    EXPECT_EQ(c->getId(), id);
    EXPECT_EQ(c->parent(), nullptr);
    // With no parent and C++ ownership, neither a parent object nor the QML garbage collector
    // deletes the entity; its shared pointers decide how long it lives.
    EXPECT_EQ(QQmlEngine::objectOwnership(c.data()), QQmlEngine::CppOwnership);
}

#include "EntityKitTest.moc"
