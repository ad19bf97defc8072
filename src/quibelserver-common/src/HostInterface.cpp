#include <quibelserver-common/HostInterface.h>

#include "FileMode.h"
#include "RelativeName.h"

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-log/Log.h>

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipException.h>
#include <Poco/Zip/ZipStream.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace {

const char kTemporaryPattern[] = "%%%%-%%%%-%%%%-%%%%";

std::string forwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::uint32_t little(const std::string& bytes, std::size_t pos, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    return value;
}

// Poco reads the local headers front to back and does not notice a missing or cut central
// directory, nor a file that is no archive at all: the end record must be whole and consistent.
void checkEndRecord(std::istream& in, std::uintmax_t fileSize, const std::string& archive, std::size_t entries)
{
    const std::size_t recordSize = 22;
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, recordSize + 0xffff));
    std::string tail(tailSize, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(fileSize - tailSize));
    in.read(&tail[0], static_cast<std::streamsize>(tailSize));
    if (!in || tailSize < recordSize)
        throw Poco::Zip::ZipException("not a zip archive", archive);
    for (std::size_t pos = tailSize - recordSize + 1; pos-- > 0;) {
        if (little(tail, pos, 4) != 0x06054b50 || pos + recordSize + little(tail, pos + 20, 2) != tailSize)
            continue;
        const std::uint32_t total = little(tail, pos + 10, 2);
        const std::uint32_t directorySize = little(tail, pos + 12, 4);
        const std::uint32_t directoryOffset = little(tail, pos + 16, 4);
        const std::uintmax_t recordOffset = fileSize - tailSize + pos;
        // Zip64 archives keep the real values elsewhere.
        const bool zip64 = total == 0xffff || directoryOffset == 0xffffffff;
        if (!zip64 && (total != entries || std::uintmax_t(directoryOffset) + directorySize != recordOffset))
            throw Poco::Zip::ZipException("damaged zip archive", archive);
        return;
    }
    throw Poco::Zip::ZipException("not a zip archive or truncated", archive);
}

Poco::Zip::ZipArchive readIndex(std::istream& in, const std::string& archive)
{
    if (!in)
        throw Poco::OpenFileException(archive);
    return Poco::Zip::ZipArchive(in);
}

std::uint64_t unpackedSize(const Poco::Zip::ZipArchive& index)
{
    // Stops past the limit, so zip64 sizes cannot wrap the sum.
    std::uint64_t total = 0;
    for (auto it = index.fileInfoBegin(); it != index.fileInfoEnd() && total <= HostInterface::kMaxUnpackedBytes; ++it)
        total += std::min<std::uint64_t>(it->second.getUncompressedSize(), HostInterface::kMaxUnpackedBytes + 1);
    return total;
}

std::string limitExceeded(const Poco::Zip::ZipArchive& index)
{
    const auto entries = static_cast<std::size_t>(std::distance(index.headerBegin(), index.headerEnd()));
    if (entries > HostInterface::kMaxEntries)
        return "archive holds more than " + std::to_string(HostInterface::kMaxEntries) + " entries";
    if (unpackedSize(index) > HostInterface::kMaxUnpackedBytes)
        return "archive unpacks to more than " + std::to_string(HostInterface::kMaxUnpackedBytes >> 20) + " MiB";
    return {};
}

// Names, end record, entry count and sizes, all from the index: nothing is unpacked yet.
void checkIndex(const Poco::Zip::ZipArchive& index, quibel::common::RegularFile& file, const std::string& archive)
{
    const std::string exceeded = limitExceeded(index);
    if (!exceeded.empty())
        throw Poco::Zip::ZipException(exceeded, archive);
    std::size_t entries = 0;
    for (auto it = index.headerBegin(); it != index.headerEnd(); ++it) {
        if (escapesFolder(it->first))
            throw Poco::Zip::ZipException("unsafe entry name in " + archive, it->first);
        ++entries;
    }
    checkEndRecord(file.stream(), file.size(), archive, entries);
}

// Inflates one entry into out; an entry that inflates past limit is refused there.
void inflateEntry(std::istream& in, const Poco::Zip::ZipLocalFileHeader& header, std::uint64_t limit,
                  const std::function<void(const char*, std::size_t)>& out)
{
    Poco::Zip::ZipInputStream entry(in, header, true);
    std::array<char, 65536> buffer;
    std::uint64_t written = 0;
    for (;;) {
        entry.read(buffer.data(), buffer.size());
        const auto n = static_cast<std::uint64_t>(entry.gcount());
        if (n == 0)
            break;
        written += n;
        if (written > limit)
            throw Poco::Zip::ZipException("entry unpacks past its declared size", header.getFileName());
        out(buffer.data(), static_cast<std::size_t>(n));
    }
    if (entry.bad())
        throw Poco::Zip::ZipException("cannot read entry", header.getFileName());
}

