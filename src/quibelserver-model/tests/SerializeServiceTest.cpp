/*
 * Tests saving entities to entities.json and loading them back, using small entity classes with
 * their own serializers, a real EntityContext and a temporary folder per case. On saving, entities
 * with the file flag go through the serializer registered for their class into one list per class
 * name; on loading, the lists become entities again, which are added together and then have their
 * references resolved. Much of the checking concerns failure: a refused load adds nothing, and a
 * failed save keeps the previous file and is recorded in the service and the log.
 */
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ProjectRules.h>
#include <quibelserver-model/SerializeService.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <quibelcommon-log/LogCapture.h>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

using quibel::server::Entity;
using quibel::server::EntityContext;
using quibel::server::EntityJsonSerializer;
using quibel::server::FileContainer;
using quibel::server::SerializeService;

namespace {

boost::uuids::uuid uuidOf(const std::string& text)
{
    return boost::uuids::string_generator()(text);
}

// The leading digits matter: the database lists entities by id, so rack A comes before rack B and
// the left amp before the right one in a saved file.
const std::string rackA = "10000000-0000-0000-0000-000000000000";
const std::string rackB = "20000000-0000-0000-0000-000000000000";
const std::string ampL = "30000000-0000-0000-0000-000000000000";
const std::string ampR = "40000000-0000-0000-0000-000000000000";
const std::string meter = "50000000-0000-0000-0000-000000000000";
const std::string unknown = "60000000-0000-0000-0000-000000000000";

// Carries a name to save and counts its resolve calls, so that loading can be shown to resolve it
// exactly once.
class Rack : public Entity {
public:
    Rack(const boost::uuids::uuid& id, std::string name)
        : Entity(id)
        , name(std::move(name))
    {
    }
    const char* className() const override { return "test::Rack"; }
    bool isFileFlagSet() const override { return true; }
    void resolvePointers(const Lookup&) override { ++resolveCalls; }

    std::string name;
    int resolveCalls = 0;
};

// Another class that the file lists with the racks.
class SpareRack : public Rack {
public:
    using Rack::Rack;
};

// Keeps its rack as a uuid after loading until the references are resolved.
class Amp : public Entity {
public:
    // In the initializers `rack` means the parameter, so rackId is taken from the rack passed in
    // and is nil without one.
    Amp(const boost::uuids::uuid& id, std::string name, Rack* rack)
        : Entity(id)
        , name(std::move(name))
        , rack(rack)
        , rackId(rack ? rack->id() : boost::uuids::uuid{})
    {
    }
    const char* className() const override { return "test::Amp"; }
    bool isFileFlagSet() const override { return true; }
    void resolvePointers(const Lookup& lookup) override
    {
        ++resolveCalls;
        // The cast gives null both when no entity has the id and when the entity found is not a
        // Rack.
        rack = dynamic_cast<Rack*>(lookup(rackId));
    }

