// One body over every bean class: what is written is read back by raw vtable offset, and what is
// read back equals what was set, field by field.

#include "BeanCatalog.h"
#include "RawTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <type_traits>

using namespace payloadtest;

namespace {

QUuid idOf(int k, int variant)
{
    // k goes into the first group and the last byte, variant into the byte before it: idOf(3, 1)
    // is 1a2b3c03-abcd-4ef0-8abc-def012340103.
    return QUuid(0x1a2b3c00u + static_cast<uint>(k), 0xabcd, 0x4ef0, 0x8a, 0xbc, 0xde, 0xf0, 0x12, 0x34,
                 static_cast<uchar>(variant), static_cast<uchar>(k));
}

// A value of the field's type, distinct per field and per variant, and never the default.
Value sample(const FieldAccess& f, int k, int variant)
{
    // Only the type of the alternative held in f.type matters here, its value is not read. For k =
    // 3 and variant 1 a quint16 gives 0x8004, an int -100010 and a double 1003.125. Variant 0 of
    // an id list holds a duplicate and a null id, so a reader that drops or merges elements is
    // noticed. A bool is true for variant 0 and false for variant 1, so merging a bool field has
    // to carry a false over a true.
    return std::visit(
        [&](const auto& type) -> Value {
            using T = std::decay_t<decltype(type)>;
            if constexpr (std::is_same_v<T, QUuid>)
                return idOf(k, variant);
            else if constexpr (std::is_same_v<T, QString>)
                return QString("Gr\u00fcn %1.%2").arg(k).arg(variant);
            else if constexpr (std::is_same_v<T, QList<QUuid>>)
                return variant == 0 ? QList<QUuid>{idOf(k, 0), QUuid(), idOf(k, 0), idOf(k + 40, 0)}
                                    : QList<QUuid>{idOf(k + 80, 1)};
            else if constexpr (std::is_same_v<T, QList<double>>)
                return variant == 0 ? QList<double>{k + 0.5, -1.25e-300, 1e300} : QList<double>{7.75};
            else if constexpr (std::is_same_v<T, QList<quint8>>)
                return variant == 0 ? QList<quint8>{1, 2, 255} : QList<quint8>{9};
            else if constexpr (std::is_same_v<T, bool>)
                return variant == 0;
            else if constexpr (std::is_same_v<T, quint16>)
                return quint16(0x8000 + k + variant); // beyond a signed 16-bit number
            else if constexpr (std::is_same_v<T, int>)
                return -100000 - k - 7 * variant;
            else if constexpr (std::is_same_v<T, uint>)
                return 0x80000000u + uint(k + variant);
            else if constexpr (std::is_same_v<T, qint64>)
                return qint64(-(qint64(1) << 40) - k - variant);
            else if constexpr (std::is_same_v<T, quint64>)
                return (quint64(1) << 63) + 5 + quint64(k + variant);
            else if constexpr (std::is_same_v<T, float>)
                return 21.3f + float(k + variant);
            else
                return k + 0.125 + 1000.0 * variant;
        },
        f.type);
}

// The default of the field's type: false, 0, 0.0, empty text, empty list, null uuid.
Value zero(const FieldAccess& f)
{
    // The result keeps the alternative of f.type, which expectedWire depends on for the width: a
    // quint16 zero becomes "raw:0000", an int zero "raw:00000000".
    return std::visit([](const auto& type) -> Value { return std::decay_t<decltype(type)>{}; }, f.type);
}

// The form in which the tests expect an id on the wire: 36 upper-case characters without braces. A
// null id gives zeros and dashes, not an empty text.
QByteArray idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// Copies the object's bytes, so a comparison is exact to the bit: 0.0 and -0.0 differ, and no
// rounding tolerance is involved. The bytes are in host order while FlatBuffers stores
// little-endian, so the comparison with raw wire bytes assumes a little-endian host, where quint16
// 0x8001 gives hex 0180.
template <typename T>
QByteArray bitsOf(T value)
{
    QByteArray out(sizeof(T), '\0');
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

// What the field must hold on the wire, as text.
QString expectedWire(const Value& value)
{
    // The prefix tells the storage form: "str:" for one string, "strs:" for a vector of strings,
    // "vec:" for a vector of scalars, "raw:" for a scalar in the table itself. Ids appear as their
    // text, other strings as the hex of their UTF-8 bytes.
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QUuid>)
                return "str:" + QString::fromLatin1(idText(v));
            else if constexpr (std::is_same_v<T, QString>)
                return "str:" + QString::fromLatin1(v.toUtf8().toHex());
            else if constexpr (std::is_same_v<T, QList<QUuid>>) {
                // Order, duplicates and null ids are all kept in the joined text, so a list
                // matches only element by element.
                QStringList texts;
                for (const QUuid& id : v)
                    texts << QString::fromLatin1(idText(id));
                return "strs:" + texts.join(',');
            } else if constexpr (std::is_same_v<T, QList<double>> || std::is_same_v<T, QList<quint8>>) {
                // Each element is shown as its own bytes: the quint8 list {1, 2, 255} gives
                // "vec:01,02,ff". An empty list gives just "vec:", the same as a vector of length
                // 0 that is present on the wire.
                QStringList texts;
                for (const auto& e : v)
                    texts << QString::fromLatin1(bitsOf(e).toHex());
                return "vec:" + texts.join(',');
            } else if constexpr (std::is_same_v<T, bool>)
                return "raw:" + QString::fromLatin1(bitsOf<quint8>(v ? 1 : 0).toHex());
            else
                return "raw:" + QString::fromLatin1(bitsOf(v).toHex());
        },
        value);
}

