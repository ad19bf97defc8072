#include "HuxTestSupport.h"

#include <quibelserver-stack/SubscriptionService.h>

#include <quibelserver-database/Database.h>
#include <quibelserver-database/Entity.h>
#include <quibelserver-database/EntitySerializer.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-zeitgeist/VuriDuzad.h>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::server;
using namespace huxtest;

namespace {

const auto LampId = uuidOf("39d94a34-246a-4f4a-a9ec-997ca69e0e96");
const auto OtherId = uuidOf("b131e3a0-950b-438d-8b2f-cb27a039b1b3");
const Frames VersionAnswer{bytes({2}), bytes({4}), bytes({2}), "HUXServer v0.1"};

// One field; every set emits the generic change signal as real entities do.
template <bool Interface>
class LampBase : public Entity {
public:
    using Entity::Entity;
    bool isInterfaceFlagSet() const override { return Interface; }
    void setLevel(std::int32_t level)
    {
        m_level = level;
        anyFieldChanged(this, "level", false);
    }
    std::int32_t level() const { return m_level; }

private:
    std::int32_t m_level = 0;
};

class Lamp : public LampBase<true> {
public:
    using LampBase::LampBase;
    static constexpr const char* Name = "test::Lamp";
    const char* className() const override { return Name; }
};

class HiddenLamp : public LampBase<false> {
public:
    using LampBase::LampBase;
    static constexpr const char* Name = "test::HiddenLamp";
    const char* className() const override { return Name; }
};

// Published, but nobody registers a wire form for it.
class BareLamp : public LampBase<true> {
public:
    using LampBase::LampBase;
    static constexpr const char* Name = "test::BareLamp";
    const char* className() const override { return Name; }
};

// The wire form: a FlatBuffers table with the level in its first field.
template <typename E>
class LampSerializer : public EntityFlatbufferSerializer {
public:
    void serialize(const Entity* const entity) override
    {
        flatbuffers::FlatBufferBuilder builder;
        const auto start = builder.StartTable();
        builder.AddElement<std::int32_t>(4, static_cast<const E*>(entity)->level(), -1);
        builder.Finish(flatbuffers::Offset<flatbuffers::Table>(builder.EndTable(start)));
        get_data()->assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    }
    std::shared_ptr<Entity> deserialize() override { return {}; }
    const char* entityClassName() const override { return E::Name; }
};

// Reads the level back out of a wire form.
std::int32_t levelOf(const std::string& payload)
{
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(payload.data());
    return table->GetField<std::int32_t>(4, -1);
}

// The entity world as the server runs it: the context's worker does every entity operation,
// and the events cross to the real Hux server from there.
class SubscriptionServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context->start();
        server->start();
        peer = std::make_unique<RawPeer>(server->getEndpoint());
        peer->send({bytes({2}), bytes({4}), bytes({1}), ""}); // ping: this peer gets the events
        ASSERT_EQ(peer->untilVersionAnswer(), std::vector<Frames>{VersionAnswer}); // ping read
        onWorker([this](Database& db) {
            db.registerSerializer<EntityFlatbufferSerializer, Lamp>(std::make_shared<LampSerializer<Lamp>>());
            db.registerSerializer<EntityFlatbufferSerializer, HiddenLamp>(
                std::make_shared<LampSerializer<HiddenLamp>>());
            QueuedAccessor<EntityContext>* loop = context.get();
            auto created = std::make_shared<SubscriptionService>(context->db(), context->zg(), loop,
                                                                 context->services().get());
            created->setReplier(server);
            context->services()->add(created);
            service = created;
        });
        ASSERT_TRUE(service);
    }
    void TearDown() override
    {
        onWorker([this](Database&) {
            service.reset();
            context->services()->remove<SubscriptionService>();
        });
        context->stop();
        server->stop(true);
    }

    // Runs the steps as one job on the entity worker and waits for it.
    void onWorker(const std::function<void(Database&)>& steps)
    {
        context->work([&steps](EntityContext& c) { steps(*c.db()); });
    }

    // Every event sent since the last call, without the version answer that closes the list.
    std::vector<Frames> events()
    {
        auto messages = peer->untilVersionAnswer();
        EXPECT_FALSE(messages.empty());
        if (!messages.empty() && messages.back() == VersionAnswer)
            messages.pop_back();
        return messages;
    }

    static Frames eventOf(int type, const char* resource, const boost::uuids::uuid& uuid, const std::string& payload)
    {
        return {bytes({2}), bytes({3}), bytes({type}), resource, uuidBytes(uuid), bytes({1}), payload};
    }

    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();
    std::shared_ptr<SubscriptionService> service;
    std::shared_ptr<HuxServer> server = std::make_shared<HuxServer>();
    std::unique_ptr<RawPeer> peer;
};

