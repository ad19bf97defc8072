#include <quibelserver-common/FileContainer.h>

#include "RelativeName.h"

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/HostInterface.h>

#include <Poco/Exception.h>

#include <quibelcommon-log/Log.h>

#include <algorithm>
#include <cstring>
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

nlohmann::json initialContent()
{
    return nlohmann::json{{"schema", "unknown"}, {"schemaVersion", {0, 0, 0}}};
}

} // namespace

FileContainer::FileContainer(std::shared_ptr<IHostInterface> host, const std::string& path, bool root)
    : root_(root)
    , host_(std::move(host))
    , path_(path)
    , contentName_(kContentName)
    , contentPath_(host_->concat({path_, contentName_}))
{
    if (!host_->exists(path_))
        host_->mkdir_p(path_);
}

FileContainer::~FileContainer() = default;

std::string FileContainer::fullPath(const std::string& name) const
{
    checkName(name);
    return host_->concat({path_, name});
}

std::shared_ptr<FileContainer> FileContainer::scopedContainer(const std::string& name)
{
    auto container = std::make_shared<FileContainer>(host_, fullPath(name), false);
    containers_.push_back(container);
    return container;
}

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

bool FileContainer::has(const std::string& key) const
{
    if (!host_->exists(contentPath_))
        return false;
    const nlohmann::json content = load(contentName_);
    return content.is_object() && content.contains(key);
}

nlohmann::json FileContainer::contentOrInitial() const
{
    if (!host_->exists(contentPath_))
        return initialContent();
    return load(contentName_);
}

void FileContainer::set(const std::string& key, const nlohmann::json& value) const
{
    nlohmann::json content = contentOrInitial();
    content[key] = value; // a null document becomes an object, any other kind throws
    store(contentName_, content);
}

void FileContainer::setVersion(const Version& version) const
{
    set("schemaVersion", {std::get<0>(version), std::get<1>(version), std::get<2>(version)});
}

Version FileContainer::getVersion() const
{
    try {
        // One read of the content file serves both the presence check and the value.
        if (!host_->exists(contentPath_))
            return Version{0, 0, 0};
        const nlohmann::json content = load(contentName_);
        const auto found = content.is_object() ? content.find("schemaVersion") : content.end();
        if (found == content.end())
            return Version{0, 0, 0};
        const nlohmann::json& value = *found;
        if (!value.is_array() || value.size() != 3)
            return Version{0, 0, 0};
        for (const auto& part : value) {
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
    return host_->exists(fullPath(name));
}

void FileContainer::rm(const std::string& name) const
{
    host_->remove(fullPath(name));
}

void FileContainer::cp(const std::string& sourcePath, const std::string& name) const
{
    host_->cp(sourcePath, fullPath(name));
}

std::vector<std::string> FileContainer::ls(bool fullPaths) const
{
    return host_->ls(path_, fullPaths);
}

nlohmann::json FileContainer::load(const std::string& name, const JsonBounds& bounds) const
{
    const std::string path = fullPath(name);
    if (!host_->exists(path))
        throw Poco::FileNotFoundException(path);
    try {
        return parseBoundedJsonFile(path, HostInterface::kMaxUnpackedBytes, nlohmann::json::value_t::discarded, bounds);
    } catch (const JsonBoundsError& e) {
        throw JsonBoundsError(path + ": " + e.what());
    }
}

void FileContainer::store(const std::string& name, const nlohmann::json& value) const
{
    host_->writeAll(fullPath(name), value.dump(1));
}

std::shared_ptr<JsonFile> FileContainer::loadHandle(const std::string& name) const
{
    return std::make_shared<JsonFile>(host_, fullPath(name));
}

std::int64_t FileContainer::size(const std::string& name) const
{
    return host_->size(fullPath(name));
}

std::vector<char> FileContainer::loadBinary(const std::string& name) const
{
    return host_->readAll(fullPath(name));
}

void FileContainer::storeBinary(const std::string& name, const std::vector<char>& data) const
{
    host_->writeAll(fullPath(name), data);
}

void FileContainer::loadBinary(const std::string& name, char* destination, std::uint64_t length) const
{
    const std::vector<char> data = loadBinary(name);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), length));
    if (count > 0)
        std::memcpy(destination, data.data(), count);
}

void FileContainer::storeBinary(const std::string& name, const char* data, std::uint64_t length) const
{
    host_->writeAll(fullPath(name), data, static_cast<std::int64_t>(length));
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
