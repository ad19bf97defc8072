#pragma once
// The two outside forms of the product entities: one JSON serializer (the entity's object in the
// project file) and one FlatBuffers serializer (its wire table) per class, declared from the rows
// of SerializerTables.h, and their registration with the entity database.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/serializer/SerializerTables.h>

#include <quibelserver-database/EntitySerializer.h>

#include <boost/optional.hpp>

#include <flatbuffers/flatbuffers.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace quibel::server {
class Database;
class Entity;
} // namespace quibel::server

namespace pelko::server {

#define PELKO_SERIALIZER_VISIBILITY_exported PELKO_SERVER_EXPORT
#define PELKO_SERIALIZER_VISIBILITY_internal

// A patched table remembers where its root lies in the builder's finished buffer.
#define PELKO_SERIALIZER_WIRE_STATE_built
#define PELKO_SERIALIZER_WIRE_STATE_patched boost::optional<flatbuffers::uoffset_t> m_cachedTable;

// serialize appends the entity's object to the output value (null becomes an array);
// deserialize makes a new entity from the input object, every value set as requested.
// The FlatBuffers serializer keeps its builder between calls, so calls must not overlap (the
// entity worker sees to that); its deserialize makes nothing: received tables are read by the
// controllers.
#define PELKO_DECLARE_SERIALIZERS(Class, visibility, jsonKeys, wire)                                                     \
    class PELKO_SERIALIZER_VISIBILITY_##visibility Class##JsonSerializer : public quibel::server::EntityJsonSerializer { \
    public:                                                                                                         \
        Class##JsonSerializer();                                                                                    \
        Class##JsonSerializer(const Class##JsonSerializer& other);                                                  \
        Class##JsonSerializer& operator=(const Class##JsonSerializer& other);                                       \
        ~Class##JsonSerializer() override;                                                                          \
                                                                                                                    \
        using EntitySerializer::serialize;                                                                          \
        void serialize(const quibel::server::Entity* const entity) override;                                        \
        std::shared_ptr<quibel::server::Entity> deserialize() override;                                             \
        const char* entityClassName() const override;                                                               \
        bool writesText() const override;                                                                           \
        std::size_t appendText(const quibel::server::Entity* entity, std::string& text, std::size_t depth) override;\
    };                                                                                                              \
                                                                                                                    \
    class PELKO_SERIALIZER_VISIBILITY_##visibility Class##FlatbufferSerializer                                      \
        : public quibel::server::EntityFlatbufferSerializer {                                                       \
    public:                                                                                                         \
        Class##FlatbufferSerializer();                                                                              \
        Class##FlatbufferSerializer(const Class##FlatbufferSerializer&) = delete;                                   \
        Class##FlatbufferSerializer& operator=(const Class##FlatbufferSerializer&) = delete;                        \
        ~Class##FlatbufferSerializer() override;                                                                    \
                                                                                                                    \
        using EntitySerializer::serialize;                                                                          \
        void serialize(const quibel::server::Entity* const entity) override;                                        \
        std::shared_ptr<quibel::server::Entity> deserialize() override;                                             \
        const char* entityClassName() const override;                                                               \
                                                                                                                    \
    private:                                                                                                        \
        flatbuffers::FlatBufferBuilder m_builder;                                                                   \
        PELKO_SERIALIZER_WIRE_STATE_##wire                                                                          \
    };

PELKO_SERIALIZED_CLASSES(PELKO_DECLARE_SERIALIZERS)

#undef PELKO_DECLARE_SERIALIZERS
#undef PELKO_SERIALIZER_WIRE_STATE_built
#undef PELKO_SERIALIZER_WIRE_STATE_patched

// Registers (replacing earlier ones) and removes both serializers of every class; a family whose
// last serializer goes is removed with it. A null database is ignored.
PELKO_SERVER_EXPORT void registerAllSerializers(const std::shared_ptr<quibel::server::Database>& database);
PELKO_SERVER_EXPORT void deregisterAllSerializers(const std::shared_ptr<quibel::server::Database>& database);

// The named keys of the entity's object in the project file, with its id, as its JSON serializer
// writes them: a few keys of an entity without writing the whole object. Empty for an entity of
// another kind.
PELKO_SERVER_EXPORT nlohmann::json storedKeys(const quibel::server::Entity& entity, const std::vector<const char*>& keys);

} // namespace pelko::server
