#include <quibelserver-common/ZippedContainer.h>

#include "FileMode.h"

#include <quibelcommon-log/Log.h>

#include <Poco/Exception.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace {

void syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0)
        throw std::system_error(error, std::generic_category(), "cannot sync " + path);
}

} // namespace

ZippedContainer::ZippedContainer(std::shared_ptr<HostInterface> host)
    : host_(std::move(host))
{
}

// Members go in reverse order: the working directory before its handle removes the folder.
ZippedContainer::~ZippedContainer() = default;

void ZippedContainer::open(const std::string& archivePath)
{
    if (open_)
        close(true);

    auto archive = std::make_shared<FileHandle>(host_, archivePath, false);
    auto workingDirectoryHandle = std::make_shared<FileHandle>(host_, host_->createTemporaryDirectory(), true);
    auto workingDirectory = std::make_shared<FileContainer>(host_, workingDirectoryHandle->getPath(), true);
    if (host_->isFile(archivePath)) {
        try {
            host_->unzip(archivePath, workingDirectoryHandle->getPath());
        } catch (const std::exception& e) {
            // The half-unpacked working directory goes with its handle here.
            const auto* poco = dynamic_cast<const Poco::Exception*>(&e);
            QB_LOG_ERROR << " cannot open project archive " << archivePath << ": "
                         << (poco ? poco->displayText() : std::string(e.what()));
            throw;
        }
    }
    archive_ = std::move(archive);
    workingDirectoryHandle_ = std::move(workingDirectoryHandle);
    workingDirectory_ = std::move(workingDirectory);
    open_ = true;
}

void ZippedContainer::save()
{
    if (!open_)
        return;
    save(archive_->getPath());
}

void ZippedContainer::save(const std::string& targetPath)
{
    if (!open_)
        return;
    // Zip beside the target so the final rename stays on one file system and is atomic; the
    // handle removes the partial file when any step fails.
    fs::path folder = fs::path(targetPath).parent_path();
    if (folder.empty())
        folder = ".";
    const FileHandle temporary(host_, (folder / fs::unique_path("%%%%-%%%%-%%%%-%%%%")).generic_string(), true);
    host_->zip(workingDirectoryHandle_->getPath(), temporary.getPath());
    struct stat made {};
    if (::stat(temporary.getPath().c_str(), &made) != 0
        || ::chmod(temporary.getPath().c_str(), modeForReplacing(targetPath, made.st_mode & 07777)) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + temporary.getPath());
    syncPath(temporary.getPath(), O_RDONLY);
    if (std::rename(temporary.getPath().c_str(), targetPath.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + targetPath);
    try {
        syncPath(folder.string(), O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& e) {
        QB_LOG_WARNING << " saved " << targetPath << " but could not sync its folder: " << e.what();
    }
}

void ZippedContainer::close(bool saveFirst)
{
    if (!open_)
        return;
    if (saveFirst)
        save();
    workingDirectory_->close();
    archive_.reset();
    workingDirectory_.reset();
    workingDirectoryHandle_.reset();
    open_ = false;
}

std::shared_ptr<FileContainer> ZippedContainer::getWorkingDirectory() const
{
    return workingDirectory_;
}

} // namespace server
} // namespace quibel