// What the field holds, read by hand.
QString rawWire(const RawTable& raw, int k, const FieldAccess& f)
{
    const auto at = static_cast<std::size_t>(k);
    // The kind decides how the slot is followed: a scalar lies in the table, the others are
    // reached through an offset. An absent field makes RawTable throw std::out_of_range, so it
    // cannot pass for an empty value.
    switch (f.kind) {
    case FieldKind::id:
        return "str:" + QString::fromLatin1(raw.string(at));
    case FieldKind::text:
        return "str:" + QString::fromLatin1(raw.string(at).toHex());
    case FieldKind::ids: {
        QStringList texts;
        for (const QByteArray& s : raw.strings(at))
            texts << QString::fromLatin1(s);
        return "strs:" + texts.join(',');
    }
    case FieldKind::doubles:
    case FieldKind::bytes: {
        QStringList texts;
        // The element width is not stored in the buffer and has to come from the kind: 8 bytes for
        // a double, 1 for a byte.
        for (const QByteArray& e : raw.elements(at, f.kind == FieldKind::doubles ? 8 : 1))
            texts << QString::fromLatin1(e.toHex());
        return "vec:" + texts.join(',');
    }
    case FieldKind::scalar: {
        // The width follows from the alternative in f.type, for example 2 for a quint16 and 8 for
        // a double. A bool is fixed at 1 byte, its size on the wire, to match the quint8 that
        // expectedWire uses.
        const std::size_t width = std::visit(
            [](const auto& v) -> std::size_t { return std::is_same_v<std::decay_t<decltype(v)>, bool> ? 1 : sizeof(v); },
            f.type);
        return "raw:" + QString::fromLatin1(raw.scalar(at, width).toHex());
    }
    }
    // Reached only when f.kind matches none of the cases. The null string equals no result of
    // expectedWire, since those begin with a prefix.
    return {};
}

// Values are compared through this text in the tests, which makes floating-point fields compare by
// their bits and not by ==.
QString show(const Value& value)
{
    return expectedWire(value);
}

// Sets the fields in slot order with the same (k, variant) that the checks later pass to sample,
// so the expected values can be made again without being stored.
void setAll(const BeanType& bean, HuxPayload& b, int variant)
{
    for (std::size_t k = 0; k < bean.fields.size(); ++k)
        bean.fields[k].set(b, sample(bean.fields[k], int(k), variant));
}

