/*
 * Converts the basic protocol types to and from their wire form and to readable text. Strings,
 * blobs and bit strings share one layout, a 16-bit count followed by data, but the count means
 * code points, bytes and bits respectively. Each Unmarshal decodes into locals and assigns the
 * members last, so a failed read keeps the old value although the reader may have advanced.
 */
#include <aes70/OcaTypes.h>

#include <sstream>

std::string ValueToString(OcaStatus status)
{
    // The position in the table is the numeric status, so the order must match the enum: 0 gives
    // "OK" and 3 gives "Locked".
    static const char* const names[] = {"OK",
                                        "ProtocolVersionError",
                                        "DeviceError",
                                        "Locked",
                                        "BadFormat",
                                        "BadONo",
                                        "ParameterError",
                                        "ParameterOutOfRange",
                                        "NotImplemented",
                                        "InvalidRequest",
                                        "ProcessingFailed",
                                        "BadMethod",
                                        "PartiallySucceeded",
                                        "Timeout",
                                        "BufferOverflow"};
    const auto index = static_cast<std::size_t>(status);
    if (index < sizeof names / sizeof names[0])
        return names[index];
    // A status received from a device can lie outside the table; 15, for example, is printed as
    // "15".
    return std::to_string(index);
}

namespace {
// Bytes of the first count UTF-8 code points, or npos when the text is shorter.
std::size_t utf8BytesOfCodePoints(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos >= size)
            return std::string::npos;
        // The lead byte alone gives the length of the sequence; continuation bytes are not
        // checked. For 43 C3 A9 and a count of 2, the position goes from 0 to 1 to 3, so the
        // result is 3.
        const std::uint8_t lead = data[pos];
        std::size_t len = 1;
        if (lead >= 0xF0)
            len = 4;
        else if (lead >= 0xE0)
            len = 3;
        else if (lead >= 0xC0)
            len = 2;
        // A sequence cut off by the end of the data counts as too short.
        if (pos + len > size)
            return std::string::npos;
        pos += len;
    }
    return pos;
}

std::size_t utf8CodePoints(const std::string& s)
{
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count as
    // one code point.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

void OcaString::Marshal(IOcaWriter& writer) const
{
    // The prefix holds code points, not bytes: C3 A9 is written as count 1 followed by two bytes.
    writer.WriteUint16(static_cast<std::uint16_t>(utf8CodePoints(m_value)));
    writer.WriteBytes(reinterpret_cast<const std::uint8_t*>(m_value.data()),
                      static_cast<std::uint32_t>(m_value.size()));
}

bool OcaString::Unmarshal(IOcaReader& reader)
{
    std::uint16_t count = 0;
    if (!reader.ReadUint16(count))
        return false;
    // The byte length follows from the code points, so peek at what remains.
    auto* r = dynamic_cast<Ocp1Reader*>(&reader);
    if (r) {
        // Measuring does not move the reader. The result never exceeds what remains, so the
        // ReadBytes below has enough data.
        const std::size_t bytes = utf8BytesOfCodePoints(r->Position(), r->Remaining(), count);
        if (bytes == std::string::npos)
            return false;
        std::string value(bytes, '\0');
        reader.ReadBytes(reinterpret_cast<std::uint8_t*>(value.data()), static_cast<std::uint32_t>(bytes));
        m_value = std::move(value);
        return true;
    }
    // Other readers: read one code point at a time.
    std::string value;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t lead = 0;
        if (!reader.ReadUint8(lead))
            return false;
        value.push_back(static_cast<char>(lead));
        // The number of bytes still to come follows from the lead byte: 0xE2 needs two more, plain
        // ASCII none.
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        for (int k = 0; k < more; ++k) {
            std::uint8_t c = 0;
            if (!reader.ReadUint8(c))
                return false;
            value.push_back(static_cast<char>(c));
        }
    }
    m_value = std::move(value);
    return true;
}

std::uint32_t OcaString::GetSize(const IOcaWriter& writer) const
{
    // This counts the stored bytes rather than the code points, in line with what Marshal writes.
    return writer.GetSizeUint16() + writer.GetSizeBytes(static_cast<std::uint32_t>(m_value.size()));
}

