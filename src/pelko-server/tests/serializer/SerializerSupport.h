/*
 * Gives the tests two independent views of one entity. World sends it through the registered
 * serializers, and RawTable decodes the bytes that come out, field by field, into text. wireText
 * and targetsText bring the entity's own values into that same text form, so both sides can be
 * compared as strings. Integers are cast to the signedness of the wire first, and floating-point
 * values go through number on both sides.
 */
#pragma once
// Test support for the serializers: a context with the serialize service and the product's
// serializers, entities filled through the entity tables, and a raw reader of wire tables that
// walks vtables by offset instead of using the generated accessors.

#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace pelko::server::test {

inline const std::string Nil = "00000000-0000-0000-0000-000000000000";

// The serialize service over a context that has every product serializer.
struct World {
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();
    // Taken from context, so it must stay declared below it: members are initialized in the order
    // of their declaration.
    quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
    std::shared_ptr<quibel::server::SerializeService> service;

    // Each World has a context and database of its own, so an entity known to one is unknown to
    // another. Tests rely on this to tell resolved relations from ids that are merely stored.
    World()
    {
        registerAllSerializers(context->db());
        service = std::make_shared<quibel::server::SerializeService>(context->db(), context->zg(), loop,
                                                                      context->services().get());
    }
    quibel::server::Database& db() { return *context->db(); }

    // The serializer appends to its output, and a null json turns into an array on the first
    // append, so the entity's object is element 0. The output pointer is set on each call because
    // the serializer stays registered while out is gone after the return.
    nlohmann::json json(const quibel::server::Entity* entity)
    {
        nlohmann::json out;
        auto serializer = db().serializer<quibel::server::EntityJsonSerializer>(entity);
        if (!serializer)
            throw std::logic_error("no JSON serializer");
        serializer->setOutputData(&out);
        serializer->serialize(entity);
        return out.at(0);
    }
    std::vector<std::uint8_t> wire(const quibel::server::Entity* entity)
    {
        std::vector<std::uint8_t> out;
        auto serializer = db().serializer<quibel::server::EntityFlatbufferSerializer>(entity);
        if (!serializer)
            throw std::logic_error("no FlatBuffers serializer");
        serializer->setOutputData(&out);
        serializer->serialize(entity);
        return out;
    }
    // The object is taken by value because the slot used for output also serves as the input of
    // deserialize and wants a mutable json. The result is not added to the database here, so its
    // relations stay unresolved ids.
    std::shared_ptr<quibel::server::Entity> read(const std::string& className, nlohmann::json object)
    {
        auto serializer = db().serializer<quibel::server::EntityJsonSerializer>(className);
        if (!serializer)
            throw std::logic_error("no JSON serializer for " + className);
        serializer->setOutputData(&object);
        return serializer->deserialize();
    }
};

// Text of a value as the wire carries it, so raw reads and entity values compare as text.
inline std::string number(double value)
{
    char text[64];
    // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
    // numbers.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The branch order matters: bool and the unsigned types are integral too and must be caught before
// the general integral case. Unsigned values are shown as the signed wire field holds them, so an
// index of 4294967295 gives "-1". What matches no branch is taken as a list and joined by commas:
// 3.5 and -1.0 give "3.5,-1".
template <typename T>
std::string wireText(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::int16_t>(value));
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return std::to_string(static_cast<std::int32_t>(value));
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return std::to_string(static_cast<std::int64_t>(value));
    else if constexpr (std::is_integral_v<T>)
        return std::to_string(value);
    else if constexpr (std::is_floating_point_v<T>)
        return number(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, boost::uuids::uuid>)
        return quibel::server::UuidToS(value);
    else {
        std::string text;
        for (const auto& element : value)
            text += (text.empty() ? "" : ",") + wireText(element);
        return text;
    }
}

// Ids in the order of the targets, joined like a vector of strings in RawTable::text; no targets
// give an empty text.
template <typename Target>
std::string targetsText(const std::vector<Target*>& targets)
{
    std::string text;
    for (const Target* target : targets)
        text += (text.empty() ? "" : ",") + target->strId();
    return text;
}