// Asks the bean's own has functions, in contrast to RawTable::presentFields, which looks at the
// bytes. The indexes come out ascending, so the list can be compared with upTo.
QList<int> bitsSet(const BeanType& bean, const HuxPayload& b)
{
    QList<int> out;
    for (std::size_t k = 0; k < bean.fields.size(); ++k)
        if (bean.fields[k].has(b))
            out << int(k);
    return out;
}

// upTo(3) is {0, 1, 2}. Comparing with it requires the first n fields to be present and no others.
QList<int> upTo(std::size_t n)
{
    QList<int> out;
    for (int k = 0; k < int(n); ++k)
        out << k;
    return out;
}

// Labels the trace of a failing check with the route by which the bean was read.
std::string wayName(ReadWay way)
{
    switch (way) {
    case ReadWay::CreateFromBytes:
        return "create(bytes)";
    case ReadWay::TableConstructor:
        return "constructor(table)";
    case ReadWay::FromBuffer:
        return "fromBuffer";
    case ReadWay::BuilderConstructor:
        return "constructor(builder)";
    case ReadWay::FromBuilder:
        return "fromBuilder";
    }
    return {};
}

} // namespace

// Pins the extent of the catalog. The other tests loop over it and would still pass if a class or
// field had dropped out of it.
TEST(BeanCatalog, EveryTableHasOneBeanWithItsFieldCount)
{
    std::map<std::string, int> perGroup;
    // Keyed by the full name with its namespace, since beans of both pelko and quibel are in the
    // catalog.
    std::map<std::string, std::size_t> fields;
    for (const BeanType& bean : beanCatalog()) {
        ++perGroup[bean.group];
        fields[bean.name] = bean.fields.size();
        if (bean.group == "ListBeans") {
            // Has to be an ASSERT: the next two lines index fields[0], which must exist.
            ASSERT_EQ(bean.fields.size(), 1u) << bean.name;
            EXPECT_EQ(bean.fields[0].name, "ids");
            EXPECT_EQ(bean.fields[0].kind, FieldKind::ids);
        }
    }
    EXPECT_EQ(beanCatalog().size(), 88u);
    // Comparing the whole map also catches a group that is not expected. The four counts add up to
    // the 88 above: 24 + 5 + 26 + 33.
    EXPECT_EQ(perGroup, (std::map<std::string, int>{
                            {"EntityBeans", 24}, {"FrameworkBeans", 5}, {"ListBeans", 26}, {"RequestBeans", 33}}));
    // Names here lack the namespace and the QBean suffix, which the loop below adds. A table that
    // gains or loses a field needs its count changed here.
    const std::map<std::string, std::size_t> expected = {
        {"AmplifierChannelErrorFlags", 10}, {"Delay", 7}, {"GEQFilterBank", 7}, {"GEQFilterPoint", 6},
        {"PEQFilterBank", 4}, {"PEQFilterPoint", 9}, {"PeakLimiter", 6}, {"RelativeFader", 8}, {"Vu", 10},
        {"XOverFilter", 10}, {"Amplifier", 23}, {"AmplifierChannel", 17}, {"AmplifierRack", 8}, {"AmplifierType", 3},
        {"AmplifierErrorFlags", 5}, {"ErrorFlags", 2}, {"DiscoveredDevice", 9}, {"FirmwareUpdate", 5},
        {"ConfigGroup", 14}, {"ControlGroup", 18}, {"Scene", 5}, {"SystemPreset", 6}, {"SystemSetting", 6}, {"FaultJournalEntry", 7},
        {"Notification", 4}, {"WorkflowSetConfigGroupChannel", 3}, {"WorkflowStoreSystemPreset", 3},
        {"WorkflowCreateControlGroup", 2}, {"DeleteAmplifierInRack", 1}, {"WorkflowGoOnlinePreview", 4},
        {"WorkflowGoOnlineProgress", 3}};
    // operator[] inserts 0 for a name that the catalog lacks. No expected count is 0, so a missing
    // bean fails like a wrong count.
    for (const auto& [table, count] : expected)
        EXPECT_EQ(fields["pelko::server::fbs::" + table + "QBean"], count) << table;
    EXPECT_EQ(fields["quibel::server::fbs::ApplicationStateQBean"], 5u);
    EXPECT_EQ(fields["quibel::server::fbs::ProjectQBean"], 4u);
    EXPECT_EQ(fields["quibel::server::fbs::RecoveryQBean"], 7u);
    EXPECT_EQ(fields["quibel::server::fbs::HistoryQBean"], 2u);
    EXPECT_EQ(fields["quibel::server::fbs::ApplicationStatesQBean"], 1u);
    EXPECT_EQ(fields["pelko::server::fbs::NotificationsQBean"], 1u);
}

