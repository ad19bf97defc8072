/*
 * Refuses a project whose relations break the product's rules, and trims one read from a file to
 * what its standalone entities reach. check walks the entities once; each relation that the entity
 * tables yield passes the target test, then, for a group link, the loop and depth tests. Channels
 * are counted on the same walk, the amplifier total is tested after it. A broken rule leaves as
 * std::invalid_argument, so the trimming, which comes last, works only on a project that passed.
 * An id that names no entity breaks no class or link rule, but it does not count as a channel.
 */
#include <pelko-server/serializer/ProjectRules.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/entity/InputBounds.h>
#include <pelko-server/workflow/WorkflowService.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>

#include <boost/uuid/uuid.hpp>

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pelko::server {

namespace {

using quibel::server::Entity;
using quibel::server::ProjectEntities;
using Uuid = boost::uuids::uuid;

[[noreturn]] void refuse(const Entity& owner, const char* key, const std::string& why)
{
    throw std::invalid_argument(std::string(owner.className()) + " " + key + ": " + why);
}

std::string idText(const Uuid& id)
{
    return quibel::server::UuidToS(id);
}

// A subclass of Target passes too, null does not. Being a plain function, its address fits
// Relation::takes.
template <typename Target>
bool isA(const Entity* entity)
{
    return dynamic_cast<const Target*>(entity) != nullptr;
}

// One relation of an entity as its class's table gives it.
struct Relation {
    // A literal made from the relation's name, so the pointer outlives the Relation. Equal keys
    // may differ in address and are compared as text.
    const char* key;
    // The ids of a to-many relation, or the one id of a to-one relation (null when unset).
    const std::vector<Uuid>* many;
    const Uuid* one;
    bool (*takes)(const Entity*);
    const char* targetClass;
    // A group link: the relation joins blocks of the owner's own class.
    bool ownClass;
};

#define PELKO_RULES_NO_VALUE(C, Name, field, FIELD, Type, uuidText)
// The Relation points into the entity's own id list, so it holds only while the entity lives and
// its list is unchanged.
#define PELKO_RULES_MANY(C, Name, name, Target)                                                    \
    visit(Relation{#name, &e.name##Ids(), nullptr, &isA<Target>, Target::CLASS_NAME, std::is_same_v<C, Target>});
// ownClass is false even where the target is the owner's class, so a to-one relation skips the
// loop and depth tests.
#define PELKO_RULES_ONE(C, Name, name, Target)                                                     \
    visit(Relation{#name, nullptr, e.name##Id() ? &*e.name##Id() : nullptr, &isA<Target>, Target::CLASS_NAME, false});
// The type test is exact, which makes the static_cast valid. A class without relations returns
// true as well; leaveOutUnreached needs that to tell product classes from others.
#define PELKO_RULES_CLASS(Class, Kind, inFile)                                                     \
    if (type == typeid(Class)) {                                                                   \
        const Class& e = static_cast<const Class&>(entity);                                        \
        static_cast<void>(e);                                                                      \
        PELKO_FIELDS(Class, Class, PELKO_RULES_NO_VALUE, PELKO_RULES_MANY, PELKO_RULES_ONE)        \
        return true;                                                                               \
    }

// Calls visit for every relation of the entity; false for an entity of no product class.
template <typename Visit>
bool forEachRelation(const Entity& entity, Visit&& visit)
{
    const std::type_info& type = typeid(entity);
    PELKO_ENTITY_CLASSES(PELKO_RULES_CLASS)
    return false;
}

#undef PELKO_RULES_CLASS
#undef PELKO_RULES_ONE
#undef PELKO_RULES_MANY
#undef PELKO_RULES_NO_VALUE

// The ids of the entity's relation of that key; null when it has none.
const std::vector<Uuid>* idsOf(const Entity& entity, const char* key)
{
    const std::vector<Uuid>* ids = nullptr;
    forEachRelation(entity, [&](const Relation& relation) {
        if (relation.many && std::strcmp(relation.key, key) == 0)
            ids = relation.many;
    });
    return ids;
}

// Each id names an entity of the class its relation takes, and a list names an entity once.
void checkTargets(const ProjectEntities& project, const Entity& owner, const Relation& relation,
                  std::unordered_set<Uuid, quibel::server::UuidHash>& seen)
{
    const auto checkTarget = [&](const Uuid& id) {
        const Entity* target = project.find(id);
        if (target && !relation.takes(target))
            refuse(owner, relation.key,
                   idText(id) + " is a " + target->className() + ", not a " + relation.targetClass);
    };
    if (!relation.many) {
        if (relation.one)
            checkTarget(*relation.one);
        return;
    }
    // Tested before the walk, so an oversized list is refused without hashing its ids.
    if (relation.many->size() > kMaxListElements)
        refuse(owner, relation.key,
               "a list of " + std::to_string(relation.many->size()) + " ids, more than " +
                   std::to_string(kMaxListElements));
    // The set is shared by the lists of one check; without the clear, an id named by two relations
    // would count as a duplicate.
    seen.clear();
    for (const Uuid& id : *relation.many) {
        if (!seen.insert(id).second)
            refuse(owner, relation.key, "lists " + idText(id) + " twice");
        checkTarget(id);
    }
}

// No block of a group link reaches itself through the link: a propagation along it would not end.
void checkLinksEnd(const ProjectEntities& project, const Entity& start, const char* key,
                   std::unordered_map<const Entity*, char>& state)
{
    // Unvisited must be 0: the map's operator[] creates a missing entry with that value.
    enum : char { Unvisited = 0, OnPath, Done };
    if (state[&start] != Unvisited)
        return;
    // The path is an explicit stack, so a long chain of links costs heap memory and not call
    // depth.
    struct Step {
        const Entity* node;
        const std::vector<Uuid>* ids;
        std::size_t next;
    };
    std::vector<Step> path{{&start, idsOf(start, key), 0}};
    state[&start] = OnPath;
    while (!path.empty()) {
        // The reference points into path and dies with a push_back or pop_back, so nothing may
        // read it after either.
        Step& step = path.back();
        if (!step.ids || step.next >= step.ids->size()) {
            state[step.node] = Done;
            path.pop_back();
            continue;
        }
        const Entity* node = step.node;
        // next moves on before the descent, so the node resumes at its following id once the
        // linked block is done.
        const Entity* linked = project.find((*step.ids)[step.next++]);
        if (!linked || typeid(*linked) != typeid(*node))
            continue;
        char& seen = state[linked];
        // With A listing B and B listing A, A and B are both OnPath when B's list yields A, which
        // is refused. A block reached again by a second route is Done and passes.
        if (seen == OnPath)
            refuse(*linked, key, idText(linked->id()) + " is among its own ancestors");
        if (seen == Unvisited) {
            seen = OnPath;
            path.push_back({linked, idsOf(*linked, key), 0});
        }
    }
}

// A group link is one level deep, a group and its members: a block it names links no further.
void checkOneLevel(const ProjectEntities& project, const Entity& owner, const Relation& relation)
{
    // With A listing B and B listing C, all of one class, the refusal names A as owner and B as
    // the block that goes too deep. Ids of B that name nothing, or another class, do not count.
    for (const Uuid& id : *relation.many) {
        const Entity* linked = project.find(id);
        if (!linked || typeid(*linked) != typeid(owner))
            continue;
        if (const std::vector<Uuid>* further = idsOf(*linked, relation.key))
            for (const Uuid& next : *further)
                if (const Entity* beyond = project.find(next); beyond && typeid(*beyond) == typeid(owner))
                    refuse(owner, relation.key,
                           idText(id) + " has " + relation.key + " of its own, deeper than a group and its members");
    }
}

// What a project holds on its own; everything else belongs to one of these.
bool standsAlone(const Entity& entity)
{
    const std::type_info& type = typeid(entity);
    return type == typeid(AmplifierRack) || type == typeid(ConfigGroup) || type == typeid(ControlGroup) ||
           type == typeid(Scene) || type == typeid(SystemPreset) || type == typeid(SystemSetting);
}

// Marks from the standalone entities along their relations, then leaves out the unmarked. Only
// outgoing relations count, so entities that name just each other go, and so does one that merely
// points at a reached entity.
void leaveOutUnreached(ProjectEntities& project)
{
    std::unordered_set<const Entity*> reached;
    std::vector<const Entity*> next;
    for (const Entity* entity : project.all()) {
        // An entity of no product class (the application's state) stands alone too.
        const bool productClass = forEachRelation(*entity, [](const Relation&) {});
        if ((standsAlone(*entity) || !productClass) && reached.insert(entity).second)
            next.push_back(entity);
    }
    // Marked before it is queued, so each entity is expanded once and loops between classes end.
    const auto reach = [&](const Uuid& id) {
        const Entity* target = project.find(id);
        if (target && reached.insert(target).second)
            next.push_back(target);
    };
    while (!next.empty()) {
        const Entity* entity = next.back();
        next.pop_back();
        forEachRelation(*entity, [&](const Relation& relation) {
            if (relation.one)
                reach(*relation.one);
            else if (relation.many)
                for (const Uuid& id : *relation.many)
                    reach(id);
        });
    }
    for (const Entity* entity : project.all())
        if (!reached.count(entity))
            project.leaveOut(entity);
}

} // namespace

ProjectRulesService::~ProjectRulesService() = default;

void ProjectRulesService::check(ProjectEntities& project) const
{
    std::unordered_set<Uuid, quibel::server::UuidHash> seen;
    // Maps a channel to the first amplifier listing it; a failed emplace means that a channel is
    // claimed again.
    std::unordered_map<const Entity*, const Entity*> amplifierOf;
    std::size_t amplifiers = 0;
    // Per key of a group link, how far the walk of each block has come.
    std::unordered_map<std::string, std::unordered_map<const Entity*, char>> linkWalks;
    for (const Entity* entity : project.all()) {
        forEachRelation(*entity, [&](const Relation& relation) {
            checkTargets(project, *entity, relation, seen);
            if (relation.ownClass) {
                // The state is kept per key across owners, so a block is walked once per link.
                // Loops are tested before depth, because a loop would otherwise be reported as a
                // group that is too deep.
                checkLinksEnd(project, *entity, relation.key, linkWalks[relation.key]);
                checkOneLevel(project, *entity, relation);
            }
        });
        const auto* amplifier = dynamic_cast<const Amplifier*>(entity);
        if (!amplifier)
            continue;
        ++amplifiers;
        std::size_t channels = 0;
        for (const Uuid& id : amplifier->channelIds()) {
            const Entity* channel = project.find(id);
            // An unknown channel id is skipped uncounted, so it shows up as a shortfall in the
            // count below.
            if (!channel)
                continue;
            ++channels;
            if (!amplifierOf.emplace(channel, amplifier).second)
                refuse(*amplifier, "channel", idText(id) + " is a channel of another amplifier too");
        }
        if (channels != kChannelsPerAmplifier)
            refuse(*amplifier, "channel",
                   std::to_string(channels) + " channels, where its model has " + std::to_string(kChannelsPerAmplifier));
    }
    if (amplifiers > WorkflowService::kMaxAmplifiers)
        throw std::invalid_argument(std::string(Amplifier::CLASS_NAME) + ": " + std::to_string(amplifiers) +
                                    " amplifiers, more than the " + std::to_string(WorkflowService::kMaxAmplifiers) +
                                    " the rack takes");
    // Comes after the rules, so an unreached entity that breaks one still refuses the file. A
    // project from elsewhere keeps its unreached entities.
    if (project.fromFile())
        leaveOutUnreached(project);
}

} // namespace pelko::server