    std::string name;
    Rack* rack;
    // This id is what gets saved, not the pointer. Changing `rack` alone would leave the old
    // reference in the file.
    boost::uuids::uuid rackId;
    int resolveCalls = 0;
};

// Not saved: the file flag stays false.
class Meter : public Entity {
public:
    using Entity::Entity;
    const char* className() const override { return "test::Meter"; }
};

// Saved, but nobody registers a serializer for it.
class Orphan : public Entity {
public:
    using Entity::Entity;
    const char* className() const override { return "test::Orphan"; }
    bool isFileFlagSet() const override { return true; }
};

// The data means different things in the two directions: serialize() appends to the list of the
// whole class, while deserialize() reads one element of that list.
class RackJsonSerializer : public EntityJsonSerializer {
public:
    void serialize(const Entity* const entity) override
    {
        const auto* rack = dynamic_cast<const Rack*>(entity);
        // The braces form an object because each inner pair starts with a string key. The list
        // need not exist beforehand, since appending to a null value turns it into an array.
        get_data()->push_back({{"id", rack->strId()}, {"name", rack->name}});
    }
    std::shared_ptr<Entity> deserialize() override
    {
        const nlohmann::json& data = *get_data();
        // A null element gives no entity, which loading skips without failing. A missing key is
        // different: at() throws, and the whole load is refused.
        if (data.is_null())
            return {};
        return std::make_shared<Rack>(quibel::server::UuidFromS(data.at("id")), data.at("name").get<std::string>());
    }
    const char* entityClassName() const override { return "test::Rack"; }
};

class AmpJsonSerializer : public EntityJsonSerializer {
public:
    void serialize(const Entity* const entity) override
    {
        // Lets a test break a save partway, while the service is collecting the entities.
        if (failing)
            throw std::runtime_error("amp serializer broke");
        const auto* amp = dynamic_cast<const Amp*>(entity);
        get_data()->push_back(
            {{"id", amp->strId()}, {"name", amp->name}, {"rack", quibel::server::UuidToS(amp->rackId)}});
    }
    std::shared_ptr<Entity> deserialize() override
    {
        const nlohmann::json& data = *get_data();
        // The rack cannot be looked up yet, because the amps' list stands before the racks' in the
        // file. The amp starts without a pointer and keeps the id until resolvePointers() runs.
        auto amp = std::make_shared<Amp>(quibel::server::UuidFromS(data.at("id")), data.at("name").get<std::string>(),
                                         nullptr);
        amp->rackId = quibel::server::UuidFromS(data.at("rack"));
        return amp;
    }
    const char* entityClassName() const override { return "test::Amp"; }
    bool failing = false;
};

// Registered although meters are not saved: if the file flag were ignored, "meter" would turn up
// in the output and the comparisons of the file would fail.
class MeterJsonSerializer : public EntityJsonSerializer {
public:
    void serialize(const Entity* const) override { get_data()->push_back("meter"); }
    std::shared_ptr<Entity> deserialize() override { return {}; }
    const char* entityClassName() const override { return "test::Meter"; }
};

// A context with the serialize service and the test serializers, as a module would set it up.
struct World {
    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();
    std::shared_ptr<SerializeService> service;
    // Kept here as well as in the database, so a test can switch `failing` on the same object the
    // service uses.
    std::shared_ptr<AmpJsonSerializer> ampSerializer = std::make_shared<AmpJsonSerializer>();

    World()
    {
        auto& db = *context->db();
        // Serializers are registered by C++ type. Orphan gets none on purpose, and SpareRack is
        // left to the one test that needs it.
        db.registerSerializer<EntityJsonSerializer, Rack>(std::make_shared<RackJsonSerializer>());
        db.registerSerializer<EntityJsonSerializer, Amp>(ampSerializer);
        db.registerSerializer<EntityJsonSerializer, Meter>(std::make_shared<MeterJsonSerializer>());
        service = std::make_shared<SerializeService>(context->db(), context->zg(), loop(), context->services().get());
        context->services()->add<SerializeService>(service);
    }
    // The context itself is the queue handed to the service. The pointer is a bare one, and the
    // World's own member keeps the context alive.
    quibel::server::QueuedAccessor<EntityContext>* loop() { return context.get(); }