// The wire is checked first against RawTable and only then through the beans. Two slots swapped in
// both the writer and the reader would cancel out in a round trip, but not in the raw comparison.
TEST(BeanFrame, EveryFieldSetIsWrittenAndReadBackWithTheSameBits)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        auto b = bean.create();
        setAll(bean, *b, 0);
        EXPECT_TRUE(bean.hasAnyField(*b));
        const QByteArray bytes = b->toByteArray();
        // RawTable and the readers follow offsets found in the bytes, so nothing below makes sense
        // for a buffer that fails here.
        ASSERT_TRUE(bean.verify(bytes));
        const RawTable raw(bytes);
        // A vtable starts with two 16-bit sizes and has one 16-bit entry per field: a bean with 7
        // fields gives 4 + 14 = 18 bytes.
        EXPECT_EQ(raw.vtableSize(), 4 + 2 * bean.fields.size());
        for (std::size_t k = 0; k < bean.fields.size(); ++k)
            EXPECT_EQ(rawWire(raw, int(k), bean.fields[k]), expectedWire(sample(bean.fields[k], int(k), 0)))
                << bean.fields[k].name;
        // The routes are held to the same result, so a difference between reading from bytes and
        // from a builder shows up under the name of the route.
        for (const ReadWay way : AllReadWays) {
            SCOPED_TRACE(wayName(way));
            const auto back = bean.read(*b, bytes, way);
            // Checked apart from the values, because a getter also returns something for a field
            // whose bit is clear.
            EXPECT_EQ(bitsSet(bean, *back), upTo(bean.fields.size()));
            for (std::size_t k = 0; k < bean.fields.size(); ++k)
                EXPECT_EQ(show(bean.fields[k].get(*back)), show(sample(bean.fields[k], int(k), 0)))
                    << bean.fields[k].name;
        }
    }
}

// A bean with nothing set must still give a buffer that verifies, and reading it back must not set
// a bit.
TEST(BeanFrame, EmptyBeanWritesATableWithoutFields)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        auto b = bean.create();
        EXPECT_FALSE(bean.hasAnyField(*b));
        EXPECT_FALSE(bean.isAnyFieldSet(*b));
        // Scalars never set read as zero.
        for (const FieldAccess& f : bean.fields)
            EXPECT_EQ(show(f.get(*b)), show(zero(f))) << f.name;
        const QByteArray bytes = b->toByteArray();
        ASSERT_TRUE(bean.verify(bytes));
        // 4 bytes are the two sizes alone, without a single field entry.
        EXPECT_EQ(RawTable(bytes).vtableSize(), 4u);
        const auto back = bean.read(*b, bytes, ReadWay::CreateFromBytes);
        EXPECT_TRUE(bitsSet(bean, *back).isEmpty());
        EXPECT_FALSE(bean.isAnyFieldSet(*back));
    }
}

// Builders generated by FlatBuffers normally leave out a scalar that equals its default. Here a
// set false or 0 must get a vtable entry all the same, or the receiver could not tell "set to
// zero" from "not set".
TEST(BeanFrame, DefaultValuesThatAreSetArePresent)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        auto b = bean.create();
        for (const FieldAccess& f : bean.fields)
            f.set(*b, zero(f));
        const QByteArray bytes = b->toByteArray();
        ASSERT_TRUE(bean.verify(bytes));
        const RawTable raw(bytes);
        // Presence is read from the vtable itself, so the bean's has functions cannot hide a
        // missing entry.
        EXPECT_EQ(raw.presentFields(int(bean.fields.size())), upTo(bean.fields.size()));
        for (std::size_t k = 0; k < bean.fields.size(); ++k)
            EXPECT_EQ(rawWire(raw, int(k), bean.fields[k]), expectedWire(zero(bean.fields[k]))) << bean.fields[k].name;
        const auto back = bean.read(*b, bytes, ReadWay::CreateFromBytes);
        EXPECT_EQ(bitsSet(bean, *back), upTo(bean.fields.size()));
    }
}