void unpackEntry(std::istream& in, const Poco::Zip::ZipLocalFileHeader& header, std::uint64_t limit,
                 const fs::path& target)
{
    std::ofstream out(target.string(), std::ios::binary | std::ios::trunc);
    if (!out)
        throw Poco::CreateFileException(target.string());
    inflateEntry(in, header, limit,
                 [&out](const char* data, std::size_t n) { out.write(data, static_cast<std::streamsize>(n)); });
    out.close();
    if (!out)
        throw Poco::WriteFileException(target.string());
}

void packMemoryFile(Poco::Zip::Compress& compress, const std::string& name, const std::string& bytes)
{
    std::istringstream in(bytes);
    compress.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_DEFLATE,
                     Poco::Zip::ZipCommon::CL_NORMAL);
}

// The entries the zip library's addRecursive makes, in its order (the folder's listing, each
// folder before what it holds), with the files given in memory taken from there.
bool below(const std::string& name, const std::set<std::string>& folders)
{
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
bool dangling(const Poco::Path& entry)
{
    std::string path = entry.toString();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0;
}

// With strict false, an entry that went is left out instead.
void packTree(Poco::Zip::Compress& compress, const Poco::Path& folder, const std::string& prefix,
              const HostInterface::MemoryFiles& files, const std::set<std::string>& wholeFolders,
              std::set<std::string>& packed, bool strict)
{
    std::vector<std::string> children;
    Poco::File(folder).list(children);
    for (const std::string& child : children) {
        const std::string name = prefix + child;
        Poco::Path real(folder, child);
        const Poco::File file(real);
        try {
            if (file.isDirectory()) {
                real.makeDirectory();
                compress.addDirectory(Poco::Path(name + "/", Poco::Path::PATH_UNIX), file.getLastModified());
                packTree(compress, real, name + "/", files, wholeFolders, packed, strict);
                continue;
            }
        } catch (const Poco::FileNotFoundException&) {
            if (dangling(real))
                throw;
            if (strict)
                throw MovedWhilePacking(name);
            continue;
        }
        const auto inMemory = files.find(name);
        if (inMemory != files.end()) {
            packMemoryFile(compress, name, inMemory->second);
            packed.insert(name);
            continue;
        }
        if (below(name, wholeFolders))
            continue;
        try {
            compress.addFile(real, Poco::Path(name, Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_DEFLATE,
                             Poco::Zip::ZipCommon::CL_NORMAL);
        } catch (const Poco::FileNotFoundException&) {
            if (dangling(real))
                throw;
            if (strict)
                throw MovedWhilePacking(name);
        }
    }
}

void packArchive(const std::string& source, const HostInterface::MemoryFiles& files, const std::string& archive,
                 const std::set<std::string>& wholeFolders, bool strict)
{
    Poco::FileOutputStream out(archive, std::ios::out | std::ios::binary | std::ios::trunc);
    // A failed write then throws Poco's exception, which carries the system's reason, instead
    // of only setting the stream's bad bit.
    out.exceptions(std::ios::badbit);
    Poco::Zip::Compress compress(out, true);
    std::set<std::string> packed;
    if (!source.empty())
        packTree(compress, Poco::Path::forDirectory(source), std::string(), files, wholeFolders, packed, strict);
    // Parent folders that the source lacks get their entries from the zip library.
    for (const auto& [name, bytes] : files) {
        if (packed.count(name) == 0)
            packMemoryFile(compress, name, bytes);
    }
    compress.close();
    out.close();
    if (!out.good())
        throw Poco::WriteFileException(archive);
}

} // namespace

IHostInterface::~IHostInterface() = default;

HostInterface::HostInterface(Writes writes)
    : writes_(writes)
{
}

HostInterface::~HostInterface() = default;

bool HostInterface::exceedsUnpackLimit(const std::string& archive, std::string* reason)
{
    try {
        quibel::common::RegularFile file(archive);
        const std::string exceeded = limitExceeded(readIndex(file.stream(), archive));
        if (reason)
            *reason = exceeded;
        return !exceeded.empty();
    } catch (const std::exception&) {
        return false; // a damaged archive: unzip says what is wrong with it
    }
}

bool HostInterface::refusesArchive(const std::string& archive, std::string* reason)
{
    try {
        quibel::common::RegularFile file(archive);
        checkIndex(readIndex(file.stream(), archive), file, archive);
        return false;
    } catch (const std::exception& e) {
        if (reason)
            *reason = errorText(e);
        return true;
    }
}

std::map<std::string, std::uint64_t> HostInterface::declaredSizes(const std::string& archive)
{
    quibel::common::RegularFile file(archive);
    const Poco::Zip::ZipArchive index = readIndex(file.stream(), archive);
    checkIndex(index, file, archive);
    std::map<std::string, std::uint64_t> sizes;
    for (auto info = index.fileInfoBegin(); info != index.fileInfoEnd(); ++info)
        if (!info->second.isDirectory())
            sizes[forwardSlashes(info->first)] = info->second.getUncompressedSize();
    return sizes;
}

void HostInterface::unzip(const std::string& archive, const std::string& destination) const
{
    MemoryFiles none;
    unzip(archive, destination, [](const std::string&) { return false; }, none);
}

void HostInterface::unzip(const std::string& archive, const std::string& destination,
                          const std::function<bool(const std::string& name)>& inMemory, MemoryFiles& memory) const
{
    quibel::common::RegularFile file(archive);
    std::istream& in = file.stream();
    const Poco::Zip::ZipArchive index = readIndex(in, archive);
    checkIndex(index, file, archive);
    const fs::path folder(destination);
    // Local headers and central directory are both keyed by name: walked side by side, each
    // entry finds the size its central record declares without a search.
    auto info = index.fileInfoBegin();
    for (auto it = index.headerBegin(); it != index.headerEnd(); ++it) {
        const Poco::Zip::ZipLocalFileHeader& header = it->second;
        const fs::path target = folder / toPath(it->first);
        if (header.isDirectory()) {
            fs::create_directories(target);
            continue;
        }
        while (info != index.fileInfoEnd() && info->first < it->first)
            ++info;
        // An entry that inflates past its declared size is refused there, so the checked
        // total bounds what really lands on disk or in memory.
        if (info == index.fileInfoEnd() || info->first != it->first)
            throw Poco::Zip::ZipException("entry missing from the central directory", it->first);
        // Its folder is made either way, as a save packs it again.
        fs::create_directories(target.parent_path());
        in.clear();
        const std::uint64_t declared = info->second.getUncompressedSize();
        const std::string name = forwardSlashes(it->first);
        if (inMemory(name)) {
            std::string bytes;
            // What the index declares is not trusted for more than a modest start.
            bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, std::uint64_t(1) << 20)));
            inflateEntry(in, header, declared, [&bytes](const char* data, std::size_t n) { bytes.append(data, n); });
            memory[name] = std::move(bytes);
        } else {
            unpackEntry(in, header, declared, target);
        }
    }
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
    quibel::common::RegularFile file(archive);
    std::istream& in = file.stream();
    const Poco::Zip::ZipArchive index = readIndex(in, archive);
    std::vector<std::string> names;
    for (auto it = index.headerBegin(); it != index.headerEnd(); ++it)
        names.push_back(toPath(it->first));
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
    quibel::common::RegularFile file(archive);
    std::istream& in = file.stream();
    const Poco::Zip::ZipArchive index = readIndex(in, archive);
    const auto header = index.findHeader(entry);
    if (header == index.headerEnd())
        throw std::runtime_error("File does not exist");
    in.clear();
    Poco::Zip::ZipInputStream zipIn(in, header->second);
    std::vector<char> data((std::istreambuf_iterator<char>(zipIn)), std::istreambuf_iterator<char>());
    return data;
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

