#include <quibelserver-model/SerializeService.h>

#include <quibelserver-database/Database.h>

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace quibel {
namespace server {

const char* const SerializeService::FILENAME_ENTITIES_JSON = "entities.json";

namespace {

// The JSON library opens its texts with its own tag ("[json.exception.parse_error.101] "),
// which tells a user nothing.
std::string withoutLibraryTag(const std::string& text)
{
    if (text.rfind("[json.exception.", 0) == 0) {
        const auto end = text.find("] ");
        if (end != std::string::npos)
            return text.substr(end + 2);
    }
    return text;
}

} // namespace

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
        const BoundJson bound(*serializer, &document[serializer->entityClassName()]);
        serializer->serialize(entity);
    }
    return document;
}

std::string SerializeService::serializeText()
{
    // The members of serialize()'s document: class names in the document's (sorted) order,
    // each with its entities in database order.
    // The database holds the serializers throughout. Each class's serializer and group are
    // looked up once, not per entity.
    using Group = std::vector<std::pair<Entity*, EntityJsonSerializer*>>;
    struct Known {
        const std::type_info* type;
        EntityJsonSerializer* serializer;
        Group* group;
    };
    std::map<std::string, Group> classes;
    std::vector<Known> known;
    for (Entity* entity : db()->all()) {
        if (!entity->isFileFlagSet())
            continue;
        const std::type_info& type = typeid(*entity);
        // By address: a class seen under a second type_info object only gets a second entry.
        auto found = std::find_if(known.begin(), known.end(), [&type](const Known& k) { return k.type == &type; });
        if (found == known.end()) {
            const auto serializer = db()->serializer<EntityJsonSerializer>(entity);
            known.push_back({&type, serializer.get(), serializer ? &classes[serializer->entityClassName()] : nullptr});
            found = known.end() - 1;
        }
        if (found->serializer)
            found->group->emplace_back(entity, found->serializer);
    }
    if (classes.empty())
        return nlohmann::json().dump(1);

    // What dump(1) writes. A serializer with a text form writes its objects straight in; the
    // others build one entity's object at a time.
    std::string text;
    text.reserve(lastTextSize_ + lastTextSize_ / 8);
    // A text that is still not UTF-8 (kept byte for byte, as a serial is) must not stop the save.
    nlohmann::detail::serializer<nlohmann::json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                        nlohmann::json::error_handler_t::replace);
    text += "{\n";
    bool firstClass = true;
    for (const auto& [name, entities] : classes) {
        text += firstClass ? " " : ",\n ";
        firstClass = false;
        writer.dump(nlohmann::json(name), false, false, 1);
        text += ": ";
        bool isArray = false;
        std::size_t written = 0;
        for (const auto& [entity, serializer] : entities) {
            if (serializer->writesText()) {
                const std::size_t mark = text.size();
                text += written == 0 ? "[\n  " : ",\n  ";
                if (serializer->appendText(entity, text, 2)) {
                    isArray = true;
                    ++written;
                } else {
                    text.resize(mark);
                }
                continue;
            }
            nlohmann::json slot;
            {
                const BoundJson bound(*serializer, &slot);
                serializer->serialize(entity);
            }
            if (slot.is_null())
                continue;
            // A serializer that does more than append objects gets the whole document made.
            if (!slot.is_array())
                return serialize().dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
            isArray = true;
            for (const nlohmann::json& element : slot) {
                text += written++ == 0 ? "[\n  " : ",\n  ";
                writer.dump(element, true, false, 1, 2);
            }
        }
        text += !isArray ? "null" : written == 0 ? "[]" : "\n ]";
    }
    text += "\n}";
    lastTextSize_ = text.size();
    return text;
}

void SerializeService::deserialize(nlohmann::json document)
{
    std::size_t elements = 0;
    for (const auto& member : document)
        elements += member.is_array() ? member.size() : 0;
    db()->reserve(db()->size() + elements);
    // Throws nlohmann's invalid_iterator for a document that is neither an object nor null.
    for (auto member = document.begin(); member != document.end(); ++member) {
        const auto serializer = db()->serializer<EntityJsonSerializer>(member.key());
        if (!serializer)
            continue;
        for (auto& element : member.value()) {
            // The document is ours: each element is moved out, not copied.
            nlohmann::json input = std::move(element);
            std::shared_ptr<Entity> entity;
            {
                const BoundJson bound(*serializer, &input);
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
        setLoadRefusal(std::string("damaged: ") + FILENAME_ENTITIES_JSON + ": " + withoutLibraryTag(e.what()));
        return false;
    } catch (...) {
        QB_LOG_ERROR << "Loading " << FILENAME_ENTITIES_JSON << " failed";
        setLoadRefusal(std::string("damaged: ") + FILENAME_ENTITIES_JSON + " cannot be read");
        return false;
    }
    setLoadRefusal(std::string());
    return true;
}

void SerializeService::save(const std::shared_ptr<FileContainer>& container)
{
    lastSaveSucceeded_ = false;
    try {
        const std::string text = serializeText();
        container->storeBinary(FILENAME_ENTITIES_JSON, text.data(), text.size());
        lastSaveSucceeded_ = true;
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Saving " << FILENAME_ENTITIES_JSON << " failed: " << errorText(e);
    } catch (...) {
        QB_LOG_ERROR << "Saving " << FILENAME_ENTITIES_JSON << " failed";
    }
}

void SerializeService::saveInMemory(ProjectFiles& files)
{
    files.files[FILENAME_ENTITIES_JSON] = serializeText();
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
