#pragma once

// JSON read from outside (project files, settings, stored snapshots) is parsed with bounds, so a
// small file cannot nest deeper than the readers recurse or expand to more values than memory
// holds: the parse stops at the first value past a bound, before that memory is spent.

#include <quibelserver-common/quibelserver-common_export.h>

#include <nlohmann/json.hpp>

#include <cstddef>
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

} // namespace quibel::server
