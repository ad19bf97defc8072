#include <quibelserver-common/ZippedContainer.h>

#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/PathLock.h>
#include <quibelserver-common/ProjectFiles.h>

#include "FileMode.h"

#include <quibelcommon-log/Log.h>


#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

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

// An opened project's files are read whole where they are used and saved from where they are:
// they stay in memory while it is open, instead of going to a disk whose every file and folder
// would cost as much again to make and remove as to read.
bool isHeldInMemory(const std::string&)
{
    return true;
}

const char kWorkingFolderPrefix[] = "vesk-project-";
const char kTemporaryArchivePrefix[] = ".vesk-save-";

// Removes what has one of our names in the folder, belongs to this user and is locked by nobody.
void removeStale(const fs::path& folder, const std::string& prefix, bool directories)
{
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (!isLockedPathName(path.filename().string(), prefix))
            continue;
        if (const PathLock stale = lockLeftover(path.string(), directories)) {
            boost::system::error_code removeError;
            fs::remove_all(path, removeError);
            if (removeError)
                QB_LOG_WARNING << " cannot remove the leftover " << path.string() << ": " << removeError.message();
            else
                QB_LOG_INFO << " removed the leftover " << path.string() << " of an earlier run";
        }
    }
}

// The file a save replaces: the end of the chain of links that path starts, as QSaveFile and
// text editors follow it, so that the link stays a link and the file it names gets the save.
// A dangling link names the file to make. Only the last part of a path is followed: a linked
// folder on the way is the same folder for the rename.
std::string fileBehindLinks(const std::string& path)
{
    // The kernel's own bound on a chain of links: a loop is an error, not a hang.
    constexpr int kMaxLinks = 40;
    std::string at = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return at;
        std::string target(PATH_MAX + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0)
            throw std::system_error(errno, std::generic_category(), "cannot read the link " + at);
        if (length == 0 || static_cast<std::size_t>(length) == target.size())
            throw std::system_error(ENAMETOOLONG, std::generic_category(), "cannot read the link " + at);
        target.resize(static_cast<std::size_t>(length));
        // A relative target starts from the link's own folder. Not normalized: ".." after a
        // linked folder is the kernel's to resolve, as it does for the link itself.
        const fs::path folder = fs::path(at).parent_path();
        at = (target.front() == '/' || folder.empty()) ? target : (folder / target).string();
    }
    throw std::system_error(ELOOP, std::generic_category(), "cannot follow the links of " + path);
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
    open(archivePath, nullptr);
}

void ZippedContainer::open(const ArchiveIndex& archive)
{
    open(archive.path(), &archive);
}

void ZippedContainer::open(const std::string& archivePath, const ArchiveIndex* index)
{
    if (open_)
        close(true);

    auto archive = std::make_shared<FileHandle>(host_, archivePath, false);
    std::shared_ptr<const int> lock;
    auto workingDirectoryHandle = std::make_shared<FileHandle>(host_, makeLockedFolder(fs::temp_directory_path().string(), kWorkingFolderPrefix, lock), true);
    // Scratch: only the archive packed from it needs to reach the disk.
    auto workingDirectory = std::make_shared<FileContainer>(
        std::make_shared<HostInterface>(HostInterface::Writes::Scratch), workingDirectoryHandle->getPath(), true);
    if (index || host_->isFile(archivePath)) {
        try {
            HostInterface::MemoryFiles held;
            if (index)
                host_->unzip(*index, workingDirectoryHandle->getPath(), isHeldInMemory, held);
            else
                host_->unzip(archivePath, workingDirectoryHandle->getPath(), isHeldInMemory, held);
            for (auto& [name, bytes] : held)
                workingDirectory->keepInMemory(name, std::move(bytes));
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
    writeArchive(workingDirectoryHandle_->getPath(), workingDirectory_->memoryFiles(), targetPath);
}

ZippedContainer::Held ZippedContainer::hold() const
{
    if (!open_)
        return {};
    return Held{workingDirectoryHandle_->getPath(),
                std::make_shared<std::pair<std::shared_ptr<const int>, std::shared_ptr<FileHandle>>>(
                    workingDirectoryLock_, workingDirectoryHandle_)};
}

void ZippedContainer::save(const Held& workingDirectory, const ProjectFiles& files, const std::string& targetPath)
{
    if (workingDirectory.path.empty())
        throw std::invalid_argument("no open project to save to " + targetPath);
    writeArchive(workingDirectory.path, files.files, targetPath, files.wholeFolders);
}

void ZippedContainer::writeArchive(const std::string& folder, const HostInterface::MemoryFiles& files,
                                   const std::string& targetPath, const std::set<std::string>& wholeFolders)
{
    // Through a link, the file it names is replaced and the link stays.
    const std::string realTarget = fileBehindLinks(targetPath);
    // Zip beside the real file so the final rename stays on one file system and is atomic; the
    // handle removes the partial file when any step fails.
    fs::path targetFolder = fs::path(realTarget).parent_path();
    if (targetFolder.empty())
        targetFolder = ".";
    // Leftovers of a save that was killed can only be found here, when this folder is saved to again.
    removeStale(targetFolder, kTemporaryArchivePrefix, false);
    const auto host = std::make_shared<HostInterface>();
    std::shared_ptr<const int> lock;
    const FileHandle temporary(host, makeLockedFile(targetFolder.string(), kTemporaryArchivePrefix, lock), true);
    host->zip(folder, files, temporary.getPath(), wholeFolders);
    struct stat made {};
    if (::stat(temporary.getPath().c_str(), &made) != 0
        || ::chmod(temporary.getPath().c_str(), modeForReplacing(realTarget, made.st_mode & 07777)) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set the mode of " + temporary.getPath());
    syncPath(temporary.getPath(), O_RDONLY);
    if (std::rename(temporary.getPath().c_str(), realTarget.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + realTarget);
    try {
        syncPath(targetFolder.string(), O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& e) {
        QB_LOG_WARNING << " saved " << realTarget << " but could not sync its folder: " << e.what();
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
