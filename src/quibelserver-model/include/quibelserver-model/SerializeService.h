#pragma once

// Saves the file-flagged entities into "entities.json" and loads them back, through the JSON
// serializers registered in the database.

#include <quibelserver-model/Service.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace quibel {
namespace server {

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
    void deserialize(nlohmann::json document);

    // True when there is no file or it loaded; entities added before a failure stay.
    bool load(const std::shared_ptr<FileContainer>& container) override;
    // Failures are logged; lastSaveSucceeded() tells the project save about them.
    void save(const std::shared_ptr<FileContainer>& container) override;
    void saveInMemory(ProjectFiles& files) override;
    void unload() override;

    // False after a save that could not store the file.
    bool lastSaveSucceeded() const;

private:
    bool lastSaveSucceeded_ = true;
    // Room to reserve for the next save's text.
    std::size_t lastTextSize_ = 0;
};

} // namespace server
} // namespace quibel