    // Two racks, two amps on rack A, a meter that is not saved and an entity without serializer.
    void fill()
    {
        auto& db = *context->db();
        auto a = std::make_shared<Rack>(uuidOf(rackA), "stage");
        auto b = std::make_shared<Rack>(uuidOf(rackB), "foyer");
        // Added in the reverse of id order, right before left and rack B before rack A, so a file
        // in the expected order cannot come from the order of insertion.
        db.add(std::make_shared<Amp>(uuidOf(ampR), "right", a.get()));
        db.add(std::make_shared<Amp>(uuidOf(ampL), "left", a.get()));
        db.add(b);
        db.add(a);
        db.add(std::make_shared<Meter>(uuidOf(meter)));
        db.add(std::make_shared<Orphan>(uuidOf(unknown)));
    }
};

struct Folder {
    std::string path;
    Folder()
    {
        // mkdtemp() replaces the six X's in place, so it needs a writable string, not a literal.
        // It returns null on failure, and the path then stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-entities-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // Deletes whatever the test left behind, including the directory that one test puts in the
    // place of the file.
    ~Folder() { std::filesystem::remove_all(path); }
    std::shared_ptr<FileContainer> container() const
    {
        return std::make_shared<FileContainer>(std::make_shared<quibel::server::HostInterface>(), path, true);
    }
    std::string file() const { return path + "/entities.json"; }
    // Binary mode keeps the bytes as written, so comparisons are exact. A file that is missing
    // reads as an empty string.
    std::string read() const
    {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the old content. The temporary stream is closed at the end of the statement, so the
    // text is on file before the caller goes on.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
};

using quibel::common::log::test::LogCapture;

// Compared byte for byte, so layout counts: one space of indentation per level, class names and
// keys in alphabetical order, entities by id, and no newline at the end. The meter and the orphan
// from fill() do not appear.
const char* const savedDocument = R"({
 "test::Amp": [
  {
   "id": "30000000-0000-0000-0000-000000000000",
   "name": "left",
   "rack": "10000000-0000-0000-0000-000000000000"
  },
  {
   "id": "40000000-0000-0000-0000-000000000000",
   "name": "right",
   "rack": "10000000-0000-0000-0000-000000000000"
  }
 ],
 "test::Rack": [
  {
   "id": "10000000-0000-0000-0000-000000000000",
   "name": "stage"
  },
  {
   "id": "20000000-0000-0000-0000-000000000000",
   "name": "foyer"
  }
 ]
})";

// A set makes the comparison independent of the order in which the database lists its entities.
std::set<std::string> idsIn(EntityContext& context)
{
    std::set<std::string> ids;
    for (Entity* entity : context.db()->all())
        ids.insert(entity->strId());
    return ids;
}

} // namespace

// Saves through the context on its worker thread. The orphan, which has no serializer, is left out
// without turning the save into a failure.
TEST(SerializeService, SavesFileFlaggedEntitiesByClassInDatabaseOrder)
{
    Folder folder;
    World world;
    world.fill();
    world.context->start();
    world.context->work([&](EntityContext& ctx) { ctx.save(folder.container()); });
    world.context->stop();
    EXPECT_EQ(folder.read(), savedDocument);
    EXPECT_TRUE(world.service->lastSaveSucceeded());
}

// Two classes that the file names alike are listed together in the database's order, as one
// class's entities are.
TEST(SerializeService, TwoClassesUnderOneNameAreListedInDatabaseOrder)
{
    Folder folder;
    World world;
    world.fill();
    auto& db = *world.context->db();
    // The same kind of serializer serves both classes, so both give "test::Rack" as their name in
    // the file.
    db.registerSerializer<EntityJsonSerializer, SpareRack>(std::make_shared<RackJsonSerializer>());
    // The id falls between rack A's 10… and rack B's 20…, so "spare" belongs in the middle.
    // Listing one class after the other would put it first or last.
    db.add(std::make_shared<SpareRack>(uuidOf("15000000-0000-0000-0000-000000000000"), "spare"));
    world.service->save(folder.container());
    ASSERT_TRUE(world.service->lastSaveSucceeded());
    const nlohmann::json saved = nlohmann::json::parse(folder.read());
    std::vector<std::string> racks;
    for (const auto& rack : saved.at("test::Rack"))
        racks.push_back(rack.at("name").get<std::string>());
    EXPECT_EQ(racks, (std::vector<std::string>{"stage", "spare", "foyer"}));
}

TEST(SerializeService, ADatabaseWithNothingToSaveGivesNull)
{
    Folder folder;
    World world;
    world.context->db()->add(std::make_shared<Meter>(uuidOf(meter)));
    world.context->db()->add(std::make_shared<Orphan>(uuidOf(unknown)));
    world.service->save(folder.container());
    // With no entity to list, no class key is created and the document stays null. Loading has to
    // accept that as an empty project, or such a save could not be opened again.
    EXPECT_EQ(folder.read(), "null");

    World fresh;
    EXPECT_TRUE(fresh.service->load(folder.container()));
    EXPECT_EQ(fresh.context->db()->size(), 0u);
}

