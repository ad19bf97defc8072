/*
 * Reads a zip archive through its central directory and unpacks its entries to disk, into memory,
 * or some to each. The constructor parses the directory into a State and records whatever is wrong
 * with the archive as a refusal instead of throwing it. Listing names and reading one entry need
 * only a parsed directory; declared sizes and unpacking need an archive without a refusal. Each
 * file entry's data goes through one inflate routine, which checks it against the local header,
 * the declared size and the CRC. The const methods still change the shared State (stream position,
 * in-memory image), so one index must not serve two callers at the same time.
 */
#include <quibelserver-common/HostInterface.h>

#include "RelativeName.h"
#include "ZipFormat.h"

#include <quibelcommon-common/RegularFile.h>

#include <Poco/Exception.h>

#include <boost/filesystem.hpp>

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <set>
#include <thread>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace zf = zipformat;

namespace {

// Far above a project's index (some hundred bytes an entry), far below what would strain memory.
constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t(64) << 20;
// Size of each of an Inflater's two buffers, and so the most that one read of packed data or one
// output step handles.
constexpr std::size_t kChunk = 65536;
// An unpack into memory inflates on a few threads once the packed bytes make it worth their
// start, from a copy of the archive's data of at most this size.
constexpr std::uint64_t kParallelPackedBytes = 64 * 1024;
// Compared with where the entries' data ends, not with the packed sum: a larger archive is
// inflated on the calling thread alone.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t(64) << 20;
// Counts the calling thread too, so at most three helpers are started.
constexpr unsigned kMaxInflaters = 4;

// Memory keys, declared sizes and the duplicate check use this form, so that "a\b" and "a/b" count
// as one name.
std::string forwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// One inflate stream and its buffers for all the entries an unpack reads.
struct Inflater {
    Inflater()
        : in(kChunk), out(kChunk)
    {
        // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
        // header or trailer. When this throws, the destructor does not run, so inflateEnd is not
        // called on a stream that never started.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw std::runtime_error("cannot start inflate");
    }
    ~Inflater() { inflateEnd(&stream); }
    // A copy would share zlib's internal state, and both destructors would end it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream stream{};
    std::vector<char> in;
    std::vector<char> out;
};

// A file written by write(2), so that a failure carries the system's reason.
class OutputFile {
public:
    // An existing file is emptied first; a new one gets mode 0666 less the umask.
    explicit OutputFile(const std::string& path)
        : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
    {
        if (fd_ < 0)
            throw Poco::CreateFileException(path, std::strerror(errno), errno);
    }
    ~OutputFile()
    {
        // Reached with an open descriptor only when close() was not called, as after a failed
        // write; an error here goes unreported.
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t size)
    {
        while (size > 0) {
            // A write that returns 0 sets no errno. Clearing it first makes failed() report EIO
            // then, not the reason of some earlier call.
            errno = 0;
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failed();
            // The kernel may take less than was asked: of 65536 bytes it may write 4096, and the
            // loop goes on with the other 61440.
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void close()
    {
        const int fd = fd_;
        // Given up before ::close, so that the destructor does not close the same number again
        // when this throws; by then it could belong to another file.
        fd_ = -1;
        errno = 0;
        if (::close(fd) != 0)
            failed();
    }

private:
    [[noreturn]] void failed() const
    {
        // Copied before the exception is built, since strerror and allocation may change errno.
        const int error = errno != 0 ? errno : EIO;
        throw Poco::WriteFileException(path_, std::strerror(error), error);
    }

    std::string path_;
    int fd_;
};

} // namespace

// Everything the index knows. Offsets count from the start of the file, and entries keep the order
// of the central directory.
struct ArchiveIndex::State {
    struct Entry {
        std::string name; // as stored
        std::uint64_t offset = 0; // of its local header
        std::uint64_t packed = 0;
        // Only a declaration until inflate() has compared it with what the entry really unpacks
        // to.
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        bool folder = false;
    };

    std::string path;
    std::unique_ptr<quibel::common::RegularFile> file;
    // Where the file's stream stands, to seek only where the entries are not read in order.
    std::uint64_t position = 0;
    // False before the first read and after a short one; the next read then seeks, whatever
    // position says.
    bool positioned = false;
    // The central directory was read: names and entries can be looked up.
    bool indexed = false;
    // Why the archive may not be unpacked; empty when it may.
    std::string refusal;
    // Set only when the archive exceeds a limit on entries, index size or unpacked size, which
    // sets it apart from a damaged one.
    std::string limit;
    // Where the entries' data ends and the central directory starts.
    std::uint64_t dataEnd = 0;
    std::vector<Entry> entries;
    // Files only, by forward-slash name; filled only when nothing is refused.
    std::map<std::string, std::uint64_t> sizes;
    // The archive's data, read whole while the entries are inflated on several threads: then
    // readAt reads from here and touches nothing else.
    const std::string* image = nullptr;

