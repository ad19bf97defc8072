#pragma once

// A directory seen as a keyed store: one "content.json" plus named files and sub-containers.

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/IHostInterface.h>
#include <quibelserver-common/JsonFile.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace quibel {
namespace server {

// (major, minor, patch), compared lexicographically.
using Version = std::tuple<int, int, int>;

// Names given to a container are relative: an absolute name or one with a ".." component
// throws std::invalid_argument, so nothing outside the directory is reached.
class QUIBELSERVER_COMMON_EXPORT FileContainer {
public:
    // Creates the directory when it is missing; reads nothing.
    FileContainer(std::shared_ptr<IHostInterface> host, const std::string& path, bool root);
    FileContainer(const FileContainer&) = default;
    FileContainer& operator=(const FileContainer&) = default;
    virtual ~FileContainer();

    // A new container on the sub-directory, held by this one for its whole life.
    std::shared_ptr<FileContainer> scopedContainer(const std::string& name);

    // Null for an absent key; throws when "content.json" is missing or not a JSON object.
    nlohmann::json get(const std::string& key) const;
    bool has(const std::string& key) const;
    // Reads, changes and rewrites the whole "content.json".
    void set(const std::string& key, const nlohmann::json& value) const;
    void setVersion(const Version& version) const;
    // (0, 0, 0) when the version is absent or malformed; never throws.
    Version getVersion() const;

    bool exists(const std::string& name) const;
    void rm(const std::string& name) const;
    // Copies a file from outside the container in under the name.
    void cp(const std::string& sourcePath, const std::string& name) const;
    std::vector<std::string> ls(bool fullPaths) const;

    nlohmann::json load(const std::string& name, const JsonBounds& bounds = {}) const;
    // One-space indentation, sorted keys, no final line break.
    void store(const std::string& name, const nlohmann::json& value) const;
    std::shared_ptr<JsonFile> loadHandle(const std::string& name) const;

    virtual std::int64_t size(const std::string& name) const;
    std::vector<char> loadBinary(const std::string& name) const;
    void storeBinary(const std::string& name, const std::vector<char>& data) const;
    // Copies at most length bytes; destination bytes beyond the file's size stay untouched.
    void loadBinary(const std::string& name, char* destination, std::uint64_t length) const;
    void storeBinary(const std::string& name, const char* data, std::uint64_t length) const;

    const std::string path() const;
    // Closes every sub-container, recursively.
    void close();

private:
    std::string fullPath(const std::string& name) const;
    nlohmann::json contentOrInitial() const;

    bool root_;
    std::shared_ptr<IHostInterface> host_;
    std::string path_;
    std::string contentName_;
    std::string contentPath_;
    std::vector<std::shared_ptr<FileContainer>> containers_;
};

} // namespace server
} // namespace quibel
