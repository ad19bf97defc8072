#pragma once

// A directory seen as a keyed store: one "content.json" plus named files and sub-containers.

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/IHostInterface.h>
#include <quibelserver-common/JsonFile.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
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

    // A new container on the sub-directory, held by this one for its whole life. The
    // sub-directory is made when a file is first written to it, or now when asked.
    std::shared_ptr<FileContainer> scopedContainer(const std::string& name, bool makeNow = false);

    // Null for an absent key; throws when "content.json" is missing or not a JSON object.
    nlohmann::json get(const std::string& key) const;
    bool has(const std::string& key) const;
    // Reads, changes and rewrites the whole "content.json".
    void set(const std::string& key, const nlohmann::json& value) const;
    void setVersion(const Version& version) const;
    // The text setVersion would write to "content.json", without writing it.
    std::string contentWithVersion(const Version& version) const;
    // (0, 0, 0) when the version is absent or malformed; never throws.
    Version getVersion() const;
    // Throws, in words for the user, when "content.json" is there but is not one JSON object
    // within the bounds: nothing could be set in it, so no save could write it.
    void checkContent() const;

    bool exists(const std::string& name) const;
    void rm(const std::string& name) const;
    // Copies a file from outside the container in under the name.
    void cp(const std::string& sourcePath, const std::string& name) const;
    std::vector<std::string> ls(bool fullPaths) const;
    // ls(...).empty(), without listing the folder.
    bool empty() const;

    nlohmann::json load(const std::string& name, const JsonBounds& bounds = {}) const;
    // One-space indentation, sorted keys, no final line break.
    void store(const std::string& name, const nlohmann::json& value) const;
    std::shared_ptr<JsonFile> loadHandle(const std::string& name) const;

    virtual std::int64_t size(const std::string& name) const;
    std::vector<char> loadBinary(const std::string& name) const;
    // The file's bytes, shared with the memory copy when there is one: nothing is copied, and
    // they stay as they are whatever is stored under the name later.
    std::shared_ptr<const std::string> loadShared(const std::string& name) const;
    void storeBinary(const std::string& name, const std::vector<char>& data) const;
    // Copies at most length bytes; destination bytes beyond the file's size stay untouched.
    void loadBinary(const std::string& name, char* destination, std::uint64_t length) const;
    void storeBinary(const std::string& name, const char* data, std::uint64_t length) const;

    // Holds the file in memory instead of writing it to the folder: this container, the one it
    // belongs to and its sub-containers read it in place of a file of that name in the folder
    // (exists, size, load, loadBinary, ls, rm; not loadHandle), and a project archive packs it
    // from memory. Storing the name again writes the folder and lets go of the memory copy.
    // A name that ends in '/' holds a folder, which exists without a file in it.
    void keepInMemory(const std::string& name, std::string bytes) const;
    // The files held in memory below this container, by their '/'-separated names relative to
    // it; a copy, safe to use on another thread.
    std::map<std::string, std::string> memoryFiles() const;
    // Adds to files each of those that it does not hold yet; a name it holds is not copied.
    void addMemoryFiles(std::map<std::string, std::string>& files) const;

    const std::string path() const;
    // Closes every sub-container, recursively.
    void close();

private:
    struct MemoryFiles;
    struct Unmade {};

    // Makes no directory.
    FileContainer(std::shared_ptr<IHostInterface> host, const std::string& path, Unmade);
    // Makes the folders a file of the name is written to.
    void makeFoldersFor(const std::string& fullPath) const;

    std::string fullPath(const std::string& name) const;
    // The name's key among the memory files, which are shared with the root container.
    std::string memoryKey(const std::string& name) const;
    // The memory copy of the name, when there is one.
    std::shared_ptr<const std::string> inMemory(const std::string& name) const;
    // After the name was written to the folder, or removed: its memory copies go.
    void forget(const std::string& name, bool below) const;
    nlohmann::json contentOrInitial() const;

    bool root_;
    std::shared_ptr<MemoryFiles> memory_;
    // This container's folder below the root container's, "" or ending in '/'.
    std::string memoryPrefix_;
    std::shared_ptr<IHostInterface> host_;
    std::string path_;
    std::string contentName_;
    std::string contentPath_;
    std::vector<std::shared_ptr<FileContainer>> containers_;
};

} // namespace server
} // namespace quibel
