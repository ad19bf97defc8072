/*
 * Translates ids, texts and lists between Qt types and FlatBuffers fields. The write functions
 * store a string or vector in the builder and return its offset, so they have to run before the
 * table that refers to it is started. The read functions take a finished table and a slot, and
 * treat an absent field as a null id, a null text or no elements. Ids travel as upper-case text
 * without braces, while reading also accepts the braced form.
 */
#include <pelko-client/payload/BeanFrame.h>

#include <QLatin1String>

#include <cstring>
#include <vector>

namespace pelko::client::payload {

namespace {

// 32 hexadecimal digits and 4 hyphens; the braced form is 2 longer.
constexpr int IdLength = 36;

const flatbuffers::String* stringAt(const flatbuffers::Table* table, flatbuffers::voffset_t slot)
{
    // Gives null for an absent field, which the callers test for.
    return table->GetPointer<const flatbuffers::String*>(slot);
}

QUuid parseString(const flatbuffers::String* text)
{
    return text ? parseId(text->c_str(), text->size()) : QUuid();
}

} // namespace

QByteArray idText(const QUuid& id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

QUuid parseId(const char* text, std::size_t size)
{
    // Only the two whole forms: QUuid alone would take a longer text by its first characters.
    const bool bare = size == IdLength;
    // The size is compared first, so an empty text is never indexed.
    const bool braced = size == IdLength + 2 && text[0] == '{' && text[size - 1] == '}';
    if (!bare && !braced)
        return QUuid();
    // The size is 36 or 38 here, so the narrowing cast loses nothing. Text of the right length
    // that is no UUID still ends as a null id.
    return QUuid::fromString(QLatin1String(text, static_cast<int>(size)));
}

StringOffset writeId(flatbuffers::FlatBufferBuilder& builder, const QUuid& id)
{
    const QByteArray text = idText(id);
    return builder.CreateString(text.constData(), static_cast<std::size_t>(text.size()));
}

StringOffset writeText(flatbuffers::FlatBufferBuilder& builder, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The size counts UTF-8 bytes, not characters: "é" is one QChar but two bytes.
    return builder.CreateString(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

VectorOffset<StringOffset> writeIds(flatbuffers::FlatBufferBuilder& builder, const QList<QUuid>& ids)
{
    std::vector<StringOffset> strings;
    strings.reserve(static_cast<std::size_t>(ids.size()));
    // Every string is finished before the vector starts, because the vector stores only their
    // offsets.
    for (const QUuid& id : ids)
        strings.push_back(writeId(builder, id));
    return builder.CreateVector(strings);
}

VectorOffset<double> writeDoubles(flatbuffers::FlatBufferBuilder& builder, const QList<double>& values)
{
    const std::vector<double> copy(values.begin(), values.end());
    return builder.CreateVector(copy);
}

VectorOffset<std::uint8_t> writeBytes(flatbuffers::FlatBufferBuilder& builder, const QList<quint8>& values)
{
    const std::vector<std::uint8_t> copy(values.begin(), values.end());
    return builder.CreateVector(copy);
}

QUuid readId(const flatbuffers::Table* table, flatbuffers::voffset_t slot)
{
    return parseString(stringAt(table, slot));
}

QString readText(const flatbuffers::Table* table, flatbuffers::voffset_t slot)
{
    const auto* text = stringAt(table, slot);
    return text ? QString::fromUtf8(text->c_str(), static_cast<int>(text->size())) : QString();
}

void readIds(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<QUuid>& out)
{
    // Appends without clearing out first. A malformed id is kept as a null one, so positions still
    // match the sender's.
    if (const auto* ids = table->GetPointer<const StringVector*>(slot))
        for (const flatbuffers::String* text : *ids)
            out.append(parseString(text));
}

void readDoubles(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<double>& out)
{
    const auto* values = table->GetPointer<const flatbuffers::Vector<double>*>(slot);
    if (!values)
        return;
    // The verifier checks only the 4-byte alignment of the length: the elements may sit at
    // 4 mod 8, where a double must not be loaded directly.
    const std::uint8_t* at = values->Data();
    for (flatbuffers::uoffset_t i = 0; i < values->size(); ++i, at += sizeof(double)) {
        double value;
        std::memcpy(&value, at, sizeof value);
        // FlatBuffers stores scalars in little-endian order; this converts to the order of the
        // host.
        out.append(flatbuffers::EndianScalar(value));
    }
}

void readBytes(const flatbuffers::Table* table, flatbuffers::voffset_t slot, QList<quint8>& out)
{
    // Single bytes have neither alignment nor byte order, so they are read directly.
    if (const auto* values = table->GetPointer<const flatbuffers::Vector<std::uint8_t>*>(slot))
        for (const std::uint8_t value : *values)
            out.append(value);
}

} // namespace pelko::client::payload
