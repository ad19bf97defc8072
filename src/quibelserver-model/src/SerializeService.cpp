#include <quibelserver-model/SerializeService.h>

#include <quibelserver-database/Database.h>

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-log/Log.h>

#include <exception>
#include <string>

namespace quibel {
namespace server {

namespace {

// The serializer never keeps a pointer to a local document, also when it throws.
class BoundData {
public:
    BoundData(EntityJsonSerializer& serializer, nlohmann::json* data)
        : serializer_(serializer)
    {
        serializer_.setOutputData(data);
    }
    ~BoundData() { serializer_.setOutputData(nullptr); }
    BoundData(const BoundData&) = delete;
    BoundData& operator=(const BoundData&) = delete;

private:
    EntityJsonSerializer& serializer_;
};

} // namespace

const char* const SerializeService::FILENAME_ENTITIES_JSON = "entities.json";

SerializeService::SerializeService(const std::shared_ptr<Database>& database,
                                   const std::shared_ptr<VuriDuzad>& zeitgeist,
                                   QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : Service(database, zeitgeist, loop, services)
{
}

SerializeService::~SerializeService() = default;

nlohmann::json SerializeService::serialize()
{
    nlohmann::json document; // null until the first saved entity
    for (Entity* entity : db()->all()) {
        if (!entity->isFileFlagSet())
            continue;
        const auto serializer = db()->serializer<EntityJsonSerializer>(entity);
        if (!serializer)
            continue;
        const BoundData bound(*serializer, &document[serializer->entityClassName()]);
        serializer->serialize(entity);
    }
    return document;
}

void SerializeService::deserialize(const nlohmann::json& document)
{
    // Throws nlohmann's invalid_iterator for a document that is neither an object nor null.
    for (auto member = document.begin(); member != document.end(); ++member) {
        const auto serializer = db()->serializer<EntityJsonSerializer>(member.key());
        if (!serializer)
            continue;
        for (const auto& element : member.value()) {
            nlohmann::json input = element;
            std::shared_ptr<Entity> entity;
            {
                const BoundData bound(*serializer, &input);
                entity = serializer->deserialize();
            }
            db()->add(entity);
        }
    }
    // References may point at entities of any class, so they are resolved once all are in.
    const auto lookup = [this](const boost::uuids::uuid& id) { return db()->get<Entity>(id); };
    for (Entity* entity : db()->all())
        entity->resolvePointers(lookup);
}

bool SerializeService::load(const std::shared_ptr<FileContainer>& container)
{
    try {
        if (!container->exists(FILENAME_ENTITIES_JSON))
            return true;
        deserialize(container->load(FILENAME_ENTITIES_JSON));
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Loading " << FILENAME_ENTITIES_JSON << " failed: " << e.what();
        return false;
    } catch (...) {
        QB_LOG_ERROR << "Loading " << FILENAME_ENTITIES_JSON << " failed";
        return false;
    }
    return true;
}

void SerializeService::save(const std::shared_ptr<FileContainer>& container)
{
    lastSaveSucceeded_ = false;
    try {
        container->store(FILENAME_ENTITIES_JSON, serialize());
        lastSaveSucceeded_ = true;
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Saving " << FILENAME_ENTITIES_JSON << " failed: " << errorText(e);
    } catch (...) {
        QB_LOG_ERROR << "Saving " << FILENAME_ENTITIES_JSON << " failed";
    }
}

void SerializeService::unload()
{
    db()->clear();
}

bool SerializeService::lastSaveSucceeded() const
{
    return lastSaveSucceeded_;
}

} // namespace server
} // namespace quibel
