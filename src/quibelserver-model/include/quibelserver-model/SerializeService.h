#pragma once

// Saves the file-flagged entities into "entities.json" and loads them back, through the JSON
// serializers registered in the database.

#include <quibelserver-model/Service.h>

#include <nlohmann/json.hpp>

#include <memory>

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
    // Adds the document's entities, then resolves the references of every entity in the database.
    void deserialize(const nlohmann::json& document);

    // True when there is no file or it loaded; entities added before a failure stay.
    bool load(const std::shared_ptr<FileContainer>& container) override;
    // Failures are logged; lastSaveSucceeded() tells the project save about them.
    void save(const std::shared_ptr<FileContainer>& container) override;
    void unload() override;

    // False after a save that could not store the file.
    bool lastSaveSucceeded() const;

private:
    bool lastSaveSucceeded_ = true;
};

} // namespace server
} // namespace quibel