// The wire form the test serializer gives for a level.
std::string wireForm(std::int32_t level)
{
    Lamp lamp(LampId);
    lamp.setLevel(level);
    std::vector<std::uint8_t> bytes;
    LampSerializer<Lamp> serializer;
    serializer.setOutputData(&bytes);
    serializer.serialize(&lamp);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(SubscriptionServiceTest, InterfaceEntityIsAddedChangedAndRemoved)
{
    auto lamp = std::make_shared<Lamp>(LampId);
    onWorker([&](Database& db) {
        service->afterLoad();
        lamp->setLevel(3);
        db.add(lamp);
    });
    auto sent = events();
    ASSERT_EQ(sent, std::vector<Frames>{eventOf(3, "test::Lamp", LampId, wireForm(3))});
    EXPECT_EQ(levelOf(sent[0][6]), 3);

    onWorker([&](Database&) { lamp->setLevel(7); });
    EXPECT_EQ(events(), std::vector<Frames>{eventOf(1, "test::Lamp", LampId, wireForm(7))});

    onWorker([&](Database& db) { db.deleteEntity(LampId); });
    EXPECT_EQ(events(), std::vector<Frames>{eventOf(4, "test::Lamp", LampId, std::string(400, '\0'))});

    onWorker([&](Database&) { lamp->setLevel(9); }); // still alive here, but no longer followed
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, EntitiesOutsideTheInterfaceAreNotFollowed)
{
    auto hidden = std::make_shared<HiddenLamp>(LampId);
    onWorker([&](Database& db) {
        service->afterLoad();
        db.add(hidden);
        hidden->setLevel(1);
    });
    EXPECT_EQ(events(), std::vector<Frames>{});

    // An explicit change is published for any class with a wire form.
    onWorker([&](Database&) {
        hidden->setLevel(2);
        service->fireChanged(hidden.get());
        service->fireChanged(nullptr);
    });
    EXPECT_EQ(events(), std::vector<Frames>{eventOf(1, "test::HiddenLamp", LampId, wireForm(2))});

    onWorker([&](Database& db) { db.deleteEntity(LampId); });
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, ClassWithoutWireFormSendsNothing)
{
    onWorker([&](Database& db) {
        service->afterLoad();
        auto bare = std::make_shared<BareLamp>(LampId);
        db.add(bare);
        bare->setLevel(1);
        service->fireChanged(bare.get());
        db.deleteEntity(LampId);
    });
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, AfterUnloadOnlyEarlierEntitiesReportChanges)
{
    auto before = std::make_shared<Lamp>(OtherId);
    auto followed = std::make_shared<Lamp>(LampId);
    onWorker([&](Database& db) {
        db.add(before); // stored before afterLoad: not followed
        service->afterLoad();
        db.add(followed);
    });
    EXPECT_EQ(events().size(), 1u);

    onWorker([&](Database& db) {
        service->beforeUnload();
        followed->setLevel(5);
        before->setLevel(6);
        db.add(std::make_shared<Lamp>(uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a60")));
        db.deleteEntity(OtherId);
    });
    EXPECT_EQ(events(), std::vector<Frames>{eventOf(1, "test::Lamp", LampId, wireForm(5))});
}

TEST_F(SubscriptionServiceTest, AnEntityIsFollowedUntilItIsRemovedOrTheProjectUnloaded)
{
    auto kept = std::make_shared<Lamp>(LampId);
    std::size_t followed[3] = {};
    onWorker([&](Database& db) {
        service->afterLoad();
        db.add(kept);
        db.add(std::make_shared<Lamp>(OtherId));
        followed[0] = service->followedCount();
        db.deleteEntity(OtherId);
        followed[1] = service->followedCount();
    });
    EXPECT_EQ(events().size(), 3u);
    context->work([&](EntityContext& c) {
        c.unload();
        c.clear();
        followed[2] = service->followedCount();
        kept->setLevel(4); // held here, but its project is gone
    });
    EXPECT_EQ(followed[0], 2u);
    EXPECT_EQ(followed[1], 1u);
    EXPECT_EQ(followed[2], 0u);
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, AnEntityUnderATakenIdIsRefusedAndTheStoredOneKeepsPublishing)
{
    auto first = std::make_shared<Lamp>(LampId);
    auto second = std::make_shared<Lamp>(LampId);
    onWorker([&](Database& db) {
        service->afterLoad();
        db.add(first);
        EXPECT_THROW(db.add(second), std::invalid_argument);
    });
    EXPECT_EQ(events().size(), 1u);
    onWorker([&](Database&) { second->setLevel(1); });
    EXPECT_EQ(events(), std::vector<Frames>{});
    onWorker([&](Database&) { first->setLevel(2); });
    EXPECT_EQ(events(), std::vector<Frames>{eventOf(1, "test::Lamp", LampId, wireForm(2))});
}

TEST_F(SubscriptionServiceTest, WithoutALiveReplierNothingIsSentAndNothingFails)
{
    auto lamp = std::make_shared<Lamp>(LampId);
    onWorker([&](Database& db) {
        service->setReplier({});
        service->afterLoad();
        db.add(lamp);
        lamp->setLevel(1);
        {
            auto gone = std::make_shared<HuxServer>();
            service->setReplier(gone);
        }
        lamp->setLevel(2);
        db.deleteEntity(LampId);
    });
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, DestroyedServiceIsNeverCalled)
{
    auto lamp = std::make_shared<Lamp>(LampId);
    onWorker([&](Database& db) {
        service->afterLoad();
        db.add(lamp);
    });
    EXPECT_EQ(events().size(), 1u);
    onWorker([&](Database& db) {
        context->services()->remove<SubscriptionService>();
        service.reset(); // the last owner
        // Would reach freed memory if any slot were left connected (AddressSanitizer shows it).
        lamp->setLevel(1);
        db.add(std::make_shared<Lamp>(OtherId));
        db.deleteEntity(LampId);
    });
    EXPECT_EQ(events(), std::vector<Frames>{});
}

TEST_F(SubscriptionServiceTest, ChangesAreToldInTheOrderOfTheSlotsThatSeeThem)
{
    // A slot on the lamp that changes the other lamp: connected before the lamp is followed, it
    // runs before the lamp's own change is told; connected after, it runs after.
    auto other = std::make_shared<Lamp>(OtherId);
    auto lamp = std::make_shared<Lamp>(LampId);
    const auto follow = [&] {
        return lamp->onAnyFieldChanged([&](Entity*, const char*, bool) { other->setLevel(lamp->level() + 10); });
    };
    auto early = follow();
    onWorker([&](Database& db) {
        service->afterLoad();
        db.add(other);
        db.add(lamp);
        lamp->setLevel(1);
    });
    EXPECT_EQ(events(), (std::vector<Frames>{eventOf(3, "test::Lamp", OtherId, wireForm(0)),
                                             eventOf(3, "test::Lamp", LampId, wireForm(0)),
                                             eventOf(1, "test::Lamp", OtherId, wireForm(11)),
                                             eventOf(1, "test::Lamp", LampId, wireForm(1))}));
    early.disconnect();

    onWorker([&](Database& db) {
        db.deleteEntity(LampId);
        lamp = std::make_shared<Lamp>(LampId);
        db.add(lamp);
        auto late = follow();
        lamp->setLevel(2);
        late.disconnect();
    });
    EXPECT_EQ(events(), (std::vector<Frames>{eventOf(4, "test::Lamp", LampId, std::string(400, '\0')),
                                             eventOf(3, "test::Lamp", LampId, wireForm(0)),
                                             eventOf(1, "test::Lamp", LampId, wireForm(2)),
                                             eventOf(1, "test::Lamp", OtherId, wireForm(12))}));
}
