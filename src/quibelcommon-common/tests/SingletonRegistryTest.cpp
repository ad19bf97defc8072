/*
 * Checks the registry's two promises: objects are found by the type named at registration, and the
 * registry lets go of them when they are replaced, released or outlived. Ownership is observed
 * through a flag that the test object sets in its destructor.
 */
#include <quibelcommon-common/Singleton.h>

#include <gtest/gtest.h>

using quibel::common::ISingleton;
using quibel::common::SingletonRegistry;

namespace {

struct IService : ISingleton {};
// Sets the caller's flag when destroyed; the flag must outlive the object, and null means nobody
// is watching.
struct Service : IService {
    explicit Service(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Service() override
    {
        if (destroyed_)
            *destroyed_ = true;
    }
    bool* destroyed_;
};
struct Other : ISingleton {};

} // namespace

TEST(SingletonRegistry, SecondAddOfATypeReplacesTheFirst)
{
    SingletonRegistry registry;
    bool firstDestroyed = false;
    auto first = std::make_shared<Service>(&firstDestroyed);
    auto second = std::make_shared<Service>();
    // The type is spelled out because deduction from the argument would register it under Service.
    registry.add<IService>(first);
    registry.add<IService>(second);
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry.get<IService>(), second);
    // Drops the last reference outside the registry, so the flag is set only if the registry gave
    // up its own.
    first.reset();
    EXPECT_TRUE(firstDestroyed) << "the registry kept a reference to the replaced object";
}

TEST(SingletonRegistry, LookupIsByTheRegisteredType)
{
    SingletonRegistry registry;
    auto service = std::make_shared<Service>();
    registry.add<IService>(service);
    EXPECT_EQ(registry.get<IService>(), service);
    // The object is a Service, but the key is IService and lookup does not search derived or base
    // types.
    EXPECT_EQ(registry.get<Service>(), nullptr) << "registered as IService only";
    EXPECT_EQ(registry.get<Other>(), nullptr);
}

TEST(SingletonRegistry, ReleaseRemovesTheObjectUnderEveryType)
{
    SingletonRegistry registry;
    auto service = std::make_shared<Service>();
    auto other = std::make_shared<Other>();
    registry.add<IService>(service);
    registry.add<Other>(other);
    // The same object under a second key, with an unrelated entry beside it that must survive the
    // release.
    registry.add<Service>(service);
    ASSERT_EQ(registry.size(), 3u);

    registry.release(service);
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry.get<IService>(), nullptr);
    EXPECT_EQ(registry.get<Service>(), nullptr);
    EXPECT_EQ(registry.get<Other>(), other);

    // Entries are matched by object identity; another instance of the same type is no match.
    registry.release(std::make_shared<Service>());
    EXPECT_EQ(registry.size(), 1u) << "releasing an unknown object changes nothing";
}

TEST(SingletonRegistry, DestructionReleasesHeldObjects)
{
    bool destroyed = false;
    {
        SingletonRegistry registry;
        registry.add<IService>(std::make_shared<Service>(&destroyed));
        // The temporary pointer is gone by now, so the registry alone keeps the object alive.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}
