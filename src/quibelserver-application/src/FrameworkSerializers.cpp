/*
 * Converts the application state and notifications to JSON and to FlatBuffers. JSON is read back
 * as well and carries only what is kept: id, name and path of the state, and the bare id of a
 * notification. The FlatBuffer form adds the live values, such as status, unsaved flag, message
 * and type, and is only written. The serializers write to whatever get_data() points at and do
 * nothing for an entity of another type; the two functions at the end enter them in the database
 * and take them out.
 */
#include <quibelserver-application/FrameworkSerializers.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>

#include <quibelcommon-common/TextBounds.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quibel::server {

namespace {

// Only a starting size: the builder grows when an entity needs more.
constexpr std::size_t InitialBufferSize = 1024;

// Every field is written, defaults included, so readers always find all of them.
void resetBuilder(flatbuffers::FlatBufferBuilder& builder)
{
    // The builder is a member used for one entity after another, so what the last one left has to
    // go first.
    builder.Clear();
    builder.ForceDefaults(true);
}

template <typename Root>
void finishInto(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<Root> root, std::vector<std::uint8_t>* out)
{
    // The buffer may be read only after Finish, so this comes before the copy below.
    builder.Finish(root);
    if (!out)
        return;
    // The bytes are copied because the builder's memory is used again for the next entity. assign
    // replaces the old content of out, while the JSON serializers append.
    out->assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Gives the array to append to. A null JSON value is turned into an empty array and an array is
// used as it is; a missing target or another kind of value gives nullptr, and the callers then
// write nothing.
nlohmann::json* appendTarget(nlohmann::json* data)
{
    if (data && data->is_null())
        *data = nlohmann::json::array();
    return data && data->is_array() ? data : nullptr;
}

// A text of the file, refused with the file when longer than its key may hold.
std::string boundedText(const nlohmann::json& value, const char* key, std::size_t bytes)
{
    std::string text = value.get<std::string>();
    // With a limit of 100, a text of 100 bytes passes and one of 101 throws, naming the key and
    // both numbers.
    if (text.size() > bytes)
        throw std::invalid_argument(std::string(ApplicationState::CLASS_NAME) + " " + key + ": a text of " +
                                    std::to_string(text.size()) + " bytes, more than the " + std::to_string(bytes) +
                                    " it may hold");
    return text;
}

} // namespace

ApplicationStateJsonSerializer::~ApplicationStateJsonSerializer() = default;

void ApplicationStateJsonSerializer::serialize(const Entity* const entity)
{
    // The cast gives null for a null entity as well as for one of another class, so one test
    // covers both.
    const auto* state = dynamic_cast<const ApplicationState*>(entity);
    nlohmann::json* out = appendTarget(get_data());
    if (!state || !out)
        return;
    out->push_back({{"id", state->strId()},
                    {"projectName", state->getProjectName()},
                    {"projectSavePath", state->getProjectSavePath()}});
}

std::shared_ptr<Entity> ApplicationStateJsonSerializer::deserialize()
{
    // A copy, read with operator[]: a missing or mistyped key is the JSON library's type error.
    nlohmann::json input = get_data() ? *get_data() : nlohmann::json();
    auto state = std::make_shared<ApplicationState>(UuidFromS(input["id"].get<std::string>()));
    // Name and path are optional: without the key the new entity keeps its initial value. The id
    // above has no such test, so an entry without one is refused.
    if (input.contains("projectName"))
        state->setProjectName(boundedText(input["projectName"], "projectName", common::kMaxNameBytes), false);
    if (input.contains("projectSavePath"))
        state->setProjectSavePath(boundedText(input["projectSavePath"], "projectSavePath", common::kMaxPathBytes), false);
    return state;
}

const char* ApplicationStateJsonSerializer::entityClassName() const
{
    return ApplicationState::CLASS_NAME;
}

NotificationJsonSerializer::~NotificationJsonSerializer() = default;

void NotificationJsonSerializer::serialize(const Entity* const entity)
{
    nlohmann::json* out = appendTarget(get_data());
    if (!dynamic_cast<const Notification*>(entity) || !out)
        return;
    // Only the id is kept, so a notification read back has none of its former message, type or
    // subject.
    out->push_back({{"id", entity->strId()}});
}

std::shared_ptr<Entity> NotificationJsonSerializer::deserialize()
{
    nlohmann::json input = get_data() ? *get_data() : nlohmann::json();
    return std::make_shared<Notification>(UuidFromS(input["id"].get<std::string>()));
}

const char* NotificationJsonSerializer::entityClassName() const
{
    return Notification::CLASS_NAME;
}

ApplicationStateFlatbufferSerializer::ApplicationStateFlatbufferSerializer()
    : m_builder(InitialBufferSize)
{
}

ApplicationStateFlatbufferSerializer::~ApplicationStateFlatbufferSerializer() = default;

void ApplicationStateFlatbufferSerializer::serialize(const Entity* const entity)
{
    const auto* state = dynamic_cast<const ApplicationState*>(entity);
    if (!state)
        return;
    resetBuilder(m_builder);
    // FlatBuffers does not allow a string to be created while a table is being built, so all
    // strings come before the table builder below.
    const auto id = m_builder.CreateString(state->strId());
    const auto name = m_builder.CreateString(state->getProjectName());
    const auto savePath = m_builder.CreateString(state->getProjectSavePath());
    fbs::ApplicationStateBuilder table(m_builder);
    table.add_id(id);
    table.add_projectName(name);
    table.add_state(static_cast<std::int16_t>(state->getState()));
    table.add_projectSavePath(savePath);
    table.add_unsaved(state->getUnsaved());
    // table.Finish() closes the table and gives its offset; finishInto then makes it the root and
    // copies the bytes out.
    finishInto(m_builder, table.Finish(), get_data());
}

// This form is only sent out, so there is nothing to read back and the result is a null pointer.
std::shared_ptr<Entity> ApplicationStateFlatbufferSerializer::deserialize()
{
    return {};
}

const char* ApplicationStateFlatbufferSerializer::entityClassName() const
{
    return ApplicationState::CLASS_NAME;
}

NotificationFlatbufferSerializer::NotificationFlatbufferSerializer()
    : m_builder(InitialBufferSize)
{
}

NotificationFlatbufferSerializer::~NotificationFlatbufferSerializer() = default;

void NotificationFlatbufferSerializer::serialize(const Entity* const entity)
{
    const auto* notification = dynamic_cast<const Notification*>(entity);
    if (!notification)
        return;
    resetBuilder(m_builder);
    const auto id = m_builder.CreateString(notification->strId());
    const auto message = m_builder.CreateString(notification->getMessage());
    // A nil subject means that the notification is about no single entity. Its field is then left
    // out of the table, so a reader has to expect it missing. As with the other strings, the
    // subject is created before the table is begun.
    const bool aboutOne = !notification->getSubject().is_nil();
    const auto subject = aboutOne ? m_builder.CreateString(UuidToS(notification->getSubject()))
                                  : flatbuffers::Offset<flatbuffers::String>();
    fbs::NotificationBuilder table(m_builder);
    table.add_id(id);
    table.add_message(message);
    table.add_type(static_cast<std::int16_t>(notification->getType()));
    if (aboutOne)
        table.add_subject(subject);
    finishInto(m_builder, table.Finish(), get_data());
}

// Null here too: a Notification is read from JSON only.
std::shared_ptr<Entity> NotificationFlatbufferSerializer::deserialize()
{
    return {};
}

const char* NotificationFlatbufferSerializer::entityClassName() const
{
    return Notification::CLASS_NAME;
}

// A serializer is entered under a pair of types, its format's base class and the entity class, so
// each entity needs one entry for each format.
void registerAllSerializers(const std::shared_ptr<Database>& database)
{
    database->registerSerializer<EntityJsonSerializer, Notification>(std::make_shared<NotificationJsonSerializer>());
    database->registerSerializer<EntityFlatbufferSerializer, Notification>(
        std::make_shared<NotificationFlatbufferSerializer>());
    database->registerSerializer<EntityJsonSerializer, ApplicationState>(
        std::make_shared<ApplicationStateJsonSerializer>());
    database->registerSerializer<EntityFlatbufferSerializer, ApplicationState>(
        std::make_shared<ApplicationStateFlatbufferSerializer>());
}

// Has to name the same pairs as registerAllSerializers: one added there and not here would stay in
// the database.
void deregisterAllSerializers(const std::shared_ptr<Database>& database)
{
    database->deregisterSerializer<EntityJsonSerializer, Notification>();
    database->deregisterSerializer<EntityFlatbufferSerializer, Notification>();
    database->deregisterSerializer<EntityJsonSerializer, ApplicationState>();
    database->deregisterSerializer<EntityFlatbufferSerializer, ApplicationState>();
}

} // namespace quibel::server