    [[noreturn]] void damaged(const std::string& what) const { throw ArchiveError(path + ": " + what); }

    // Delivers exactly size bytes or throws; there is no partial result for the caller to handle.
    void readAt(std::uint64_t offset, char* to, std::size_t size)
    {
        if (image) {
            // The offset is compared first so that the subtraction cannot wrap. With 100 bytes in
            // the image, 20 bytes at offset 90 are refused because only 10 remain.
            if (offset > image->size() || image->size() - offset < size)
                damaged("not a zip archive or truncated");
            std::memcpy(to, image->data() + offset, size);
            return;
        }
        std::istream& in = file->stream();
        if (!positioned || position != offset) {
            // A read that hit the end leaves the stream in a failed state, in which seekg and read
            // would do nothing.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            position = offset;
        }
        positioned = true;
        in.read(to, static_cast<std::streamsize>(size));
        if (static_cast<std::size_t>(in.gcount()) != size) {
            positioned = false;
            damaged("not a zip archive or truncated");
        }
        position += size;
    }

    void readIndex();
    std::string unsafeEntry() const;
    const Entry* find(const std::string& name) const;
    void inflate(const Entry& entry, Inflater& inflater, const std::function<void(const char*, std::size_t)>& out);
    std::string inflate(const Entry& entry, Inflater& inflater);
    // Each entry's bytes, in the entries' order; throws what the first damaged one met.
    std::vector<std::string> inflateAll(const std::vector<const Entry*>& entries);
};

// The end record (zip64's when the plain one cannot hold the values), then the central
// directory, which must end where the end record starts: a file cut short, or one that merely
// ends like an archive, is refused here.
void ArchiveIndex::State::readIndex()
{
    const std::uint64_t fileSize = file->size();
    if (fileSize < zf::kEndRecordSize)
        damaged("not a zip archive");
    // The end record is 22 bytes, followed by a comment of up to 65535, so it must start within
    // the last 65557 bytes of the file.
    const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, zf::kEndRecordSize + zf::kMax16));
    std::string tail(tailSize, '\0');
    readAt(fileSize - tailSize, tail.data(), tailSize);
    // The search runs backwards from the last place a record fits: in a 100-byte file, from 78
    // down to 0. A match counts only if its comment ends exactly at the end of the file, so a
    // signature that happens to occur inside the comment is normally passed over.
    std::size_t pos = tailSize - zf::kEndRecordSize + 1;
    while (pos-- > 0) {
        if (zf::get(&tail[pos], 4) == zf::kEndRecord && pos + zf::kEndRecordSize + zf::get(&tail[pos + 20], 2) == tailSize)
            break;
    }
    // When nothing matched, the last decrement wrapped pos round from 0 to the largest value,
    // which this test catches.
    if (pos > tailSize)
        damaged("not a zip archive or truncated");
    // From a place in the tail to one in the file: for 100000 bytes the tail starts at 34443, so a
    // record at 65535 in it is at 99978.
    const std::uint64_t endAt = fileSize - tailSize + pos;
    std::uint64_t total = zf::get(&tail[pos + 10], 2);
    std::uint64_t directorySize = zf::get(&tail[pos + 12], 4);
    std::uint64_t directoryOffset = zf::get(&tail[pos + 16], 4);
    std::uint64_t directoryEnd = endAt;
    // A field filled with ones says that the real value is in the zip64 record. Without a zip64
    // locator the plain values stand, as an archive of exactly 65535 entries needs no zip64
    // record.
    const bool zip64 = total == zf::kMax16 || directorySize == zf::kMax32 || directoryOffset == zf::kMax32;
    if (zip64 && endAt >= zf::kZip64LocatorSize + zf::kZip64EndRecordSize) {
        char locator[zf::kZip64LocatorSize];
        readAt(endAt - zf::kZip64LocatorSize, locator, sizeof locator);
        if (zf::get(locator, 4) == zf::kZip64Locator) {
            const std::uint64_t recordAt = zf::get(locator + 8, 8);
            // The size test above keeps this subtraction from wrapping; the record has to fit
            // before its locator.
            if (recordAt > endAt - zf::kZip64LocatorSize - zf::kZip64EndRecordSize)
                damaged("damaged zip archive");
            char record[zf::kZip64EndRecordSize];
            readAt(recordAt, record, sizeof record);
            if (zf::get(record, 4) != zf::kZip64EndRecord)
                damaged("damaged zip archive");
            total = zf::get(record + 32, 8);
            directorySize = zf::get(record + 40, 8);
            directoryOffset = zf::get(record + 48, 8);
            // With zip64 the directory is followed by the zip64 record, so it must end there and
            // not at the plain end record.
            directoryEnd = recordAt;
        }
    }
    const std::string tooMany = "archive holds more than " + std::to_string(HostInterface::kMaxEntries) + " entries";
    // Returns with indexed still false, so names() and read() throw this refusal too.
    if (total > HostInterface::kMaxEntries) {
        limit = tooMany;
        return;
    }
    // The directory must fill the gap exactly: one of 200 bytes at offset 1000 needs its end
    // record at 1200. The order of the tests keeps the subtraction from wrapping.
    if (directoryOffset > directoryEnd || directoryEnd - directoryOffset != directorySize)
        damaged("damaged zip archive");
    // Tested before the buffer is allocated, as the size is only what the file claims.
    if (directorySize > kMaxDirectoryBytes) {
        limit = "archive index takes more than " + std::to_string(kMaxDirectoryBytes >> 20) + " MiB";
        return;
    }
    std::string directory(static_cast<std::size_t>(directorySize), '\0');
    readAt(directoryOffset, directory.data(), directory.size());
    entries.reserve(static_cast<std::size_t>(total));
    // The records are counted as they fill the directory: an end record whose count wrapped
    // round must not hide entries past the limit.
    for (std::size_t at = 0; at < directory.size();) {
        if (entries.size() == HostInterface::kMaxEntries) {
            limit = tooMany;
            return;
        }
        if (directory.size() - at < zf::kCentralHeaderSize || zf::get(&directory[at], 4) != zf::kCentralHeader)
            damaged("damaged zip archive");
        const char* record = &directory[at];
        Entry entry;
        entry.flags = static_cast<std::uint16_t>(zf::get(record + 8, 2));
        entry.method = static_cast<std::uint16_t>(zf::get(record + 10, 2));
        entry.crc = static_cast<std::uint32_t>(zf::get(record + 16, 4));
        entry.packed = zf::get(record + 20, 4);
        entry.size = zf::get(record + 24, 4);
        const auto nameSize = static_cast<std::size_t>(zf::get(record + 28, 2));
        // The name is followed by an extra field and a comment; both are skipped, but their
        // lengths are needed to find the next record.
        const auto rest = nameSize + static_cast<std::size_t>(zf::get(record + 30, 2) + zf::get(record + 32, 2));
        entry.offset = zf::get(record + 42, 4);
        at += zf::kCentralHeaderSize;
        if (directory.size() - at < rest)
            damaged("damaged zip archive");
        entry.name.assign(directory, at, nameSize);
        at += rest;
        // Zip marks a folder only by the separator at the end of its name.
        entry.folder = !entry.name.empty() && isPathSeparator(entry.name.back());
        entries.push_back(std::move(entry));
    }
    if (entries.size() != total)
        damaged("damaged zip archive");
    dataEnd = directoryOffset;
    // Set before the unpacked size is judged: an archive over that limit is refused for unpacking
    // but can still be listed and read entry by entry.
    indexed = true;

