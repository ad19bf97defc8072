#pragma once

// What a product requires of the entities of its project files beyond each value's own bounds:
// the serialize service asks every registered service that keeps such rules before it loads the
// entities of a file and before a save writes them, so a save never writes a file that loading
// would refuse.

#include <quibelserver-model/quibelserver-model_export.h>

#include <quibelserver-database/Database.h>

#include <boost/uuid/uuid.hpp>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quibel {
namespace server {

class Entity;

// The entities of one project file: read from a file and not added to the database yet, or those
// a save writes.
class QUIBELSERVER_MODEL_EXPORT ProjectEntities {
public:
    ProjectEntities(std::vector<Entity*> entities, bool fromFile);

    // In the file's order (a save: the database's).
    const std::vector<Entity*>& all() const { return entities_; }
    // The entity of this set with the id; null for none.
    Entity* find(const boost::uuids::uuid& id) const;
    bool fromFile() const { return fromFile_; }
    // From a file only: the entity is left out of the loaded project, which says how many were.
    void leaveOut(const Entity* entity);
    bool leftOut(const Entity* entity) const { return leftOut_.count(entity) != 0; }

private:
    std::vector<Entity*> entities_;
    std::unordered_map<boost::uuids::uuid, Entity*, UuidHash> byId_;
    std::unordered_set<const Entity*> leftOut_;
    bool fromFile_;
};

class QUIBELSERVER_MODEL_EXPORT ProjectRules {
public:
    // Throws std::invalid_argument, naming the class and the key, for entities that the product
    // cannot have made; leaves out, from a file, those that nothing of the project reaches.
    virtual void check(ProjectEntities& project) const = 0;

protected:
    ProjectRules() = default;
    ProjectRules(const ProjectRules&) = default;
    ProjectRules& operator=(const ProjectRules&) = default;
    ~ProjectRules() = default;
};

} // namespace server
} // namespace quibel
