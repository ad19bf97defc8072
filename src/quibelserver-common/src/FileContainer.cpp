/*
 * Holds the files of one folder in two layers, bytes kept in a shared memory map and files on the
 * host's disk. Loads look in the map first and fall back to the disk; stores write the disk and
 * then drop the map's entry, so that the older bytes no longer hide the newer ones. Nested
 * containers share the map and its mutex with their parent and find their own entries by a key
 * prefix. The content file is read and written whole, so changing a key or the version is a load,
 * an edit and a store.
 */
#include <quibelserver-common/FileContainer.h>

#include "RelativeName.h"

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/HostInterface.h>

#include <Poco/Exception.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace quibel {
namespace server {

namespace {

const char kContentName[] = "content.json";

// Names come from project files and users: keep them inside the container.
void checkName(const std::string& name)
{
    if (escapesFolder(name))
        throw std::invalid_argument("invalid file name in container: \"" + name + "\"");
}

// Becomes a JSON array of three integers, for example [1,2,3], the only shape getVersion accepts.
nlohmann::json versionValue(const Version& version)
{
    return {std::get<0>(version), std::get<1>(version), std::get<2>(version)};
}

nlohmann::json initialContent()
{
    return nlohmann::json{{"schema", "unknown"}, {"schemaVersion", {0, 0, 0}}};
}

// The folder must end in '/': "a/b" is below "a/", while "a/" itself is not, because the key has
// to be longer than the folder.
bool isBelow(const std::string& key, const std::string& folder)
{
    return key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0;
}

bool isFolderKey(const std::string& key)
{
    return !key.empty() && key.back() == '/';
}

// The first memory key below the folder ("" or ending in '/'): the folder's own key is passed.
template <typename Files>
auto firstBelow(Files& files, const std::string& folder)
{
    // The map is sorted, so keys sharing a prefix lie side by side and the folder's own key comes
    // first among them. The iterator returned may already be past the folder, so callers still
    // test it with isBelow.
    auto it = files.lower_bound(folder);
    if (it != files.end() && !folder.empty() && it->first == folder)
        ++it;
    return it;
}

} // namespace

// Written on the entity worker and read where the archive is packed.
struct FileContainer::MemoryFiles {
    // Guards the map only. The bytes are immutable and shared, so a reader copies the pointer
    // under the lock and reads them after releasing it.
    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<const std::string>> files;
};

FileContainer::FileContainer(std::shared_ptr<IHostInterface> host, const std::string& path, bool root)
    : FileContainer(std::move(host), path, Unmade{})
{
    root_ = root;
    if (!host_->exists(path_))
        host_->mkdir_p(path_);
}

// Makes no folder on the disk and starts with an empty map of its own, which scopedContainer then
// replaces with the parent's. contentPath_ is built from host_, path_ and contentName_, so the
// class must declare those three before it.
FileContainer::FileContainer(std::shared_ptr<IHostInterface> host, const std::string& path, Unmade)
    : root_(false)
    , memory_(std::make_shared<MemoryFiles>())
    , host_(std::move(host))
    , path_(path)
    , contentName_(kContentName)
    , contentPath_(host_->concat({path_, contentName_}))
{
}

FileContainer::~FileContainer() = default;

std::string FileContainer::fullPath(const std::string& name) const
{
    checkName(name);
    return host_->concat({path_, name});
}

void FileContainer::makeFoldersFor(const std::string& fullPath) const
{
    // Cuts the last path component and keeps the separator: with the file name "b.json",
    // "/w/a/b.json" gives "/w/a/".
    const std::string folder = fullPath.substr(0, fullPath.size() - host_->filename(fullPath).size());
    if (!folder.empty() && !host_->exists(folder))
        host_->mkdir_p(folder);
}

std::shared_ptr<FileContainer> FileContainer::scopedContainer(const std::string& name, bool makeNow)
{
    // A folder of an opened project is in memory: the disk gets it only with a file to hold.
    std::shared_ptr<FileContainer> container(new FileContainer(host_, fullPath(name), Unmade{}));
    // Sharing the map lets parent and child see each other's entries. Prefixes add up: "b" scoped
    // inside "a" gets "a/b/".
    container->memory_ = memory_;
    container->memoryPrefix_ = memoryKey(name) + "/";
    if (makeNow && !host_->exists(container->path_))
        host_->mkdir_p(container->path_);
    // The parent keeps each child alive and reaches it again in close().
    containers_.push_back(container);
    return container;
}

// A missing key, a stored null and a null document all read as null; has() tells a stored null
// from a missing key. Without a content file, load throws.
nlohmann::json FileContainer::get(const std::string& key) const
{
    nlohmann::json content = load(contentName_);
    if (content.is_null())
        return nullptr;
    if (!content.is_object())
        return content[key]; // the JSON library's type error
    const auto it = content.find(key);
    return it == content.end() ? nlohmann::json() : *it;
}

std::string FileContainer::memoryKey(const std::string& name) const
{
    checkName(name);
    std::string key = memoryPrefix_ + name;
    // Both separators must lead to one key, or "a\b" and "a/b" would be separate entries.
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// The returned pointer keeps the bytes alive even if forget or keepInMemory drops the entry
// meanwhile.
std::shared_ptr<const std::string> FileContainer::inMemory(const std::string& name) const
{
    const std::string key = memoryKey(name);
    std::lock_guard<std::mutex> lock(memory_->mutex);
    const auto it = memory_->files.find(key);
    return it == memory_->files.end() ? nullptr : it->second;
}

void FileContainer::forget(const std::string& name, bool below) const
{
    const std::string key = memoryKey(name);
    std::lock_guard<std::mutex> lock(memory_->mutex);
    auto& files = memory_->files;
    if (files.empty())
        return;
    files.erase(key);
    if (!below)
        return;
    // The slash keeps neighbours apart: forgetting "a" removes "a/" and "a/b" but leaves "ab" and
    // "a.txt". The latter sorts between "a" and "a/", so the walk has to start at "a/" and not at
    // the erased key.
    const std::string folder = key + "/";
    files.erase(folder);
    for (auto it = files.lower_bound(folder); it != files.end() && isBelow(it->first, folder);)
        it = files.erase(it);
}

void FileContainer::keepInMemory(const std::string& name, std::string bytes) const
{
    const std::string key = memoryKey(name);
    // Allocated before the lock is taken, so the lock covers only the exchange of the pointer.
    // Holders of the previous bytes keep them.
    auto held = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard<std::mutex> lock(memory_->mutex);
    memory_->files[key] = std::move(held);
}

std::map<std::string, std::string> FileContainer::memoryFiles() const
{
    std::map<std::string, std::string> files;
    addMemoryFiles(files);
    return files;
}

// Names are given relative to this container: with the prefix "a/", the key "a/b/c" becomes "b/c".
// A name already in the result keeps its bytes.
void FileContainer::addMemoryFiles(std::map<std::string, std::string>& files) const
{
    std::lock_guard<std::mutex> lock(memory_->mutex);
    for (auto it = firstBelow(memory_->files, memoryPrefix_);
         it != memory_->files.end() && (memoryPrefix_.empty() || isBelow(it->first, memoryPrefix_)); ++it)
        files.try_emplace(it->first.substr(memoryPrefix_.size()), *it->second);
}

bool FileContainer::has(const std::string& key) const
{
    if (!exists(contentName_))
        return false;
    const nlohmann::json content = load(contentName_);
    return content.is_object() && content.contains(key);
}

nlohmann::json FileContainer::contentOrInitial() const
{
    if (!exists(contentName_))
        return initialContent();
    return load(contentName_);
}

void FileContainer::set(const std::string& key, const nlohmann::json& value) const
{
    nlohmann::json content = contentOrInitial();
    content[key] = value; // a null document becomes an object, any other kind throws
    // A content file held only in memory moves to the disk here, since store writes it there and
    // forgets the entry.
    store(contentName_, content);
}

void FileContainer::setVersion(const Version& version) const
{
    set("schemaVersion", versionValue(version));
}

// Gives the text setVersion would write, with the same indentation, but leaves both the disk and
// the memory as they are.
std::string FileContainer::contentWithVersion(const Version& version) const
{
    nlohmann::json content = contentOrInitial();
    content["schemaVersion"] = versionValue(version);
    return content.dump(1);
}

void FileContainer::checkContent() const
{
    if (!exists(contentName_))
        return;
    nlohmann::json content;
    try {
        content = load(contentName_);
    } catch (const std::exception& e) {
        throw std::runtime_error(fileProblem(contentName_, e));
    }
    // An empty JSON null passes because set can turn it into an object. Of the kinds left, only
    // "array" takes "an".
    if (!content.is_object() && !content.is_null())
        throw std::runtime_error(contentName_ + " is " + (content.is_array() ? "an " : "a ") + content.type_name() + ", not an object");
}

// Answers 0.0.0 for whatever it cannot read as a version, and logs a warning only when an
// exception was the reason.
Version FileContainer::getVersion() const
{
    try {
        // One read of the content file serves both the presence check and the value.
        if (!exists(contentName_))
            return Version{0, 0, 0};
        const nlohmann::json content = load(contentName_);
        const auto found = content.is_object() ? content.find("schemaVersion") : content.end();
        if (found == content.end())
            return Version{0, 0, 0};
        const nlohmann::json& value = *found;
        if (!value.is_array() || value.size() != 3)
            return Version{0, 0, 0};
        for (const auto& part : value) {
            // Without this check get<int> would quietly turn 2.5 into 2, so [1,2.5,3] would pass
            // as 1.2.3.
            if (!part.is_number_integer())
                return Version{0, 0, 0};
        }
        return Version{value[0].get<int>(), value[1].get<int>(), value[2].get<int>()};
    } catch (const std::exception& e) {
        QB_LOG_WARNING << " unreadable schema version in " << path_ << ": " << e.what();
        return Version{0, 0, 0};
    }
}

bool FileContainer::exists(const std::string& name) const
{
    const std::string path = fullPath(name);
    {
        const std::string key = memoryKey(name);
        const std::string folder = key + "/";
        std::lock_guard<std::mutex> lock(memory_->mutex);
        const auto& files = memory_->files;
        if (files.count(key) != 0)
            return true;
        // A folder counts as existing when something is held below it: with "a/b" in memory, "a"
        // exists even if the disk has no such folder.
        const auto below = files.lower_bound(folder);
        if (below != files.end() && (below->first == folder || isBelow(below->first, folder)))
            return true;
    }
    return host_->exists(path);
}

void FileContainer::rm(const std::string& name) const
{
    const std::string path = fullPath(name);
    // Must be worked out before forget, after which a name held only in memory can no longer be
    // recognised. For such a name there is nothing on the disk to remove.
    const bool held = exists(name) && !host_->exists(path);
    forget(name, true);
    if (!held)
        host_->remove(path);
}

void FileContainer::cp(const std::string& sourcePath, const std::string& name) const
{
    const std::string path = fullPath(name);
    makeFoldersFor(path);
    host_->cp(sourcePath, path);
    // Comes after the copy, so a copy that throws leaves the held bytes readable.
    forget(name, false);
}

std::vector<std::string> FileContainer::ls(bool fullPaths) const
{
    std::vector<std::string> entries = host_->exists(path_) ? host_->ls(path_, fullPaths) : std::vector<std::string>();
    for (const auto& file : memoryFiles()) {
        // A folder entry such as "sub/" is listed as "sub". Names also found on the disk are
        // skipped below, as the host's listing comes first.
        const std::string name = isFolderKey(file.first) ? file.first.substr(0, file.first.size() - 1) : file.first;
        const std::string path = host_->concat({path_, name});
        if (!host_->exists(path))
            entries.push_back(fullPaths ? path : host_->filename(path));
    }
    return entries;
}

// The container's own folder key does not count as content, and a folder not yet made on the disk
// counts as empty.
bool FileContainer::empty() const
{
    {
        std::lock_guard<std::mutex> lock(memory_->mutex);
        const auto held = firstBelow(memory_->files, memoryPrefix_);
        if (held != memory_->files.end() && (memoryPrefix_.empty() || isBelow(held->first, memoryPrefix_)))
            return false;
    }
    return !host_->exists(path_) || host_->isEmptyDirectory(path_);
}

nlohmann::json FileContainer::load(const std::string& name, const JsonBounds& bounds) const
{
    const std::string path = fullPath(name);
    const auto held = inMemory(name);
    if (!held && !host_->exists(path))
        throw Poco::FileNotFoundException(path);
    try {
        // The discarded value stands for no substitute document, so a file of zero bytes reaches
        // the parser and fails there as a parse error.
        return held ? parseBoundedJson(*held, bounds)
                    : parseBoundedJsonFile(path, HostInterface::kMaxUnpackedBytes, nlohmann::json::value_t::discarded, bounds);
    } catch (const JsonBoundsError& e) {
        // Only this type is reworded; other exceptions keep theirs, by which fileProblem chooses
        // its words. It also cuts the folder off again: "/w/content.json: ..." is shown as
        // "content.json: ...".
        throw JsonBoundsError(path + ": " + e.what());
    }
}

void FileContainer::store(const std::string& name, const nlohmann::json& value) const
{
    const std::string path = fullPath(name);
    makeFoldersFor(path);
    host_->writeAll(path, value.dump(1));
    forget(name, false);
}

std::shared_ptr<JsonFile> FileContainer::loadHandle(const std::string& name) const
{
    return std::make_shared<JsonFile>(host_, fullPath(name));
}

std::int64_t FileContainer::size(const std::string& name) const
{
    const std::string path = fullPath(name);
    if (const auto held = inMemory(name))
        return static_cast<std::int64_t>(held->size());
    return host_->size(path);
}

std::vector<char> FileContainer::loadBinary(const std::string& name) const
{
    const std::string path = fullPath(name);
    if (const auto held = inMemory(name))
        return std::vector<char>(held->begin(), held->end());
    return host_->readAll(path);
}

// Held bytes are returned without a copy; from the disk, each call reads a new string.
std::shared_ptr<const std::string> FileContainer::loadShared(const std::string& name) const
{
    const std::string path = fullPath(name);
    if (auto held = inMemory(name))
        return held;
    return std::make_shared<const std::string>(host_->readAllstring(path));
}

void FileContainer::storeBinary(const std::string& name, const std::vector<char>& data) const
{
    const std::string path = fullPath(name);
    makeFoldersFor(path);
    host_->writeAll(path, data);
    forget(name, false);
}

void FileContainer::loadBinary(const std::string& name, char* destination, std::uint64_t length) const
{
    const std::vector<char> data = loadBinary(name);
    // A longer file is cut at length, and a shorter one leaves the rest of the destination
    // untouched: 3 bytes read for a length of 8 set only the first 3. The caller is not told the
    // count.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), length));
    if (count > 0)
        std::memcpy(destination, data.data(), count);
}

void FileContainer::storeBinary(const std::string& name, const char* data, std::uint64_t length) const
{
    const std::string path = fullPath(name);
    makeFoldersFor(path);
    host_->writeAll(path, data, static_cast<std::int64_t>(length));
    forget(name, false);
}

const std::string FileContainer::path() const
{
    return path_;
}

void FileContainer::close()
{
    for (const auto& container : containers_)
        container->close();
}

} // namespace server
} // namespace quibel
