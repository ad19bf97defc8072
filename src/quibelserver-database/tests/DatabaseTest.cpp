#include "TestEntities.h"

#include <quibelserver-database/Database.h>
#include <quibelserver-database/TypedMap.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using quibel::server::Database;
using quibel::server::Entity;
using quibel::server::EntityFlatbufferSerializer;
using quibel::server::EntityJsonSerializer;
using namespace testentities;

namespace {

const auto idA = uuidOf("00000000-0000-0000-0000-00000000000a");
const auto idB = uuidOf("7f000000-0000-0000-0000-000000000000");
const auto idC = uuidOf("80000000-0000-0000-0000-000000000000");
const auto idD = uuidOf("ff000000-0000-0000-0000-000000000000");

template <typename Family>
class NamedSerializer : public Family {
public:
    explicit NamedSerializer(int tag)
        : tag(tag)
    {
    }
    void serialize(const Entity* const) override {}
    std::shared_ptr<Entity> deserialize() override { return {}; }
    const char* entityClassName() const override { return "testentities::Named"; }
    int tag;
};

class PlainJsonSerializer : public EntityJsonSerializer {
public:
    void serialize(const Entity* const) override {}
    std::shared_ptr<Entity> deserialize() override { return {}; }
    const char* entityClassName() const override { return "testentities::Plain"; }
};

// Records what the add and remove signals deliver.
struct Recorder {
    std::vector<std::string> calls;
    void listen(Database& db)
    {
        db.onAdd<Entity>([this](Entity* e) { calls.push_back(std::string("add all ") + e->className()); });
        db.onAdd<Named>([this](Named* e) { calls.push_back(std::string("add named ") + e->strId()); });
        db.onAdd<Device>([this](Device*) { calls.push_back("add device"); });
        db.onDelete<Entity>([this](std::shared_ptr<Entity> e) { calls.push_back(std::string("remove all ") + e->className()); });
        db.onDelete<Named>([this](std::shared_ptr<Named> e) { calls.push_back("remove named " + e->strId()); });
    }
};

} // namespace

TEST(Database, AddSignalsReachEveryEntityListenerThenTheExactClass)
{
    Database db;
    Recorder recorder;
    recorder.listen(db);

    db.add(std::make_shared<Named>(idA));
    db.add(std::make_shared<Amplifier>(idB));
    db.add(nullptr);

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"add all testentities::Named",
                                                         "add named " + Named(idA).strId(),
                                                         "add all testentities::Amplifier"}));
    EXPECT_EQ(db.size(), 2u);
}

