#include <quibeldevices-vanto/OcaBigBlob.h>

#include <cstring>

OcaBigBlob::OcaBigBlob(std::uint32_t length, const std::uint8_t* bytes)
{
    if (length == 0 || !bytes)
        return;
    m_bytes = new std::uint8_t[length];
    std::memcpy(m_bytes, bytes, length);
    m_length = length;
}

OcaBigBlob::OcaBigBlob(const OcaBigBlob& other) : OcaBigBlob(other.m_length, other.m_bytes) {}

OcaBigBlob& OcaBigBlob::operator=(const OcaBigBlob& other)
{
    if (this != &other) {
        OcaBigBlob copy(other);
        std::swap(m_length, copy.m_length);
        std::swap(m_bytes, copy.m_bytes);
    }
    return *this;
}

OcaBigBlob::~OcaBigBlob() { clear(); }

void OcaBigBlob::clear()
{
    delete[] m_bytes;
    m_bytes = nullptr;
    m_length = 0;
}

void OcaBigBlob::Marshal(IOcaWriter& writer) const
{
    writer.WriteUint32(m_length);
    writer.WriteBytes(m_bytes, m_length);
}

bool OcaBigBlob::Unmarshal(IOcaReader& reader)
{
    clear();
    std::uint32_t length = 0;
    if (!reader.ReadUint32(length))
        return false;
    // A peer's length must not make us allocate what it never sends.
    if (length > reader.Remaining())
        return false;
    if (length == 0)
        return true;
    auto* bytes = new std::uint8_t[length];
    if (!reader.ReadBytes(bytes, length)) {
        delete[] bytes;
        return false;
    }
    m_bytes = bytes;
    m_length = length;
    return true;
}

std::uint32_t OcaBigBlob::GetSize(const IOcaWriter& writer) const
{
    return writer.GetSizeUint32() + writer.GetSizeBytes(m_length);
}

std::string OcaBigBlob::ToString() const { return "size: " + std::to_string(m_length); }

bool OcaBigBlob::operator==(const OcaBigBlob& other) const
{
    return m_length == other.m_length && (m_length == 0 || std::memcmp(m_bytes, other.m_bytes, m_length) == 0);
}
