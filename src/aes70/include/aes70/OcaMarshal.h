/*
 * Turns typed values into OCP.1 bytes and back. The ocp1 templates pick an encoding at compile
 * time from the type of the value and drive the abstract IOcaWriter or IOcaReader; compound types
 * plug in by deriving from IOcaMarshal. Ocp1Writer appends to a vector owned by the caller, and
 * Ocp1Reader walks a range it does not own. The generic encoding adds no type tags, so both sides
 * must name the same types in the same order, and a list decoder stops at the first read that
 * returns false.
 */
#pragma once
// Big-endian OCP.1 marshalling: the writer and reader interfaces and their byte-buffer forms.

#include <aes70/aes70_export.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class AES70_EXPORT IOcaWriter {
public:
    virtual ~IOcaWriter();
    virtual void WriteUint8(std::uint8_t value) = 0;
    virtual void WriteUint16(std::uint16_t value) = 0;
    virtual void WriteUint32(std::uint32_t value) = 0;
    virtual void WriteUint64(std::uint64_t value) = 0;
    virtual void WriteFloat32(float value) = 0;
    virtual void WriteFloat64(double value) = 0;
    virtual void WriteBytes(const std::uint8_t* bytes, std::uint32_t count) = 0;

    // Wire sizes, for working out a length before anything is written.
    std::uint32_t GetSizeUint8() const { return 1; }
    std::uint32_t GetSizeUint16() const { return 2; }
    std::uint32_t GetSizeUint32() const { return 4; }
    std::uint32_t GetSizeUint64() const { return 8; }
    std::uint32_t GetSizeBytes(std::uint32_t count) const { return count; }
};

class AES70_EXPORT IOcaReader {
public:
    virtual ~IOcaReader();
    // Each read is false when fewer bytes remain than the value needs; nothing is consumed then.
    virtual bool ReadUint8(std::uint8_t& value) = 0;
    virtual bool ReadUint16(std::uint16_t& value) = 0;
    virtual bool ReadUint32(std::uint32_t& value) = 0;
    virtual bool ReadUint64(std::uint64_t& value) = 0;
    virtual bool ReadFloat32(float& value) = 0;
    virtual bool ReadFloat64(double& value) = 0;
    virtual bool ReadBytes(std::uint8_t* bytes, std::uint32_t count) = 0;
    virtual std::uint32_t Remaining() const = 0;
};

// A value that knows its own OCP.1 encoding.
class AES70_EXPORT IOcaMarshal {
public:
    virtual ~IOcaMarshal();
    virtual void Marshal(IOcaWriter& writer) const = 0;
    virtual bool Unmarshal(IOcaReader& reader) = 0;
    // Takes a writer because the sizes of the basic types are its GetSize methods.
    virtual std::uint32_t GetSize(const IOcaWriter& writer) const = 0;
    virtual std::string ToString() const = 0;
};

// Appends to a byte vector.
class AES70_EXPORT Ocp1Writer final : public IOcaWriter {
public:
    explicit Ocp1Writer(std::vector<std::uint8_t>& out) : m_out(out) {}
    void WriteUint8(std::uint8_t value) override;
    void WriteUint16(std::uint16_t value) override;
    void WriteUint32(std::uint32_t value) override;
    void WriteUint64(std::uint64_t value) override;
    void WriteFloat32(float value) override;
    void WriteFloat64(double value) override;
    void WriteBytes(const std::uint8_t* bytes, std::uint32_t count) override;

private:
    std::vector<std::uint8_t>& m_out;
};

// Reads from a byte range that outlives it.
class AES70_EXPORT Ocp1Reader final : public IOcaReader {
public:
    Ocp1Reader(const std::uint8_t* data, std::size_t size) : m_pos(data), m_end(data + size) {}
    // The vector must stay alive and must not grow while the reader is in use, as only pointers
    // into it are kept.
    explicit Ocp1Reader(const std::vector<std::uint8_t>& data) : Ocp1Reader(data.data(), data.size()) {}
    bool ReadUint8(std::uint8_t& value) override;
    bool ReadUint16(std::uint16_t& value) override;
    bool ReadUint32(std::uint32_t& value) override;
    bool ReadUint64(std::uint64_t& value) override;
    bool ReadFloat32(float& value) override;
    bool ReadFloat64(double& value) override;
    bool ReadBytes(std::uint8_t* bytes, std::uint32_t count) override;
    std::uint32_t Remaining() const override { return static_cast<std::uint32_t>(m_end - m_pos); }
    // Points into the caller's buffer at the next unread byte.
    const std::uint8_t* Position() const { return m_pos; }

private:
    const std::uint8_t* m_pos;
    const std::uint8_t* m_end;
};

