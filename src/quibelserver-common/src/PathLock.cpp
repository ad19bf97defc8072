/*
 * Creates temporary files and folders that are held by an flock for as long as they are in use,
 * and takes over those whose holder is gone. A PathLock owns the open descriptor, so releasing it,
 * or the end of the process, frees the path for a cleaner. Such a cleaner can recognise names with
 * isLockedPathName and must get a lock from lockLeftover before it removes anything.
 */
#include <quibelserver-common/PathLock.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <system_error>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace {

// Has to keep the shape that the expression in isLockedPathName accepts.
const char kRandomPattern[] = "%%%%-%%%%-%%%%-%%%%";

bool sameFile(const struct stat& a, const struct stat& b)
{
    // An inode number is unique only within its device, so both are compared.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

PathLock owning(int fd)
{
    // Closing the descriptor also gives up the lock, so no separate unlock is needed.
    return PathLock(new int(fd), [](const int* descriptor) {
        ::close(*descriptor);
        delete descriptor;
    });
}

// Empty when a cleaner in another process got to the fresh path between its creation and the
// lock: the caller then takes another name.
PathLock holdLock(int fd, const fs::path& path)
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
    return owning(fd);
}

} // namespace

bool isLockedPathName(const std::string& name, const std::string& prefix)
{
    static const std::regex random("[0-9a-f]{4}(-[0-9a-f]{4}){3}");
    // The prefix test comes first: it fails for a name shorter than the prefix, for which substr
    // would throw.
    return name.compare(0, prefix.size(), prefix) == 0 && std::regex_match(name.substr(prefix.size()), random);
}

std::string makeLockedFolder(const std::string& parent, const std::string& prefix, PathLock& lock)
{
    for (;;) {
        // A % in prefix would be replaced as well, and the name would no longer be recognised by
        // its prefix.
        const fs::path candidate = fs::path(parent) / fs::unique_path(prefix + kRandomPattern);
        if (!fs::create_directory(candidate))
            continue;
        lock = holdLock(::open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), candidate);
        if (lock)
            return candidate.generic_string();
    }
}

std::string makeLockedFile(const std::string& folder, const std::string& prefix, PathLock& lock)
{
    for (;;) {
        const fs::path candidate = fs::path(folder) / fs::unique_path(prefix + kRandomPattern);
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken leads to another try; other failures go on to holdLock, which
        // throws with the errno still set by open.
        if (fd < 0 && errno == EEXIST)
            continue;
        lock = holdLock(fd, candidate);
        if (lock)
            return candidate.generic_string();
    }
}

PathLock lockLeftover(const std::string& path, bool directory)
{
    // O_NOFOLLOW refuses a link in the last part of the path, and O_NONBLOCK keeps the open from
    // waiting on a pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        return {};
    struct stat held {};
    struct stat named {};
    // Owner and kind are checked before the lock is tried. The path is compared again once it is
    // held, as it may have been replaced since the open.
    const bool stale = ::fstat(fd, &held) == 0 && held.st_uid == ::geteuid()
                       && (directory ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode))
                       && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0
                       && sameFile(held, named);
    if (!stale) {
        ::close(fd);
        return {};
    }
    return owning(fd);
}

} // namespace server
} // namespace quibel
