/*
 * Copies the kept entities, driver files and speaker-setting files into plain maps, works out the
 * difference between two such copies, and writes a difference back into the live project. A
 * snapshot thus serves in two roles: take fills it with whole objects, while change fills it with
 * only what differs, plus the ids to remove. Applying runs in a fixed order: removals, additions,
 * speaker files, drivers, and last the values, since each step looks up what the earlier ones left
 * in the database. Values travel as JSON into a detached entity, and from there through the live
 * entity's setters.
 */
#include "ProjectSnapshot.h"

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/StoreTimerServices.h>

#include <quibelcommon-log/Log.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-database/EntitySerializer.h>
#include <quibelserver-model/ServiceResolver.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pelko::server {
namespace {

namespace fs = boost::filesystem;
using nlohmann::json;
using quibel::server::Database;
using quibel::server::Entity;
using quibel::server::EntityJsonSerializer;
using quibel::server::ServiceResolver;

// A scratch folder's files are read back at once and then removed: written plainly, without the
// flush to disk and the rename that keep a user's file whole (those cost some 50 ms a driver).
class ScratchHost final : public quibel::server::HostInterface {
public:
    using HostInterface::writeAll;
    void writeAll(const std::string& path, const char* data, std::int64_t length) const override
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(length));
        // Closing flushes what is still buffered, so a write that fails only at that point shows
        // in the check that follows.
        out.close();
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
};

// A scratch folder that goes with its owner.
class ScratchFolder {
public:
    ScratchFolder()
        : m_host(std::make_shared<ScratchHost>()), m_path(m_host->createTemporaryDirectory())
    {
    }
    ~ScratchFolder()
    {
        // An exception leaving a destructor would end the process, so a folder that can't be
        // removed is only logged.
        try {
            m_host->remove(m_path);
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "couldn't remove " << m_path << ": " << e.what();
        }
    }
    // A copy would name the same folder, and whichever owner went first would remove it under the
    // other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The container gets the host and the path but doesn't keep the folder: that goes with this
    // object, so use the container only while this object lives.
    std::shared_ptr<quibel::server::FileContainer> container() const
    {
        return std::make_shared<quibel::server::FileContainer>(m_host, m_path, true);
    }
    const std::string& path() const { return m_path; }

private:
    // Must stay declared before m_path: members are initialised in declaration order, and m_path's
    // initialiser calls the host.
    std::shared_ptr<quibel::server::HostInterface> m_host;
    std::string m_path;
};