// An id names one entity: a second one under it, of its class or another, is refused and the
// stored one stays where the others point at it, without a signal.
TEST(Database, AddUnderATakenUuidIsRefusedAndKeepsTheStoredEntity)
{
    Database db;
    Recorder recorder;
    recorder.listen(db);
    auto first = std::make_shared<Named>(idA);
    Named* firstRaw = first.get();
    db.add(std::move(first));
    recorder.calls.clear();

    for (const std::shared_ptr<Entity>& second :
         std::vector<std::shared_ptr<Entity>>{std::make_shared<Named>(idA), std::make_shared<Amplifier>(idA)}) {
        try {
            db.add(second);
            ADD_FAILURE() << "added";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("the id is taken by a testentities::Named"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(db.size(), 1u);
    EXPECT_EQ(db.all(), (std::vector<Entity*>{firstRaw}));
    EXPECT_EQ(db.get<Named>(idA), firstRaw);
    EXPECT_EQ(db.all<Amplifier>(), (std::vector<Amplifier*>{}));
    EXPECT_TRUE(recorder.calls.empty());
}

// Many at once are stored as one by one would be: in uuid order among those stored, each class
// apart, the listeners told of each in the given order once all are in. An id taken or given
// twice refuses them all, storing none and telling nobody.
TEST(Database, ManyAddedAtOnceAreStoredAndToldAsOneByOne)
{
    Database db;
    const auto b = std::make_shared<Named>(idB);
    db.add(b);
    Recorder recorder;
    recorder.listen(db);
    std::vector<std::size_t> storedWhenTold;
    db.onAdd<Entity>([&](Entity*) { storedWhenTold.push_back(db.size()); });

    const auto d = std::make_shared<Named>(idD);
    const auto a = std::make_shared<Amplifier>(idA);
    const auto c = std::make_shared<Named>(idC);
    db.add(std::vector<std::shared_ptr<Entity>>{d, nullptr, a, c});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"add all testentities::Named", "add named " + d->strId(),
                                                         "add all testentities::Amplifier",
                                                         "add all testentities::Named", "add named " + c->strId()}));
    EXPECT_EQ(storedWhenTold, (std::vector<std::size_t>{4, 4, 4}));
    EXPECT_EQ(db.all(), (std::vector<Entity*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(db.all<Named>(), (std::vector<Named*>{b.get(), c.get(), d.get()}));
    EXPECT_EQ(db.get<Amplifier>(idA), a.get());
    EXPECT_EQ(db.countExactly<Named>(), 3u);

    const auto idE = uuidOf("90000000-0000-0000-0000-000000000000");
    const struct Case {
        const char* what;
        std::vector<std::shared_ptr<Entity>> entities;
        const char* refusal;
    } cases[] = {
        {"an id stored already", {std::make_shared<Plain>(idE), std::make_shared<Plain>(idC)}, "the id is taken by a testentities::Named"},
        {"an id given twice", {std::make_shared<Plain>(idE), std::make_shared<Named>(idE)}, "the id is taken by a testentities::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.calls.clear();
        try {
            db.add(c.entities);
            ADD_FAILURE() << "added";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_EQ(db.size(), 4u);
        EXPECT_EQ(db.get<Entity>(idE), nullptr);
    }
}

TEST(Database, AddedEntityIsFoundDuringAddSlotsAndGoneDuringRemoveSlots)
{
    Database db;
    std::vector<bool> found;
    db.onAdd<Named>([&](Named* e) { found.push_back(db.get<Named>(e->id()) == e); });
    db.onDelete<Named>([&](std::shared_ptr<Named> e) { found.push_back(db.get<Named>(e->id()) != nullptr); });
    db.add(std::make_shared<Named>(idA));
    db.deleteEntity(idA);
    EXPECT_EQ(found, (std::vector<bool>{true, false}));
}

TEST(Database, DeleteHandsListenersALiveEntityThatDiesAfterThem)
{
    Database db;
    std::vector<std::string> events;
    auto entity = std::make_shared<Named>(idA);
    entity->onDestroyed = [&events] { events.push_back("destroyed"); };
    Named* raw = entity.get();
    db.add(std::move(entity));
    db.onDelete<Entity>([&](std::shared_ptr<Entity> e) {
        events.push_back(e.get() == raw ? "listener sees it" : "listener sees another");
    });

    db.deleteEntity(raw);

    EXPECT_EQ(events, (std::vector<std::string>{"listener sees it", "destroyed"}));
    EXPECT_EQ(db.size(), 0u);
}

TEST(Database, DeleteOfWhatIsNotStoredEmitsNothing)
{
    Database db;
    db.add(std::make_shared<Named>(idA));
    Recorder recorder;
    recorder.listen(db);
    Named stranger(idB);

    db.deleteEntity(static_cast<const Entity*>(nullptr));
    db.deleteEntity(&stranger);
    db.deleteEntity(idC);

    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(db.size(), 1u);
}

TEST(Database, ClearEmitsNothingAndKeepsListeners)
{
    Database db;
    db.add(std::make_shared<Named>(idA));
    db.add(std::make_shared<Plain>(idB));
    Recorder recorder;
    recorder.listen(db);

    db.clear();
    EXPECT_EQ(db.size(), 0u);
    EXPECT_TRUE(db.all().empty());
    EXPECT_TRUE(recorder.calls.empty());

    db.add(std::make_shared<Plain>(idC));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"add all testentities::Plain"}));
}

TEST(Database, QueriesFollowUuidByteOrderAndTheDynamicType)
{
    Database db;
    auto d = std::make_shared<Named>(idD);
    auto c = std::make_shared<Amplifier>(idC);
    auto b = std::make_shared<Named>(idB);
    auto a = std::make_shared<Plain>(idA);
    for (const auto& e : std::vector<std::shared_ptr<Entity>>{d, c, b, a})
        db.add(e);

    EXPECT_EQ(db.all(), (std::vector<Entity*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(db.all<Named>(), (std::vector<Named*>{b.get(), d.get()}));
    EXPECT_EQ(db.all<Device>(), (std::vector<Device*>{c.get()}));
    EXPECT_EQ(db.first<Named>(), b.get());
    EXPECT_EQ(db.first<Amplifier>(), c.get());
    EXPECT_EQ(db.get<Named>(idD), d.get());
    EXPECT_EQ(db.get<Named>(idA), nullptr); // stored, but not a Named
    EXPECT_EQ(db.get<Entity>(uuidOf("00000000-0000-0000-0000-000000000099")), nullptr);

    Database copy(db);
    EXPECT_EQ(copy.get<Named>(idD), d.get());
}

// Queries follow every change of the store: a base class over several classes stays in uuid
// order, an id given to another class after a delete moves it, a delete takes it out.
TEST(Database, QueriesFollowReplacementsDeletesAndSeveralDerivedClasses)
{
    Database db;
    auto d = std::make_shared<Processor>(idD);
    auto c = std::make_shared<Amplifier>(idC);
    auto b = std::make_shared<Processor>(idB);
    auto a = std::make_shared<Amplifier>(idA);
    for (const auto& e : std::vector<std::shared_ptr<Entity>>{d, c, b, a})
        db.add(e);
    EXPECT_EQ(db.all<Device>(), (std::vector<Device*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(db.all<Entity>(), (std::vector<Entity*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(db.first<Device>(), a.get());
    EXPECT_EQ(db.first<Processor>(), b.get());

    auto named = std::make_shared<Named>(idA);
    db.deleteEntity(idA);
    db.add(named);
    EXPECT_EQ(db.all<Amplifier>(), (std::vector<Amplifier*>{c.get()}));
    EXPECT_EQ(db.all<Named>(), (std::vector<Named*>{named.get()}));
    EXPECT_EQ(db.first<Device>(), b.get());

    db.deleteEntity(idB);
    EXPECT_EQ(db.all<Device>(), (std::vector<Device*>{c.get(), d.get()}));
    EXPECT_EQ(db.first<Processor>(), d.get());
    db.deleteEntity(idD);
    EXPECT_EQ(db.first<Processor>(), nullptr);
    EXPECT_TRUE(db.all<Processor>().empty());

    db.clear();
    EXPECT_EQ(db.first<Entity>(), nullptr);
    EXPECT_TRUE(db.all<Device>().empty());
}

TEST(Database, SerializerRegistryKeepsOnePerFamilyAndClass)
{
    Database db;
    const Named named(idA);
    EXPECT_FALSE(db.serializer<EntityFlatbufferSerializer>(std::string("testentities::Named")));
    EXPECT_FALSE(db.serializer<EntityJsonSerializer>(&named));

    db.registerSerializer<EntityJsonSerializer, Named>(std::make_shared<NamedSerializer<EntityJsonSerializer>>(1));
    db.registerSerializer<EntityJsonSerializer, Named>(std::make_shared<NamedSerializer<EntityJsonSerializer>>(2));
    db.registerSerializer<EntityJsonSerializer, Plain>(std::make_shared<PlainJsonSerializer>());

    auto byName = std::dynamic_pointer_cast<NamedSerializer<EntityJsonSerializer>>(
        db.serializer<EntityJsonSerializer>(std::string("testentities::Named")));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->tag, 2);
    EXPECT_EQ(db.serializer<EntityJsonSerializer>(&named), byName);
    EXPECT_FALSE(db.serializer<EntityJsonSerializer>(static_cast<const Entity*>(nullptr)));
    EXPECT_FALSE(db.serializer<EntityJsonSerializer>(std::string("testentities::Unknown")));
    EXPECT_FALSE(db.serializer<EntityFlatbufferSerializer>(&named)); // other family still absent

    db.registerSerializer<EntityFlatbufferSerializer, Named>(std::make_shared<NamedSerializer<EntityFlatbufferSerializer>>(3));
    EXPECT_TRUE(db.serializer<EntityFlatbufferSerializer>(std::string("testentities::Named")));
    EXPECT_FALSE(db.serializer<EntityFlatbufferSerializer>(std::string("testentities::Plain")));

    db.deregisterSerializer<EntityFlatbufferSerializer, Named>();
    EXPECT_FALSE(db.serializer<EntityFlatbufferSerializer>(&named));
    db.deregisterSerializer<EntityFlatbufferSerializer, Named>(); // family gone: nothing to do
    db.deregisterSerializer<EntityJsonSerializer, Named>();
    EXPECT_FALSE(db.serializer<EntityJsonSerializer>(&named));
    EXPECT_TRUE(db.serializer<EntityJsonSerializer>(std::string("testentities::Plain")));
}

TEST(TypedMap, FindIfWalksKeyOrderAndRefusesAnEmptyPredicate)
{
    quibel::common::TypedMap<int> map;
    map.set(typeid(int), std::make_shared<int>(1));
    map.set(typeid(double), std::make_shared<int>(2));
    map.set(typeid(int), std::make_shared<int>(3));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.get<int>(), 3);
    EXPECT_FALSE(map.get<char>());

    const bool intFirst = std::type_index(typeid(int)) < std::type_index(typeid(double));
    const auto found = map.findIf([](const std::shared_ptr<int>&) { return true; });
    EXPECT_EQ(*found, intFirst ? 3 : 2);
    EXPECT_FALSE(map.findIf([](const std::shared_ptr<int>& v) { return *v > 5; }));
    EXPECT_THROW(map.findIf({}), std::bad_function_call);

    map.remove(typeid(int));
    map.remove(typeid(char));
    EXPECT_FALSE(map.has(typeid(int)));
    EXPECT_EQ(map.size(), 1u);
}