// string(1) reads slot 1, where the preset id is expected, and throws if the slot is absent. So
// the null id has to be written as a full text, neither skipped nor left empty.
TEST(BeanFrame, NullIdIsWrittenAsZeros)
{
    auto b = pelko::server::fbs::SceneQBean::create();
    b->setGpi1Preset(QUuid());
    EXPECT_EQ(RawTable(b->toByteArray()).string(1), "00000000-0000-0000-0000-000000000000");
}

// The mask decides what is written, the members only supply the values. Clearing it must therefore
// empty the table even though most members still hold their samples.
TEST(BeanFrame, ClearedMaskWritesNothingButKeepsTextsAndScalars)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        auto b = bean.create();
        setAll(bean, *b, 0);
        bean.clearFieldMask(*b);
        EXPECT_FALSE(bean.hasAnyField(*b));
        EXPECT_FALSE(bean.isAnyFieldSet(*b));
        EXPECT_EQ(RawTable(b->toByteArray()).vtableSize(), 4u);
        for (std::size_t k = 0; k < bean.fields.size(); ++k) {
            const FieldAccess& f = bean.fields[k];
            // The kinds that clearing the mask also empties. Ids, texts and scalars keep the value
            // they were given.
            const bool list = f.kind == FieldKind::ids || f.kind == FieldKind::doubles || f.kind == FieldKind::bytes;
            EXPECT_EQ(show(f.get(*b)), show(list ? zero(f) : sample(f, int(k), 0))) << f.name;
        }
        // Members that hold values but whose bits are clear stay off the wire.
        bean.fields[0].set(*b, sample(bean.fields[0], 0, 1));
        const RawTable raw(b->toByteArray());
        EXPECT_EQ(raw.presentFields(int(bean.fields.size())), QList<int>{0});
        // Only slot 0 is written, so the vtable ends right after it: 4 + 2 = 6 bytes.
        EXPECT_EQ(raw.vtableSize(), 6u);
    }
}

// Imitates a buffer from a writer that knows fewer fields. The reader must take a slot beyond the
// end of the vtable as absent.
TEST(BeanFrame, ShorterVtableLeavesTheLaterBitsClear)
{
    for (const BeanType& bean : beanCatalog()) {
        // Leaving out the last field of a one-field bean would give an empty bean, which has its
        // own test.
        if (bean.fields.size() < 2)
            continue;
        SCOPED_TRACE(bean.name);
        // All but the last field: the builder ends the vtable after the last field written.
        auto b = bean.create();
        // Written as k + 1 < size because size() is unsigned, so the bound needs no subtraction.
        for (std::size_t k = 0; k + 1 < bean.fields.size(); ++k)
            bean.fields[k].set(*b, sample(bean.fields[k], int(k), 0));
        const QByteArray bytes = b->toByteArray();
        // The missing slot must not be there even as a zero entry: with 10 fields the vtable has 4
        // + 18 = 22 bytes, not 24.
        EXPECT_EQ(RawTable(bytes).vtableSize(), 4 + 2 * (bean.fields.size() - 1));
        const auto back = bean.read(*b, bytes, ReadWay::CreateFromBytes);
        EXPECT_EQ(bitsSet(bean, *back), upTo(bean.fields.size() - 1));
    }
}