// Takes the files straight from the driver when it can give them; otherwise has it save into a
// scratch folder and reads that back. Both the snapshot and the check in restoreDrivers go through
// here, so they compare like with like.
std::map<std::string, std::string> savedFiles(const DriverPtr& driver)
{
    if (auto files = driver->savedFiles())
        return std::move(*files);
    const ScratchFolder folder;
    {
        // The inner block closes and releases the container before the walk below starts reading
        // the folder.
        const auto container = folder.container();
        driver->save(container);
        container->close();
    }
    std::map<std::string, std::string> files;
    for (fs::recursive_directory_iterator it(folder.path()), end; it != end; ++it) {
        // The walk also yields directories. Only regular files are kept, so an empty directory
        // leaves no trace.
        if (!fs::is_regular_file(it->status()))
            continue;
        std::ifstream in(it->path().string(), std::ios::binary);
        // The key is relative to the scratch folder and uses forward slashes: a file at
        // <folder>/a/b.bin is kept as a/b.bin. With the scratch path left in, savings made in
        // different folders would not compare equal.
        files[fs::relative(it->path(), folder.path()).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// A product entity the project file keeps.
bool kept(const Entity* entity)
{
    // The cast fails for a null pointer as well, so the flag is not read through one.
    return dynamic_cast<const PelkoEntity*>(entity) && entity->isFileFlagSet();
}

json objectOf(Database& db, const Entity* entity)
{
    json out;
    if (const auto serializer = db.serializer<EntityJsonSerializer>(entity)) {
        const quibel::server::BoundJson bound(*serializer, &out);
        serializer->serialize(entity);
    }
    // The serializer fills an array, of which exactly one element is expected. With no serializer,
    // or any other count, the result is a null JSON value; it has no keys, so as a target it asks
    // for nothing, and as a current state it makes every key of the target count as different.
    return out.is_array() && out.size() == 1 ? out[0] : json();
}

// A new entity read from the object, its relations not yet resolved.
std::shared_ptr<Entity> readEntity(Database& db, const std::string& className, json object)
{
    const auto serializer = db.serializer<EntityJsonSerializer>(className);
    if (!serializer)
        return {};
    // Bound to the by-value parameter, so the caller's stored object stays as it is and can be
    // read again in a later pass.
    const quibel::server::BoundJson bound(*serializer, &object);
    return serializer->deserialize();
}

// One-sided on purpose of partial targets: a key the target lacks never differs, while one only
// the target has does. With target {gain: 3} and current {gain: 5, mute: true}, gain differs and
// mute is left alone.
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
// Replaces the whole list: with a, b live and b, c wanted, it removes a and b, then adds b and c
// in the wanted order. The old list is copied first because removing changes the one being walked.
#define PELKO_ASSIGN_MANY(C, Name, name, Target)                                                   \
    if (differs(target, current, #name)) {                                                         \
        const std::vector<Target*> old = live.name##s();                                           \
        for (Target* t : old)                                                                      \
            live.remove##Name(t);                                                                  \
        for (Target* t : from.name##s())                                                           \
            live.add##Name(t);                                                                     \
    }
// The pointer comes from an entity whose relations were resolved against the database, so it names
// a live entity and not a detached copy.
#define PELKO_ASSIGN_ONE(C, Name, name, Target)                                                    \
    if (differs(target, current, #name))                                                           \
        live.set##Name(from.get##Name());
#define PELKO_ASSIGN(Class, Kind, inFile)                                                          \
    void assign(Class& live, const Class& from, const json& target, const json& current)           \
    {                                                                                              \
        PELKO_FIELDS(Class, Class, PELKO_ASSIGN_VALUE, PELKO_ASSIGN_MANY, PELKO_ASSIGN_ONE)        \
    }
PELKO_ENTITY_CLASSES(PELKO_ASSIGN)
#undef PELKO_ASSIGN
#undef PELKO_ASSIGN_ONE
#undef PELKO_ASSIGN_MANY
#undef PELKO_ASSIGN_VALUE

void assignAny(Entity& live, const Entity& from, const json& target, const json& current)
{
// The first class that matches the live entity ends the search. If the other entity is not of that
// class too, nothing is assigned.
#define PELKO_ASSIGN_CLASS(Class, Kind, inFile)                                                    \
    if (auto* l = dynamic_cast<Class*>(&live)) {                                                   \
        if (const auto* f = dynamic_cast<const Class*>(&from))                                     \
            assign(*l, *f, target, current);                                                       \
        return;                                                                                    \
    }
    PELKO_ENTITY_CLASSES(PELKO_ASSIGN_CLASS)
#undef PELKO_ASSIGN_CLASS
}

// The plain pointer keeps nothing alive, so the service has to be owned elsewhere while it is
// used. Callers test it for null and skip their step.
template <typename T>
T* service(ServiceResolver& services)
{
    return services.get<T>().get();
}

} // namespace

ProjectSnapshot::Entities ProjectSnapshot::entitiesOf(Database& db)
{
    Entities entities;
    for (Entity* entity : db.all())
        if (kept(entity))
            entities[entity->id()] = Stored{entity->className(), objectOf(db, entity)};
    return entities;
}

// Take both snapshots meant for one comparison with the same withDrivers: against a base without
// drivers, every driver in the target would count as changed.
ProjectSnapshot ProjectSnapshot::take(Database& db, ServiceResolver& services, bool withDrivers)
{
    ProjectSnapshot snapshot;
    snapshot.m_entities = entitiesOf(db);
    if (auto* drivers = withDrivers ? service<DriverService>(services) : nullptr) {
        for (const Amplifier* amplifier : db.all<Amplifier>()) {
            if (const DriverPtr driver = drivers->getDriver(amplifier->getDriver()))
                snapshot.m_drivers[driver->getId()] = DriverFiles{int(driver->pelkoprotocol()), savedFiles(driver)};
        }
    }
    if (auto* store = service<SpeakerSettingService>(services)) {
        for (const ConfigGroup* group : db.all<ConfigGroup>())
            if (store->exists(group->strId()))
                snapshot.m_speakerFiles[group->strId()] = store->get(group->strId());
    }
    return snapshot;
}

// Suits snapshots from take, whose m_removed is empty; removals are not compared.
bool ProjectSnapshot::operator==(const ProjectSnapshot& other) const
{
    return m_entities == other.m_entities && m_drivers == other.m_drivers && m_speakerFiles == other.m_speakerFiles;
}

bool ProjectSnapshot::sameDevices(const ProjectSnapshot& other) const
{
    const auto devices = [](const ProjectSnapshot& snapshot) {
        Entities chosen;
        for (const auto& entry : snapshot.m_entities)
            if (entry.second.className == Amplifier::CLASS_NAME || entry.second.className == SystemPreset::CLASS_NAME)
                chosen.insert(entry);
        return chosen;
    };
    const Entities mine = devices(*this);
    const Entities theirs = devices(other);
    if (mine.size() != theirs.size())
        return false;
    // Both maps are sorted by the same order and equally long, so walking them in step finds any
    // differing id. For amplifiers the id alone counts, so changed values don't matter; a preset
    // must match in its whole object.
    for (auto a = mine.begin(), b = theirs.begin(); a != mine.end(); ++a, ++b) {
        if (a->first != b->first)
            return false;
        if (a->second.className == SystemPreset::CLASS_NAME && !(a->second == b->second))
            return false;
    }
    return true;
}

ProjectSnapshot ProjectSnapshot::change(const ProjectSnapshot& base, const ProjectSnapshot& target)
{
    ProjectSnapshot change;
    for (const auto& [id, stored] : base.m_entities)
        if (!target.m_entities.count(id))
            change.m_removed[id] = stored.className;
    for (const auto& [id, stored] : target.m_entities) {
        const auto was = base.m_entities.find(id);
        if (was == base.m_entities.end()) {
            change.m_entities[id] = stored;
            continue;
        }
        if (was->second == stored)
            continue;
        // Keeps the id and the keys whose values are new or different: from {id: 7, gain: 0, mute:
        // false} to {id: 7, gain: 3, mute: false} leaves {id: 7, gain: 3}.
        Stored changed{stored.className, json::object()};
        for (const auto& [key, value] : stored.object.items()) {
            const auto old = was->second.object.find(key);
            if (key == "id" || old == was->second.object.end() || *old != value)
                changed.object[key] = value;
        }
        change.m_entities[id] = std::move(changed);
    }
    // A driver found only in base is not noted here: it goes when its amplifier is removed through
    // the service.
    for (const auto& [id, files] : target.m_drivers) {
        const auto was = base.m_drivers.find(id);
        if (was == base.m_drivers.end() || !(was->second == files))
            change.m_drivers[id] = files;
    }
    for (const auto& [group, bytes] : target.m_speakerFiles) {
        const auto was = base.m_speakerFiles.find(group);
        if (was == base.m_speakerFiles.end() || was->second != bytes)
            change.m_speakerFiles[group] = bytes;
    }
    // No value means the file is to be removed, which differs from an empty string, a file without
    // content.
    for (const auto& entry : base.m_speakerFiles)
        if (!target.m_speakerFiles.count(entry.first))
            change.m_speakerFiles[entry.first] = std::nullopt;
    return change;
}

void ProjectSnapshot::apply(Database& db, ServiceResolver& services) const
{
    removeGone(db, services);
    addMissing(db, services);
    restoreSpeakerFiles(services);
    // What giving a driver back changes of its amplifier (its state) and the change does not set
    // stays as it was before.
    Entities targets;
    if (!m_drivers.empty()) {
        // Taken after the removals and additions, so that the comparison below shows only what
        // restoring the drivers changed.
        const Entities was = entitiesOf(db);
        restoreDrivers(db, services);
        for (const auto& [id, now] : entitiesOf(db)) {
            const auto old = was.find(id);
            if (old != was.end() && !(old->second == now))
                targets[id] = old->second;
        }
    }
    for (const auto& [id, stored] : m_entities) {
        // Indexing creates an empty entry for an entity the drivers did not disturb, told by its
        // empty class name. Otherwise the change's keys go over the old object: {gain: 0, state:
        // 1} updated with {gain: 3} aims for {gain: 3, state: 1}.
        auto& target = targets[id];
        if (target.className.empty())
            target = stored;
        else
            target.object.update(stored.object);
    }
    // A value set can make a service change others (an edited block marks its group edited):
    // another pass sets those back.
    for (int pass = 0; pass < 4 && assignDiffering(db, targets); ++pass) {
    }
    // Waits until the passes are over, so that notifications asked for here carry settled values.
    for (Entity* entity : db.all())
        if (auto* batched = dynamic_cast<BatchedEntity*>(entity); batched && batched->isChanged())
            batched->notifyChanged(false);
}

void ProjectSnapshot::removeGone(Database& db, ServiceResolver& services) const
{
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
    // Much of the list may have gone with its owners already, so each id is looked up again before
    // it is deleted.
    for (const auto& entry : m_removed)
        if (db.get<Entity>(entry.first))
            db.deleteEntity(entry.first);
}

void ProjectSnapshot::addMissing(Database& db, ServiceResolver&) const
{
    // Read all, then resolve, then add: new entities may refer to one another in either direction,
    // so all must exist before any relation is resolved.
    std::map<boost::uuids::uuid, std::shared_ptr<Entity>, quibel::server::UuidOrder> added;
    for (const auto& [id, stored] : m_entities)
        if (!db.get<Entity>(id))
            if (auto entity = readEntity(db, stored.className, stored.object))
                added[id] = std::move(entity);
    // Looks among the new entities first, since they are not in the database yet; relations to
    // entities that stayed come from the database.
    const auto lookup = [&db, &added](const boost::uuids::uuid& id) -> Entity* {
        const auto it = added.find(id);
        return it != added.end() ? it->second.get() : db.get<Entity>(id);
    };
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

void ProjectSnapshot::restoreSpeakerFiles(ServiceResolver& services) const
{
    auto* store = service<SpeakerSettingService>(services);
    if (!store)
        return;
    for (const auto& [group, bytes] : m_speakerFiles) {
        // A file that already holds the wanted bytes is not written again.
        if (!bytes)
            store->remove(group);
        else if (!store->exists(group) || store->get(group) != *bytes)
            store->put(group, *bytes);
    }
}

void ProjectSnapshot::restoreDrivers(Database& db, ServiceResolver& services) const
{
    auto* drivers = service<DriverService>(services);
    auto* amplifiers = service<AmplifierService>(services);
    // Online the values reach the devices through the entities; a driver made again would not be.
    if (!drivers || !amplifiers || amplifiers->projectOnline())
        return;
    // Goes by the amplifiers now in the database, including those just added, so saved files whose
    // amplifier is absent are passed over.
    for (Amplifier* amplifier : db.all<Amplifier>()) {
        const auto wanted = m_drivers.find(amplifier->getDriver());
        if (wanted == m_drivers.end())
            continue;
        // A driver with the right protocol and the same files is left running. The protocol is
        // compared first, which spares saving the files of a driver that must be replaced anyway.
        const DriverPtr current = drivers->getDriver(wanted->first);
        if (current && int(current->pelkoprotocol()) == wanted->second.protocol
            && savedFiles(current) == wanted->second.files)
            continue;
        const ScratchFolder folder;
        for (const auto& [name, bytes] : wanted->second.files) {
            const fs::path path = fs::path(folder.path()) / name;
            // Names can hold subfolders, as a/b.bin does, and opening a file for writing doesn't
            // create them.
            fs::create_directories(path.parent_path());
            std::ofstream(path.string(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
        // The old driver is unbound and taken offline before its replacement is made. The new one
        // gets the same id, so the amplifier's stored driver id still finds it, and it is loaded
        // before being attached.
        amplifiers->unbindOutgoing(amplifier);
        if (current)
            current->goOffline();
        drivers->createDriver(wanted->first, wanted->second.protocol)->load(folder.container());
        amplifiers->attach(amplifier, false);
    }
}

// Returning true makes apply run another pass, up to four in all; the limit ends the loop even if
// setters keep changing each other's values.
bool ProjectSnapshot::assignDiffering(Database& db, const Entities& targets)
{
    bool any = false;
    for (const auto& [id, stored] : targets) {
        Entity* live = db.get<Entity>(id);
        if (!live)
            continue;
        // Read once, before any setter runs on this entity. What the setters change besides is
        // seen only when the next pass reads it again.
        const json current = objectOf(db, live);
        const auto& target = stored.object;
        const auto differing = [&] {
            for (const auto& [key, value] : target.items())
                if (differs(target, current, key.c_str()))
                    return true;
            return false;
        };
        if (!differing())
            continue;
        // A partial object is enough here: fields it lacks are not copied, because assigning goes
        // by the keys in the stored object.
        const std::shared_ptr<Entity> from = readEntity(db, stored.className, stored.object);
        if (!from)
            continue;
        from->resolvePointers([&db](const boost::uuids::uuid& target) { return db.get<Entity>(target); });
        assignAny(*live, *from, stored.object, current);
        any = true;
    }
    return any;
}

} // namespace pelko::server
