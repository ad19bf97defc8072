/*
 * Builds the whole archive in memory as one string. put16 and put32 append numbers with the low
 * byte first, and storedZip walks the entries once, growing the archive and its directory side by
 * side, then joins the two and closes with the end record. Names are copied in unchecked, so "../"
 * and absolute paths arrive as given.
 */
#pragma once

// Writes a zip archive byte by byte (stored entries), so a test can make names no zip tool would.

#include <Poco/Checksum.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zipfixture {

inline void put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// The low half goes first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void put32(std::string& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Entries as (name, content) pairs.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string archive;
    std::string directory;
    for (const auto& [name, content] : entries) {
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(content.data(), static_cast<unsigned>(content.size()));
        // Read before this entry's header is appended, so it marks where that header starts: 0 for
        // the first entry, and 33 for the second if the first is ("a", "xy"), from 30 header
        // bytes, 1 of name and 2 of content.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const auto size = static_cast<std::uint32_t>(content.size());
        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, 0x21);
        put32(archive, crc.checksum());
        // Written twice because a stored entry's packed and unpacked sizes are the same.
        put32(archive, size);
        put32(archive, size);
        put16(archive, static_cast<std::uint16_t>(name.size()));
        put16(archive, 0);
        archive += name;
        archive += content;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc.checksum());
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<std::uint16_t>(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Must be taken before the directory is appended, or the end record would point past it.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint16_t>(entries.size()));
    put16(archive, static_cast<std::uint16_t>(entries.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

} // namespace zipfixture