TEST(SerializeService, LoadsIntoAFreshContextWithResolvedPointers)
{
    Folder folder;
    // "right" refers to a rack that is not in the document.
    std::string document = savedDocument;
    // Both amps refer to rack A, so the search text includes the name "right" to change that amp's
    // reference and leave the left one alone. The line break and three spaces must match the
    // layout of savedDocument.
    const std::string rightsRack = "\"right\",\n   \"rack\": \"" + rackA;
    document.replace(document.find(rightsRack), rightsRack.size(), "\"right\",\n   \"rack\": \"" + unknown);
    folder.write(document);

    World world;
    // Present before the load, this rack must survive it and is resolved once too, as the loop
    // over all racks checks below.
    auto present = std::make_shared<Rack>(uuidOf(meter), "already there");
    world.context->db()->add(present);
    world.context->start();
    bool loaded = false;
    // The flag is written on the worker thread and read after work() has returned, so it needs no
    // lock.
    world.context->work([&](EntityContext& ctx) { loaded = ctx.load(folder.container()); });
    world.context->stop();
    ASSERT_TRUE(loaded);

    auto& db = *world.context->db();
    EXPECT_EQ(idsIn(*world.context), (std::set<std::string>{rackA, rackB, ampL, ampR, meter}));
    Rack* stage = db.get<Rack>(uuidOf(rackA));
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->name, "stage");
    EXPECT_EQ(db.get<Rack>(uuidOf(rackB))->name, "foyer");
    Amp* left = db.get<Amp>(uuidOf(ampL));
    Amp* right = db.get<Amp>(uuidOf(ampR));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->name, "left");
    // Comparing pointers shows that the amp refers to the very rack in the database, although the
    // file lists amps before racks.
    EXPECT_EQ(left->rack, stage);
    EXPECT_EQ(right->rack, nullptr) << "a uuid that names no entity resolves to null";
    for (Rack* rack : db.all<Rack>())
        EXPECT_EQ(rack->resolveCalls, 1) << rack->name;
    for (Amp* amp : db.all<Amp>())
        EXPECT_EQ(amp->resolveCalls, 1) << amp->name;
}

TEST(SerializeService, SavedEntitiesLoadBackEqual)
{
    Folder folder;
    World original;
    original.fill();
    original.service->save(folder.container());

    World copy;
    ASSERT_TRUE(copy.service->load(folder.container()));
    EXPECT_EQ(idsIn(*copy.context), (std::set<std::string>{rackA, rackB, ampL, ampR}));
    for (Rack* rack : original.context->db()->all<Rack>())
        EXPECT_EQ(copy.context->db()->get<Rack>(rack->id())->name, rack->name);
    for (Amp* amp : original.context->db()->all<Amp>()) {
        Amp* loaded = copy.context->db()->get<Amp>(amp->id());
        EXPECT_EQ(loaded->name, amp->name);
        // Stops the test here if the reference was not resolved, since the next lines follow the
        // pointer.
        ASSERT_NE(loaded->rack, nullptr);
        EXPECT_EQ(loaded->rack->id(), amp->rack->id());
        // The rack must belong to the copy's database. Equal ids alone would not show that.
        EXPECT_EQ(loaded->rack, copy.context->db()->get<Rack>(amp->rack->id()));
    }
    // Covers the whole content at once, including anything the checks by field leave out.
    EXPECT_EQ(copy.service->serialize(), original.service->serialize());
}

