#include <quibelserver-common/FileHandle.h>

#include <quibelcommon-log/Log.h>

#include <exception>

namespace quibel {
namespace server {

FileHandle::FileHandle(std::shared_ptr<IHostInterface> host, const std::string& path, bool removeOnDestruction)
    : host_(std::move(host))
    , path_(path)
    , remove_(removeOnDestruction)
{
}

FileHandle::~FileHandle()
{
    if (!remove_ || !host_)
        return;
    try {
        // A temporary archive that was moved into place is already gone: nothing to report.
        if (host_->exists(path_))
            host_->remove(path_);
    } catch (const std::exception& e) {
        QB_LOG_WARNING << " could not remove " << path_ << ": " << e.what();
    }
}

std::string FileHandle::getPath() const
{
    return path_;
}

} // namespace server
} // namespace quibel