// How a wire field is laid out: string, vector of strings, vector of doubles, or a scalar.
enum class Kind { Str, Strs, Doubles, Bool, I16, I32, I64, F32, F64 };

// The position in a list of these is the field's index in the vtable; the name serves to find the
// expected value and to label failures.
struct WireField {
    const char* name;
    Kind kind;
};

// Follows the FlatBuffers layout: the first four bytes lead to the root table, the table starts
// with the signed distance to its vtable, and the vtable holds its own size, the table's size and
// then two bytes per field.
class RawTable {
public:
    explicit RawTable(const std::vector<std::uint8_t>& buffer)
        : m_buffer(buffer)
    {
        m_table = read<std::uint32_t>(0);
        // The distance is signed, as a vtable may lie on either side of its table; a negative one
        // still gives the right position because the unsigned subtraction wraps.
        m_vtable = m_table - read<std::int32_t>(m_table);
    }

    std::size_t vtableSize() const { return read<std::uint16_t>(m_vtable); }
    // The two sizes at the front take 4 bytes, so a vtable of 16 bytes covers 6 fields.
    std::size_t fieldCount() const { return (vtableSize() - 4) / 2; }
    // Zero when the vtable does not cover the field or its entry is not set.
    std::size_t fieldOffset(std::size_t field) const
    {
        const std::size_t entry = 4 + 2 * field;
        return entry < vtableSize() ? read<std::uint16_t>(m_vtable + entry) : 0;
    }

    // The field must be present. With an offset of zero, at would be the start of the table and
    // the distance to the vtable would be read as the value, so check fieldOffset first.
    std::string text(std::size_t field, Kind kind) const
    {
        const std::size_t at = m_table + fieldOffset(field);
        switch (kind) {
        case Kind::Str:
            return string(at + read<std::uint32_t>(at));
        case Kind::Strs:
        case Kind::Doubles: {
            // A vector is a four-byte count followed by its elements. Doubles lie inline, 8 bytes
            // each; strings are 4-byte offsets, each counted from its own slot and not from the
            // start of the vector.
            const std::size_t vector = at + read<std::uint32_t>(at);
            std::string out;
            for (std::uint32_t i = 0; i < read<std::uint32_t>(vector); ++i) {
                const std::size_t element = vector + 4 + (kind == Kind::Strs ? 4 : 8) * i;
                out += (i ? "," : "") + (kind == Kind::Strs ? string(element + read<std::uint32_t>(element))
                                                            : number(read<double>(element)));
            }
            return out;
        }
        case Kind::Bool:
            return read<std::uint8_t>(at) ? "true" : "false";
        case Kind::I16:
            return std::to_string(read<std::int16_t>(at));
        case Kind::I32:
            return std::to_string(read<std::int32_t>(at));
        case Kind::I64:
            return std::to_string(read<std::int64_t>(at));
        case Kind::F32:
            return number(read<float>(at));
        case Kind::F64:
            return number(read<double>(at));
        }
        return {};
    }

private:
    // Values are copied out with memcpy because a position in the buffer need not be aligned for
    // T. A wrong offset ends in an exception instead of a stray read.
    template <typename T>
    T read(std::size_t at) const
    {
        if (at + sizeof(T) > m_buffer.size())
            throw std::out_of_range("read past the buffer");
        T value;
        std::memcpy(&value, m_buffer.data() + at, sizeof(T));
        return value;
    }
    std::string string(std::size_t at) const
    {
        const auto length = read<std::uint32_t>(at);
        // The length leaves out the closing zero byte, which must lie inside the buffer as well,
        // hence >=. A string of length 3 at 10 has its zero at 17 and needs at least 18 bytes.
        if (at + 4 + length >= m_buffer.size() || m_buffer[at + 4 + length] != 0)
            throw std::out_of_range("string past the buffer");
        return std::string(reinterpret_cast<const char*>(m_buffer.data() + at + 4), length);
    }

    // A copy, so a table stays readable after the buffer it was made from is gone.
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_table = 0;
    std::size_t m_vtable = 0;
};

} // namespace pelko::server::test