    // Stops past the limit, so that no sum wraps.
    std::uint64_t unpacked = 0;
    // One entry adds at most the limit plus one, which is enough to exceed it. The sum is at most
    // the limit before each addition, so it stays below about twice the limit.
    for (auto it = entries.begin(); it != entries.end() && unpacked <= HostInterface::kMaxUnpackedBytes; ++it)
        unpacked += std::min<std::uint64_t>(it->size, HostInterface::kMaxUnpackedBytes + 1);
    if (unpacked > HostInterface::kMaxUnpackedBytes)
        limit = "archive unpacks to more than " + std::to_string(HostInterface::kMaxUnpackedBytes >> 20) + " MiB";
}

// Names that reach outside the folder, methods this reader does not inflate, encryption, and a
// name given twice (which would unpack over itself): each is a refusal.
std::string ArchiveIndex::State::unsafeEntry() const
{
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        // System calls end a path at a NUL, so the file created would have another name than the
        // one checked here.
        if (escapesFolder(entry.name) || entry.name.find('\0') != std::string::npos)
            return path + ": unsafe entry name " + entry.name;
        if (!seen.insert(forwardSlashes(entry.name)).second)
            return path + ": damaged zip archive, " + entry.name + " is in it twice";
        if (entry.method != zf::kStored && entry.method != zf::kDeflated)
            return path + ": " + entry.name + " is packed by compression method " + std::to_string(entry.method) +
                   ", which is not read";
        if ((entry.flags & zf::kEncrypted) != 0)
            return path + ": " + entry.name + " is encrypted";
    }
    return {};
}

