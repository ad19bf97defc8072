/*
 * Does the server's file work on the local host: plain reads, writes, moves and path lookups, plus
 * packing and unpacking of zip archives. Reading an archive goes through a fresh ArchiveIndex per
 * call, while writing one goes through packArchive, which walks the source folder with packTree
 * and then adds the in-memory files the walk did not meet. The helpers of one pack share a
 * Packing, and an entry that disappears during the walk makes zip start over. Many path calls
 * settle an empty path themselves before Poco sees it; what they answer then differs from call to
 * call.
 */
#include <quibelserver-common/HostInterface.h>

#include "FileMode.h"
#include "RelativeName.h"
#include "ZipWriter.h"

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-log/Log.h>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <boost/filesystem.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <vector>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace {

// Each % becomes a random hex digit when fs::unique_path expands the pattern, so a name carries 16
// of them.
const char kTemporaryPattern[] = "%%%%-%%%%-%%%%-%%%%";

std::string forwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The entries the zip library's addRecursive made, in its order (the folder's listing, each
// folder before what it holds), with the files given in memory taken from there.
bool below(const std::string& name, const std::set<std::string>& folders)
{
    // The length test comes first so that name[folder.size()] is in range. With the folder
    // "media", "media/a.png" is below it, but "media" itself and "media2/a.png" are not.
    for (const std::string& folder : folders)
        if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/')
            return true;
    return false;
}

// An entry removed or renamed since its folder was listed: a recovery copy packs while the
// project moves on, and the pack starts again from a fresh listing.
struct MovedWhilePacking : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A link to nothing, which cannot be packed: unlike an entry that moved, it stays so.
bool dangling(const std::string& path)
{
    struct stat status {};
    // lstat looks at the link itself and stat at what it points to, so a link that exists but
    // leads nowhere passes the first and fails the second.
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0;
}

// State handed down through the recursion of packTree. The references must outlive the pack;
// packed collects the in-memory names already written during the walk, so that packArchive does
// not add them a second time.
struct Packing {
    ZipWriter& zip;
    const HostInterface::MemoryFiles& files;
    const std::set<std::string>& wholeFolders;
    // With strict false, an entry that went is left out instead.
    bool strict;
    std::set<std::string> packed;
};

// An entry that went since its folder was listed (ENOENT): a dangling link fails the pack, in
// strict mode the pack starts again, else the entry is left out.
void vanished(const Packing& packing, const std::string& path, const std::string& name)
{
    // Tested before strict: a dangling link would still be there on the next attempt, so starting
    // again could not help.
    if (dangling(path))
        throw Poco::FileNotFoundException(path, "a link to nothing");
    if (packing.strict)
        throw MovedWhilePacking(name);
}

// The file's bytes; false when it went meanwhile.
bool readWhole(const std::string& path, std::string& bytes, std::time_t& modified)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw Poco::OpenFileException(path, std::strerror(errno), errno);
    }
    // Asked of the open descriptor, not the path, so size and time belong to the very file being
    // read even if the path is replaced meanwhile.
    struct stat status {};
    int error = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (error == 0) {
        modified = status.st_mtime;
        // One more than its size, so the read that finds the end needs no growth.
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    }
    // The size is only a first guess, since the file may grow or shrink during the read. For 10
    // bytes the buffer holds 11: the first read can bring 10, the next asks for 1 and gets 0, and
    // the buffer is cut back to 10. If the extra byte is filled too, the buffer doubles to 22 and
    // reading goes on.
    for (std::size_t done = 0; error == 0;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0) {
            bytes.resize(done);
            break;
        } else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Reported only after the descriptor is closed; the reason was kept in error because close may
    // change errno.
    if (error != 0)
        throw Poco::ReadFileException(path, std::strerror(error), error);
    return true;
}

