#pragma once

// A path tied to the host interface, optionally removed when the handle goes away.

#include <quibelserver-common/IHostInterface.h>

#include <memory>
#include <string>

namespace quibel {
namespace server {

class QUIBELSERVER_COMMON_EXPORT FileHandle {
public:
    FileHandle(std::shared_ptr<IHostInterface> host, const std::string& path, bool removeOnDestruction);
    FileHandle(const FileHandle&) = default;
    FileHandle& operator=(const FileHandle&) = default;
    // Removes the path when asked to; never throws.
    ~FileHandle();

    std::string getPath() const;

private:
    std::shared_ptr<IHostInterface> host_;
    std::string path_;
    bool remove_;
};

} // namespace server
} // namespace quibel
