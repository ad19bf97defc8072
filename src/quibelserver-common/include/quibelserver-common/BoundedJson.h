#pragma once

// JSON read from outside (project files, settings, stored snapshots) is parsed with bounds, so a
// small file cannot nest deeper than the readers recurse or expand to more values than memory
// holds: the parse stops at the first value past a bound, before that memory is spent.

#include <quibelserver-common/quibelserver-common_export.h>

#include <quibelcommon-common/TextBounds.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quibel::server {

struct JsonBounds {
    // Real documents nest five or six levels deep.
    std::size_t depth = 64;
    // Every value, key and container counts: a project of a hundred amplifiers has some 275,000.
    std::size_t values = 2000000;
    // The longest text (a value or a key) after its escapes are read: no field holds more.
    std::size_t textBytes = common::kMaxTextBytes;
    // Whether a key twice in one object refuses the document; otherwise the last one counts, as
    // nlohmann::json::parse has it.
    bool uniqueKeys = false;
};

// A document past one of the bounds; what() names the bound.
class QUIBELSERVER_COMMON_EXPORT JsonBoundsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses text as nlohmann::json::parse does (its parse_error for text that is not JSON); throws
// JsonBoundsError for a document past the bounds. A text value or key that is not valid UTF-8
// reads with each bad byte as U+FFFD.
QUIBELSERVER_COMMON_EXPORT nlohmann::json parseBoundedJson(const std::string& text, const JsonBounds& bounds = {});

// The same for a regular file of at most limit bytes, parsed as it is read: a document refused
// for its bounds, a text longer than the longest one included, is never held whole, and the file
// is read once. An empty file gives emptyDocument when that is not discarded, else the parse error.
QUIBELSERVER_COMMON_EXPORT nlohmann::json parseBoundedJsonFile(const std::string& path, std::uint64_t limit,
                                                               const nlohmann::json& emptyDocument = nlohmann::json::value_t::discarded,
                                                               const JsonBounds& bounds = {});

// Each element of a list read as it ends: index counts from 0 in the list. text is the
// element's bytes in the input, an object's or a list's from its bracket to the closing one;
// empty for any other value and for one whose bytes are not what was read (a byte repaired).
using JsonElement = std::function<void(nlohmann::json& element, std::size_t index, std::string_view text)>;

// Parses text as parseBoundedJson does, but hands each element of the list under listKey in the
// top-level object to element once it is read, so a long list is never held whole: the document
// returned holds that member as an empty list. The bounds count the elements too. A key given
// twice lists again from index 0 (the document keeps the last, as the library's parse does);
// listKey with a value that is no list stays in the document as it is. Elements handed before a
// parse error or a refusal were read from a document that is refused whole.
QUIBELSERVER_COMMON_EXPORT nlohmann::json parseBoundedJsonList(std::string_view text, const std::string& listKey,
                                                               const JsonElement& element,
                                                               const JsonBounds& bounds = {});

} // namespace quibel::server