// Adds everything below folder to the archive, depth first. Both folder and a non-empty prefix end
// in '/', as names are built by plain appending; prefix is empty only for the root of the source.
void packTree(Packing& packing, const std::string& folder, const std::string& prefix)
{
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) {
        // A subfolder may have gone since its parent was listed, which vanished decides on. A
        // missing root is an error at once, in either mode.
        if (errno == ENOENT && !prefix.empty())
            return vanished(packing, folder, prefix);
        if (errno == ENOENT)
            throw Poco::FileNotFoundException(folder);
        throw Poco::OpenFileException(folder, std::strerror(errno), errno);
    }
    // The names are collected and the listing closed before any recursion, so a deep tree does not
    // hold one open directory per level.
    std::vector<std::string> children;
    while (const dirent* child = ::readdir(listing)) {
        if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0)
            children.emplace_back(child->d_name);
    }
    ::closedir(listing);
    for (const std::string& child : children) {
        const std::string name = prefix + child;
        const std::string path = folder + child;
        struct stat status {};
        // stat follows links, so a link to a file or folder is packed as what it points to, and a
        // dangling one shows up here as ENOENT.
        if (::stat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                throw Poco::OpenFileException(path, std::strerror(errno), errno);
            vanished(packing, path, name);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            packing.zip.addFolder(name + "/", status.st_mtime);
            packTree(packing, path + "/", name + "/");
            continue;
        }
        // Bytes given in memory win over those on disk, which are then not read. The entry gets
        // the present time, as the file's own time does not belong to these bytes.
        const auto inMemory = packing.files.find(name);
        if (inMemory != packing.files.end()) {
            packing.zip.addFile(name, inMemory->second.data(), inMemory->second.size(), std::time(nullptr));
            packing.packed.insert(name);
            continue;
        }
        // Must stay after the lookup above: below a whole folder, a file is packed only if it was
        // given in memory. Subfolders there still get their entries, since folders were handled
        // earlier.
        if (below(name, packing.wholeFolders))
            continue;
        std::time_t modified = status.st_mtime;
        std::string bytes;
        if (!readWhole(path, bytes, modified)) {
            vanished(packing, path, name);
            continue;
        }
        packing.zip.addFile(name, std::move(bytes), modified);
    }
}

// Makes one attempt at the archive. The writer and the packed set are new in each call, so nothing
// carries over from an attempt that was broken off. An empty source packs the in-memory files
// alone.
void packArchive(const std::string& source, const HostInterface::MemoryFiles& files, const std::string& archive,
                 const std::set<std::string>& wholeFolders, bool strict)
{
    ZipWriter zip(archive);
    Packing packing{zip, files, wholeFolders, strict, {}};
    if (!source.empty())
        packTree(packing, source.back() == '/' ? source : source + "/", std::string());
    // Their folders that the source lacks get entries of their own first.
    const std::time_t now = std::time(nullptr);
    // A name ending in '/' stands for a folder and its bytes are ignored. Other names are skipped
    // if packTree already wrote them in place of the file on disk.
    for (const auto& [name, bytes] : files) {
        if (!name.empty() && name.back() == '/')
            zip.addFolder(name, now);
        else if (packing.packed.count(name) == 0)
            zip.addFile(name, bytes.data(), bytes.size(), now);
    }
    zip.finish();
}

} // namespace

IHostInterface::~IHostInterface() = default;

// writeAll consults writes: with Writes::Scratch it leaves out the fsync, so such files may not
// survive a system crash.
HostInterface::HostInterface(Writes writes)
    : writes_(writes)
{
}

HostInterface::~HostInterface() = default;

// An empty text from the index means that no limit is exceeded. A given reason is overwritten in
// both cases, so it ends up empty when the result is false.
bool HostInterface::exceedsUnpackLimit(const std::string& archive, std::string* reason)
{
    const ArchiveIndex index(archive);
    if (reason)
        *reason = index.limitExceeded();
    return !index.limitExceeded().empty();
}

// Follows the same convention as exceedsUnpackLimit, with the index's refusal text.
bool HostInterface::refusesArchive(const std::string& archive, std::string* reason)
{
    const ArchiveIndex index(archive);
    if (reason)
        *reason = index.refusal();
    return !index.refusal().empty();
}

std::map<std::string, std::uint64_t> HostInterface::declaredSizes(const std::string& archive)
{
    return ArchiveIndex(archive).declaredSizes();
}

void HostInterface::unzip(const std::string& archive, const std::string& destination) const
{
    // The predicate selects no entry for memory, so this map is only there to fill the parameter.
    MemoryFiles none;
    unzip(archive, destination, [](const std::string&) { return false; }, none);
}

void HostInterface::unzip(const std::string& archive, const std::string& destination,
                          const std::function<bool(const std::string& name)>& inMemory, MemoryFiles& memory) const
{
    unzip(ArchiveIndex(archive), destination, inMemory, memory);
}

void HostInterface::unzip(const ArchiveIndex& index, const std::string& destination,
                          const std::function<bool(const std::string& name)>& inMemory, MemoryFiles& memory) const
{
    index.unpack(destination, inMemory, memory);
}

void HostInterface::zip(const std::string& source, const std::string& archive) const
{
    zip(source, MemoryFiles(), archive);
}

