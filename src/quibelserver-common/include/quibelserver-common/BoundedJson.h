#pragma once

// JSON read from outside (project files, settings, stored snapshots) is parsed with bounds, so a
// small file cannot nest deeper than the readers recurse or expand to more values than memory
// holds: the parse stops at the first value past a bound, before that memory is spent.

#include <quibelserver-common/quibelserver-common_export.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quibel::server {

struct JsonBounds {
    // Real documents nest five or six levels deep.
    std::size_t depth = 64;
    // Every value, key and container counts: a project of a hundred amplifiers has some 275,000.
    std::size_t values = 2000000;
};

// A document past one of the bounds; what() names the bound.
class QUIBELSERVER_COMMON_EXPORT JsonBoundsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses text as nlohmann::json::parse does (its parse_error for text that is not JSON); throws
// JsonBoundsError for a document past the bounds.
QUIBELSERVER_COMMON_EXPORT nlohmann::json parseBoundedJson(const std::string& text, const JsonBounds& bounds = {});

// The same for a regular file of at most limit bytes, parsed as it is read: a document refused
// for its bounds is never held whole. A file that is not valid UTF-8 is read again whole and
// parsed with each bad byte as U+FFFD. An empty file gives emptyDocument when that is not
// discarded, else the parse error.
QUIBELSERVER_COMMON_EXPORT nlohmann::json parseBoundedJsonFile(const std::string& path, std::uint64_t limit,
                                                               const nlohmann::json& emptyDocument = nlohmann::json::value_t::discarded,
                                                               const JsonBounds& bounds = {});

} // namespace quibel::server
