/*
 * Checks the context's hooks, signals, aliases and typed walks, together with the proxies that
 * resolve through it. The test entities write their hook calls to a journal owned by the fixture,
 * which also records the context's signals as text, so a test can compare whole sequences. A test
 * interested in one change first clears the lists it compares. Where an entity must die, both the
 * context and the test let go of it, since either keeps it alive.
 */
#include <quibelclient-model/EntityContext.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace quibel::client;

namespace {

// Records its hook calls into a shared journal.
class TestEntity : public Entity {
    Q_OBJECT
public:
    TestEntity(const QUuid& id, QStringList* journal, const QString& name)
        : Entity(id)
        , m_journal(journal)
        , m_name(name)
    {
    }
    void attached(EntityProvider*) override { m_journal->append(m_name + ":attached"); }
    void detached() override { m_journal->append(m_name + ":detached"); }
    void attachChildren(EntityContext*) override { m_journal->append(m_name + ":children"); }
    // Not journalled, so the expected sequences hold no entry for it.
    void detachChildren(EntityContext*) override {}

private:
    QStringList* m_journal;
    QString m_name;
};

// Derives from TestEntity, so a walk over TestEntity visits it too, while a walk over OtherEntity
// skips plain TestEntity objects.
class OtherEntity : public TestEntity {
    Q_OBJECT
public:
    using TestEntity::TestEntity;
};

struct Context : ::testing::Test {
    QStringList journal;
    EntityContext context;
    // Destroyed before the context, whose destructor emits no signal that would write here.
    QStringList signalsSeen;

    void SetUp() override
    {
        QObject::connect(&context, &EntityProvider::entityAttached,
                         [this](const EntityId& id) { signalsSeen << "attached " + id.toString(); });
        QObject::connect(&context, &EntityProvider::entityDetached,
                         [this](const EntityId& id) { signalsSeen << "detached " + id.toString(); });
    }
    QSharedPointer<TestEntity> make(const QUuid& id, const QString& name)
    {
        return QSharedPointer<TestEntity>::create(id, &journal, name);
    }
};

} // namespace

TEST_F(Context, AttachingTheSameObjectTwiceRunsHooksOnce)
{
    const QUuid id = QUuid::createUuid();
    auto e = make(id, "a");
    context.attach(e);
    // attach() finds the same pointer under this uuid and returns before any hook.
    context.attach(e);
    EXPECT_EQ(journal, (QStringList{"a:children", "a:attached"}));
    EXPECT_EQ(signalsSeen, (QStringList{"attached " + id.toString()}));
    // A null pointer is dropped on entry, so the count of signals stays at 1.
    context.attach(nullptr);
    EXPECT_EQ(signalsSeen.size(), 1);
}

TEST_F(Context, ReplacementSignalsDetachedThenAttached)
{
    const QUuid id = QUuid::createUuid();
    auto first = make(id, "first");
    auto second = make(id, "second");
    context.attach(first);
    journal.clear();
    signalsSeen.clear();
    context.attach(second);
    EXPECT_EQ(journal, (QStringList{"first:detached", "second:children", "second:attached"}));
    EXPECT_EQ(signalsSeen, (QStringList{"detached " + id.toString(), "attached " + id.toString()}));
    EXPECT_EQ(context.getById(id), second);
}

TEST_F(Context, AliasOutlivesUuidDetachWhileAnotherOwnerHoldsTheEntity)
{
    auto e = make(QUuid::createUuid(), "e");
    context.attach(e, "ApplicationState");
    EXPECT_EQ(context.getByAlias("ApplicationState"), e);
    context.detach(e->getId());
    EXPECT_FALSE(context.contains(e->getId()));
    // Detaching by uuid leaves the alias table alone, and e still holds the object, so the weak
    // reference resolves.
    EXPECT_EQ(context.getByAlias("ApplicationState"), e);

    signalsSeen.clear();
    e.reset(); // gone: the alias resolves to nothing, detaching it emits nothing
    EXPECT_TRUE(context.getByAlias("ApplicationState").isNull());
    // The QString picks the alias overload over the one taking a uuid.
    context.detach(QString("ApplicationState"));
    EXPECT_TRUE(signalsSeen.isEmpty());
}

TEST_F(Context, WeakProxyFollowsTheContextAndSharedProxyKeepsItsTarget)
{
    const QUuid id = QUuid::createUuid();
    EntityProxyContainer<TestEntity, QWeakPointer<TestEntity>> weak(id, &context);
    // A failed lookup is not remembered: the next call asks the provider again, which lets the
    // same proxy find the first entity below.
    EXPECT_TRUE(weak.isNull());

    auto first = make(id, "first");
    context.attach(first);
    EXPECT_EQ(weak.get(), first);
    context.detach(id);
    // Without this the weak cache would still give the detached object.
    first.reset();
    EXPECT_TRUE(weak.isNull());

    auto second = make(id, "second");
    context.attach(second);
    // The expired cache sends the proxy back to the uuid, now held by the second object.
    EXPECT_EQ(weak.get(), second);

    EntityProxyContainer<TestEntity, QSharedPointer<TestEntity>> strong(id, &context);
    EXPECT_EQ(strong.get(), second);
    QWeakPointer<TestEntity> watch = second;
    // The context and the local pointer both let go, leaving the shared proxy's cache as the one
    // owner.
    context.detach(id);
    second.reset();
    EXPECT_FALSE(watch.isNull()); // the shared cache keeps its target alive
    // Setting even the same provider empties the cache, which here destroys the entity.
    strong.setProvider(&context);
    EXPECT_TRUE(strong.isNull());
    EXPECT_TRUE(watch.isNull());
}