void HostInterface::zip(const std::string& source, const MemoryFiles& files, const std::string& archive,
                        const std::set<std::string>& wholeFolders) const
{
    // A file that moves while it is packed: packed again at once, the last time without it.
    constexpr int attempts = 3;
    // Attempts 1 and 2 are strict and may throw MovedWhilePacking; attempt 3 is not, and leaves
    // out what went. That last one cannot throw it, which is what ends the loop. Other errors, a
    // dangling link among them, leave at once without a retry.
    for (int attempt = 1;; ++attempt) {
        try {
            packArchive(source, files, archive, wholeFolders, attempt < attempts);
            return;
        } catch (const MovedWhilePacking& moved) {
            QB_LOG_INFO << "packing " << archive << " again: " << moved.what() << " moved meanwhile";
        }
    }
}

std::vector<std::string> HostInterface::zipls(const std::string& archive) const
{
    std::vector<std::string> names = ArchiveIndex(archive).names();
    for (std::string& name : names)
        name = toPath(name);
    return names;
}

void HostInterface::ziprm(const std::string&, const std::string&) const
{
    throw std::runtime_error("");
}

void HostInterface::zipcp(const std::string&, const std::string&) const
{
    throw std::runtime_error("");
}

std::vector<char> HostInterface::zipread(const std::string& archive, const std::string& entry) const
{
    return ArchiveIndex(archive).read(entry);
}

bool HostInterface::exists(const std::vector<std::string>& parts) const
{
    return exists(concat(parts));
}

bool HostInterface::exists(const std::string& path) const
{
    if (path.empty())
        return false;
    return Poco::File(path).exists();
}

// Lists everything at all depths below directory. Without fullPaths only the last part of each
// path is given, so a/x.txt and b/x.txt both come back as x.txt.
std::vector<std::string> HostInterface::ls(const std::string& directory, bool fullPaths) const
{
    std::vector<std::string> entries;
    if (directory.empty())
        return entries;
    for (fs::recursive_directory_iterator it(directory), end; it != end; ++it) {
        const fs::path& p = it->path();
        entries.push_back(fullPaths ? p.generic_string() : p.filename().string());
    }
    return entries;
}

bool HostInterface::isEmptyDirectory(const std::string& directory) const
{
    // Throws for a missing directory, as ls does.
    if (directory.empty())
        return true;
    // An iterator on a folder without entries equals the end iterator from the start, so no more
    // than the beginning of the listing is needed.
    return fs::directory_iterator(directory) == fs::directory_iterator();
}

bool HostInterface::isDirectory(const std::string& path) const
{
    if (path.empty())
        return false;
    Poco::File file(path);
    // Existence is asked first because Poco throws when asked for the kind of a missing path.
    return file.exists() && file.isDirectory();
}

bool HostInterface::isFile(const std::string& path) const
{
    if (path.empty())
        return false;
    Poco::File file(path);
    return file.exists() && file.isFile();
}

// Tells whether something stands in the way of using path: an empty or missing one counts as
// accessible, and false means that it exists without both read and write permission, or that the
// test itself failed.
bool HostInterface::isAccessible(const std::string& path) const
{
    if (path.empty())
        return true;
    try {
        Poco::File file(path);
        if (!file.exists())
            return true;
        return file.canRead() && file.canWrite();
    } catch (const Poco::Exception& e) {
        QB_LOG_WARNING << " cannot test access to " << path << ": " << e.displayText();
        return false;
    }
}

std::int64_t HostInterface::size(const std::string& path) const
{
    return static_cast<std::int64_t>(Poco::File(path).getSize());
}

void HostInterface::mkdir_p(const std::string& path) const
{
    Poco::File(path).createDirectories();
}

std::string HostInterface::createTemporaryDirectory() const
{
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() / fs::unique_path(kTemporaryPattern);
        // create_directory returns false if the folder already exists, in which case another name
        // is drawn. The folder returned is therefore always one this call made.
        if (fs::create_directory(candidate))
            return candidate.generic_string();
    }
}

// Only makes up a name: no file is created, so the path does not exist until the caller writes to
// it.
std::string HostInterface::createTemporaryFile() const
{
    return (fs::temp_directory_path() / fs::unique_path(kTemporaryPattern)).generic_string();
}

void HostInterface::remove(const std::string& path) const
{
    if (path.empty())
        return;
    // The argument true removes a folder with all it holds. Poco throws for a missing path, so
    // callers that expect one ask exists first.
    Poco::File(path).remove(true);
}

void HostInterface::move(const std::string& source, const std::string& target) const
{
    // An empty name on either side makes the call do nothing, without an error.
    if (source.empty() || target.empty())
        return;
    Poco::File(source).moveTo(target);
}

void HostInterface::cp(const std::string& source, const std::string& target) const
{
    Poco::File(source).copyTo(target);
}

