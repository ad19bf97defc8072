/*
 * Lists services in an order set by their class names, so that it depends neither on registration
 * order nor on namespaces. A type becomes a key of short name, full name and type, and the key
 * order compares them in that sequence.
 */
#include <quibelserver-model/ServiceResolver.h>

#include <boost/core/demangle.hpp>

#include <cstddef>

namespace quibel {
namespace server {

namespace {

// "ns::Outer<ns::Arg>::Inner" -> "Inner": the part after the last "::" outside template arguments.
std::string withoutNamespace(const std::string& name)
{
    std::size_t start = 0;
    int depth = 0;
    // Stopping one short keeps name[i + 1] in range, and an empty name skips the loop. For
    // "kk::deeper::Holder" start becomes 4, then 12, which leaves "Holder".
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if ((c == '>' || c == ')') && depth > 0)
            --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace

ServiceResolver::ServiceResolver() noexcept = default;

ServiceResolver::~ServiceResolver() noexcept = default;

std::vector<std::shared_ptr<Service>> ServiceResolver::all() const
{
    // A copy: services added while a caller walks the list do not appear in it.
    std::vector<std::shared_ptr<Service>> result;
    result.reserve(services_.size());
    for (const auto& entry : services_)
        result.push_back(entry.second);
    return result;
}

bool ServiceResolver::has(std::type_index type) const
{
    return services_.find(keyOf(type)) != services_.end();
}

bool ServiceResolver::KeyOrder::operator()(const Key& left, const Key& right) const
{
    // std::string compares as unsigned bytes: capitals before small letters, a prefix first.
    if (const int c = left.shortName.compare(right.shortName))
        return c < 0;
    if (const int c = left.fullName.compare(right.fullName))
        return c < 0;
    // Keeps distinct types apart even when their demangled names are equal.
    return left.type < right.type;
}

ServiceResolver::Key ServiceResolver::keyOf(std::type_index type)
{
    std::string fullName = boost::core::demangle(type.name());
    std::string shortName = withoutNamespace(fullName);
    return Key{std::move(shortName), std::move(fullName), type};
}

} // namespace server
} // namespace quibel
