#include "ZipWriter.h"

#include "ZipFormat.h"

#include <Poco/Exception.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quibel {
namespace server {

namespace zf = zipformat;

namespace {

// Large enough that a project goes out in a few writes.
constexpr std::size_t kFlushAt = std::size_t(1) << 20;

// MS-DOS date and time in local time, as zip tools write and show them; 1980 at the earliest.
std::uint32_t dosTime(std::time_t when)
{
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80)
        return (1u << 5 | 1u) << 16;
    const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const auto time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

[[noreturn]] void writeFailed(const std::string& path, const std::string& what)
{
    const int error = errno != 0 ? errno : EIO;
    throw Poco::WriteFileException(path, what + std::strerror(error), error);
}

} // namespace

ZipWriter::ZipWriter(const std::string& path)
    : path_(path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw Poco::CreateFileException(path, std::strerror(errno), errno);
    if (deflateInit2(&deflater_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ::close(fd_);
        throw std::runtime_error("cannot start deflate for " + path);
    }
    deflaterReady_ = true;
}

ZipWriter::~ZipWriter()
{
    if (deflaterReady_)
        deflateEnd(&deflater_);
    if (fd_ >= 0)
        ::close(fd_);
}

void ZipWriter::addFolder(const std::string& name, std::time_t modified)
{
    if (folders_.insert(name).second)
        addEntry(name, nullptr, 0, modified);
}

void ZipWriter::addFile(const std::string& name, const char* data, std::size_t size, std::time_t modified)
{
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        addFolder(name.substr(0, slash + 1), modified);
    addEntry(name, data, size, modified);
}

void ZipWriter::addEntry(const std::string& name, const char* data, std::size_t size, std::time_t modified)
{
    const std::uint64_t offset = flushed_ + pending_.size();
    if (size >= zf::kMax32 || offset >= zf::kMax32 || name.size() > zf::kMax16)
        throw Poco::WriteFileException(path_, "the archive would pass 4 GiB, which needs zip64");
    const std::uint32_t when = dosTime(modified);
    const std::size_t header = pending_.size();
    zf::put(pending_, zf::kLocalHeader, 4);
    zf::put(pending_, 20, 2); // version needed: deflate
    zf::put(pending_, zf::kUtf8Names, 2);
    zf::put(pending_, zf::kStored, 2);
    zf::put(pending_, when, 4);
    zf::put(pending_, 0, 12); // CRC and sizes, filled in below
    zf::put(pending_, name.size(), 2);
    zf::put(pending_, 0, 2);
    pending_ += name;

    std::uint16_t method = zf::kStored;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    if (size > 0) {
        method = zf::kDeflated;
        crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data), size));
        // One reset stream for all entries: starting one anew for each costs more than small
        // entries take to deflate.
        deflateReset(&deflater_);
        const std::size_t start = pending_.size();
        const uLong bound = deflateBound(&deflater_, static_cast<uLong>(size));
        pending_.resize(start + bound);
        deflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        deflater_.avail_in = static_cast<uInt>(size);
        deflater_.next_out = reinterpret_cast<Bytef*>(&pending_[start]);
        deflater_.avail_out = static_cast<uInt>(bound);
        if (deflate(&deflater_, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("cannot deflate " + name + " into " + path_);
        packed = deflater_.total_out;
        pending_.resize(start + packed);
        if (offset + (pending_.size() - header) >= zf::kMax32)
            throw Poco::WriteFileException(path_, "the archive would pass 4 GiB, which needs zip64");
    }
    zf::putAt(pending_, header + 8, method, 2);
    zf::putAt(pending_, header + 14, crc, 4);
    zf::putAt(pending_, header + 18, packed, 4);
    zf::putAt(pending_, header + 22, size, 4);

    zf::put(central_, zf::kCentralHeader, 4);
    zf::put(central_, 20, 2); // made by
    central_.append(pending_, header + 4, 26);
    zf::put(central_, 0, 6); // comment length, disk, internal attributes
    zf::put(central_, 0, 4); // external attributes
    zf::put(central_, offset, 4);
    central_ += name;
    ++entries_;
    if (pending_.size() >= kFlushAt)
        flush();
}

void ZipWriter::flush()
{
    for (std::size_t done = 0; done < pending_.size();) {
        errno = 0;
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            writeFailed(path_, "");
        done += static_cast<std::size_t>(n);
    }
    flushed_ += pending_.size();
    pending_.clear();
}

void ZipWriter::finish()
{
    const std::uint64_t directoryOffset = flushed_ + pending_.size();
    const std::uint64_t directorySize = central_.size();
    if (directoryOffset + directorySize >= zf::kMax32)
        throw Poco::WriteFileException(path_, "the archive would pass 4 GiB, which needs zip64");
    pending_ += central_;
    // More entries than the end record counts: the zip64 end record and its locator hold them.
    const bool zip64 = entries_ >= zf::kMax16;
    if (zip64) {
        const std::uint64_t record = directoryOffset + directorySize;
        zf::put(pending_, zf::kZip64EndRecord, 4);
        zf::put(pending_, zf::kZip64EndRecordSize - 12, 8);
        zf::put(pending_, 45, 2); // made by and needed: zip64
        zf::put(pending_, 45, 2);
        zf::put(pending_, 0, 8);  // this disk, the directory's disk
        zf::put(pending_, entries_, 8);
        zf::put(pending_, entries_, 8);
        zf::put(pending_, directorySize, 8);
        zf::put(pending_, directoryOffset, 8);
        zf::put(pending_, zf::kZip64Locator, 4);
        zf::put(pending_, 0, 4);
        zf::put(pending_, record, 8);
        zf::put(pending_, 1, 4);
    }
    const std::uint64_t counted = zip64 ? zf::kMax16 : entries_;
    zf::put(pending_, zf::kEndRecord, 4);
    zf::put(pending_, 0, 4);
    zf::put(pending_, counted, 2);
    zf::put(pending_, counted, 2);
    zf::put(pending_, directorySize, 4);
    zf::put(pending_, directoryOffset, 4);
    zf::put(pending_, 0, 2);
    flush();
    const int fd = fd_;
    fd_ = -1;
    errno = 0;
    if (::close(fd) != 0)
        writeFailed(path_, "");
}

} // namespace server
} // namespace quibel
