/*
 * Builds a zip archive in one forward pass, without seeking back. Added entries gather in a batch;
 * when it is full, or at the end, they are deflated in memory, possibly on several threads, and
 * then appended in the order they were added. Because each entry's checksum and packed size are
 * known before its header is written, headers are final at once. Meanwhile the central directory
 * grows in memory and goes out last, followed by the end record. An archive is complete only once
 * finish has returned.
 */
#include "ZipWriter.h"

#include "ZipFormat.h"

#include <zlib.h>

#include <Poco/Exception.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quibel {
namespace server {

namespace zf = zipformat;

namespace {

// Large enough that a project goes out in a few writes.
constexpr std::size_t kFlushAt = std::size_t(1) << 20;
// A batch: enough bytes to share among threads, few enough to hold twice over.
constexpr std::size_t kBatchBytes = std::size_t(16) << 20;
constexpr std::size_t kBatchEntries = 4096;
// Below this a batch deflates faster than threads start.
constexpr std::size_t kSharedFrom = std::size_t(256) << 10;
constexpr unsigned kMaxThreads = 4;

// MS-DOS date and time in local time, as zip tools write and show them; 1980 at the earliest.
std::uint32_t dosTime(std::time_t when)
{
    std::tm local{};
    // Years before 1980 do not fit the format, so they become 1 January 1980, midnight: month 1
    // and day 1, with all other bits zero.
    if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80)
        return (1u << 5 | 1u) << 16;
    // The year since 1980 sits above 4 bits of month and 5 of day: 5 March 2024 gives 44 << 9 | 3
    // << 5 | 5 = 22629.
    const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are kept in steps of two to fit 5 bits: 14:30:10 gives 14 << 11 | 30 << 5 | 5 =
    // 29637.
    const auto time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

[[noreturn]] void tooLarge(const std::string& path)
{
    throw Poco::WriteFileException(path, "the archive would pass 4 GiB, which needs zip64");
}

// One raw deflate stream, reset for each entry: starting one anew costs more than a small entry
// takes to deflate.
struct Deflater {
    Deflater()
    {
        // Negative window bits ask zlib for raw deflate without its own header and trailer, which
        // is what a zip entry holds.
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot start deflate");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream stream{};
};

} // namespace

// One file or folder on its way into the archive. Its input is either borrowed through data or
// held in owned; after deflate only packed, crc and the original size matter, and write reads them
// from here.
struct ZipWriter::Entry {
    std::string name;
    const char* data = nullptr;
    std::size_t size = 0;
    std::time_t modified = 0;
    // The bytes, when the writer keeps them.
    std::string owned;
    bool owns = false;
    std::string packed;
    std::uint32_t crc = 0;

    // Worked out on each call instead of stored: a short string keeps its characters inside
    // itself, so a stored pointer would go stale when the entry is moved into the batch.
    const char* bytes() const { return owns ? owned.data() : data; }

    void deflate(Deflater& deflater)
    {
        // Folders and empty files stay with no packed bytes and a checksum of 0, which is the
        // CRC-32 of no data; write then marks them as stored.
        if (size == 0)
            return;
        crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(bytes()), size));
        z_stream& z = deflater.stream;
        deflateReset(&z);
        // With an output buffer of this bound a single deflate call with Z_FINISH completes the
        // stream, so anything but Z_STREAM_END is an error.
        const uLong bound = deflateBound(&z, static_cast<uLong>(size));
        packed.resize(bound);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes()));
        z.avail_in = static_cast<uInt>(size);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(bound);
        if (::deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("cannot deflate " + name);
        packed.resize(z.total_out);
        // Let go of the input at once: a batch holds its bytes only until they are deflated.
        std::string().swap(owned);
        data = nullptr;
    }
};

ZipWriter::ZipWriter(const std::string& path)
    : path_(path)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw Poco::CreateFileException(path, std::strerror(errno), errno);
}

ZipWriter::~ZipWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ZipWriter::addFolder(const std::string& name, std::time_t modified)
{
    // A folder gets one entry, however many files lie in it; the time of the first call stays.
    if (!folders_.insert(name).second)
        return;
    Entry entry;
    entry.name = name;
    entry.modified = modified;
    add(std::move(entry));
}

void ZipWriter::addParents(const std::string& name, std::time_t modified)
{
    // For "a/b/c.txt" this adds "a/" and then "a/b/", so a parent precedes its children.
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        addFolder(name.substr(0, slash + 1), modified);
}

void ZipWriter::addFile(const std::string& name, const char* data, std::size_t size, std::time_t modified)
{
    addParents(name, modified);
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.size = size;
    entry.modified = modified;
    add(std::move(entry));
}

void ZipWriter::addFile(const std::string& name, std::string bytes, std::time_t modified)
{
    addParents(name, modified);
    Entry entry;
    entry.name = name;
    entry.size = bytes.size();
    entry.owned = std::move(bytes);
    entry.owns = true;
    entry.modified = modified;
    add(std::move(entry));
}

