#include <quibelserver-common/ZippedContainer.h>

#include <quibelserver-common/ErrorText.h>

#include "FileMode.h"

#include <quibelcommon-log/Log.h>


#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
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

// Working folders and temporary archives carry names of their own, and their owner holds an
// exclusive advisory lock on them while they are in use: whatever has such a name and can be
// locked was left by a process that died (the kernel drops a dead process's locks).
const char kWorkingFolderPrefix[] = "vesk-project-";
const char kTemporaryArchivePrefix[] = ".vesk-save-";
const char kRandomPattern[] = "%%%%-%%%%-%%%%-%%%%";

bool ourName(const std::string& name, const std::string& prefix)
{
    static const std::regex random("[0-9a-f]{4}(-[0-9a-f]{4}){3}");
    return name.compare(0, prefix.size(), prefix) == 0 && std::regex_match(name.substr(prefix.size()), random);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor that holds the lock (closing it releases the lock), or empty when a cleaner in
// another process got to the fresh path between its creation and the lock: the caller then
// takes another name.
std::shared_ptr<const int> holdLock(int fd, const fs::path& path)
{
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return {};
        throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
    }
    // Locked: from now on no cleaner removes it, but one may have done so just before.
    if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || !sameFile(held, named)) {
        ::close(fd);
        return {};
    }
    return std::shared_ptr<const int>(new int(fd), [](const int* descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
}

std::string makeWorkingFolder(std::shared_ptr<const int>& lock)
{
    for (;;) {
        const fs::path candidate =
            fs::temp_directory_path() / fs::unique_path(kWorkingFolderPrefix + std::string(kRandomPattern));
        if (!fs::create_directory(candidate))
            continue;
        lock = holdLock(::open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), candidate);
        if (lock)
            return candidate.generic_string();
    }
}

std::string makeTemporaryArchive(const fs::path& folder, std::shared_ptr<const int>& lock)
{
    for (;;) {
        const fs::path candidate = folder / fs::unique_path(kTemporaryArchivePrefix + std::string(kRandomPattern));
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        lock = holdLock(fd, candidate);
        if (lock)
            return candidate.generic_string();
    }
}

// Removes what has one of our names in the folder, belongs to this user and is locked by nobody.
void removeStale(const fs::path& folder, const std::string& prefix, bool directories)
{
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (!ourName(path.filename().string(), prefix))
            continue;
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directories ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        const bool stale = ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid()
                           && (directories ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode))
                           && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0
                           && sameFile(held, named);
        if (stale) {
            boost::system::error_code removeError;
            fs::remove_all(path, removeError);
            if (removeError)
                QB_LOG_WARNING << " cannot remove the leftover " << path.string() << ": " << removeError.message();
            else
                QB_LOG_INFO << " removed the leftover " << path.string() << " of an earlier run";
        }
        ::close(fd);
    }
}

} // namespace

ZippedContainer::ZippedContainer(std::shared_ptr<HostInterface> host)
    : host_(std::move(host))
{
}

// Members go in reverse order: the working directory before its handle removes the folder.
ZippedContainer::~ZippedContainer() = default;

void ZippedContainer::removeStaleWorkingFolders()
{
    boost::system::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (!error)
        removeStale(folder, kWorkingFolderPrefix, true);
}

void ZippedContainer::open(const std::string& archivePath)
{
    if (open_)
        close(true);

    auto archive = std::make_shared<FileHandle>(host_, archivePath, false);
    std::shared_ptr<const int> lock;
    auto workingDirectoryHandle = std::make_shared<FileHandle>(host_, makeWorkingFolder(lock), true);
    auto workingDirectory = std::make_shared<FileContainer>(host_, workingDirectoryHandle->getPath(), true);
    if (host_->isFile(archivePath)) {
        try {
            host_->unzip(archivePath, workingDirectoryHandle->getPath());
        } catch (const std::exception& e) {
            // The half-unpacked working directory goes with its handle here.
            QB_LOG_ERROR << " cannot open project archive " << archivePath << ": " << errorText(e);
            throw;
        }
    }
    archive_ = std::move(archive);
    workingDirectoryLock_ = std::move(lock);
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
    // Leftovers of a save that was killed can only be found here, when this folder is saved to again.
    removeStale(folder, kTemporaryArchivePrefix, false);
    std::shared_ptr<const int> lock;
    const FileHandle temporary(host_, makeTemporaryArchive(folder, lock), true);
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
    workingDirectoryLock_.reset();
    open_ = false;
}

std::shared_ptr<FileContainer> ZippedContainer::getWorkingDirectory() const
{
    return workingDirectory_;
}

} // namespace server
} // namespace quibel
