/*
 * Keeps a JSON document in memory over a file: it is read at the first access that needs it and
 * written back by flush, at the latest in the destructor, which logs a failure instead of
 * throwing. loadPending_ guards the single read and changed_ the write.
 */
#include <quibelserver-common/JsonFile.h>

#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/HostInterface.h>

#include <Poco/Exception.h>

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-log/Log.h>

#include <exception>

namespace quibel {
namespace server {

JsonFile::JsonFile(std::shared_ptr<IHostInterface> host, const std::string& path)
    : host_(std::move(host))
    , path_(path)
{
}

JsonFile::~JsonFile()
{
    try {
        flush();
    } catch (const std::exception& e) {
        QB_LOG_ERROR << " could not write " << path_ << ": " << errorText(e);
    }
}

void JsonFile::flush()
{
    if (!changed_)
        return;
    host_->writeAll(path_, document_.dump());
    // Cleared only after the write succeeded, so a flush that threw can be repeated.
    changed_ = false;
}

void JsonFile::put(const std::string& key, const nlohmann::json& value)
{
    // Writing back must not drop the keys the file already has.
    if (loadPending_) {
        if (host_->exists(path_))
            loadIfPending();
        else
            loadPending_ = false;
    }
    document_[key] = value;
    changed_ = true;
}

// A reference into the document: changing a value through it does not set changed_, which put
// does. Throws if the file is missing and still to be loaded.
nlohmann::json& JsonFile::get(const std::string& key)
{
    loadIfPending();
    return document_[key];
}

bool JsonFile::has(const std::string& key)
{
    loadIfPending();
    return document_.is_object() && document_.contains(key);
}

void JsonFile::loadIfPending()
{
    if (!loadPending_)
        return;
    if (!host_->exists(path_))
        throw Poco::FileNotFoundException(path_);
    document_ = parseBoundedJsonFile(path_, HostInterface::kMaxUnpackedBytes, nlohmann::json::object());
    loadPending_ = false;
}

} // namespace server
} // namespace quibel
