#pragma once

// All file-system work of the server goes through this interface (registered as a singleton).

#include <quibelserver-common/quibelserver-common_export.h>

#include <quibelcommon-common/Singleton.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_COMMON_EXPORT IHostInterface : public quibel::common::ISingleton {
public:
    ~IHostInterface() override;

    // Extracts the whole archive below the destination; a damaged or unsafe archive throws.
    virtual void unzip(const std::string& archive, const std::string& destination) const = 0;
    // Packs everything below the source directory (itself excluded) into the archive.
    virtual void zip(const std::string& source, const std::string& archive) const = 0;
    virtual std::vector<std::string> zipls(const std::string& archive) const = 0;
    virtual void ziprm(const std::string& archive, const std::string& entry) const = 0;
    virtual void zipcp(const std::string& archive, const std::string& path) const = 0;
    virtual std::vector<char> zipread(const std::string& archive, const std::string& entry) const = 0;

    virtual bool exists(const std::vector<std::string>& parts) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    // Everything below the directory, recursively; full generic paths or last components.
    virtual std::vector<std::string> ls(const std::string& directory, bool fullPaths) const = 0;
    // True for a directory without entries; reads no more of it than its first entry.
    virtual bool isEmptyDirectory(const std::string& directory) const = 0;
    virtual bool isDirectory(const std::string& path) const = 0;
    virtual bool isFile(const std::string& path) const = 0;
    // True for a path that does not exist yet.
    virtual bool isAccessible(const std::string& path) const = 0;
    virtual std::int64_t size(const std::string& path) const = 0;
    virtual void mkdir_p(const std::string& path) const = 0;
    virtual std::string createTemporaryDirectory() const = 0;
    // A fresh path in the temporary directory; nothing is created.
    virtual std::string createTemporaryFile() const = 0;
    virtual void remove(const std::string& path) const = 0;
    virtual void move(const std::string& source, const std::string& target) const = 0;
    virtual void cp(const std::string& source, const std::string& target) const = 0;
    virtual std::string filename(const std::string& path) const = 0;
    virtual std::string basename(const std::string& path) const = 0;
    virtual const std::string homePath() const = 0;
    virtual const std::string documentPath() const = 0;
    virtual const std::string getExecutablePath() const = 0;

    virtual std::vector<char> readAll(const std::string& path) const = 0;
    virtual void writeAll(const std::string& path, const std::string& text) const = 0;
    virtual void writeAll(const std::string& path, const char* data, std::int64_t length) const = 0;
    virtual void writeAll(const std::string& path, const std::vector<char>& data) const = 0;
    virtual std::string readAllstring(const std::string& path) const = 0;

    // Joins the parts with "/", skipping empty ones; the result is in generic form.
    virtual std::string concat(const std::vector<std::string>& parts) const = 0;
    virtual std::string toPath(const std::vector<std::string>& parts) const = 0;
    // The path in the platform's native form.
    virtual std::string toPath(const std::string& path) const = 0;
};

} // namespace server
} // namespace quibel
