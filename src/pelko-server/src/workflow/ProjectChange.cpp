/*
 * Records what an edit does to entities, drivers and speaker files, and turns it into two changes,
 * one to undo and one to redo it. An EditCapture keeps the first state of what is touched while it
 * listens; finish() compares those states with the present ones and fills both sides.
 * ProjectChange::apply() plays one side back: it removes, adds, restores files and drivers, then
 * sets values in passes. It runs a capture of its own to put side effects of the services back.
 * Macros generate the copying, comparing and assigning for the entity classes.
 */
#include "ProjectChange.h"

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/StoreTimerServices.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-database/EntitySerializer.h>
#include <quibelserver-model/ServiceResolver.h>

#include <boost/filesystem.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pelko::server {
namespace {

namespace fs = boost::filesystem;
using nlohmann::json;
using quibel::server::Database;
using quibel::server::Entity;
using quibel::server::EntityJsonSerializer;
using quibel::server::ServiceResolver;

// A scratch folder that goes with its owner.
class ScratchFolder {
public:
    ScratchFolder()
        // Its files are read back at once and then removed: not flushed to disk as a user's file
        // is (that costs some 50 ms a driver).
        : m_host(std::make_shared<quibel::server::HostInterface>(quibel::server::HostInterface::Writes::Scratch)),
          m_path(m_host->createTemporaryDirectory())
    {
    }
    ~ScratchFolder()
    {
        // An exception leaving a destructor would end the process, so a folder that can't be
        // removed is logged and left behind.
        try {
            m_host->remove(m_path);
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "couldn't remove " << m_path << ": " << e.what();
        }
    }
    // A copy would name the same folder, and the first of the two to go would remove it under the
    // other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The container works in this folder, so the ScratchFolder has to outlive its use.
    std::shared_ptr<quibel::server::FileContainer> container() const
    {
        return std::make_shared<quibel::server::FileContainer>(m_host, m_path, true);
    }
    const std::string& path() const { return m_path; }
    // Throws when the file cannot be written whole.
    void write(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = fs::path(m_path) / name;
        // A name can hold subfolders: for "a/b" the folder "a" has to be there before the file is
        // written.
        fs::create_directories(path.parent_path());
        m_host->writeAll(path.string(), bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }

private:
    // Must stay declared before m_path: members are initialised in this order, and the path comes
    // from a call on the host.
    std::shared_ptr<quibel::server::HostInterface> m_host;
    std::string m_path;
};

// Gives the driver's files as a map from name to bytes. A driver that can hand them over directly
// is asked first; otherwise it saves into a scratch folder, which is read back and removed on
// return.
std::map<std::string, std::string> savedFiles(const DriverPtr& driver)
{
    if (auto files = driver->savedFiles())
        return std::move(*files);
    const ScratchFolder folder;
    {
        // The container is closed and gone at the end of this block, before the files are read
        // back.
        const auto container = folder.container();
        driver->save(container);
        container->close();
    }
    std::map<std::string, std::string> files;
    for (fs::recursive_directory_iterator it(folder.path()), end; it != end; ++it) {
        // Folders aren't entries of their own, so an empty one leaves no trace in the map.
        if (!fs::is_regular_file(it->status()))
            continue;
        std::ifstream in(it->path().string(), std::ios::binary);
        // The name is relative to the scratch folder, whose own path is temporary, and uses
        // forward slashes on each platform, so that maps from different saves can be compared.
        files[fs::relative(it->path(), folder.path()).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// A product entity the project file keeps.
bool kept(const Entity* entity)
{
    // A null entity is not kept, since the cast of a null pointer gives null.
    return dynamic_cast<const PelkoEntity*>(entity) && entity->isFileFlagSet();
}

// Gives the entity's stored form as one object. The serializer writes an array into the bound
// json; anything but an array of exactly one entry, or a class without a serializer, gives a null
// json.
json objectOf(Database& db, const Entity* entity)
{
    json out;
    if (const auto serializer = db.serializer<EntityJsonSerializer>(entity)) {
        const quibel::server::BoundJson bound(*serializer, &out);
        serializer->serialize(entity);
    }
    return out.is_array() && out.size() == 1 ? out[0] : json();
}

// A new entity read from the object, its relations not yet resolved.
std::shared_ptr<Entity> readEntity(Database& db, const std::string& className, json object)
{
    const auto serializer = db.serializer<EntityJsonSerializer>(className);
    if (!serializer)
        return {};
    // The binding takes a pointer to a json it may change, which is why the object comes in by
    // value: the caller's stored one stays as it is.
    const quibel::server::BoundJson bound(*serializer, &object);
    return serializer->deserialize();
}

// A key the target lacks is not part of the change and doesn't count; one the current object lacks
// does. With a target of {x: 3} and a current {x: 0, y: 1}, x differs and y doesn't.
bool differs(const json& target, const json& current, const char* key)
{
    const auto want = target.find(key);
    if (want == target.end())
        return false;
    const auto have = current.find(key);
    return have == current.end() || *have != *want;
}

// Sets on the live entity, through its setters (so that drivers and clients hear of it), every
// value and relation whose key differs between the target and the current object; from holds the
// target's values with its relations resolved.
#define PELKO_ASSIGN_VALUE(C, Name, field, FIELD, Type, uuidText)                                  \
    if (differs(target, current, C::FIELD_##FIELD))                                                \
        live.set##Name(from.get##Name(), false);
// Replaces the whole relation instead of patching it: going from a, b to b, c removes a and b,
// then adds b and c, so the members are added in the target's order. The old members are copied
// first because removing changes the list being walked.
#define PELKO_ASSIGN_MANY(C, Name, name, Target)                                                   \
    if (differs(target, current, #name)) {                                                         \
        const std::vector<Target*> old = live.name##s();                                           \
        for (Target* t : old)                                                                      \
            live.remove##Name(t);                                                                  \
        for (Target* t : from.name##s())                                                           \
            live.add##Name(t);                                                                     \
    }
#define PELKO_ASSIGN_ONE(C, Name, name, Target)                                                    \
    if (differs(target, current, #name))                                                           \
        live.set##Name(from.get##Name());
// Here target and current decide whether a field is set, and from supplies the value. A field the
// target lacks has just a default in from and must not be copied.
#define PELKO_ASSIGN(Class, Kind, inFile)                                                          \
    void assign(Class& live, const Class& from, const json& target, const json& current)           \
    {                                                                                              \
        PELKO_FIELDS(Class, Class, PELKO_ASSIGN_VALUE, PELKO_ASSIGN_MANY, PELKO_ASSIGN_ONE)        \
    }
// Makes an assign() overload for the classes in the list, so a field added to its class's field
// list is covered here without further code.
PELKO_ENTITY_CLASSES(PELKO_ASSIGN)
#undef PELKO_ASSIGN
#undef PELKO_ASSIGN_ONE
#undef PELKO_ASSIGN_MANY
#undef PELKO_ASSIGN_VALUE

void assignAny(Entity& live, const Entity& from, const json& target, const json& current)
{
// The first class that matches the live entity decides. If from is of another class, nothing is
// set.
#define PELKO_ASSIGN_CLASS(Class, Kind, inFile)                                                    \
    if (auto* l = dynamic_cast<Class*>(&live)) {                                                   \
        if (const auto* f = dynamic_cast<const Class*>(&from))                                     \
            assign(*l, *f, target, current);                                                       \
        return;                                                                                    \
    }
    PELKO_ENTITY_CLASSES(PELKO_ASSIGN_CLASS)
#undef PELKO_ASSIGN_CLASS
}

// The raw pointer owns nothing, and the callers in this code test it for null before use.
template <typename T>
T* service(ServiceResolver& services)
{
    return services.get<T>().get();
}

// A copy of an entity's stored values and relations, cheaper to make than its object: most
// entities an edit touches come out unchanged and are never written as objects.
#define PELKO_COPY_VALUE(C, Name, field, FIELD, Type, uuidText) copy->set##Name(e.get##Name(), false);
// Relations are copied as ids, not as pointers, so the copy doesn't hook into the live entities
// and still tells its relations after those are gone.
#define PELKO_COPY_MANY(C, Name, name, Target) copy->set##Name##Ids(e.name##Ids());
#define PELKO_COPY_ONE(C, Name, name, Target)                                                      \
    if (e.name##Id())                                                                              \
        copy->set##Name##Id(*e.name##Id());
// Written with == and a negation, so that a field's type needs no other comparison operator.
#define PELKO_SAME_VALUE(C, Name, field, FIELD, Type, uuidText)                                    \
    if (!(a.get##Name() == b.get##Name()))                                                         \
        keys.push_back(C::FIELD_##FIELD);
#define PELKO_SAME_MANY(C, Name, name, Target)                                                     \
    if (a.name##Ids() != b.name##Ids())                                                            \
        keys.push_back(#name);
// A relation that is set on one side and unset on the other differs too.
#define PELKO_SAME_ONE(C, Name, name, Target)                                                      \
    if (a.name##Id() != b.name##Id())                                                              \
        keys.push_back(#name);
// The copy takes the same id as the original, so it can stand for it when the two states are
// compared or written out.
#define PELKO_COPY(Class, Kind, inFile)                                                            \
    std::shared_ptr<const Entity> copyOf(const Class& e)                                           \
    {                                                                                              \
        auto copy = std::make_shared<Class>(e.id());                                               \
        PELKO_FIELDS(Class, Class, PELKO_COPY_VALUE, PELKO_COPY_MANY, PELKO_COPY_ONE)              \
        return copy;                                                                               \
    }                                                                                              \
    std::vector<const char*> differing(const Class& a, const Class& b)                             \
    {                                                                                              \
        std::vector<const char*> keys;                                                             \
        PELKO_FIELDS(Class, Class, PELKO_SAME_VALUE, PELKO_SAME_MANY, PELKO_SAME_ONE)              \
        return keys;                                                                               \
    }
// The keys collected by differing() are pointers to constant names, not owned strings, and match
// the keys of the stored objects.
PELKO_ENTITY_CLASSES(PELKO_COPY)
#undef PELKO_COPY
#undef PELKO_SAME_ONE
#undef PELKO_SAME_MANY
#undef PELKO_SAME_VALUE
#undef PELKO_COPY_ONE
#undef PELKO_COPY_MANY
#undef PELKO_COPY_VALUE

std::shared_ptr<const Entity> copyOfAny(const Entity& entity)
{
    // The copy is no change of the entity's: nobody is told of its values.
    const ChangeWitness::Scope quiet(nullptr);
#define PELKO_COPY_CLASS(Class, Kind, inFile)                                                      \
    if (const auto* e = dynamic_cast<const Class*>(&entity))                                       \
        return copyOf(*e);
    PELKO_ENTITY_CLASSES(PELKO_COPY_CLASS)
#undef PELKO_COPY_CLASS
    return {};
}

// The keys whose values or relations differ; none for entities of different kinds.
std::vector<const char*> differingAny(const Entity& a, const Entity& b)
{
// An a of a listed class is compared with a b of the same class; otherwise the answer is an empty
// list, which callers read as no difference.
#define PELKO_SAME_CLASS(Class, Kind, inFile)                                                      \
    if (const auto* x = dynamic_cast<const Class*>(&a)) {                                          \
        const auto* y = dynamic_cast<const Class*>(&b);                                            \
        return y ? differing(*x, *y) : std::vector<const char*>();                                 \
    }
    PELKO_ENTITY_CLASSES(PELKO_SAME_CLASS)
#undef PELKO_SAME_CLASS
    return {};
}

// The keys of to that differ from from, with the id.
json changedKeys(const json& from, const json& to)
{
    // The id goes in even when it is equal, so that the object still says which entity it belongs
    // to. From {id: 1, x: 0, y: 5} to {id: 1, x: 3, y: 5} gives {id: 1, x: 3}. A key found only in
    // from is not reported.
    json changed = json::object();
    for (const auto& [key, value] : to.items()) {
        const auto old = from.find(key);
        if (key == "id" || old == from.end() || *old != value)
            changed[key] = value;
    }
    return changed;
}

struct Target {
    // Null marks an entry just made by the map's operator[]; apply() uses this to tell it from one
    // the change brought.
    const char* className = nullptr;
    json object;
};
using Targets = std::map<boost::uuids::uuid, Target, quibel::server::UuidOrder>;

// Sets what differs from the targets' keys; false when nothing differed any more.
bool assignDiffering(Database& db, const Targets& targets)
{
    bool any = false;
    for (const auto& [id, stored] : targets) {
        Entity* live = db.get<Entity>(id);
        // Targets without a live entity are skipped here; addMissing() is the step that creates
        // them.
        if (!live)
            continue;
        const json current = objectOf(db, live);
        const auto& target = stored.object;
        const auto differing = [&] {
            for (const auto& [key, value] : target.items())
                if (differs(target, current, key.c_str()))
                    return true;
            return false;
        };
        // Asked before the entity is read, so one that already matches costs no second entity and
        // no relation lookups.
        if (!differing())
            continue;
        // The stored object may hold just the changed keys, so the rest of this entity is
        // defaults. That does no harm, because assignAny() sets only keys that the target has.
        const std::shared_ptr<Entity> from = readEntity(db, stored.className, stored.object);
        if (!from)
            continue;
        // Relations are looked up in the database, so the entities they name must have been added
        // by now.
        from->resolvePointers([&db](const boost::uuids::uuid& target) { return db.get<Entity>(target); });
        assignAny(*live, *from, stored.object, current);
        // Means that something was set, not that it now matches: a setter or a service may have
        // altered it again, which the next pass finds out.
        any = true;
    }
    return any;
}

// A value set can make a service change others (an edited block marks its group edited): more
// passes set those back.
void settle(Database& db, const Targets& targets)
{
    // Ends at the first pass that finds nothing to set. The limit of four keeps values that go on
    // changing each other from looping for ever.
    for (int pass = 0; pass < 4 && assignDiffering(db, targets); ++pass) {
    }
}

// The entities of the change that are not there, read and added with their relations resolved.
void addMissing(Database& db, const Targets& targets)
{
    std::map<boost::uuids::uuid, std::shared_ptr<Entity>, quibel::server::UuidOrder> added;
    for (const auto& [id, stored] : targets)
        if (!db.get<Entity>(id))
            if (auto entity = readEntity(db, stored.className, stored.object))
                added[id] = std::move(entity);
    // Looks among the new entities first, so that two of them can refer to each other although
    // neither is in the database yet.
    const auto lookup = [&db, &added](const boost::uuids::uuid& id) -> Entity* {
        const auto it = added.find(id);
        return it != added.end() ? it->second.get() : db.get<Entity>(id);
    };
    // All relations are resolved before the first add, so an entity enters the database with its
    // links in place, whatever the order of ids.
    for (const auto& entry : added)
        entry.second->resolvePointers(lookup);
    // An amplifier comes in after its parts, as a new one does.
    for (const auto& entry : added)
        if (!dynamic_cast<Amplifier*>(entry.second.get()))
            db.add(entry.second);
    for (const auto& entry : added)
        if (dynamic_cast<Amplifier*>(entry.second.get()))
            db.add(entry.second);
}

// What the amplifiers keep of themselves: they and their stored presets.
bool devicesKeep(const char* className)
{
    // Compares the text of the names, as equal names need not be the same pointer.
    return std::strcmp(className, Amplifier::CLASS_NAME) == 0 || std::strcmp(className, SystemPreset::CLASS_NAME) == 0;
}

} // namespace

// ---- the change ------------------------------------------------------------------------------

bool ProjectChange::empty() const
{
    // The flag for devices isn't asked, since finish() sets it only together with an entry in the
    // entity or removal maps.
    return m_entities.empty() && m_removed.empty() && m_drivers.empty() && m_speakerFiles.empty();
}

void ProjectChange::apply(Database& db, ServiceResolver& services) const
{
    // Listens from the start with entity reach, so that the first state of what the steps below
    // touch is kept, but no driver or speaker file is copied.
    EditCapture touched(db, services, EditCapture::Reach::Entities);
    Targets targets;
    for (const auto& [id, stored] : m_entities)
        targets[id] = Target{stored.className, json::parse(stored.object)};
    // The order matters: entities must exist before relations and drivers are tied to them, and
    // values are set after the drivers are back, because attaching one can alter what the entities
    // hold.
    removeGone(db, services);
    addMissing(db, targets);
    restoreSpeakerFiles(services);
    restoreDrivers(db, services);
    settle(db, targets);
    // What applying it made the services change besides (an amplifier given its driver back, a
    // group marked edited by its blocks) and it does not set goes back as it was.
    Targets wanted = targets;
    // The capture stops here, so the settling that follows adds nothing more to it. An entry
    // without a former state was added meanwhile and has nothing to go back to; one the change
    // removes is left out too.
    for (const auto& [id, before] : touched.stop()) {
        Entity* live = before && !m_removed.count(id) ? db.get<Entity>(id) : nullptr;
        if (!live || differingAny(*before, *live).empty())
            continue;
        auto& target = wanted[id];
        // Starts from the entity as it was and lays the change's keys over it: with a former {x:
        // 0, y: 1} and a target {x: 3}, the entity is to end as {x: 3, y: 1}.
        json object = objectOf(db, before.get());
        if (target.className)
            object.update(target.object);
        target = Target{before->className(), std::move(object)};
    }
    settle(db, wanted);
    // Waits until the passes are over, so a batched entity that is still marked as changed is
    // notified once, with its final values.
    for (const auto& entry : wanted)
        if (auto* batched = db.get<BatchedEntity>(entry.first); batched && batched->isChanged())
            batched->notifyChanged(false);
}

void ProjectChange::removeGone(Database& db, ServiceResolver& services) const
{
    if (m_removed.empty())
        return;
    const auto gone = [this](const Entity* entity) { return m_removed.count(entity->id()) != 0; };
    // Owners first, through their services: they take their parts, drivers and members with them.
    if (auto* amplifiers = service<AmplifierService>(services))
        for (Amplifier* amplifier : db.all<Amplifier>())
            if (gone(amplifier))
                amplifiers->removeAmplifier(amplifier->id());
    if (auto* groups = service<ControlGroupService>(services))
        for (ControlGroup* group : db.all<ControlGroup>())
            if (gone(group))
                groups->destroy(group, false);
    if (auto* groups = service<ConfigGroupService>(services))
        for (ConfigGroup* group : db.all<ConfigGroup>())
            if (gone(group))
                groups->destroy(group);
    // Much of the list is already gone with its owners, hence the check; what is left had no owner
    // taken away above and is deleted directly.
    for (const auto& entry : m_removed)
        if (db.get<Entity>(entry.first))
            db.deleteEntity(entry.first);
}

void ProjectChange::restoreSpeakerFiles(ServiceResolver& services) const
{
    auto* store = service<SpeakerSettingService>(services);
    if (!store)
        return;
    for (const auto& [group, bytes] : m_speakerFiles) {
        // A group without bytes had no file on this side of the change, so the file is removed.
        // One that already holds the same bytes isn't written again.
        if (!bytes)
            store->remove(group);
        else if (!store->exists(group) || store->get(group) != *bytes)
            store->put(group, *bytes);
    }
}

namespace {

// Whether the driver holds each of the files as given.
bool holds(IAmplifierDriver& driver, const std::map<std::string, std::string>& files)
{
    // Asks for just the given names; other files of the driver play no part, and an empty map is
    // held by any driver.
    for (const auto& [name, bytes] : files) {
        const std::optional<std::string> held = driver.savedFile(name);
        if (!held || *held != bytes)
            return false;
    }
    return true;
}

} // namespace

void ProjectChange::restoreDrivers(Database& db, ServiceResolver& services) const
{
    if (m_drivers.empty())
        return;
    auto* drivers = service<DriverService>(services);
    auto* amplifiers = service<AmplifierService>(services);
    // Online the values reach the devices through the entities; a driver made again would not be.
    if (!drivers || !amplifiers || amplifiers->projectOnline())
        return;
    // Goes by amplifier, because a driver is reached through the amplifier that names its id.
    for (Amplifier* amplifier : db.all<Amplifier>()) {
        const auto wanted = m_drivers.find(amplifier->getDriver());
        if (wanted == m_drivers.end())
            continue;
        const DriverPtr current = drivers->getDriver(wanted->first);
        // The same id isn't enough: a driver of another protocol can't take single files and
        // counts as a different one.
        const bool same = current && int(current->pelkoprotocol()) == wanted->second.protocol;
        // A copy, since the files are merged and moved from below while the change itself must
        // stay usable for another apply.
        std::map<std::string, std::string> files = wanted->second.files;
        // A partial entry holds only the files that changed and needs the driver it was made on; a
        // whole one can build a driver from nothing.
        if (!wanted->second.whole) {
            if (!same) {
                QB_LOG_WARNING << "The driver of " << amplifier->getName() << " is not the one the change was made on";
                continue;
            }
            // The driver already has these bytes, so it is neither unbound nor loaded again.
            if (holds(*current, files))
                continue;
            // Only the files that change, into the driver there is, with nothing of the entities
            // reaching it meanwhile. Its reports to the entities stay bound: they tell them what
            // the change sets them to as well.
            amplifiers->unbindOutgoing(amplifier);
            bool loaded = false;
            try {
                loaded = current->loadSavedFiles(files);
            } catch (const std::exception& e) {
                QB_LOG_ERROR << "The driver of " << amplifier->getName() << " did not take its files back: " << e.what();
                // Bound again before the exception goes on; otherwise later changes of the
                // amplifier would no longer reach its driver.
                amplifiers->bindOutgoing(amplifier, current);
                throw;
            }
            if (loaded) {
                amplifiers->bindOutgoing(amplifier, current);
                continue;
            }
            // The driver didn't take single files, so it is made again from a full set: its
            // present files with the changed ones laid over. Present a, b, c with a new b gives a,
            // new b, c.
            std::map<std::string, std::string> now = savedFiles(current);
            for (auto& [name, bytes] : files)
                now[name] = std::move(bytes);
            files = std::move(now);
        } else if (same && savedFiles(current) == files) {
            // A whole set equal to what the driver holds needs no new driver.
            continue;
        }
        // Lives to the end of this round, so the files are still there while the new driver loads
        // them.
        const ScratchFolder folder;
        for (const auto& [name, bytes] : files)
            folder.write(name, bytes);
        amplifiers->unbindOutgoing(amplifier);
        // The old driver goes offline before another is created under its id.
        if (current)
            current->goOffline();
        // Uses the same id, so the amplifier's reference to its driver stays valid. The files are
        // loaded before attach() ties the two together.
        drivers->createDriver(wanted->first, wanted->second.protocol)->load(folder.container());
        amplifiers->attach(amplifier, false);
    }
}

// ---- the capture -----------------------------------------------------------------------------

EditCapture::EditCapture(Database& db, ServiceResolver& services, Reach reach)
    : m_db(db), m_services(services), m_reach(reach)
{
    m_added = db.onAdd<Entity>([this](Entity* entity) { added(entity); });
    m_removed = db.onDelete<Entity>([this](std::shared_ptr<Entity> entity) { removed(entity.get()); });
    // Set last, after both database listeners are in place; from here on changes are reported to
    // this capture.
    m_scope.emplace(this);
}

EditCapture::~EditCapture() = default;

// Logs the first failure only, and makes finish() return nothing: an undo with a part missing
// would lead to a state the project never had.
void EditCapture::failed(const std::exception& e)
{
    if (!m_failed)
        QB_LOG_ERROR << "The edit cannot be undone: " << e.what();
    m_failed = true;
}

void EditCapture::changing(Entity& entity)
{
    // An entity not stored yet comes in as added.
    if (!kept(&entity) || m_entities.count(entity.id()) || m_db.get<Entity>(entity.id()) != &entity)
        return;
    m_entities[entity.id()] = copyOfAny(entity);
}

// A null copy means that the entity wasn't there before. emplace() leaves an existing entry alone,
// so one that is removed and added again keeps its first state.
void EditCapture::added(Entity* entity)
{
    if (entity && kept(entity))
        m_entities.emplace(entity->id(), nullptr);
}

// Unchanged until now, unless it was changed before: as it was either way.
void EditCapture::removed(const Entity* entity)
{
    // An entity added during the capture already has its null entry and keeps it, so finish() sees
    // that it came and went.
    if (!entity || !kept(entity) || m_entities.count(entity->id()))
        return;
    m_entities[entity->id()] = copyOfAny(*entity);
}

// No driver gives no state, which is different from a driver that has no files.
std::optional<EditCapture::DriverState> EditCapture::driverState(const DriverPtr& driver)
{
    if (!driver)
        return std::nullopt;
    return DriverState{int(driver->pelkoprotocol()), savedFiles(driver)};
}

// A mark costs what the edit then changes; only a driver without one is copied whole.
EditCapture::FirstUse EditCapture::firstUse(const DriverPtr& driver)
{
    // An empty result records that there was no driver at first use, which betweenDrivers() reads
    // as one made by the edit.
    FirstUse use;
    if (!driver)
        return use;
    use.driver = driver;
    use.protocol = int(driver->pelkoprotocol());
    use.mark = driver->markSavedFiles();
    if (!use.mark)
        use.files = savedFiles(driver);
    return use;
}

// No value means that there was no file; restoreSpeakerFiles() answers that by removing the
// group's file.
std::optional<std::string> EditCapture::speakerFile(const std::string& groupId) const
{
    auto* store = service<SpeakerSettingService>(m_services);
    if (!store || !store->exists(groupId))
        return std::nullopt;
    return store->get(groupId);
}

template <typename Kept, typename Key, typename Read>
void EditCapture::keepFirst(Kept& kept, const Key& key, const Read& read)
{
    // The reader runs just on the first use of a key, and not at all with entity reach, so later
    // uses can't replace the first state.
    if (m_reach != Reach::Everything || kept.count(key))
        return;
    try {
        // A failure here spoils the undo, not the edit: it is noted and the caller goes on.
        kept[key] = read();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void EditCapture::usingDriver(const boost::uuids::uuid& id, const DriverPtr& driver)
{
    // Has to run before the driver is altered, as the state read here is taken for the one before
    // the edit.
    keepFirst(m_drivers, id, [&] { return firstUse(driver); });
}

void EditCapture::changingSpeakerFile(const std::string& groupId)
{
    keepFirst(m_speakerFiles, groupId, [&] { return speakerFile(groupId); });
}

// A write that changed the setting the driver holds changed what the amplifier keeps.
void EditCapture::writingSpeakerSetting(const DriverPtr& driver, unsigned int channel, const std::function<void()>& write)
{
    // Left empty with entity reach or without a driver. The test after the write relies on that: a
    // text that isn't empty means there is a driver to ask again.
    const std::string before = m_reach == Reach::Everything && driver ? driver->speakerSetting(channel) : std::string();
    write();
    if (!before.empty() && driver->speakerSetting(channel) != before)
        m_speakerSettingsWritten = true;
}

// The result refers to the capture's own map, so the capture must outlive its use.
const EditCapture::Copies& EditCapture::stop()
{
    m_scope.reset();
    m_added.disconnect();
    m_removed.disconnect();
    return m_entities;
}

std::optional<EditCapture::Change> EditCapture::finish()
{
    // Stops listening first, so that reading the entities and drivers below isn't recorded as part
    // of the edit.
    stop();
    if (m_failed)
        return std::nullopt;
    Change change;
    change.speakerSettingsWritten = m_speakerSettingsWritten;
    ProjectChange& undo = change.undo;
    ProjectChange& redo = change.redo;
    const auto whole = [this](const Entity* entity) {
        return ProjectChange::Stored{entity->className(), objectOf(m_db, entity).dump()};
    };
    try {
        for (const auto& [id, before] : m_entities) {
            Entity* live = m_db.get<Entity>(id);
            // An entity that is still there but no longer belongs in the file counts as removed.
            if (live && !kept(live))
                live = nullptr;
            if (!before && !live)
                continue; // came and went
            if (!before || !live) {
                // The side that brings the entity back needs it whole, the other just its class
                // name. For an entity the edit created, before is null: redo adds it and undo
                // removes it.
                const Entity* there = before ? before.get() : live;
                ProjectChange& adds = before ? undo : redo;
                ProjectChange& removes = before ? redo : undo;
                adds.m_entities[id] = whole(there);
                removes.m_removed[id] = there->className();
                const bool devices = devicesKeep(there->className());
                undo.m_changesDevices |= devices;
                redo.m_changesDevices |= devices;
                continue;
            }
            // Compares copies field by field first, so that unchanged entities are never turned
            // into json.
            const std::vector<const char*> keys = differingAny(*before, *live);
            if (keys.empty())
                continue;
            const json was = storedKeys(*before, keys);
            const json now = storedKeys(*live, keys);
            if (was == now)
                continue; // no key the file keeps
            // Both sides come from the same two objects in opposite directions: x going from 0 to
            // 3 gives 3 to redo and 0 to undo.
            redo.m_entities[id] = ProjectChange::Stored{live->className(), changedKeys(was, now).dump()};
            undo.m_entities[id] = ProjectChange::Stored{live->className(), changedKeys(now, was).dump()};
            // Changed values count for the devices with presets only, while an amplifier counts
            // above, when it comes or goes.
            const bool presets = std::strcmp(live->className(), SystemPreset::CLASS_NAME) == 0;
            undo.m_changesDevices |= presets;
            redo.m_changesDevices |= presets;
        }
        betweenDrivers(undo, redo);
        // Reads the present files of just the groups that were touched; the others can't differ.
        SpeakerFiles files;
        for (const auto& entry : m_speakerFiles)
            files[entry.first] = speakerFile(entry.first);
        // The second argument is the state to reach: the first states for undo, the present ones
        // for redo.
        between(files, m_speakerFiles, undo);
        between(m_speakerFiles, files, redo);
    } catch (const std::exception& e) {
        failed(e);
        return std::nullopt;
    }
    return change;
}

void EditCapture::betweenDrivers(ProjectChange& undo, ProjectChange& redo) const
{
    auto* driverService = service<DriverService>(m_services);
    for (const auto& [id, was] : m_drivers) {
        const DriverPtr now = driverService ? driverService->getDriver(id) : DriverPtr();
        // The mark belongs to the driver it was taken on, so it gives the changes only if that
        // driver is still the one in use.
        if (was.mark && now == was.driver) {
            // The same driver: what its mark kept and differs now is all the edit changed.
            ProjectChange::DriverFiles forward{was.protocol, false, {}};
            ProjectChange::DriverFiles back{was.protocol, false, {}};
            for (auto& [name, change] : was.mark->changes()) {
                forward.files.emplace(name, std::move(change.after));
                back.files.emplace(name, std::move(change.before));
            }
            // Used but not changed: no entry, so applying the change leaves this driver alone.
            if (forward.files.empty())
                continue;
            redo.m_drivers[id] = std::move(forward);
            undo.m_drivers[id] = std::move(back);
            continue;
        }
        // Made, dropped or made again: the files of each side, whole.
        std::optional<DriverState> before;
        // A driver that was replaced can still tell its files through its mark; one without a mark
        // had them copied at first use.
        if (was.driver)
            before = DriverState{was.protocol, was.mark ? was.mark->filesAtMark() : was.files};
        between(id, before, driverState(now), undo, redo);
    }
}

void EditCapture::between(const boost::uuids::uuid& id, const std::optional<DriverState>& was,
                          const std::optional<DriverState>& now, ProjectChange& undo, ProjectChange& redo)
{
    if (!was && !now)
        return;
    // A driver that goes, goes with its amplifier; one that comes back comes whole.
    if (!was || !now || was->protocol != now->protocol) {
        // An entry is made only for a side that has a driver. One that the edit made is whole in
        // redo and absent from undo; a change of protocol puts a whole set on both sides.
        if (now)
            redo.m_drivers[id] = ProjectChange::DriverFiles{now->protocol, true, now->files};
        if (was)
            undo.m_drivers[id] = ProjectChange::DriverFiles{was->protocol, true, was->files};
        return;
    }
    ProjectChange::DriverFiles forward{now->protocol, false, {}};
    ProjectChange::DriverFiles back{was->protocol, false, {}};
    for (const auto& [name, bytes] : now->files) {
        const auto old = was->files.find(name);
        // Files with equal bytes are left out: was a1, b2 and now a1, b3 gives b3 to redo and b2
        // to undo.
        if (old != was->files.end() && old->second == bytes)
            continue;
        forward.files[name] = bytes;
        // A file that is new since then has no former bytes, so it goes into the redo side alone.
        if (old != was->files.end())
            back.files[name] = old->second;
    }
    if (forward.files.empty())
        return;
    redo.m_drivers[id] = std::move(forward);
    undo.m_drivers[id] = std::move(back);
}

// Records the state in to wherever from lacks the group or holds something else. A file the edit
// created has no value in the first states, so undo gets an entry without bytes, which means
// removal.
void EditCapture::between(const SpeakerFiles& from, const SpeakerFiles& to, ProjectChange& change)
{
    for (const auto& [group, want] : to) {
        const auto was = from.find(group);
        if (was == from.end() || was->second != want)
            change.m_speakerFiles[group] = want;
    }
}

} // namespace pelko::server
