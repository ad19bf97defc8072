/*
 * Builds and takes apart whole archives in memory, touching the disk once per call. Writing
 * appends each entry's local header and data to one buffer while a second buffer collects the
 * matching directory headers; the directory and its end record then go behind the data. Reading
 * runs the other way: from the end record to the directory, and from each directory header to its
 * data. Both directions share the little-endian helpers and the raw deflate pair, and failures
 * surface as std::runtime_error.
 */
#pragma once
// A zip archive written and read with zlib alone, as the floors of the project benchmarks: no
// stream layers, no zip library between the bytes and deflate, so a floor never shares the
// costs of the code it judges. Writes what any unzip reads (deflated files, stored folders);
// reads what it writes and what the product writes (no zip64, no encryption).

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace vesk::bench::zlibzip {

namespace detail {

// Low byte first, higher bits dropped: put32 of 0x04034b50 comes out as 50 4b 03 04, the "PK" mark
// of a local header.
inline void put16(std::string& out, unsigned v)
{
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}

inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// The bounds check here also covers get32, so a truncated archive throws instead of reading past
// the buffer. The step through uint8_t keeps a byte such as 0xFF from being sign-extended into the
// upper bits.
inline std::uint32_t get16(const std::string& in, std::size_t at)
{
    if (at + 2 > in.size())
        throw std::runtime_error("the archive ends early");
    return std::uint32_t(std::uint8_t(in[at])) | std::uint32_t(std::uint8_t(in[at + 1])) << 8;
}

inline std::uint32_t get32(const std::string& in, std::size_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

// Raw deflate (no zlib header), as zip entries hold it.
inline std::string deflateRaw(const std::string& bytes, int level)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound needs the initialised stream. With room for the worst case, a single Z_FINISH
    // call must reach Z_STREAM_END, so any other result is an error.
    std::string out(deflateBound(&z, uLong(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Released before the result is tested, so the throw below leaks no zlib state.
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

// unpacked must be the exact size: a longer stream cannot finish in the buffer, a shorter one
// leaves total_out below it, and both throw.
inline std::string inflateRaw(const char* data, std::size_t size, std::size_t unpacked)
{
    std::string out(unpacked, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (result != Z_STREAM_END || z.total_out != unpacked)
        throw std::runtime_error("inflate failed");
    return out;
}

} // namespace detail

// The entries (a name ending in '/' is a folder) deflated at level into archive, written with
// one write and made durable with one fsync.
inline void write(const std::map<std::string, std::string>& entries, const std::string& archive, int level)
{
    using namespace detail;
    std::string out;
    std::string central;
    std::uint16_t count = 0;
    const unsigned dosTime = 0;
    const unsigned dosDate = (1u << 5) | 1u; // 1980-01-01
    // The map's order puts a folder "a/" ahead of "a/b", its contents.
    for (const auto& [name, bytes] : entries) {
        const bool folder = !name.empty() && name.back() == '/';
        const std::string packed = folder ? std::string() : deflateRaw(bytes, level);
        const std::uint32_t crc = folder ? 0 : std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                                   uInt(bytes.size())));
        // Taken before the local header is appended, since the directory must point at that
        // header's first byte.
        const std::uint32_t offset = std::uint32_t(out.size());
        // Both headers share the fields from the version needed to the extra length. The
        // directory's adds its own before and after them, giving 46 fixed bytes against the local
        // 30, the sizes read() steps by.
        const auto header = [&](std::string& h, bool isCentral) {
            put32(h, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                put16(h, 20);
            put16(h, 20);
            put16(h, 0);
            put16(h, folder ? 0 : 8);
            put16(h, dosTime);
            put16(h, dosDate);
            put32(h, crc);
            put32(h, std::uint32_t(packed.size()));
            put32(h, std::uint32_t(folder ? 0 : bytes.size()));
            put16(h, unsigned(name.size()));
            put16(h, 0);
            if (isCentral) {
                put16(h, 0);
                put16(h, 0);
                put16(h, 0);
                put32(h, folder ? 0x10 : 0);
                put32(h, offset);
            }
            h += name;
        };
        header(out, false);
        out += packed;
        header(central, true);
        ++count;
    }
    const std::uint32_t centralOffset = std::uint32_t(out.size());
    out += central;
    // The end record: 22 bytes without a comment, the entry count held twice (this disk, whole
    // archive).
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, std::uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);

    const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + archive);
    std::size_t written = 0;
    // write may take fewer bytes than asked, so it goes on from where it stopped; an error leaves
    // written short, which the check below turns into a throw.
    while (written < out.size()) {
        const ssize_t n = ::write(fd, out.data() + written, out.size() - written);
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    const bool synced = written == out.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw std::runtime_error("cannot write " + archive);
}

// Every entry of archive with its bytes (a folder's none), read into memory.
inline std::map<std::string, std::string> read(const std::string& archive)
{
    using namespace detail;
    std::ifstream file(archive, std::ios::binary);
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and ends here too.
    if (in.size() < 22)
        throw std::runtime_error("not a zip archive: " + archive);
    std::size_t end = in.size() - 22;
    // Searches backwards because an archive comment may follow the record: with one of 10 bytes,
    // the mark is found after ten steps.
    while (get32(in, end) != 0x06054b50) {
        if (end == 0)
            throw std::runtime_error("no end of the central directory in " + archive);
        --end;
    }
    const std::uint32_t count = get16(in, end + 10);
    std::size_t at = get32(in, end + 16);
    std::map<std::string, std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (get32(in, at) != 0x02014b50)
            throw std::runtime_error("a damaged central directory in " + archive);
        const std::uint32_t method = get16(in, at + 10);
        const std::uint32_t packed = get32(in, at + 20);
        const std::uint32_t unpacked = get32(in, at + 24);
        const std::uint32_t nameLength = get16(in, at + 28);
        const std::uint32_t extra = get16(in, at + 30);
        const std::uint32_t comment = get16(in, at + 32);
        const std::uint32_t local = get32(in, at + 42);
        const std::string name = in.substr(at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        // Name and extra lengths come from the local header, whose extra field may differ from the
        // directory's. A 5-byte name and 28 extra bytes put the data 63 bytes after local.
        const std::size_t data = local + 30 + get16(in, local + 26) + get16(in, local + 28);
        if (data + packed > in.size())
            throw std::runtime_error("an entry past the end of " + archive);
        // A name listed twice keeps the bytes of its last entry.
        std::string& bytes = entries[name];
        if (method == 8)
            bytes = inflateRaw(in.data() + data, packed, unpacked);
        else
            bytes.assign(in, data, packed);
    }
    return entries;
}

} // namespace vesk::bench::zlibzip