// Target and other use different variants, so each value shows which bean it came from.
TEST(BeanFrame, MergeTakesOnlyTheFieldsSetInTheOther)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        auto target = bean.create();
        setAll(bean, *target, 0);
        auto other = bean.create();
        QList<int> merged;
        // Fields 0 and 2 leave a gap at 1, which must keep the target's value. A bean with fewer
        // than three fields merges field 0 alone.
        for (std::size_t k : {0u, 2u})
            if (k < bean.fields.size()) {
                bean.fields[k].set(*other, sample(bean.fields[k], int(k), 1));
                merged << int(k);
            }
        // The first argument is changed, the second is the source.
        bean.merge(*target, *other);
        EXPECT_EQ(bitsSet(bean, *target), upTo(bean.fields.size()));
        for (std::size_t k = 0; k < bean.fields.size(); ++k)
            EXPECT_EQ(show(bean.fields[k].get(*target)),
                      show(sample(bean.fields[k], int(k), merged.contains(int(k)) ? 1 : 0)))
                << bean.fields[k].name; // a list is replaced, not extended

        // Into an empty bean, the merge must carry over exactly the bits of the other, not all
        // fields.
        auto fresh = bean.create();
        bean.merge(*fresh, *other);
        EXPECT_EQ(bitsSet(bean, *fresh), merged);
        auto unchanged = bean.create();
        setAll(bean, *unchanged, 0);
        // Merging a bean without set fields must leave the values as they were, not overwrite them
        // with defaults.
        bean.merge(*unchanged, *bean.create());
        for (std::size_t k = 0; k < bean.fields.size(); ++k)
            EXPECT_EQ(show(bean.fields[k].get(*unchanged)), show(sample(bean.fields[k], int(k), 0)));
    }
}

// The buffers are built by hand because the beans write ids in only one form. Either letter case
// is read, and braces may be there as a pair or not at all. Other texts give a null id, yet the
// field still counts as set.
TEST(BeanFrame, IdsAreReadLeniently)
{
    const QUuid id("{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}");
    struct Case {
        QByteArray text;
        QUuid expected;
    };
    const Case cases[] = {
        {"6F1C2A9E-0B4D-4E8F-9A3C-5D7E1F2A3B4C", id},
        {"6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c", id},
        {"{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c}", id},
        {"{6F1C2A9E-0B4D-4E8F-9A3C-5D7E1F2A3B4C}", id},
        {"xyz", QUuid()},
        {"", QUuid()},
        {"6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c-and-more", QUuid()},
        {"{6f1c2a9e-0b4d-4e8f-9a3c-5d7e1f2a3b4c", QUuid()},
    };
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            // Every id field holds the text, every id list holds a good id and then the text.
            flatbuffers::FlatBufferBuilder builder;
            // One offset per slot, null for fields that hold no id. Strings and vectors must be
            // finished before StartTable, since FlatBuffers does not allow another object to be
            // built inside an open table.
            std::vector<flatbuffers::Offset<void>> objects(bean.fields.size());
            for (std::size_t k = 0; k < bean.fields.size(); ++k) {
                if (bean.fields[k].kind == FieldKind::id)
                    objects[k] = builder.CreateString(c.text.constData(), std::size_t(c.text.size())).Union();
                if (bean.fields[k].kind == FieldKind::ids)
                    objects[k] = builder.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>{
                                                          builder.CreateString(idText(id).constData()),
                                                          builder.CreateString(c.text.constData(), std::size_t(c.text.size()))})
                                     .Union();
            }
            const auto start = builder.StartTable();
            // Slot k has the vtable offset 4 + 2k, so field 3 is added at 10. Slots with a null
            // offset are left out and stay absent.
            for (std::size_t k = 0; k < bean.fields.size(); ++k)
                if (!objects[k].IsNull())
                    builder.AddOffset(flatbuffers::voffset_t(4 + 2 * k), objects[k]);
            builder.Finish(flatbuffers::Offset<void>(builder.EndTable(start)));
            const QByteArray bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), int(builder.GetSize()));
            ASSERT_TRUE(bean.verify(bytes));
            // The source bean is empty, so the ids found below can come only from the bytes.
            auto source = bean.create();
            const auto back = bean.read(*source, bytes, ReadWay::CreateFromBytes);
            for (const FieldAccess& f : bean.fields) {
                if (f.kind == FieldKind::id) {
                    EXPECT_TRUE(f.has(*back)) << f.name;
                    EXPECT_EQ(std::get<QUuid>(f.get(*back)), c.expected) << f.name;
                }
                if (f.kind == FieldKind::ids) {
                    EXPECT_TRUE(f.has(*back)) << f.name;
                    // An unreadable element keeps its place as a null id: the list has two
                    // entries, and the good one before it is not affected.
                    EXPECT_EQ(std::get<QList<QUuid>>(f.get(*back)), (QList<QUuid>{id, c.expected})) << f.name;
                }
            }
        }
    }
}

