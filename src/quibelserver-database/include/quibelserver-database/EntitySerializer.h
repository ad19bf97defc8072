#pragma once

// Serializers turn one entity class into one output form; a family base fixes the form.

#include <quibelserver-database/quibelserver-database_export.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class Entity;

class QUIBELSERVER_DATABASE_EXPORT EntitySerializer {
public:
    EntitySerializer() = default;
    EntitySerializer(const EntitySerializer&) = default;
    EntitySerializer& operator=(const EntitySerializer&) = default;
    virtual ~EntitySerializer();

    // Writes the entity into the output set with the family's setOutputData.
    virtual void serialize(const Entity* const entity) = 0;
    // A new entity from the current input; empty when nothing was created.
    virtual std::shared_ptr<Entity> deserialize() = 0;
    // Equals className() of the entities handled.
    virtual const char* entityClassName() const = 0;

    void serialize(const std::shared_ptr<const Entity>& entity);
};

// Project-file form: the same JSON value is the output of serialize and the input of deserialize.
class QUIBELSERVER_DATABASE_EXPORT EntityJsonSerializer : public EntitySerializer {
public:
    // Not owned.
    void setOutputData(nlohmann::json* data);

    // Whether appendText writes this serializer's objects; serialize is the way otherwise.
    virtual bool writesText() const;
    // Appends the entity's object as dump(1) writes what serialize appends, the object's brace
    // at depth, without building the object. Returns how many JSON values were written (the
    // object, its keys and values, as a reader counts them); 0 when nothing was.
    virtual std::size_t appendText(const Entity* entity, std::string& text, std::size_t depth);

protected:
    nlohmann::json* get_data() const;

private:
    nlohmann::json* data_ = nullptr;
};

// Binds a document to a JSON serializer for a scope: the serializer never keeps a pointer to a
// local document, also when it throws.
class QUIBELSERVER_DATABASE_EXPORT BoundJson {
public:
    BoundJson(EntityJsonSerializer& serializer, nlohmann::json* data)
        : serializer_(serializer)
    {
        serializer_.setOutputData(data);
    }
    ~BoundJson() { serializer_.setOutputData(nullptr); }
    BoundJson(const BoundJson&) = delete;
    BoundJson& operator=(const BoundJson&) = delete;

private:
    EntityJsonSerializer& serializer_;
};

// Wire form: serialize replaces the vector's contents with one finished FlatBuffers buffer.
class QUIBELSERVER_DATABASE_EXPORT EntityFlatbufferSerializer : public EntitySerializer {
public:
    // Not owned.
    void setOutputData(std::vector<std::uint8_t>* data);

protected:
    std::vector<std::uint8_t>* get_data() const;

private:
    std::vector<std::uint8_t>* data_ = nullptr;
};

} // namespace server
} // namespace quibel
