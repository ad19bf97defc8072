#pragma once
// Reads a finished FlatBuffers buffer by hand: the root table, its vtable entries at 4 + 2k and
// what they point to, bounds-checked, without the generated accessors or the beans' readers.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace payloadtest {

class RawTable {
public:
    explicit RawTable(const QByteArray& buffer)
        : m_buffer(buffer)
    {
        m_table = read<std::uint32_t>(0);
        m_vtable = m_table - read<std::int32_t>(m_table);
    }

    std::size_t vtableSize() const { return read<std::uint16_t>(m_vtable); }
    // Zero when the vtable does not reach the field or its entry is not set.
    std::size_t entry(std::size_t field) const
    {
        const std::size_t at = 4 + 2 * field;
        return at < vtableSize() ? read<std::uint16_t>(m_vtable + at) : 0;
    }
    bool present(std::size_t field) const { return entry(field) != 0; }
    // The fields present, for comparing against a list.
    QList<int> presentFields(int upTo) const
    {
        QList<int> out;
        for (int k = 0; k < upTo; ++k)
            if (present(static_cast<std::size_t>(k)))
                out << k;
        return out;
    }

    QByteArray scalar(std::size_t field, std::size_t width) const
    {
        return bytes(fieldAt(field), width);
    }
    QByteArray string(std::size_t field) const { return stringAt(target(fieldAt(field))); }
    QList<QByteArray> strings(std::size_t field) const
    {
        QList<QByteArray> out;
        const std::size_t vector = target(fieldAt(field));
        for (std::uint32_t i = 0; i < read<std::uint32_t>(vector); ++i) {
            const std::size_t element = vector + 4 + 4 * i;
            out << stringAt(target(element));
        }
        return out;
    }
    // The elements of a vector of width-byte scalars, each as its bytes.
    QList<QByteArray> elements(std::size_t field, std::size_t width) const
    {
        QList<QByteArray> out;
        const std::size_t vector = target(fieldAt(field));
        for (std::uint32_t i = 0; i < read<std::uint32_t>(vector); ++i)
            out << bytes(vector + 4 + width * i, width);
        return out;
    }

private:
    std::size_t fieldAt(std::size_t field) const
    {
        if (!present(field))
            throw std::out_of_range("field absent");
        return m_table + entry(field);
    }
    std::size_t target(std::size_t at) const { return at + read<std::uint32_t>(at); }
    QByteArray bytes(std::size_t at, std::size_t n) const
    {
        if (at + n > static_cast<std::size_t>(m_buffer.size()))
            throw std::out_of_range("read past the buffer");
        return m_buffer.mid(static_cast<int>(at), static_cast<int>(n));
    }
    template <typename T>
    T read(std::size_t at) const
    {
        const QByteArray raw = bytes(at, sizeof(T));
        T value;
        std::memcpy(&value, raw.constData(), sizeof(T));
        return value;
    }
    QByteArray stringAt(std::size_t at) const
    {
        const auto length = read<std::uint32_t>(at);
        if (bytes(at + 4 + length, 1) != QByteArray(1, '\0'))
            throw std::out_of_range("string without its terminating zero");
        return bytes(at + 4, length);
    }

    QByteArray m_buffer;
    std::size_t m_table = 0;
    std::size_t m_vtable = 0;
};

} // namespace payloadtest
