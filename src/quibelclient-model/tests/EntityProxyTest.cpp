/*
 * Checks how a proxy finds its entity through a context and when its cache answers instead. The
 * fixture attaches one entity reachable by uuid, one also by alias, and one of a class the proxies
 * do not accept. It holds a strong reference to each as well, so detaching alone does not destroy
 * them. The tests then vary the provider, the reference or the owners.
 */
#include <quibelclient-model/EntityContext.h>

#include <gtest/gtest.h>

using namespace quibel::client;

namespace {

class Item : public Entity {
    Q_OBJECT
public:
    using Entity::Entity;
    void attached(EntityProvider*) override {}
    void detached() override {}
    void attachChildren(EntityContext*) override {}
    void detachChildren(EntityContext*) override {}
};

class Stranger : public Item {
    Q_OBJECT
public:
    using Item::Item;
};

// Not an Item, so a lookup by its uuid succeeds but the cast to Item gives null.
class Unrelated : public Entity {
    Q_OBJECT
public:
    using Entity::Entity;
    void attached(EntityProvider*) override {}
    void detached() override {}
    void attachChildren(EntityContext*) override {}
    void detachChildren(EntityContext*) override {}
};

using WeakProxy = EntityProxyContainer<Item, QWeakPointer<Item>>;

struct Proxies : ::testing::Test {
    EntityContext context;
    QSharedPointer<Item> byId = QSharedPointer<Item>::create(QUuid::createUuid());
    QSharedPointer<Item> byAlias = QSharedPointer<Item>::create(QUuid::createUuid());
    QSharedPointer<Unrelated> other = QSharedPointer<Unrelated>::create(QUuid::createUuid());

    void SetUp() override
    {
        context.attach(byId);
        context.attach(byAlias, "Alias");
        context.attach(other);
    }
};

} // namespace

TEST_F(Proxies, ResolvesByIdOrAlias)
{
    struct Case {
        const char* name;
        QUuid id;
        QString alias; // not null: the proxy refers by alias
        bool withProvider;
        // Null where the proxy must resolve to nothing.
        Item* expected;
    };
    const Case cases[] = {
        {"no provider", byId->getId(), QString(), false, nullptr},
        {"null id and alias", QUuid(), QString(), true, nullptr},
        {"by id", byId->getId(), QString(), true, byId.data()},
        {"unknown id", QUuid::createUuid(), QString(), true, nullptr},
        {"uuid of another class", other->getId(), QString(), true, nullptr},
        {"by alias", QUuid(), "Alias", true, byAlias.data()},
        {"by alias without provider", QUuid(), "Alias", false, nullptr},
        {"unknown alias", QUuid(), "Nothing", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeakProxy proxy(c.id, c.withProvider ? &context : nullptr);
        // setAlias() clears the uuid, so it is called only for the rows that refer by alias.
        if (!c.alias.isNull())
            proxy.setAlias(c.alias);
        EXPECT_EQ(proxy.get().data(), c.expected);
        EXPECT_EQ(proxy.isNull(), c.expected == nullptr);
    }
}

TEST_F(Proxies, AProxyWithoutProviderResolvesOnceItGetsOne)
{
    WeakProxy proxy(byId->getId(), nullptr);
    EXPECT_TRUE(proxy.isNull());
    // The failed attempt left no cache behind, and the uuid is looked up again with the new
    // provider.
    proxy.setProvider(&context);
    EXPECT_EQ(proxy.get(), byId);
}

TEST_F(Proxies, DestroyedTargetIsNullAndAReattachedUuidGivesTheNewObject)
{
    const QUuid id = byId->getId();
    WeakProxy proxy(id, &context);
    // Also fills the cache, so the null below comes from the target's end and not from a proxy
    // that never resolved.
    ASSERT_FALSE(proxy.isNull());
    context.detach(id);
    byId.reset();
    EXPECT_TRUE(proxy.isNull());
    auto again = QSharedPointer<Item>::create(id);
    context.attach(again);
    EXPECT_EQ(proxy.get(), again);
}

TEST_F(Proxies, DetachedButHeldTargetStaysInTheWeakCache)
{
    WeakProxy resolved(byId->getId(), &context);
    ASSERT_EQ(resolved.get(), byId);
    WeakProxy unresolved(byId->getId(), &context);
    // Takes the entity out of the context, while byId keeps it alive for the filled cache.
    context.detach(byId->getId());
    EXPECT_EQ(resolved.get(), byId);  // the cache still points at the living object
    EXPECT_TRUE(unresolved.isNull()); // the context no longer has it
}

TEST_F(Proxies, ResolvingACopyLeavesTheSourceCache)
{
    WeakProxy source(byId->getId(), &context);
    // Copies the uuid, the provider and a cache that is still empty; from here each fills its own.
    WeakProxy copy = source;
    ASSERT_EQ(copy.get(), byId);
    // The source never resolved: once the context forgets the entity it finds nothing,
    // while the copy still holds it in its own cache.
    context.detach(byId->getId());
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(copy.get(), byId);
}

TEST_F(Proxies, ClearingTheProviderUnresolvesALiveRowAtOnce)
{
    WeakProxy proxy(byId->getId(), &context);
    ASSERT_EQ(proxy.get(), byId);
    // The entity is alive and attached, so the null comes from the emptied cache and the lack of a
    // provider.
    proxy.setProvider(nullptr);
    EXPECT_TRUE(proxy.isNull());
    EXPECT_TRUE(proxy.entity().isNull());
}

TEST_F(Proxies, GetCastsThroughTheBaseInterface)
{
    auto stranger = QSharedPointer<Stranger>::create(QUuid::createUuid());
    context.attach(stranger);
    EntityProxyContainer<Stranger, QWeakPointer<Stranger>> row(stranger->getId(), &context);
    EntityProxy<Stranger>& base = row;
    // get() is not virtual; it casts what the overridden entity() returns.
    EXPECT_EQ(base.get(), stranger);
    EXPECT_EQ(base.entity(), stranger.staticCast<Entity>());
    // A proxy of the base class resolves the derived entity too.
    WeakProxy widened(stranger->getId(), &context);
    EXPECT_EQ(widened.get().data(), stranger.data());
}

#include "EntityProxyTest.moc"