TEST(SerializeService, LoadOutcomes)
{
    const std::string goodRack = R"({"id": ")" + rackA + R"(", "name": "stage"})";
    struct Case {
        const char* what;
        const char* file; // null: no file at all
        bool expected;
        std::set<std::string> ids;
    };
    // The unknown class comes with a known one, to show that skipping it does not cost the rack
    // beside it.
    const std::string knownAndUnknown = R"({"test::Unknown": [{"id": ")" + unknown + R"("}], "test::Rack": [)" + goodRack + "]}";
    // The second rack has no name, so its serializer throws after rack A was already built.
    // Expecting no ids at all shows that entities are added only once the whole file has been
    // read.
    const std::string throwsAfterGood = R"({"test::Rack": [)" + goodRack + R"(, {"id": ")" + rackB + R"("}]})";
    const std::string emptyElement = R"({"test::Rack": [null, )" + goodRack + "]}";
    const std::string notAnArray = R"({"test::Rack": )" + goodRack + "}";
    // Having nothing to load is not a failure: a missing file and a null document both succeed
    // with no entities. An empty file is refused, because it is not valid JSON.
    const Case cases[] = {
        {"no file", nullptr, true, {}},
        {"invalid JSON", "{\"test::Rack\": [", false, {}},
        {"empty file", "", false, {}},
        {"top level is an array", "[1, 2]", false, {}},
        {"top level is a number", "5", false, {}},
        {"null document", "null", true, {}},
        {"unknown class is skipped", knownAndUnknown.c_str(), true, {rackA}},
        {"a throwing element after a good one: nothing is added", throwsAfterGood.c_str(), false, {}},
        {"an element giving no entity is skipped", emptyElement.c_str(), true, {rackA}},
        {"a member that is not an array", notAnArray.c_str(), false, {}},
    };
    for (const auto& c : cases) {
        // Folder, world and log are new for each case, so neither entities nor log records carry
        // over into the next.
        Folder folder;
        // Skipping the write leaves the folder without a file, which is the "no file" case. A null
        // pointer must not reach the std::string parameter.
        if (c.file)
            folder.write(c.file);
        World world;
        LogCapture log;
        EXPECT_EQ(world.service->load(folder.container()), c.expected) << c.what;
        EXPECT_EQ(idsIn(*world.context), c.ids) << c.what;
        // A refused file says why, so a damaged project can be diagnosed from the log.
        EXPECT_EQ(log.recordsWith("Loading entities.json failed: ").size(), c.expected ? 0u : 1u) << c.what << "\n" << log.text();
    }
}