namespace ocp1 {

// Generic encoders for arithmetic values, enumerations, IOcaMarshal values and lists (u16 count).
template <typename T>
void marshal(IOcaWriter& w, const T& value);
template <typename T>
bool unmarshal(IOcaReader& r, T& value);

template <typename T>
struct IsVector : std::false_type {};
// Matches a vector with any allocator; other standard containers end in the static_assert below.
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
void marshal(IOcaWriter& w, const T& value)
{
    if constexpr (std::is_base_of_v<IOcaMarshal, T>) {
        value.Marshal(w);
    } else if constexpr (std::is_enum_v<T>) {
        // The underlying type sets the width: an enumeration over a one-byte type takes one byte.
        marshal(w, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool counts as integral and make_unsigned rejects it, so this branch has to come before
        // the last one.
        w.WriteUint8(value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, float>) {
        w.WriteFloat32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        w.WriteFloat64(value);
    } else if constexpr (IsVector<T>::value) {
        // An empty list is just the two zero bytes of its count.
        w.WriteUint16(static_cast<std::uint16_t>(value.size()));
        for (const auto& item : value)
            marshal(w, item);
    } else {
        static_assert(std::is_integral_v<T>, "no OCP.1 encoding for this type");
        using U = std::make_unsigned_t<T>;
        // Signed values go out as two's complement: a 16-bit -2 becomes 0xFFFE.
        const U u = static_cast<U>(value);
        if constexpr (sizeof(T) == 1)
            w.WriteUint8(u);
        else if constexpr (sizeof(T) == 2)
            w.WriteUint16(u);
        else if constexpr (sizeof(T) == 4)
            w.WriteUint32(u);
        else
            w.WriteUint64(u);
    }
}

template <typename T>
bool unmarshal(IOcaReader& r, T& value)
{
    if constexpr (std::is_base_of_v<IOcaMarshal, T>) {
        return value.Unmarshal(r);
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!unmarshal(r, raw))
            return false;
        // The number is not checked against the enumerators, so callers can meet a value with no
        // name.
        value = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        std::uint8_t raw = 0;
        if (!r.ReadUint8(raw))
            return false;
        // Any non-zero byte counts as true, though marshal writes only 1.
        value = raw != 0;
        return true;
    } else if constexpr (std::is_same_v<T, float>) {
        return r.ReadFloat32(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return r.ReadFloat64(value);
    } else if constexpr (IsVector<T>::value) {
        std::uint16_t count = 0;
        if (!r.ReadUint16(count))
            return false;
        // Filled apart from value, so a list cut short leaves the caller's old contents alone; the
        // reader, though, has moved past what was already read.
        T items;
        // count is at most 65535, so i reaches it before it could wrap.
        for (std::uint16_t i = 0; i < count; ++i) {
            typename T::value_type item{};
            if (!unmarshal(r, item))
                return false;
            items.push_back(std::move(item));
        }
        value = std::move(items);
        return true;
    } else {
        static_assert(std::is_integral_v<T>, "no OCP.1 encoding for this type");
        using U = std::make_unsigned_t<T>;
        bool ok = false;
        U u = 0;
        if constexpr (sizeof(T) == 1) {
            std::uint8_t raw = 0;
            ok = r.ReadUint8(raw);
            u = raw;
        } else if constexpr (sizeof(T) == 2) {
            std::uint16_t raw = 0;
            ok = r.ReadUint16(raw);
            u = raw;
        } else if constexpr (sizeof(T) == 4) {
            std::uint32_t raw = 0;
            ok = r.ReadUint32(raw);
            u = raw;
        } else {
            std::uint64_t raw = 0;
            ok = r.ReadUint64(raw);
            u = raw;
        }
        // value keeps its old content when the read failed.
        if (ok)
            value = static_cast<T>(u);
        return ok;
    }
}

// One value as a buffer of its own: a std::uint16_t of 0x0102 gives the bytes 01 02.
template <typename T>
std::vector<std::uint8_t> encode(const T& value)
{
    // Declared before the writer, which holds a reference to it.
    std::vector<std::uint8_t> out;
    Ocp1Writer w(out);
    marshal(w, value);
    return out;
}

} // namespace ocp1