bool HostInterface::isDirectory(const std::string& path) const
{
    if (path.empty())
        return false;
    Poco::File file(path);
    return file.exists() && file.isDirectory();
}

bool HostInterface::isFile(const std::string& path) const
{
    if (path.empty())
        return false;
    Poco::File file(path);
    return file.exists() && file.isFile();
}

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
        if (fs::create_directory(candidate))
            return candidate.generic_string();
    }
}

std::string HostInterface::createTemporaryFile() const
{
    return (fs::temp_directory_path() / fs::unique_path(kTemporaryPattern)).generic_string();
}

void HostInterface::remove(const std::string& path) const
{
    if (path.empty())
        return;
    Poco::File(path).remove(true);
}

void HostInterface::move(const std::string& source, const std::string& target) const
{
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
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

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
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw Poco::CreateFileException(path, std::strerror(errno), errno);
    // The first failure's reason is the one reported.
    int error = 0;
    const auto check = [&error](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    bool ok = true;
    for (std::int64_t done = 0; ok && done < length;) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = check(n > 0);
        done += n > 0 ? n : 0;
    }
    ok = ok && check(::fchmod(fd, modeForReplacing(path, 0644)) == 0)
         && (writes_ == Writes::Scratch || check(::fsync(fd) == 0));
    ok = check(::close(fd) == 0) && ok;
    if (!ok || !check(::rename(temp.c_str(), path.c_str()) == 0)) {
        ::unlink(temp.c_str());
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
        if (raw.empty())
            continue;
        const std::string part = forwardSlashes(raw);
        if (joined.empty()) {
            joined = part;
        } else if (joined.back() == '/') {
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
