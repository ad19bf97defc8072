#pragma once
// What the TBX reader targets share: the chunk sizes a chunking byte picks, as a serial port
// hands over what has arrived in pieces.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vesk::fuzz {

class TbxChunks {
public:
    TbxChunks(std::uint8_t seed, std::size_t length) : m_state(seed * 2654435761u + 1), m_length(length) {}
    // 1 to 64 bytes, never past the end.
    std::size_t next(std::size_t at)
    {
        m_state = m_state * 1103515245u + 12345u;
        return std::min<std::size_t>(1 + (m_state >> 16) % 64, m_length - at);
    }

private:
    std::uint32_t m_state;
    std::size_t m_length;
};

} // namespace vesk::fuzz