std::string HostInterface::filename(const std::string& path) const
{
    // Ends up just past the last separator: "a/b.txt" gives "b.txt", and "a/b/" gives an empty
    // name.
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (isPathSeparator(path[i]))
            start = i + 1;
    }
    return path.substr(start);
}

std::string HostInterface::basename(const std::string& path) const
{
    const std::string name = filename(path);
    // Only the last extension is cut: "a.tar.gz" gives "a.tar", and a name whose only dot is the
    // first character gives an empty string.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

const std::string HostInterface::homePath() const
{
    return Poco::Path::home();
}

const std::string HostInterface::documentPath() const
{
    throw std::runtime_error("Not yet implemented.");
}

const std::string HostInterface::getExecutablePath() const
{
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        throw std::runtime_error("Couldn't find the executable path");
    // readlink does not terminate the text, so its length has to come from n.
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    // Keeps the final slash: "/opt/x/app" gives "/opt/x/", so a file name can be appended
    // directly.
    return path.substr(0, path.rfind('/') + 1);
}

// An empty path gives an empty result, while a missing file throws. kMaxUnpackedBytes is passed on
// as the limit for the read.
std::vector<char> HostInterface::readAll(const std::string& path) const
{
    if (path.empty())
        return {};
    if (!exists(path))
        throw Poco::FileNotFoundException(path);
    const std::string content = quibel::common::readRegularFile(path, kMaxUnpackedBytes);
    return std::vector<char>(content.begin(), content.end());
}

void HostInterface::writeAll(const std::string& path, const std::string& text) const
{
    writeAll(path, text.data(), static_cast<std::int64_t>(text.size()));
}

void HostInterface::writeAll(const std::string& path, const char* data, std::int64_t length) const
{
    // Written beside the target and renamed over it: a failed write never leaves a damaged file.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's in temp and creates the file. Being in the target's folder keeps
    // both on one file system, which rename needs.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw Poco::CreateFileException(path, std::strerror(errno), errno);
    // The first failure's reason is the one reported.
    int error = 0;
    const auto check = [&error](bool done) {
        // EIO stands in when errno names no reason, as a write that returns 0 need not set it.
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    bool ok = true;
    // A write may take less than it was offered: of 10 bytes, 6 may go first and the remaining 4
    // in the next round.
    for (std::int64_t done = 0; ok && done < length;) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = check(n > 0);
        done += n > 0 ? n : 0;
    }
    // mkstemp creates the file for its owner alone, so the mode has to be set here. The fsync
    // comes before the rename so that the target's name does not come to stand for data that has
    // not reached the disk.
    ok = ok && check(::fchmod(fd, modeForReplacing(path, 0644)) == 0)
         && (writes_ == Writes::Scratch || check(::fsync(fd) == 0));
    // close stands first in the expression so that it runs even after an earlier failure; the
    // other way round the descriptor would leak.
    ok = check(::close(fd) == 0) && ok;
    if (!ok || !check(::rename(temp.c_str(), path.c_str()) == 0)) {
        ::unlink(temp.c_str());
        // Uses the saved error, since the unlink just before may have changed errno.
        throw Poco::WriteFileException(path, std::strerror(error), error);
    }
}

void HostInterface::writeAll(const std::string& path, const std::vector<char>& data) const
{
    writeAll(path, data.data(), static_cast<std::int64_t>(data.size()));
}

std::string HostInterface::readAllstring(const std::string& path) const
{
    // Straight into the text: a document is held once while it is read.
    if (path.empty())
        return {};
    if (!exists(path))
        throw Poco::FileNotFoundException(path);
    return quibel::common::readRegularFile(path, kMaxUnpackedBytes);
}

std::string HostInterface::concat(const std::vector<std::string>& parts) const
{
    std::string joined;
    for (const std::string& raw : parts) {
        // Skipping empty parts is what makes front() and back() valid below.
        if (raw.empty())
            continue;
        const std::string part = forwardSlashes(raw);
        if (joined.empty()) {
            joined = part;
        } else if (joined.back() == '/') {
            // Drops one slash so that the joint has just one: "a/", "/b" and "c" give "a/b/c". The
            // first part keeps its leading slash, so an absolute path stays absolute.
            joined += part.front() == '/' ? part.substr(1) : part;
        } else {
            if (part.front() != '/')
                joined += '/';
            joined += part;
        }
    }
    return joined;
}

std::string HostInterface::toPath(const std::vector<std::string>& parts) const
{
    return concat(parts);
}

std::string HostInterface::toPath(const std::string& path) const
{
    // Both separators are read; '/' is the native one here.
    return forwardSlashes(path);
}

} // namespace server
} // namespace quibel
