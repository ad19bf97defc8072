#pragma once

// The records of a zip archive that the archive reader and writer share: little-endian fields
// at fixed offsets from each record's signature.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quibel {
namespace server {
namespace zipformat {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kUtf8Names = 0x0800;

// Past these the plain records cannot hold a value: the zip64 records take over.
constexpr std::uint32_t kMax32 = 0xffffffff;
constexpr std::uint16_t kMax16 = 0xffff;

inline void put(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i, value >>= 8)
        out += static_cast<char>(value & 0xff);
}

inline void putAt(std::string& out, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i, value >>= 8)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
}

inline std::uint64_t get(const char* at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

} // namespace zipformat
} // namespace server
} // namespace quibel