TEST(BeanFrame, VerifyRefusesBrokenBuffers)
{
    for (const BeanType& bean : beanCatalog()) {
        SCOPED_TRACE(bean.name);
        // Fewer than 4 bytes cannot hold the root offset with which the buffer starts.
        for (int n = 0; n < 4; ++n)
            EXPECT_FALSE(bean.verify(QByteArray(n, '\0'))) << n << " bytes";
        auto b = bean.create();
        setAll(bean, *b, 0);
        const QByteArray good = b->toByteArray();
        ASSERT_TRUE(bean.verify(good));
        QByteArray outside = good;
        // The size itself is the first position beyond the array. It replaces the first four
        // bytes, which hold the offset of the root table.
        const quint32 past = quint32(good.size());
        std::memcpy(outside.data(), &past, 4);
        EXPECT_FALSE(bean.verify(outside)) << "root offset outside the array";
        // Offset 0 would make the root table start on the root offset itself. The rest of the
        // buffer is unchanged, so this value alone must cause the refusal.
        const quint32 root = 0;
        std::memcpy(outside.data(), &root, 4);
        EXPECT_FALSE(bean.verify(outside)) << "root offset 0";
        quint32 table;
        std::memcpy(&table, good.constData(), 4);
        // A table starts with the 4-byte offset to its vtable, and this cut leaves only two of
        // those bytes.
        EXPECT_FALSE(bean.verify(good.left(int(table) + 2))) << "cut short inside the table";
    }
}

TEST(BeanFrame, DoublesAtFourModEightAreReadWhole)
{
    // The verifier checks only the 4-byte alignment of a vector's length, so the elements of a
    // [double] may sit at 4 mod 8. Golden bytes: a fader table with children_gains alone.
    const unsigned char raw[] = {
        0x18, 0x00, 0x00, 0x00,                                     // root table at 24
        0x14, 0x00, 0x08, 0x00,                                     // vtable at 4: 20 bytes, table 8
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // fields 0 to 4 absent
        0x00, 0x00, 0x00, 0x00, 0x04, 0x00,                         // 5, 6 absent; 7 at table + 4
        0x14, 0x00, 0x00, 0x00,                                     // table at 24, vtable 20 before
        0x04, 0x00, 0x00, 0x00,                                     // children_gains at 28 + 4
        0x02, 0x00, 0x00, 0x00,                                     // two elements, from byte 36
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0x3f,             // 1.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xc0,             // -2.25
    };
    // The constructor copies the array, so it is the address of the copy, not that of raw, that
    // the next check looks at.
    const QByteArray bytes(reinterpret_cast<const char*>(raw), int(sizeof raw));
    // The elements start at byte 36, which is 4 mod 8 only if the buffer itself begins on a
    // multiple of 8. On another base the test would not exercise the alignment it is meant for.
    ASSERT_EQ(reinterpret_cast<quintptr>(bytes.constData()) % 8, 0u) << "a payload frame's data is 8-aligned";
    using Fader = pelko::server::fbs::RelativeFaderQBean;
    ASSERT_TRUE(Fader::verify(bytes));
    // create gets a bare pointer without a size, so verify has to come first.
    const auto fader = Fader::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_TRUE(fader->hasChildrenGains());
    EXPECT_FALSE(fader->hasGain());
    // Both numbers are exact in binary, so comparing with == is right here.
    EXPECT_EQ(fader->getChildrenGains(), (QList<double>{1.5, -2.25}));
}