void ZipWriter::add(Entry entry)
{
    // The size check also keeps the later casts to zlib's 32-bit counts from cutting a size short.
    if (entry.size >= zf::kMax32 || entry.name.size() > zf::kMax16)
        tooLarge(path_);
    batchBytes_ += entry.size;
    batch_.push_back(std::move(entry));
    // Tested after the entry is in, so a batch can pass the byte limit by its last entry; an entry
    // larger than the limit is drained right away.
    if (batchBytes_ >= kBatchBytes || batch_.size() >= kBatchEntries)
        drain();
}

void ZipWriter::drain()
{
    // The entries go to threads one by one as each is done with the last, so a large entry
    // does not hold up the small ones.
    std::atomic<std::size_t> next{0};
    // An exception leaving a thread's function would end the process, so workers leave theirs here
    // and the calling thread rethrows the first after joining.
    std::vector<std::exception_ptr> failures;
    std::mutex failuresMutex;
    const auto work = [&] {
        try {
            Deflater deflater;
            for (std::size_t i = next++; i < batch_.size(); i = next++)
                batch_[i].deflate(deflater);
        } catch (...) {
            // Moves the counter past the end, so the other workers stop after the entry they have
            // in hand.
            next = batch_.size();
            const std::lock_guard<std::mutex> lock(failuresMutex);
            failures.push_back(std::current_exception());
        }
    };
    // hardware_concurrency may return 0 when it cannot tell, hence the lower bound: 0 gives 1
    // thread, 2 gives 2 and 16 gives 4. The calling thread is one of them.
    const unsigned threads =
        batchBytes_ < kSharedFrom ? 1 : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads do the same work
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (!failures.empty())
        std::rethrow_exception(failures.front());
    // Written only after all workers are joined, by this thread alone and in batch order, so
    // offsets do not depend on which entry was deflated first.
    for (const Entry& entry : batch_)
        write(entry);
    batch_.clear();
    batchBytes_ = 0;
}

void ZipWriter::write(const Entry& entry)
{
    // Counts the bytes still pending as well, since they will precede this entry in the file.
    const std::uint64_t offset = flushed_ + pending_.size();
    if (offset + zf::kLocalHeaderSize + entry.name.size() + entry.packed.size() >= zf::kMax32)
        tooLarge(path_);
    const std::size_t header = pending_.size();
    zf::put(pending_, zf::kLocalHeader, 4);
    zf::put(pending_, 20, 2); // version needed: deflate
    zf::put(pending_, zf::kUtf8Names, 2);
    zf::put(pending_, entry.size > 0 ? zf::kDeflated : zf::kStored, 2);
    zf::put(pending_, dosTime(entry.modified), 4);
    zf::put(pending_, entry.crc, 4);
    zf::put(pending_, entry.packed.size(), 4);
    zf::put(pending_, entry.size, 4);
    zf::put(pending_, entry.name.size(), 2);
    zf::put(pending_, 0, 2);
    pending_ += entry.name;
    pending_ += entry.packed;

    zf::put(central_, zf::kCentralHeader, 4);
    zf::put(central_, 20, 2); // made by
    // The 26 bytes from the version needed to the extra field length are laid out alike in both
    // headers, so they are copied from the local one, past its 4-byte signature.
    central_.append(pending_, header + 4, 26);
    zf::put(central_, 0, 6); // comment length, disk, internal attributes
    zf::put(central_, 0, 4); // external attributes
    zf::put(central_, offset, 4);
    central_ += entry.name;
    ++entries_;
    if (pending_.size() >= kFlushAt)
        flush();
}

void ZipWriter::flush()
{
    for (std::size_t done = 0; done < pending_.size();) {
        // write may return 0 without setting errno; clearing it first keeps an old value from
        // being reported, and EIO stands in.
        errno = 0;
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno != 0 ? errno : EIO;
            throw Poco::WriteFileException(path_, std::strerror(error), error);
        }
        // A write may take only part of the bytes; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    flushed_ += pending_.size();
    pending_.clear();
}

void ZipWriter::finish()
{
    drain();
    const std::uint64_t directoryOffset = flushed_ + pending_.size();
    const std::uint64_t directorySize = central_.size();
    if (directoryOffset + directorySize >= zf::kMax32)
        tooLarge(path_);
    pending_ += central_;
    // More entries than the end record counts: the zip64 end record and its locator hold them.
    const bool zip64 = entries_ >= zf::kMax16;
    if (zip64) {
        const std::uint64_t record = directoryOffset + directorySize;
        zf::put(pending_, zf::kZip64EndRecord, 4);
        // The record's size field leaves out the signature and itself, 4 + 8 bytes, so it reads
        // 44.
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
    // The value 65535 in the plain end record tells readers to take the count from the zip64
    // record.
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
    // Given up before closing, so that the destructor does not close the same descriptor again if
    // this close fails.
    fd_ = -1;
    errno = 0;
    if (::close(fd) != 0) {
        const int error = errno != 0 ? errno : EIO;
        throw Poco::WriteFileException(path_, std::strerror(error), error);
    }
}

} // namespace server
} // namespace quibel