// A file past its bounds is refused under the file's own name, never the working folder it was
// unpacked to, whether it was staged first or loaded straight away.
TEST(SerializeService, ARefusalNamesTheFileNotItsFolder)
{
    Folder folder;
    // One object around 100 arrays makes 101 levels, well past the 64 allowed. The brackets are
    // balanced, so depth is the sole reason to refuse the file.
    folder.write(R"({"test::Rack": )" + std::string(100, '[') + std::string(100, ']') + "}");
    const std::string expected = "entities.json: the document nests deeper than 64 levels";
    World staging;
    try {
        // Staging reports the refusal by throwing, while load() returns false and keeps the reason
        // for loadRefusal().
        staging.service->stage(folder.container());
        ADD_FAILURE() << "staged";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    World loading;
    EXPECT_FALSE(loading.service->load(folder.container()));
    // Full equality, not a search, so a folder path anywhere in the message would fail the test.
    EXPECT_EQ(loading.service->loadRefusal(), "damaged: " + expected);
}

TEST(SerializeService, AFailedSaveIsLoggedRecordedAndKeepsThePreviousFile)
{
    Folder folder;
    World world;
    world.fill();
    world.service->save(folder.container());
    ASSERT_EQ(folder.read(), savedDocument);

    // The first save has left a good file, which the failing one must not touch.
    world.ampSerializer->failing = true;
    LogCapture log;
    world.service->save(folder.container());
    EXPECT_FALSE(world.service->lastSaveSucceeded());
    EXPECT_EQ(folder.read(), savedDocument);
    const std::string text = log.text();
    // The record has to name the function and source file it came from, and the next check looks
    // for the serializer's own message as the reason.
    EXPECT_NE(text.find("[quibel::server::SerializeService::save] SerializeService.cpp ("), std::string::npos) << text;
    EXPECT_NE(text.find("entities.json failed: amp serializer broke"), std::string::npos) << text;

    // A failure must not stick: the next good save sets the result back to success.
    world.ampSerializer->failing = false;
    world.service->save(folder.container());
    EXPECT_TRUE(world.service->lastSaveSucceeded());

    // A file that cannot be written.
    std::filesystem::remove(folder.file());
    // A directory under the file's name blocks the write whatever rights the test runs with, which
    // taking away write permission would not do for root. The file has to be removed first, as
    // both cannot share the name.
    std::filesystem::create_directory(folder.file());
    world.service->save(folder.container());
    EXPECT_FALSE(world.service->lastSaveSucceeded());
}

// Writes a list of `count` numbers: a document past the values a file may hold.
class Crowd : public Entity {
public:
    Crowd(const boost::uuids::uuid& id, std::size_t count)
        : Entity(id)
        , count(count)
    {
    }
    const char* className() const override { return "test::Crowd"; }
    bool isFileFlagSet() const override { return true; }
    // Public and changeable, so a test can resize the same entity between saves.
    std::size_t count;
};

class CrowdJsonSerializer : public EntityJsonSerializer {
public:
    void serialize(const Entity* const entity) override
    {
        const auto* crowd = dynamic_cast<const Crowd*>(entity);
        // Besides its `count` zeros, a crowd adds five values of its own: the object, two keys,
        // the id and the list.
        get_data()->push_back({{"id", crowd->strId()}, {"values", std::vector<int>(crowd->count, 0)}});
    }
    // Crowds are never loaded as entities here; the file they produce is checked with the bounded
    // parser instead.
    std::shared_ptr<Entity> deserialize() override { return {}; }
    const char* entityClassName() const override { return "test::Crowd"; }
};

// Refuses a rack named "refused"; from a file leaves out the rack named "unreached".
class RackRules : public quibel::server::Service, public quibel::server::ProjectRules {
public:
    using Service::Service;
    void check(quibel::server::ProjectEntities& project) const override
    {
        // Recorded before anything can throw, so a check that refuses the project is noted as
        // well.
        fromFile.push_back(project.fromFile());
        for (Entity* entity : project.all()) {
            const auto* rack = dynamic_cast<const Rack*>(entity);
            if (rack && rack->name == "refused")
                throw std::invalid_argument("test::Rack name: \"refused\" is no rack of ours");
            // Leaving a rack out drops that one entity and lets the project pass, whereas the
            // throw above refuses the project as a whole.
            if (rack && rack->name == "unreached")
                project.leaveOut(rack);
        }
    }
    // One entry per check, so a test sees both that the rules ran and whether the entities came
    // from a file. It is mutable because check() is const.
    mutable std::vector<bool> fromFile;
};

// A save writes nothing that loading would refuse: past the values a file may hold, or what the
// product's rules refuse, the save fails and the previous file stays. The rules judge a file's
// entities before any is added; what they leave out is counted in the log.
TEST(SerializeService, ASaveWritesNothingThatLoadingWouldRefuse)
{
    Folder folder;
    World world;
    const auto rules = std::make_shared<RackRules>(world.context->db(), world.context->zg(), world.loop(),
                                                   world.context->services().get());
    // Adding the rules to the services is enough for the serialize service to consult them; the
    // single `false` after the first save shows that it did.
    world.context->services()->add(rules);
    world.context->db()->registerSerializer<EntityJsonSerializer, Crowd>(std::make_shared<CrowdJsonSerializer>());
    world.fill();
    world.service->save(folder.container());
    ASSERT_EQ(folder.read(), savedDocument);
    EXPECT_EQ(rules->fromFile, std::vector<bool>{false});

    const std::size_t bound = SerializeService::fileBounds().values;
    // A uuid has 36 characters, so keeping 35 and adding "1" changes the last digit and avoids the
    // meter's id. The numbers alone reach the bound here, so the values around them push the
    // document past it.
    auto crowd = std::make_shared<Crowd>(uuidOf(meter.substr(0, 35) + "1"), bound);
    world.context->db()->add(crowd);
    LogCapture log;
    world.service->save(folder.container());
    EXPECT_FALSE(world.service->lastSaveSucceeded());
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both texts, and a file
    // full of numbers can run to megabytes.
    EXPECT_TRUE(folder.read() == savedDocument);
    EXPECT_NE(log.text().find("entities.json failed: the project holds more than 2000000 values"), std::string::npos);
    // At the bound, as a reader counts: the document, the amps' and racks' 28, the crowd's class
    // key and list, its object, id key and value, list key and list.
    crowd->count = bound - 36;
    // Amps and racks take 2 × 7 + 2 and 2 × 5 + 2 values, with a key and a list per class, which
    // makes 28. The document adds 1 and the crowd 7, so 36 plus bound - 36 numbers is exactly the
    // bound.
    world.service->save(folder.container());
    EXPECT_TRUE(world.service->lastSaveSucceeded());
    EXPECT_NO_THROW(quibel::server::parseBoundedJsonFile(folder.file(), std::uint64_t(1) << 30, {},
                                                         SerializeService::fileBounds()));
    // Reading with a bound one lower must fail. This proves that the file holds the full number of
    // values, so saving and reading count alike.
    quibel::server::JsonBounds tighter = SerializeService::fileBounds();
    tighter.values = bound - 1;
    EXPECT_THROW(quibel::server::parseBoundedJsonFile(folder.file(), std::uint64_t(1) << 30, {}, tighter),
                 quibel::server::JsonBoundsError);
    // One number more gives bound + 1 values, the smallest document that has to be refused.
    crowd->count = bound - 35;
    world.service->save(folder.container());
    EXPECT_FALSE(world.service->lastSaveSucceeded());
    // The crowd has to go before the next part, or its size would make the following saves fail
    // for the wrong reason.
    world.context->db()->deleteEntity(crowd.get());
    world.service->save(folder.container());
    ASSERT_TRUE(folder.read() == savedDocument);

    // Uses a changed last digit again, because fill() has given the `unknown` id to the orphan.
    world.context->db()->add(std::make_shared<Rack>(uuidOf(unknown.substr(0, 35) + "1"), "refused"));
    world.service->save(folder.container());
    EXPECT_FALSE(world.service->lastSaveSucceeded());
    EXPECT_NE(log.text().find("entities.json failed: test::Rack name: \"refused\" is no rack of ours"), std::string::npos);
    EXPECT_TRUE(folder.read() == savedDocument);

    const std::string unreached = R"({"id": ")" + rackB + R"(", "name": "unreached"})";
    // The rack to be left out stands first, so the load also has to carry on past it to reach the
    // one that is kept.
    folder.write(R"({"test::Rack": [)" + unreached + R"(, {"id": ")" + rackA + R"(", "name": "kept"}]})");
    World loading;
    const auto loadingRules = std::make_shared<RackRules>(loading.context->db(), loading.context->zg(), loading.loop(),
                                                          loading.context->services().get());
    loading.context->services()->add(loadingRules);
    EXPECT_TRUE(loading.service->load(folder.container()));
    // A single `true` shows that the rules ran once for the load and were told that the entities
    // came from a file.
    EXPECT_EQ(loadingRules->fromFile, std::vector<bool>{true});
    EXPECT_EQ(idsIn(*loading.context), std::set<std::string>{rackA});
    EXPECT_NE(log.text().find("entities.json: 1 objects of test::Rack left out, nothing in the project reaches them"),
              std::string::npos);
    // The same rule that stopped a save now stops a load. The database stays empty because the
    // rules judge the entities before they are added.
    folder.write(R"({"test::Rack": [{"id": ")" + rackA + R"(", "name": "refused"}]})");
    World refusing;
    refusing.context->services()->add(std::make_shared<RackRules>(refusing.context->db(), refusing.context->zg(),
                                                                  refusing.loop(), refusing.context->services().get()));
    EXPECT_FALSE(refusing.service->load(folder.container()));
    EXPECT_TRUE(idsIn(*refusing.context).empty());
}

TEST(SerializeService, UnloadEmptiesTheDatabaseAndKeepsTheServices)
{
    World world;
    world.fill();
    world.context->unload();
    EXPECT_EQ(world.context->db()->size(), 0u);
    // Comparing with the original pointer shows that the service is the same object, not a new one
    // made after the unload.
    EXPECT_EQ(world.context->services()->get<SerializeService>(), world.service);
}
