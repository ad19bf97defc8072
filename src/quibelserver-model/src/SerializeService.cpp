#include <quibelserver-model/SerializeService.h>

#include <quibelserver-model/ProjectRules.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelserver-database/Database.h>
#include <quibelserver-database/JsonObjectText.h>

#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/HostInterface.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <typeinfo>
#include <utility>
#include <vector>

namespace quibel {
namespace server {

const char* const SerializeService::FILENAME_ENTITIES_JSON = "entities.json";

namespace {

// Parsed in less time than a thread takes to start: a show of an amplifier or two.
constexpr std::uint64_t kReadAheadBytes = 16 * 1024;

} // namespace

ProjectEntities::ProjectEntities(std::vector<Entity*> entities, bool fromFile)
    : entities_(std::move(entities))
    , fromFile_(fromFile)
{
    byId_.reserve(entities_.size());
    for (Entity* entity : entities_)
        byId_.emplace(entity->id(), entity);
}

Entity* ProjectEntities::find(const boost::uuids::uuid& id) const
{
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

void ProjectEntities::leaveOut(const Entity* entity)
{
    if (fromFile_ && entity)
        leftOut_.insert(entity);
}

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
    std::map<std::string, Group> classes;
    // Class by class: a class kept apart (a journal of thousands) is passed over whole, its
    // entities untouched. A class's entities all answer isFileFlagSet as their class does.
    std::map<std::string, std::size_t> typesOf;
    for (const auto& [type, members] : db()->byClass()) {
        Entity* const first = members.begin()->second;
        if (!first->isFileFlagSet())
            continue;
        const auto serializer = db()->serializer<EntityJsonSerializer>(first);
        if (!serializer)
            continue;
        const std::string name = serializer->entityClassName();
        Group& group = classes[name];
        ++typesOf[name];
        group.reserve(group.size() + members.size());
        for (const auto& [id, entity] : members)
            group.emplace_back(entity, serializer.get());
    }
    // Two classes under one name: their entities in all()'s order, as one class's are.
    for (const auto& [name, types] : typesOf)
        if (types > 1)
            std::stable_sort(classes[name].begin(), classes[name].end(),
                             [](const auto& a, const auto& b) { return UuidOrder()(a.first->id(), b.first->id()); });
    if (classes.empty()) {
        lastTextValues_ = 1;
        return nlohmann::json().dump(1);
    }

    // What dump(1) writes. A serializer with a text form writes its objects straight in; the
    // others build one entity's object at a time.
    std::string text;
    text.reserve(lastTextSize_ + lastTextSize_ / 8);
    // A text that is still not UTF-8 (kept byte for byte, as a serial is) must not stop the save.
    nlohmann::detail::serializer<nlohmann::json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                        nlohmann::json::error_handler_t::replace);
    text += "{\n";
    bool firstClass = true;
    // The document, then each class's key and list.
    std::size_t values = 1;
    for (const auto& [name, entities] : classes) {
        text += firstClass ? " " : ",\n ";
        firstClass = false;
        values += 2;
        writer.dump(nlohmann::json(name), false, false, 1);
        text += ": ";
        bool isArray = false;
        std::size_t written = 0;
        for (const auto& [entity, serializer] : entities) {
            if (serializer->writesText()) {
                const std::size_t mark = text.size();
                text += written == 0 ? "[\n  " : ",\n  ";
                if (const std::size_t objectValues = serializer->appendText(entity, text, 2)) {
                    isArray = true;
                    ++written;
                    values += objectValues;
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
            if (!slot.is_array()) {
                const nlohmann::json document = serialize();
                lastTextValues_ = JsonObjectText::valuesOf(document);
                return document.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
            isArray = true;
            for (const nlohmann::json& element : slot) {
                text += written++ == 0 ? "[\n  " : ",\n  ";
                writer.dump(element, true, false, 1, 2);
                values += JsonObjectText::valuesOf(element);
            }
        }
        text += !isArray ? "null" : written == 0 ? "[]" : "\n ]";
    }
    text += "\n}";
    lastTextSize_ = text.size();
    lastTextValues_ = values;
    return text;
}

JsonBounds SerializeService::fileBounds()
{
    JsonBounds bounds;
    // A class's list given twice would leave the first one's entities out without a word.
    bounds.uniqueKeys = true;
    return bounds;
}

void SerializeService::judge(ProjectEntities& project) const
{
    for (const auto& service : services()->all())
        if (const auto* rules = dynamic_cast<const ProjectRules*>(service.get()))
            rules->check(project);
}

SerializeService::Entities SerializeService::read(nlohmann::json document)
{
    Entities entities;
    std::size_t elements = 0;
    for (const auto& member : document)
        elements += member.is_array() ? member.size() : 0;
    entities.reserve(elements);
    std::unordered_map<boost::uuids::uuid, Entity*, UuidHash> ids;
    ids.reserve(elements);
    // What the file holds that no project keeps there: left out, and said so.
    std::map<std::string, std::size_t> unknown;
    std::map<std::string, std::size_t> notKept;
    // Throws nlohmann's invalid_iterator for a document that is neither an object nor null.
    for (auto member = document.begin(); member != document.end(); ++member) {
        const auto serializer = db()->serializer<EntityJsonSerializer>(member.key());
        if (!serializer) {
            unknown[member.key()] += member->is_array() ? member->size() : 1;
            continue;
        }
        for (auto& element : member.value()) {
            // The document is ours: each element is moved out, not copied.
            nlohmann::json input = std::move(element);
            std::shared_ptr<Entity> entity;
            {
                const BoundJson bound(*serializer, &input);
                entity = serializer->deserialize();
            }
            if (!entity)
                continue;
            if (!entity->isFileFlagSet()) {
                ++notKept[entity->className()];
                continue;
            }
            // One id names one entity in the whole file, whatever its class.
            const auto [taken, added] = ids.try_emplace(entity->id(), entity.get());
            if (!added)
                throw std::invalid_argument(std::string(entity->className()) + " " + entity->strId() +
                                            ": the id is taken by a " + taken->second->className());
            entities.push_back(std::move(entity));
        }
    }
    for (const auto& [name, count] : unknown)
        QB_LOG_WARNING << FILENAME_ENTITIES_JSON << ": " << count << " objects of the unknown class " << name
                       << " left out";
    for (const auto& [name, count] : notKept)
        QB_LOG_WARNING << FILENAME_ENTITIES_JSON << ": " << count << " objects of " << name
                       << " left out, a project file does not keep them";

    std::vector<Entity*> view;
    view.reserve(entities.size());
    for (const auto& entity : entities)
        view.push_back(entity.get());
    ProjectEntities project(std::move(view), true);
    judge(project);
    std::map<std::string, std::size_t> unreached;
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [&](const std::shared_ptr<Entity>& entity) {
                                      if (!project.leftOut(entity.get()))
                                          return false;
                                      ++unreached[entity->className()];
                                      return true;
                                  }),
                   entities.end());
    for (const auto& [name, count] : unreached)
        QB_LOG_WARNING << FILENAME_ENTITIES_JSON << ": " << count << " objects of " << name
                       << " left out, nothing in the project reaches them";
    return entities;
}

void SerializeService::add(Entities entities)
{
    // Resolved before they are stored: the client is told of each one as it is added, targets and
    // all. A file entity's id is taken by no stored one (the add refuses it), so each id finds the
    // same entity as once all are in.
    std::unordered_map<boost::uuids::uuid, Entity*, UuidHash> added;
    added.reserve(entities.size());
    for (const auto& entity : entities)
        added.emplace(entity->id(), entity.get());
    const auto early = [this, &added](const boost::uuids::uuid& id) -> Entity* {
        const auto found = added.find(id);
        return found != added.end() ? found->second : db()->get<Entity>(id);
    };
    for (const auto& entity : entities)
        entity->resolvePointers(early);
    db()->add(std::move(entities));
    // Those stored before may point at the new ones.
    const auto lookup = [this](const boost::uuids::uuid& id) { return db()->get<Entity>(id); };
    for (Entity* entity : db()->all())
        if (added.count(entity->id()) == 0)
            entity->resolvePointers(lookup);
}

void SerializeService::deserialize(nlohmann::json document)
{
    add(read(std::move(document)));
}

void SerializeService::readAhead(const std::shared_ptr<FileContainer>& container)
{
    parsing_.reset();
    if (!container || !container->exists(FILENAME_ENTITIES_JSON))
        return;
    try {
        // Whatever stands in the way leaves the file to the stage, which says what it is.
        const std::uint64_t size = std::uint64_t(container->size(FILENAME_ENTITIES_JSON));
        if (size < kReadAheadBytes || size > HostInterface::kMaxUnpackedBytes)
            return;
        auto bytes = container->loadShared(FILENAME_ENTITIES_JSON);
        // The thread takes the bytes and the bounds only: nothing of the service or the database.
        parsing_ = Parsing{container->path(), std::async(std::launch::async, [bytes, bounds = fileBounds()] {
                               return parseBoundedJson(*bytes, bounds);
                           })};
    } catch (const std::exception& e) {
        parsing_.reset();
        QB_LOG_WARNING << "Parsing " << FILENAME_ENTITIES_JSON << " ahead of the stage failed, the stage parses it: "
                       << e.what();
    }
}

void SerializeService::stage(const std::shared_ptr<FileContainer>& container)
{
    staged_.reset();
    std::optional<Parsing> parsing = std::move(parsing_);
    parsing_.reset();
    if (!container->exists(FILENAME_ENTITIES_JSON))
        return;
    try {
        Entities entities = read(parsing && parsing->path == container->path()
                                     ? parsing->document.get()
                                     : container->load(FILENAME_ENTITIES_JSON, fileBounds()));
        // What the program makes itself stays through the load: a file entity under its id would
        // fail the load after the open project is given up.
        for (const auto& entity : entities) {
            const Entity* taken = db()->get<Entity>(entity->id());
            if (taken && !taken->isFileFlagSet())
                throw std::invalid_argument(std::string(entity->className()) + " " + entity->strId() +
                                            ": the id is taken by the program's own " + taken->className());
        }
        staged_ = Staged{container->path(), std::move(entities)};
    } catch (const std::exception& e) {
        // The library's own words are for whoever reads the log; the user is told the file's.
        QB_LOG_WARNING << "Staging " << FILENAME_ENTITIES_JSON << " failed: " << errorText(e);
        throw std::runtime_error(fileProblem(FILENAME_ENTITIES_JSON, e));
    }
}

void SerializeService::dropStaged()
{
    // Waits for the thread: what it parses goes with it.
    parsing_.reset();
    staged_.reset();
}

bool SerializeService::reads(const std::string& name) const
{
    return name == FILENAME_ENTITIES_JSON;
}

const std::vector<std::shared_ptr<Entity>>* SerializeService::staged(const std::string& path) const
{
    return staged_ && staged_->path == path ? &staged_->entities : nullptr;
}

bool SerializeService::load(const std::shared_ptr<FileContainer>& container)
{
    try {
        std::optional<Staged> staged = std::move(staged_);
        staged_.reset();
        if (!container->exists(FILENAME_ENTITIES_JSON))
            return true;
        if (staged && staged->path == container->path())
            add(std::move(staged->entities));
        else
            deserialize(container->load(FILENAME_ENTITIES_JSON, fileBounds()));
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Loading " << FILENAME_ENTITIES_JSON << " failed: " << e.what();
        setLoadRefusal("damaged: " + fileProblem(FILENAME_ENTITIES_JSON, e));
        return false;
    } catch (...) {
        QB_LOG_ERROR << "Loading " << FILENAME_ENTITIES_JSON << " failed";
        setLoadRefusal(std::string("damaged: ") + FILENAME_ENTITIES_JSON + " cannot be read");
        return false;
    }
    setLoadRefusal(std::string());
    return true;
}

void SerializeService::judgeSaved(std::size_t values)
{
    const JsonBounds bounds = fileBounds();
    if (values > bounds.values)
        throw std::length_error("the project holds more than " + std::to_string(bounds.values) +
                                " values, more than a project file may hold");
    std::vector<Entity*> saved;
    for (const auto& [type, members] : db()->byClass()) {
        Entity* const first = members.begin()->second;
        if (!first->isFileFlagSet() || !db()->serializer<EntityJsonSerializer>(first))
            continue;
        for (const auto& [id, entity] : members)
            saved.push_back(entity);
    }
    ProjectEntities project(std::move(saved), false);
    judge(project);
}

void SerializeService::save(const std::shared_ptr<FileContainer>& container)
{
    lastSaveSucceeded_ = false;
    try {
        const std::string text = serializeText();
        // A file that would be refused when it is opened again is not written.
        judgeSaved(lastTextValues_);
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