void OcaBlob::Marshal(IOcaWriter& writer) const
{
    writer.WriteUint16(static_cast<std::uint16_t>(m_bytes.size()));
    writer.WriteBytes(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
}

bool OcaBlob::Unmarshal(IOcaReader& reader)
{
    std::uint16_t length = 0;
    // Checking the remaining bytes first avoids allocating for a length the data cannot fill, and
    // ensures that the read below succeeds.
    if (!reader.ReadUint16(length) || reader.Remaining() < length)
        return false;
    std::vector<std::uint8_t> bytes(length);
    reader.ReadBytes(bytes.data(), length);
    m_bytes = std::move(bytes);
    return true;
}

std::uint32_t OcaBlob::GetSize(const IOcaWriter& writer) const
{
    return writer.GetSizeUint16() + writer.GetSizeBytes(static_cast<std::uint32_t>(m_bytes.size()));
}

std::string OcaBlob::ToString() const { return "size: " + std::to_string(m_bytes.size()); }

OcaBitstring::OcaBitstring(OcaUint16 nrBits, std::vector<OcaUint8> bytes) : m_nrBits(nrBits), m_bytes(std::move(bytes))
{
    // Rounds up to whole bytes, so 9 bits need 2. Resizing pads with zeros or cuts the excess,
    // which keeps each index below m_nrBits inside the vector for GetBit.
    m_bytes.resize((nrBits + 7u) / 8u, 0);
}

bool OcaBitstring::GetBit(OcaUint16 index) const
{
    if (index >= m_nrBits)
        return false;
    // Bit 0 is the highest bit of the first byte. Index 10 selects byte 1 with mask 0x20.
    return (m_bytes[index / 8u] & (0x80u >> (index % 8u))) != 0;
}

void OcaBitstring::Marshal(IOcaWriter& writer) const
{
    writer.WriteUint16(m_nrBits);
    writer.WriteBytes(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
}

bool OcaBitstring::Unmarshal(IOcaReader& reader)
{
    std::uint16_t nrBits = 0;
    if (!reader.ReadUint16(nrBits))
        return false;
    // The same rounding as in the constructor, so the size still fits the bit count after
    // decoding.
    const std::uint32_t count = (nrBits + 7u) / 8u;
    if (reader.Remaining() < count)
        return false;
    std::vector<std::uint8_t> bytes(count);
    reader.ReadBytes(bytes.data(), count);
    m_nrBits = nrBits;
    m_bytes = std::move(bytes);
    return true;
}

std::uint32_t OcaBitstring::GetSize(const IOcaWriter& writer) const
{
    return writer.GetSizeUint16() + writer.GetSizeBytes(static_cast<std::uint32_t>(m_bytes.size()));
}

std::string OcaBitstring::ToString() const
{
    std::string s;
    for (OcaUint16 i = 0; i < m_nrBits; ++i)
        s.push_back(GetBit(i) ? '1' : '0');
    return s;
}

std::string OcaClassID::ToString() const
{
    std::ostringstream s;
    // The separator goes before each field but the first: 1, 2, 3 becomes "1.2.3", and no fields
    // give an empty string.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        s << (i ? "." : "") << m_fields[i];
    return s.str();
}

OcaUint32 OcaModelGUID::GetManufacturerCode() const
{
    const auto& b = MfrCode.GetBytes();
    // Most significant byte first: 01 02 03 gives 0x010203.
    return (OcaUint32(b[0]) << 16) | (OcaUint32(b[1]) << 8) | b[2];
}

OcaUint32 OcaModelGUID::GetModelCode() const
{
    const auto& b = ModelCode.GetBytes();
    // Each byte is widened before the shift, since a byte promoted to int could run into the sign
    // bit when shifted by 24.
    return (OcaUint32(b[0]) << 24) | (OcaUint32(b[1]) << 16) | (OcaUint32(b[2]) << 8) | b[3];
}

std::string OcaModelDescription::ToString() const
{
    return Manufacturer.GetString() + " " + Name.GetString() + " " + Version.GetString();
}