// Matches the name as stored, backslashes included, as names() returns it. Of duplicates, which a
// refused archive may hold, the first is found.
const ArchiveIndex::State::Entry* ArchiveIndex::State::find(const std::string& name) const
{
    for (const Entry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Inflates one entry into out, checked against its local header, its declared size (nothing
// past it reaches out) and its CRC.
void ArchiveIndex::State::inflate(const Entry& entry, Inflater& inflater,
                                  const std::function<void(const char*, std::size_t)>& out)
{
    // Entry data must lie before the central directory; the fixed header and the expected name
    // have to fit there before either is read.
    if (entry.offset > dataEnd || dataEnd - entry.offset < zf::kLocalHeaderSize + entry.name.size())
        damaged(entry.name + " lies outside the archive's data");
    char header[zf::kLocalHeaderSize];
    readAt(entry.offset, header, sizeof header);
    const auto nameSize = static_cast<std::size_t>(zf::get(header + 26, 2));
    std::string name(nameSize, '\0');
    // Only a name of the expected length is read, as only that much was checked to lie inside the
    // data. Otherwise the lengths differ and the comparison below fails.
    if (nameSize == entry.name.size())
        readAt(entry.offset + sizeof header, name.data(), nameSize);
    if (zf::get(header, 4) != zf::kLocalHeader || name != entry.name)
        damaged("the local header of " + entry.name + " does not match the central directory");
    // The extra field's length comes from the local header, since it may differ from the one in
    // the central directory. A header at 0 with a 5-character name and 4 extra bytes puts the data
    // at 39.
    std::uint64_t at = entry.offset + sizeof header + nameSize + zf::get(header + 28, 2);
    if (at > dataEnd || dataEnd - at < entry.packed)
        damaged(entry.name + " lies outside the archive's data");

    std::uint64_t left = entry.packed;
    std::uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    const auto emit = [&](const char* data, std::size_t size) {
        // written does not exceed entry.size, so the difference cannot wrap. With 100 declared and
        // 90 written, a piece of 20 is refused before out sees any of it.
        if (size > entry.size - written)
            damaged("entry unpacks past its declared size: " + entry.name);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
        written += size;
        out(data, size);
    };
    // Loads the next piece of packed data into the input buffer, moves past it and returns its
    // size.
    const auto next = [&]() {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, inflater.in.size()));
        readAt(at, inflater.in.data(), size);
        at += size;
        left -= size;
        return size;
    };
    if (entry.method == zf::kStored) {
        while (left > 0) {
            const std::size_t size = next();
            emit(inflater.in.data(), size);
        }
    } else {
        z_stream& z = inflater.stream;
        // The Inflater is reused from entry to entry, also after one that failed midway, so zlib's
        // state and any unread input must be dropped first.
        inflateReset(&z);
        z.avail_in = 0;
        for (int rc = Z_OK; rc != Z_STREAM_END;) {
            if (z.avail_in == 0) {
                if (left == 0)
                    damaged("entry data cut short: " + entry.name);
                z.avail_in = static_cast<uInt>(next());
                z.next_in = reinterpret_cast<Bytef*>(inflater.in.data());
            }
            z.next_out = reinterpret_cast<Bytef*>(inflater.out.data());
            z.avail_out = static_cast<uInt>(inflater.out.size());
            rc = ::inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                damaged("cannot inflate " + entry.name + ": " + (z.msg ? z.msg : "damaged data"));
            // avail_out is the space left over: with 65000 of 65536 left, this round produced 536
            // bytes.
            emit(inflater.out.data(), inflater.out.size() - z.avail_out);
        }
    }
    // emit() catches only too much data; a stream that ends early shows up here.
    if (written != entry.size)
        damaged("entry unpacks short of its declared size: " + entry.name);
    // Known only after the last byte, when out already has all the data. What a caller received
    // counts only once this method returns.
    if (crc != entry.crc)
        damaged("entry fails its CRC check: " + entry.name);
}

// A missing, damaged or unacceptable archive still yields an object; callers must look at
// refusal() or expect the other methods to throw.
ArchiveIndex::ArchiveIndex(const std::string& archive)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.path = archive;
    try {
        s.file = std::make_unique<quibel::common::RegularFile>(archive);
        s.readIndex();
        if (!s.limit.empty()) {
            s.refusal = archive + ": " + s.limit;
            return;
        }
        s.refusal = s.unsafeEntry();
        if (!s.refusal.empty())
            return;
        for (const State::Entry& entry : s.entries)
            if (!entry.folder)
                s.sizes[forwardSlashes(entry.name)] = entry.size;
    } catch (const std::exception& e) {
        // A partly read directory is dropped, so nothing can be looked up in it, and limit is
        // cleared so that damage is not taken for an exceeded limit.
        s.refusal = e.what();
        s.limit.clear();
        s.indexed = false;
        s.entries.clear();
    }
}

