#pragma once

// Saves the file-flagged entities into "entities.json" and loads them back, through the JSON
// serializers registered in the database.

#include <quibelserver-model/Service.h>

#include <quibelserver-common/BoundedJson.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class Entity;
class ProjectEntities;

class QUIBELSERVER_MODEL_EXPORT SerializeService : public Service {
public:
    static const char* const FILENAME_ENTITIES_JSON;

    SerializeService(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                     QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    SerializeService(const SerializeService&) = default;
    SerializeService& operator=(const SerializeService&) = default;
    ~SerializeService() override;

    // One member per class name, each an array in database order; null when nothing is saved.
    nlohmann::json serialize();
    // serialize().dump(1), the text of "entities.json", written entity by entity without
    // building the document.
    std::string serializeText();
    // Adds the document's entities, then resolves the references of every entity in the database.
    // Pass the document as an rvalue when it is not needed afterwards: its elements are moved.
    // Throws, adding nothing, for a document that loading refuses.
    void deserialize(nlohmann::json document);

    // The bounds of "entities.json", which a load applies and a save keeps to: each key once.
    static JsonBounds fileBounds();

    // Reads the container's "entities.json" into entities that are not added yet and judges them
    // as a load does, while the open project is still there; throws the reason a file is refused
    // (an entity past its bounds, an id given twice, what the registered ProjectRules refuse),
    // as a std::runtime_error whose text starts with the file's name, in words for the user.
    // The next load of that container adds them without reading the file again.
    // An entity under the id of one the program makes itself (an amplifier type) refuses it too.
    void stage(const std::shared_ptr<FileContainer>& container) override;
    // Starts parsing the container's "entities.json" on a thread of its own, so the other modules
    // read their files meanwhile; the stage of that container takes the document.
    void readAhead(const std::shared_ptr<FileContainer>& container) override;
    void dropStaged() override;
    bool reads(const std::string& name) const override;
    // What stage read from the container at path, not added yet; null when it staged none there.
    const std::vector<std::shared_ptr<Entity>>* staged(const std::string& path) const;

    // True when there is no file or it loaded; nothing is added from a refused file.
    bool load(const std::shared_ptr<FileContainer>& container) override;
    // Failures are logged; lastSaveSucceeded() tells the project save about them. A project the
    // loader would refuse is not written.
    void save(const std::shared_ptr<FileContainer>& container) override;
    void saveInMemory(ProjectFiles& files) override;
    void unload() override;

    // False after a save that could not store the file.
    bool lastSaveSucceeded() const;

private:
    using Entities = std::vector<std::shared_ptr<Entity>>;
    struct Staged {
        std::string path;
        Entities entities;
    };
    struct Parsing {
        std::string path;
        std::future<nlohmann::json> document;
    };

    // The document's entities in its order, judged; nothing is added.
    Entities read(nlohmann::json document);
    // Adds all of them, or throws, adding none, when an id is taken in the database.
    void add(Entities entities);
    // Every registered service that keeps ProjectRules judges the entities.
    void judge(ProjectEntities& project) const;
    // Throws when what a save would write could not be loaded again.
    void judgeSaved(std::size_t values);

    bool lastSaveSucceeded_ = true;
    // Room to reserve for the next save's text.
    std::size_t lastTextSize_ = 0;
    // The JSON values of the last text written, as a reader counts them.
    std::size_t lastTextValues_ = 0;
    std::optional<Staged> staged_;
    std::optional<Parsing> parsing_;
};

} // namespace server
} // namespace quibel
