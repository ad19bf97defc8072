/*
 * Holds the output pointers that the serializer families share with their derived classes, and the
 * defaults for a JSON serializer that writes no text directly. A caller sets the output before
 * serializing.
 */
#include <quibelserver-database/EntitySerializer.h>

#include <quibelserver-database/Entity.h>

namespace quibel {
namespace server {

EntitySerializer::~EntitySerializer() = default;

void EntitySerializer::serialize(const std::shared_ptr<const Entity>& entity)
{
    // An empty pointer arrives at the virtual overload as null.
    serialize(entity.get());
}

void EntityJsonSerializer::setOutputData(nlohmann::json* data)
{
    data_ = data;
}

bool EntityJsonSerializer::writesText() const
{
    // Goes together with appendText: a class that overrides one needs the other.
    return false;
}

std::size_t EntityJsonSerializer::appendText(const Entity*, std::string&, std::size_t)
{
    return 0;
}

nlohmann::json* EntityJsonSerializer::get_data() const
{
    return data_;
}

void EntityFlatbufferSerializer::setOutputData(std::vector<std::uint8_t>* data)
{
    data_ = data;
}

std::vector<std::uint8_t>* EntityFlatbufferSerializer::get_data() const
{
    return data_;
}

} // namespace server
} // namespace quibel
