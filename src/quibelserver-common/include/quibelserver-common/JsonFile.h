#pragma once

// A JSON document file, read on first access and written back (compact) on flush.

#include <quibelserver-common/IHostInterface.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace quibel {
namespace server {

class QUIBELSERVER_COMMON_EXPORT JsonFile {
public:
    JsonFile(std::shared_ptr<IHostInterface> host, const std::string& path);
    JsonFile(const JsonFile&) = default;
    JsonFile& operator=(const JsonFile&) = default;
    // Flushes; a failure of this last write is logged and swallowed.
    ~JsonFile();

    void flush();
    // Keeps the keys already in the file: loads it first when it exists and was not read yet.
    void put(const std::string& key, const nlohmann::json& value);
    // Inserts null for an absent key; changes through the reference are not flushed by themselves.
    nlohmann::json& get(const std::string& key);
    bool has(const std::string& key);

private:
    void loadIfPending();

    std::shared_ptr<IHostInterface> host_;
    std::string path_;
    nlohmann::json document_;
    bool changed_ = false;
    bool loadPending_ = true;
};

} // namespace server
} // namespace quibel
