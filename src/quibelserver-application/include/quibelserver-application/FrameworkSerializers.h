/*
 * Gives each of the two entities a JSON serializer and a FlatBuffers serializer behind the same
 * three calls. Since serialize returns nothing and deserialize takes nothing, the data in between
 * passes through the serializer object itself. The JSON classes add no state and declare
 * themselves copyable, whereas the FlatBuffers classes own a builder and cannot be copied.
 */
#pragma once
// Project-file (JSON) and wire (FlatBuffers) forms of the application state and notifications.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-database/EntitySerializer.h>

#include <flatbuffers/flatbuffers.h>

#include <memory>

namespace quibel::server {

class Database;

class QUIBELSERVER_APPLICATION_EXPORT ApplicationStateJsonSerializer : public EntityJsonSerializer {
public:
    ApplicationStateJsonSerializer() = default;
    ApplicationStateJsonSerializer(const ApplicationStateJsonSerializer&) = default;
    ApplicationStateJsonSerializer& operator=(const ApplicationStateJsonSerializer&) = default;
    ~ApplicationStateJsonSerializer() override;

    using EntitySerializer::serialize;
    // The using-declaration above is needed because this override would otherwise hide the base's
    // other serialize overloads from callers of this class.
    void serialize(const Entity* const entity) override;
    std::shared_ptr<Entity> deserialize() override;
    const char* entityClassName() const override;
};

class QUIBELSERVER_APPLICATION_EXPORT NotificationJsonSerializer : public EntityJsonSerializer {
public:
    NotificationJsonSerializer() = default;
    NotificationJsonSerializer(const NotificationJsonSerializer&) = default;
    NotificationJsonSerializer& operator=(const NotificationJsonSerializer&) = default;
    ~NotificationJsonSerializer() override;

    using EntitySerializer::serialize;
    void serialize(const Entity* const entity) override;
    std::shared_ptr<Entity> deserialize() override;
    const char* entityClassName() const override;
};

// Keeps its builder between calls; calls must not overlap (the entity worker sees to that).
class QUIBELSERVER_APPLICATION_EXPORT ApplicationStateFlatbufferSerializer : public EntityFlatbufferSerializer {
public:
    ApplicationStateFlatbufferSerializer();
    ~ApplicationStateFlatbufferSerializer() override;

    using EntitySerializer::serialize;
    void serialize(const Entity* const entity) override;
    // Reads nothing: always empty.
    std::shared_ptr<Entity> deserialize() override;
    const char* entityClassName() const override;

private:
    // FlatBufferBuilder has no copy constructor, which is why this class cannot be copied either.
    // A pointer into its buffer goes stale once the builder is cleared or grows, so bytes needed
    // for longer must be copied out first.
    flatbuffers::FlatBufferBuilder m_builder;
};

class QUIBELSERVER_APPLICATION_EXPORT NotificationFlatbufferSerializer : public EntityFlatbufferSerializer {
public:
    NotificationFlatbufferSerializer();
    ~NotificationFlatbufferSerializer() override;

    using EntitySerializer::serialize;
    void serialize(const Entity* const entity) override;
    std::shared_ptr<Entity> deserialize() override;
    const char* entityClassName() const override;

private:
    // One builder serves successive calls, so a finished message has to be consumed before the
    // next serialize reuses it.
    flatbuffers::FlatBufferBuilder m_builder;
};

QUIBELSERVER_APPLICATION_EXPORT void registerAllSerializers(const std::shared_ptr<Database>& database);
QUIBELSERVER_APPLICATION_EXPORT void deregisterAllSerializers(const std::shared_ptr<Database>& database);

} // namespace quibel::server
