/*
 * Turns numbers and byte runs into big-endian wire form and back, whatever the host byte order.
 * The writer appends to its output vector. The reader moves a position towards an end, and each
 * read either succeeds whole or returns false with the position unmoved.
 */
#include <aes70/OcaMarshal.h>

#include <cstring>

IOcaWriter::~IOcaWriter() = default;
IOcaReader::~IOcaReader() = default;
IOcaMarshal::~IOcaMarshal() = default;

namespace {
template <typename U>
void putBigEndian(std::vector<std::uint8_t>& out, U value)
{
    // The shift is signed so that it can drop below zero and end the loop. A 16-bit 0x1234 takes
    // shifts 8 and 0, giving 0x12, 0x34.
    for (int shift = (sizeof(U) - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

template <typename U>
bool getBigEndian(const std::uint8_t*& pos, const std::uint8_t* end, U& value)
{
    if (static_cast<std::size_t>(end - pos) < sizeof(U))
        return false;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        v = static_cast<U>((v << 8) | pos[i]);
    // Position and value change only after the length check, so a short read leaves both as they
    // were.
    pos += sizeof(U);
    value = v;
    return true;
}
} // namespace

void Ocp1Writer::WriteUint8(std::uint8_t value) { m_out.push_back(value); }
void Ocp1Writer::WriteUint16(std::uint16_t value) { putBigEndian(m_out, value); }
void Ocp1Writer::WriteUint32(std::uint32_t value) { putBigEndian(m_out, value); }
void Ocp1Writer::WriteUint64(std::uint64_t value) { putBigEndian(m_out, value); }
void Ocp1Writer::WriteFloat32(float value)
{
    // Copying the bits avoids the aliasing breach of a pointer cast.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putBigEndian(m_out, bits);
}
void Ocp1Writer::WriteFloat64(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putBigEndian(m_out, bits);
}
void Ocp1Writer::WriteBytes(const std::uint8_t* bytes, std::uint32_t count)
{
    if (count)
        m_out.insert(m_out.end(), bytes, bytes + count);
}

bool Ocp1Reader::ReadUint8(std::uint8_t& value) { return getBigEndian(m_pos, m_end, value); }
bool Ocp1Reader::ReadUint16(std::uint16_t& value) { return getBigEndian(m_pos, m_end, value); }
bool Ocp1Reader::ReadUint32(std::uint32_t& value) { return getBigEndian(m_pos, m_end, value); }
bool Ocp1Reader::ReadUint64(std::uint64_t& value) { return getBigEndian(m_pos, m_end, value); }
bool Ocp1Reader::ReadFloat32(float& value)
{
    std::uint32_t bits = 0;
    if (!getBigEndian(m_pos, m_end, bits))
        return false;
    std::memcpy(&value, &bits, sizeof bits);
    return true;
}
bool Ocp1Reader::ReadFloat64(double& value)
{
    std::uint64_t bits = 0;
    if (!getBigEndian(m_pos, m_end, bits))
        return false;
    std::memcpy(&value, &bits, sizeof bits);
    return true;
}
bool Ocp1Reader::ReadBytes(std::uint8_t* bytes, std::uint32_t count)
{
    if (Remaining() < count)
        return false;
    // With a count of zero the pointers may be null, which memcpy does not permit.
    if (count)
        std::memcpy(bytes, m_pos, count);
    m_pos += count;
    return true;
}
