#pragma once
// What every payload bean does the same way: id texts, strings, lists and scalars written into
// and read out of a FlatBuffers table by field slot, the buffer check and the serialization.
// The bean classes (Beans.h) are generated from the wire schemas and call these per field.

#include <pelko-client/pelko-client_export.h>

#include <flatbuffers/flatbuffers.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <type_traits>

namespace pelko::client::payload {

using StringOffset = flatbuffers::Offset<flatbuffers::String>;
template <typename T>
using VectorOffset = flatbuffers::Offset<flatbuffers::Vector<T>>;
using StringVector = flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>;

// Limits of every received buffer's check.
constexpr flatbuffers::uoffset_t MaxDepth = 64;
constexpr flatbuffers::uoffset_t MaxTables = 1000000;
constexpr std::size_t InitialBufferSize = 1024;

// 36 characters, upper case, no braces; the null uuid is all zeros.
PELKO_CLIENT_EXPORT QByteArray idText(const QUuid& id);
// With or without braces, digits of either case; anything else is the null uuid.
PELKO_CLIENT_EXPORT QUuid parseId(const char* text, std::size_t size);

PELKO_CLIENT_EXPORT StringOffset writeId(flatbuffers::FlatBufferBuilder& builder, const QUuid& id);
PELKO_CLIENT_EXPORT StringOffset writeText(flatbuffers::FlatBufferBuilder& builder, const QString& text);
PELKO_CLIENT_EXPORT VectorOffset<StringOffset> writeIds(flatbuffers::FlatBufferBuilder& builder, const QList<QUuid>& ids);
PELKO_CLIENT_EXPORT VectorOffset<double> writeDoubles(flatbuffers::FlatBufferBuilder& builder, const QList<double>& values);
PELKO_CLIENT_EXPORT VectorOffset<std::uint8_t> writeBytes(flatbuffers::FlatBufferBuilder& builder,
                                                          const QList<quint8>& values);

// A field is present when the table's vtable reaches its slot and the slot is not 0.
inline bool isPresent(const flatbuffers::Table* table, flatbuffers::voffset_t slot)
{
    return table->GetOptionalFieldOffset(slot) != 0;
}

// Readers of a present field; lists append to what the member holds.
PELKO_CLIENT_EXPORT QUuid readId(const flatbuffers::Table* table, flatbuffers::voffset_t slot);
PELKO_CLIENT_EXPORT QString readText(const flatbuffers::Table* table, flatbuffers::voffset_t slot);
PELKO_CLIENT_EXPORT void readIds(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<QUuid>& out);
PELKO_CLIENT_EXPORT void readDoubles(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<double>& out);
PELKO_CLIENT_EXPORT void readBytes(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<quint8>& out);

// Scalars travel in the member's own width; a bool as one byte, 1 or 0, read as true when not 0.
template <typename M>
using WireScalar = std::conditional_t<std::is_same_v<M, bool>, std::uint8_t, M>;

template <typename M>
void addScalar(flatbuffers::FlatBufferBuilder& builder, flatbuffers::voffset_t slot, M value)
{
    static_assert(std::is_arithmetic_v<M>);
    builder.AddElement<WireScalar<M>>(slot, static_cast<WireScalar<M>>(value), WireScalar<M>(0));
}

template <typename M>
M readScalar(const flatbuffers::Table* table, flatbuffers::voffset_t slot)
{
    const auto raw = table->GetField<WireScalar<M>>(slot, WireScalar<M>(0));
    if constexpr (std::is_same_v<M, bool>)
        return raw != 0;
    else
        return raw;
}

inline const flatbuffers::Table* rootTable(const std::uint8_t* buffer)
{
    return flatbuffers::GetRoot<flatbuffers::Table>(buffer);
}

// The generated check of table T over the whole array; no file identifier.
template <typename T>
bool verifyRoot(const QByteArray& bytes)
{
    if (bytes.size() < static_cast<int>(sizeof(flatbuffers::uoffset_t)))
        return false;
    flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()), MaxDepth, MaxTables);
    return verifier.VerifyBuffer<T>(nullptr);
}

// The bytes of a bean's finished buffer, written by its own finish (and so its build).
template <typename Bean>
QByteArray serialize(const Bean& bean)
{
    flatbuffers::FlatBufferBuilder builder(InitialBufferSize);
    // A set field equal to its default is still written.
    builder.ForceDefaults(true);
    bean.finish(builder);
    return QByteArray(reinterpret_cast<const char*>(builder.GetBufferPointer()), static_cast<int>(builder.GetSize()));
}

} // namespace pelko::client::payload