TEST_F(Context, TypedWalksSkipOtherTypes)
{
    auto a = make(QUuid::createUuid(), "a");
    auto o = QSharedPointer<OtherEntity>::create(QUuid::createUuid(), &journal, "o");
    context.attach(a);
    context.attach(o);
    EXPECT_EQ(context.all<TestEntity>().size(), 2);
    EXPECT_EQ(context.all<OtherEntity>().size(), 1);

    int calls = 0;
    EntityContext empty;
    EXPECT_TRUE(empty.findFirst<TestEntity>([&](TestEntity*) { ++calls; return true; }).isNull());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(context.findFirst<OtherEntity>([](OtherEntity*) { return true; }), o);
    // An empty predicate finds nothing rather than throwing through a noexcept walk.
    EXPECT_TRUE(context.findFirst<TestEntity>(std::function<bool(TestEntity*)>()).isNull());

    // Gathers the uuid of o first and detaches afterwards; a is filed under the base class and
    // stays.
    context.detachAll<OtherEntity>();
    EXPECT_FALSE(context.contains(o->getId()));
    EXPECT_TRUE(context.contains(a->getId()));
}

// The walks go by class: an entity replaced under its uuid by one of another class, or
// detached, is walked under its new class only, or not at all.
TEST_F(Context, TypedWalksFollowReplacementAndDetach)
{
    const QUuid id = QUuid::createUuid();
    auto a = make(id, "a");
    auto o = QSharedPointer<OtherEntity>::create(id, &journal, "o");
    auto kept = make(QUuid::createUuid(), "kept");
    context.attach(kept);
    struct Step {
        const char* what;
        std::function<void()> change;
        // Expected size of the TestEntity walk, with kept always counted: 2 means kept and one
        // entity under id.
        int tests;
        int others;
    };
    const Step steps[] = {
        {"attached", [&] { context.attach(a); }, 2, 0},
        {"replaced by another class", [&] { context.attach(o); }, 2, 1},
        {"replaced back", [&] { context.attach(a); }, 2, 0},
        {"detached", [&] { context.detach(id); }, 1, 0},
        {"attached again", [&] { context.attach(o); }, 2, 1},
        {"all of a class detached", [&] { context.detachAll<OtherEntity>(); }, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(context.all<TestEntity>().size(), step.tests);
        EXPECT_EQ(context.all<OtherEntity>().size(), step.others);
        // A count of 1 leaves kept alone, whose uuid differs, so the search for id must find
        // nothing.
        EXPECT_EQ(context.findFirst<TestEntity>([&](TestEntity* t) { return t->getId() == id; }).isNull(),
                  step.tests == 1);
    }
    // Only one entity is left, so the order of the hash does not matter.
    EXPECT_EQ(context.all<TestEntity>().value(0), kept);
}

TEST_F(Context, TypedLookupOfAnotherClassGivesNull)
{
    auto a = make(QUuid::createUuid(), "a");
    context.attach(a, "State");
    // The uuid is found, but the cast to the derived class fails.
    EXPECT_TRUE(context.getById<OtherEntity>(a->getId()).isNull());
    EXPECT_TRUE(context.getByAlias<OtherEntity>("State").isNull());
    EXPECT_EQ(context.getById<TestEntity>(a->getId()), a);
    EXPECT_TRUE(context.getById<TestEntity>(QUuid()).isNull());
    EXPECT_TRUE(context.getByAlias<TestEntity>("Nothing").isNull());
}

TEST_F(Context, DetachAllOfThreeSignalsThreeTimesAndKeepsTheStates)
{
    QList<QSharedPointer<OtherEntity>> items;
    for (int i = 0; i < 3; ++i) {
        // All share one name because the walk follows the order of a hash; the journal compares
        // equal in whichever order they go.
        items.append(QSharedPointer<OtherEntity>::create(QUuid::createUuid(), &journal, "item"));
        context.attach(items.last());
    }
    auto state = make(QUuid::createUuid(), "state");
    context.attach(state, "State");
    signalsSeen.clear();
    journal.clear();

    context.detachAll<OtherEntity>();
    EXPECT_EQ(signalsSeen.size(), 3);
    for (const QString& s : signalsSeen)
        EXPECT_TRUE(s.startsWith("detached "));
    EXPECT_EQ(journal, (QStringList{"item:detached", "item:detached", "item:detached"}));
    EXPECT_EQ(context.getByAlias<TestEntity>("State"), state);
    EXPECT_TRUE(context.all<OtherEntity>().isEmpty());

    signalsSeen.clear();
    context.detachAll<OtherEntity>(); // none left: nothing happens
    EXPECT_TRUE(signalsSeen.isEmpty());
}

TEST_F(Context, EntityAttachedDuringAWalkIsNotVisited)
{
    context.attach(make(QUuid::createUuid(), "first"));
    QList<QSharedPointer<TestEntity>> added;
    int visits = 0;
    // Returning false keeps the walk going, yet it runs over the tables as copied at its start:
    // one visit, then two entities afterwards.
    context.findFirst<TestEntity>([&](TestEntity*) {
        ++visits;
        added.append(make(QUuid::createUuid(), "late"));
        context.attach(added.last());
        return false;
    });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(context.all<TestEntity>().size(), 2);
}

TEST(EntityProviderInterface, ContextAnswersTheInterfaceId)
{
    EntityContext context;
    QObject* object = &context;
    // The cast goes by the declared interface id, which the context lists in Q_INTERFACES; a plain
    // QObject lacks it.
    EXPECT_EQ(qobject_cast<EntityProvider*>(object), static_cast<EntityProvider*>(&context));
    QObject plain;
    EXPECT_EQ(qobject_cast<EntityProvider*>(&plain), nullptr);
}

#include "EntityContextTest.moc"