// Defaulted here because State is defined only in this file, and destroying it needs the complete
// type.
ArchiveIndex::~ArchiveIndex() = default;
ArchiveIndex::ArchiveIndex(ArchiveIndex&&) noexcept = default;
ArchiveIndex& ArchiveIndex::operator=(ArchiveIndex&&) noexcept = default;

const std::string& ArchiveIndex::path() const
{
    return state_->path;
}

const std::string& ArchiveIndex::refusal() const
{
    return state_->refusal;
}

// Empty for an archive that is refused for any other reason, so a caller can tell too large from
// damaged.
const std::string& ArchiveIndex::limitExceeded() const
{
    return state_->limit;
}

const std::map<std::string, std::uint64_t>& ArchiveIndex::declaredSizes() const
{
    if (!state_->refusal.empty())
        throw ArchiveError(state_->refusal);
    return state_->sizes;
}

std::vector<std::string> ArchiveIndex::names() const
{
    // Tests indexed and not refusal: an archive refused for an entry's name or its unpacked size
    // can still be listed.
    if (!state_->indexed)
        throw ArchiveError(state_->refusal);
    std::vector<std::string> names;
    names.reserve(state_->entries.size());
    for (const State::Entry& entry : state_->entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<char> ArchiveIndex::read(const std::string& name) const
{
    if (!state_->indexed)
        throw ArchiveError(state_->refusal);
    const State::Entry* entry = state_->find(name);
    if (!entry)
        throw std::runtime_error("File does not exist");
    std::vector<char> bytes;
    // Reserves at most 1 MiB on the word of the index; beyond that the buffer grows with data that
    // really came out.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry->size, std::uint64_t(1) << 20)));
    Inflater inflater;
    // A folder gives an empty result without its data being looked at.
    if (!entry->folder)
        state_->inflate(*entry, inflater, [&bytes](const char* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
        });
    return bytes;
}

std::string ArchiveIndex::State::inflate(const Entry& entry, Inflater& inflater)
{
    std::string bytes;
    // What the index declares is not trusted for more than a modest start.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, std::uint64_t(1) << 20)));
    inflate(entry, inflater, [&bytes](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

// The result at each place belongs to the entry at the same place in chosen. Small jobs, single
// files and large archives run on one Inflater here; others are shared between threads.
std::vector<std::string> ArchiveIndex::State::inflateAll(const std::vector<const Entry*>& chosen)
{
    // Sized in advance, so that each thread writes only to the places of the entries it took and
    // no lock is needed.
    std::vector<std::string> bytes(chosen.size());
    std::uint64_t packed = 0;
    for (const Entry* entry : chosen)
        packed += entry->packed;
    // hardware_concurrency may return 0, hence the floor of 1. Eight cores and three files give 3
    // threads; two cores and fifty files give 2.
    const unsigned threads = std::min<unsigned>({kMaxInflaters, std::max(1u, std::thread::hardware_concurrency()),
                                                 static_cast<unsigned>(chosen.size())});
    if (packed < kParallelPackedBytes || threads < 2 || dataEnd > kMaxImageBytes) {
        Inflater inflater;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            bytes[i] = inflate(*chosen[i], inflater);
        return bytes;
    }
    std::string data(static_cast<std::size_t>(dataEnd), '\0');
    // Read from the file while image is still null, on this thread alone; the file's stream and
    // position cannot be shared by the workers.
    readAt(0, data.data(), data.size());
    // Entries are taken in order; each keeps what its inflate threw, and the first is thrown.
    std::vector<std::exception_ptr> failures(chosen.size());
    std::exception_ptr failed;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        try {
            Inflater inflater;
            // fetch_add gives each index to one thread only. A failed entry is noted and the loop
            // goes on, so every entry before it is tried too.
            for (std::size_t i; (i = next.fetch_add(1)) < chosen.size();) {
                try {
                    bytes[i] = inflate(*chosen[i], inflater);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            }
        } catch (...) {
            return std::current_exception(); // no inflater: the others take its share
        }
        return std::exception_ptr();
    };
    // Must be set before the first helper starts, since starting the thread is what makes it
    // visible there.
    image = &data;
    std::vector<std::future<std::exception_ptr>> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t)
            helpers.push_back(std::async(std::launch::async, work));
    } catch (...) {
        // No thread to be had: this one does the rest.
    }
    failed = work();
    // get() comes before the test of failed, so each helper is waited for even after a failure;
    // they all use this method's locals.
    for (auto& helper : helpers)
        if (const std::exception_ptr e = helper.get(); e && !failed)
            failed = e;
    // Cleared only after the helpers have ended, and before data goes out of scope and leaves the
    // pointer dangling.
    image = nullptr;
    // Goes by entry order and not by time, so a damaged archive reports the same entry however the
    // threads were scheduled.
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    // Entries no inflater took, when none could be made at all.
    if (failed && next.load() < chosen.size())
        std::rethrow_exception(failed);
    return bytes;
}

void ArchiveIndex::unpack(const std::string& destination, const std::function<bool(const std::string& name)>& inMemory,
                          HostInterface::MemoryFiles& memory) const
{
    State& s = *state_;
    // This keeps unsafe and duplicate names from reaching the paths built below.
    if (!s.refusal.empty())
        throw ArchiveError(s.refusal);
    // All of an opened project goes into memory: its files are inflated side by side.
    const bool allInMemory = std::all_of(s.entries.begin(), s.entries.end(),
                                         [&inMemory](const State::Entry& entry) { return inMemory(forwardSlashes(entry.name)); });
    // Also true for an archive without entries, which then adds nothing. The destination is not
    // touched on this path.
    if (allInMemory) {
        std::vector<const State::Entry*> files;
        std::vector<std::string> names;
        for (const State::Entry& entry : s.entries) {
            if (entry.folder) {
                // Indexing alone creates the key, with the slash at its end and empty content.
                memory[forwardSlashes(entry.name)];
            } else {
                files.push_back(&entry);
                names.push_back(forwardSlashes(entry.name));
            }
        }
        // Files are added to memory only after all of them have inflated; a damaged one throws
        // before any is stored.
        std::vector<std::string> bytes = s.inflateAll(files);
        for (std::size_t i = 0; i < files.size(); ++i)
            memory[names[i]] = std::move(bytes[i]);
        return;
    }
    // Some entries go to disk, so they are handled one by one in archive order. A failure leaves
    // what was unpacked before it, on disk and in memory.
    Inflater inflater;
    const fs::path folder(destination);
    // Paths compare as strings here: comparing them as paths walks their components.
    std::set<std::string> made;
    // Calls create_directories once for each distinct path, however many files share it.
    const auto makeFolder = [&made](const fs::path& path) {
        if (made.insert(path.string()).second)
            fs::create_directories(path);
    };
    for (const State::Entry& entry : s.entries) {
        const std::string name = forwardSlashes(entry.name);
        // A folder held in memory is its name, '/' and all; the disk gets it with a file.
        if (entry.folder) {
            if (inMemory(name))
                memory[name];
            else
                makeFolder(folder / name.substr(0, name.size() - 1));
            continue;
        }
        const fs::path target = folder / name;
        if (inMemory(name)) {
            memory[name] = s.inflate(entry, inflater);
        } else {
            // An archive need not list a folder before the files in it, or at all.
            makeFolder(target.parent_path());
            OutputFile out(target.string());
            s.inflate(entry, inflater, [&out](const char* data, std::size_t size) { out.write(data, size); });
            // Closed explicitly so that an error reported at this point throws; the destructor
            // would ignore it.
            out.close();
        }
    }
}

} // namespace server
} // namespace quibel
