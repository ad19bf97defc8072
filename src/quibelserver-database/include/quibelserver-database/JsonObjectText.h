#pragma once

// One JSON object's text exactly as nlohmann's dump(1) writes the object at a given depth, built
// from members put in any order: keys come out in the library's sorted order, and a key put twice
// keeps its last value, as assigning into the object would. It writes straight into text, so a
// project file needs no object per entity; reused, it allocates nothing once warm.

#include <quibelserver-database/quibelserver-database_export.h>

#include <nlohmann/json.hpp>

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_DATABASE_EXPORT JsonObjectText {
public:
    JsonObjectText();
    JsonObjectText(const JsonObjectText&) = delete;
    JsonObjectText& operator=(const JsonObjectText&) = delete;

    // Starts an object whose opening brace stands at depth (the indent of dump(1)).
    void begin(std::size_t depth);

    // Keys are the program's own member names: plain ASCII, written without escaping.
    void put(const char* key, const nlohmann::json& value);
    // Invalid UTF-8 is written as U+FFFD, as the project file's writer does.
    void putString(const char* key, const std::string& text);
    void putId(const char* key, const boost::uuids::uuid& id);
    void putIds(const char* key, const std::vector<boost::uuids::uuid>& ids);
    template <typename T>
    void putList(const char* key, const std::vector<T>& values)
    {
        beginArray(key, values.empty());
        for (std::size_t i = 0; i < values.size(); ++i) {
            arrayElement(i);
            dumpValue(nlohmann::json(values[i]), depth_ + 2);
        }
        endArray(values.empty());
        members_.back().values += values.size();
    }

    // Appends the object put since begin; returns how many JSON values it holds (itself, each
    // key and each value in it), as a reader counts them.
    std::size_t appendTo(std::string& out);

    // The values of a JSON value counted the same way.
    static std::size_t valuesOf(const nlohmann::json& value);

private:
    struct Member {
        const char* key;
        std::size_t begin;
        std::size_t end;
        std::size_t values;
    };

    void startMember(const char* key, std::size_t values = 1);
    void endMember();
    void dumpValue(const nlohmann::json& value, std::size_t depth);
    void writeId(const boost::uuids::uuid& id);
    void beginArray(const char* key, bool empty);
    void arrayElement(std::size_t index);
    void endArray(bool empty);

    std::size_t depth_ = 0;
    std::string values_;
    nlohmann::json scratchText_;
    nlohmann::detail::serializer<nlohmann::json> writer_;
    std::vector<Member> members_;
};

} // namespace server
} // namespace quibel
