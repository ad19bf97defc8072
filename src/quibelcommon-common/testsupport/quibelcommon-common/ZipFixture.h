#pragma once

// Writes zip archives byte by byte, so a test or a fuzz seed can hold what no zip tool makes:
// names a tool refuses, headers that lie about sizes, and entries that inflate a thousandfold.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zipfixture {

inline void put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// One entry: either `content` stored as it is, or `repeatCount` copies of `repeatByte`
// deflated (never held unpacked in memory), between `prefix` and `suffix` when given; with a
// `repeatText`, `repeatCount` copies of that text instead of the byte. `declaredSize` is what
// the headers claim the entry unpacks to; by default the truth.
struct Entry {
    std::string name;
    std::string content;
    std::uint64_t repeatCount = 0;
    char repeatByte = ' ';
    std::optional<std::uint32_t> declaredSize;
    std::string repeatText = {};
    std::string prefix = {};
    std::string suffix = {};
    // The content deflated rather than stored.
    bool deflate = false;
};

inline Entry stored(std::string name, std::string content)
{
    return Entry{std::move(name), std::move(content), 0, ' ', std::nullopt};
}

inline Entry repeated(std::string name, std::uint64_t count, char byte = ' ')
{
    return Entry{std::move(name), {}, count, byte, std::nullopt};
}

// prefix, then count copies of text, then suffix: a document of millions of values in a few
// hundred kilobytes.
inline Entry framedRepeat(std::string name, std::string prefix, std::string text, std::uint64_t count,
                          std::string suffix)
{
    Entry e{std::move(name), {}, count, ' ', std::nullopt};
    e.repeatText = std::move(text);
    e.prefix = std::move(prefix);
    e.suffix = std::move(suffix);
    return e;
}

namespace detail {

constexpr std::uint32_t kChunk = 1u << 20;

// Each chunk goes through a fresh raw deflate stream ending in a full flush: the same bytes for
// every chunk, and concatenated chunks plus a final block are one valid stream. A chunk holds
// whole copies of the repeated text; the prefix and the suffix are chunks of their own.
inline std::string deflated(const std::string& in, int flush, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string source = in;
    std::string out(deflateBound(&z, static_cast<uLong>(source.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(source.data());
    z.avail_in = static_cast<uInt>(source.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (rc == Z_STREAM_ERROR || z.avail_in != 0)
        throw std::runtime_error("deflate failed");
    return out;
}

inline uLong crcOf(const std::string& bytes)
{
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

inline std::string deflatedRepeat(const Entry& e, std::uint32_t& crc, std::uint64_t& size)
{
    const std::string unit = e.repeatText.empty() ? std::string(1, e.repeatByte) : e.repeatText;
    // Runs of one byte are what run-length matching is for; longer texts need back references.
    const int strategy = unit.size() == 1 ? Z_RLE : Z_DEFAULT_STRATEGY;
    const std::uint64_t perChunk = kChunk / unit.size();
    std::string chunk;
    for (std::uint64_t i = 0; i < perChunk; ++i)
        chunk += unit;
    std::string stream = e.prefix.empty() ? std::string() : deflated(e.prefix, Z_FULL_FLUSH, strategy);
    uLong running = crcOf(e.prefix);
    const std::string whole = e.repeatCount >= perChunk ? deflated(chunk, Z_FULL_FLUSH, strategy) : std::string();
    const uLong chunkCrc = crcOf(chunk);
    std::uint64_t left = e.repeatCount;
    for (; left >= perChunk; left -= perChunk) {
        stream += whole;
        running = crc32_combine(running, chunkCrc, static_cast<z_off_t>(chunk.size()));
    }
    std::string tail;
    for (std::uint64_t i = 0; i < left; ++i)
        tail += unit;
    tail += e.suffix;
    stream += deflated(tail, Z_FINISH, strategy);
    running = crc32_combine(running, crcOf(tail), static_cast<z_off_t>(tail.size()));
    crc = static_cast<std::uint32_t>(running);
    size = e.prefix.size() + e.repeatCount * unit.size() + e.suffix.size();
    return stream;
}

} // namespace detail

inline std::string archive(const std::vector<Entry>& entries)
{
    std::string out;
    std::string directory;
    for (const Entry& e : entries) {
        std::uint32_t crc = 0;
        std::string data;
        std::uint16_t method = 0;
        std::uint64_t size = e.content.size();
        if (e.repeatCount > 0) {
            data = detail::deflatedRepeat(e, crc, size);
            method = 8;
        } else if (e.deflate) {
            data = detail::deflated(e.content, Z_FINISH, Z_DEFAULT_STRATEGY);
            crc = static_cast<std::uint32_t>(detail::crcOf(e.content));
            method = 8;
        } else {
            data = e.content;
            crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        }
        if (size > 0xfffffffeu)
            throw std::invalid_argument("zip fixture writes no zip64 entries");
        const std::uint32_t declared = e.declaredSize ? *e.declaredSize : static_cast<std::uint32_t>(size);
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto compressed = static_cast<std::uint32_t>(data.size());
        const auto common = [&](std::string& to) {
            put16(to, 20);     // version needed
            put16(to, 0);      // flags
            put16(to, method);
            put16(to, 0);      // time
            put16(to, 0x21);   // date
            put32(to, crc);
            put32(to, compressed);
            put32(to, declared);
            put16(to, static_cast<std::uint16_t>(e.name.size()));
            put16(to, 0);      // extra field
        };
        put32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        common(directory);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += e.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Entries as (name, content) pairs, each deflated whole: a small archive of a changed project.
inline std::string deflatedZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<Entry> all;
    for (const auto& [name, content] : entries) {
        all.push_back(stored(name, content));
        all.back().deflate = true;
    }
    return archive(all);
}

// Stored entries as (name, content) pairs.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<Entry> all;
    for (const auto& [name, content] : entries)
        all.push_back(stored(name, content));
    return archive(all);
}

} // namespace zipfixture
