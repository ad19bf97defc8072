// The beans' own cases: updates as the client sends them, member types that differ from the
// schema's, the byte list of the project command, and golden bytes of a written table.

#include <pelko-client/payload/Beans.h>

#include "RawTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

using namespace pelko::server::fbs;
using payloadtest::RawTable;
namespace qfbs = quibel::server::fbs;

namespace {

// Given in lower case here, while the beans write ids in upper case without braces; the tests on
// raw bytes expect that form.
const QUuid Entity("{0d4a7c1e-93b2-4f60-8e15-2c9b7a3f6d08}");

// field is the zero-based slot in the table, and T must be as wide as the stored number. The copy
// by memcpy puts no alignment demand on the bytes.
template <typename T>
T scalarAt(const RawTable& raw, int field)
{
    T value;
    std::memcpy(&value, raw.scalar(std::size_t(field), sizeof(T)).constData(), sizeof(T));
    return value;
}

// Copies the buffer, so the result outlives the builder. The builder must be finished before this
// is called.
QByteArray bytesOf(flatbuffers::FlatBufferBuilder& builder)
{
    return QByteArray(reinterpret_cast<const char*>(builder.GetBufferPointer()), int(builder.GetSize()));
}

} // namespace

// The member keeps the type the client reads, where the schema declares another of that width.
static_assert(std::is_same_v<decltype(std::declval<AmplifierQBean>().getUptime()), quint64>);
// declval is only named inside decltype, so no bean is built here; a getter whose return type
// changes stops the build instead of failing a test.
static_assert(std::is_same_v<decltype(std::declval<AmplifierQBean>().getState()), quint16>);
static_assert(std::is_same_v<decltype(std::declval<AmplifierQBean>().getIndex()), int>);
static_assert(std::is_same_v<decltype(std::declval<GEQFilterPointQBean>().getIndex()), uint>);
static_assert(std::is_same_v<decltype(std::declval<PEQFilterPointQBean>().getIndex()), uint>);
static_assert(std::is_same_v<decltype(std::declval<DelayQBean>().getUnit()), quint16>);
static_assert(std::is_same_v<decltype(std::declval<qfbs::ApplicationStateQBean>().getState()), quint16>);
static_assert(std::is_same_v<decltype(std::declval<SystemSettingQBean>().getTemperature()), float>);
static_assert(std::is_same_v<decltype(std::declval<SceneQBean>().getSelected()), QUuid>);
// The same getter name gives a list here and a single id in the scene bean above.
static_assert(std::is_same_v<decltype(std::declval<ConfigGroupQBean>().getSelected()), QList<QUuid>>);
static_assert(std::is_same_v<decltype(std::declval<AmplifierRackQBean>().getState()), QString>);
static_assert(std::is_same_v<decltype(std::declval<AmplifierRackQBean>().getLoadedSystemPreset()), QString>);
static_assert(std::is_same_v<decltype(std::declval<XOverFilterQBean>().getDelay()), QUuid>);
static_assert(std::is_same_v<decltype(std::declval<RelativeFaderQBean>().getChildrenGains()), QList<double>>);
static_assert(std::is_same_v<decltype(std::declval<qfbs::ProjectQBean>().getBytes()), QList<quint8>>);
static_assert(std::is_same_v<decltype(std::declval<qfbs::ProjectQBean>().getText()), QString>);
static_assert(std::is_same_v<decltype(std::declval<WorkflowStoreSystemPresetQBean>().getGpi()), uint>);
static_assert(std::is_same_v<decltype(std::declval<WorkflowSetControlGroupIndexQBean>().getIndexOffset()), int>);
static_assert(std::is_same_v<decltype(std::declval<DiscoveredDeviceQBean>().hasHasStandby()), bool>);
static_assert(std::is_base_of_v<quibel::client::HuxPayload, NotificationQBean>);

// Each bean gets its id and one other field. The vtable must then list just those two slots out of
// fieldCount, as with 0 and 3 out of 7 for the delay, so an update cannot overwrite fields the
// client did not touch.
TEST(BeanCases, UpdatesCarryTheIdAndTheChangedFieldOnly)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int fieldCount;
        QList<int> fields;
    };
    auto delay = DelayQBean::create();
    delay->setId(Entity);
    delay->setDelay(12.5);
    auto label = ControlGroupQBean::create();
    label->setId(Entity);
    label->setLabel("Front fill");
    auto limit = ConfigGroupQBean::create();
    limit->setId(Entity);
    // Zero is a value like any other: presence must follow the call of the setter, not the number,
    // or a reader could not tell a limit set to 0 from one not sent.
    limit->setLoadLimitHigh(0.0);
    auto log = FirmwareUpdateQBean::create();
    log->setId(Entity);
    // A null QString still counts as set and is written as a string of length 0, which is how a
    // log is cleared.
    log->setLog(QString());
    auto rename = qfbs::ApplicationStateQBean::create();
    rename->setId(Entity);
    rename->setProjectName("Hall B");
    const Case cases[] = {
        {"delay value", delay->toByteArray(), 7, {0, 3}},
        {"control group label", label->toByteArray(), 18, {0, 10}},
        {"config group load limit", limit->toByteArray(), 14, {0, 13}},
        {"clear log", log->toByteArray(), 5, {0, 4}},
        {"project rename", rename->toByteArray(), 4, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawTable raw(c.bytes);
        EXPECT_EQ(raw.presentFields(c.fieldCount), c.fields);
        EXPECT_EQ(raw.string(0), "0D4A7C1E-93B2-4F60-8E15-2C9B7A3F6D08");
    }
    // An empty QByteArray equals a null one, so this proves only the content; that the field is
    // present was checked by its slot in the loop. The indexes 3 and 2 follow the order of cases.
    EXPECT_EQ(RawTable(cases[3].bytes).string(4), QByteArray());
    EXPECT_EQ(scalarAt<double>(RawTable(cases[2].bytes), 13), 0.0);
}

// Pins the layout byte for byte. The vtable starts at 8 and the table at 20, so the delay lies at
// 20 + 4 = 24, a multiple of 8 as a double needs; the padding after the root offset makes that
// work. The id's offset at 32 leads to the length at 36, and the text runs from 40 to 76. The
// vtable ends with the delay's entry, because absent slots after the last present one are dropped.
TEST(BeanCases, DelayUpdateGoldenBytes)
{
    auto delay = DelayQBean::create();
    delay->setId(Entity);
    delay->setDelay(12.5);
    // Tables are built back to front, so the first field added lies last in the table.
    const QByteArray golden = QByteArray::fromHex(
        "14000000"                         // root table at 20
        "00000000"                         // padding
        "0c00" "1000"                      // vtable: 12 bytes long, table of 16 bytes
        "0c00" "0000" "0000" "0400"        // id at 12, bypass and unit absent, delay at 4
        "0c000000"                         // table: its vtable 12 bytes before it
        "0000000000002940"                 // delay 12.5
        "04000000"                         // id: the string 4 bytes on
        "24000000"                         // 36 characters, upper case, then the zero and padding
        "30443441374331452d393342322d344636302d384531352d324339423741334636443038"
        "00000000");
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(delay->toByteArray().toHex(), golden.toHex());
}

TEST(BeanCases, NumbersKeepTheirBits)
{
    auto amplifier = AmplifierQBean::create();
    // Above the range of qint64 and too fine for a double, whose steps at this size are 2048: a
    // detour through double would lose the 5.
    amplifier->setUptime((quint64(1) << 63) + 5);
    amplifier->setState(7);
    const QByteArray bytes = amplifier->toByteArray();
    ASSERT_TRUE(AmplifierQBean::verify(bytes));
    EXPECT_EQ(scalarAt<quint64>(RawTable(bytes), 12), (quint64(1) << 63) + 5);
    const auto back = AmplifierQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_EQ(back->getUptime(), (quint64(1) << 63) + 5);
    EXPECT_EQ(back->getState(), 7);

    auto setting = SystemSettingQBean::create();
    const double fromUser = 21.3;
    // The float nearest to 21.3 is 0x41aa6666, stored low byte first as 66 66 aa 41. Asking for 4
    // bytes also pins the stored width.
    setting->setTemperature(static_cast<float>(fromUser));
    const RawTable raw(setting->toByteArray());
    EXPECT_EQ(raw.scalar(2, 4).toHex(), QByteArray("6666aa41")); // 21.2999992f
    EXPECT_FLOAT_EQ(scalarAt<float>(raw, 2), 21.2999992f);

    auto index = WorkflowSetControlGroupIndexQBean::create();
    // A negative offset must keep its sign: -3 is 0xfffffffd in two's complement, so the low byte
    // fd comes first.
    index->setIndexOffset(-3);
    const QByteArray indexBytes = index->toByteArray();
    EXPECT_EQ(RawTable(indexBytes).scalar(1, 4).toHex(), QByteArray("fdffffff"));
    EXPECT_EQ(WorkflowSetControlGroupIndexQBean::create(reinterpret_cast<const std::uint8_t*>(indexBytes.constData()))
                  ->getIndexOffset(),
              -3);
}

TEST(BeanCases, AnyNonZeroFlagByteIsTrueAndAnAbsentFlagStaysUnset)
{
    // Built with the raw builder because the flag byte has to be 2, a value a bool cannot carry.
    flatbuffers::FlatBufferBuilder builder;
    const auto start = builder.StartTable();
    // VT_WARNING is the byte position of the entry in the vtable, not the zero-based slot that
    // RawTable takes. The last argument is the default; 2 differs from it, so the byte is written.
    builder.AddElement<std::uint8_t>(SystemPreset::VT_WARNING, 2, 0);
    builder.Finish(flatbuffers::Offset<SystemPreset>(builder.EndTable(start)));
    const QByteArray bytes = bytesOf(builder);
    ASSERT_TRUE(SystemPresetQBean::verify(bytes));
    const auto preset = SystemPresetQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_TRUE(preset->hasWarning());
    EXPECT_TRUE(preset->getWarning());
    EXPECT_FALSE(preset->hasEmpty());

    // The other side of the rule: with only the id set, the flag has no entry in the table, and
    // the bean read back must report it as unset rather than as set to false.
    auto absent = SystemPresetQBean::create();
    absent->setId(Entity);
    const QByteArray without = absent->toByteArray();
    EXPECT_FALSE(SystemPresetQBean::create(reinterpret_cast<const std::uint8_t*>(without.constData()))->hasWarning());
}

TEST(BeanCases, ApplicationStateAndNotificationPassTheirNumbersThrough)
{
    // The table's writer takes a signed 16-bit number while the member is a quint16, so the state
    // is cast for writing and must come back the same.
    for (const quint16 state : {quint16(5), quint16(9)}) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(qfbs::CreateApplicationStateDirect(builder, "0d4a7c1e-93b2-4f60-8e15-2c9b7a3f6d08", "Hall",
                                                          static_cast<std::int16_t>(state)));
        const QByteArray bytes = bytesOf(builder);
        ASSERT_TRUE(qfbs::ApplicationStateQBean::verify(bytes));
        const auto bean = qfbs::ApplicationStateQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
        EXPECT_TRUE(bean->hasState());
        EXPECT_EQ(bean->getState(), state);
        // The id was written in lower case, yet it compares equal because the bean holds a QUuid
        // and not the text.
        EXPECT_EQ(bean->getId(), Entity);
    }
    flatbuffers::FlatBufferBuilder builder;
    // The Direct function writes an empty string for "" and would leave the field out for a null
    // pointer. The message must therefore be present and empty.
    builder.Finish(qfbs::CreateNotificationDirect(builder, "0d4a7c1e-93b2-4f60-8e15-2c9b7a3f6d08", "", 2));
    const QByteArray bytes = bytesOf(builder);
    ASSERT_TRUE(NotificationQBean::verify(bytes));
    const auto note = NotificationQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_TRUE(note->hasMessage());
    EXPECT_TRUE(note->getMessage().isEmpty());
    EXPECT_EQ(note->getType(), 2);
}

TEST(BeanCases, ProjectCommandPayloads)
{
    // A bean with nothing set still gives a complete buffer: a table without fields that verifies.
    auto empty = qfbs::ProjectQBean::create();
    const QByteArray none = empty->toByteArray();
    ASSERT_TRUE(qfbs::ProjectQBean::verify(none));
    EXPECT_TRUE(RawTable(none).presentFields(3).isEmpty());

    auto load = qfbs::ProjectQBean::create();
    load->setPath("/home/user/Shows/Hall B.vesk");
    const QByteArray path = load->toByteArray();
    EXPECT_EQ(RawTable(path).presentFields(3), QList<int>{1});
    EXPECT_EQ(RawTable(path).string(1), "/home/user/Shows/Hall B.vesk");
    const auto loaded = qfbs::ProjectQBean::create(reinterpret_cast<const std::uint8_t*>(path.constData()));
    EXPECT_TRUE(loaded->hasPath());
    EXPECT_FALSE(loaded->hasText());
    EXPECT_FALSE(loaded->hasBytes());

    auto bytes = qfbs::ProjectQBean::create();
    // 255 lies beyond the signed byte range, so a sign error on the way in or out would show.
    bytes->setBytes({1, 2, 255});
    const QByteArray three = bytes->toByteArray();
    // Slot 2 is read with elements one byte wide: each number takes a single byte in the vector.
    EXPECT_EQ(RawTable(three).elements(2, 1), (QList<QByteArray>{"\x01", "\x02", "\xff"}));
    EXPECT_EQ(qfbs::ProjectQBean::create(reinterpret_cast<const std::uint8_t*>(three.constData()))->getBytes(),
              (QList<quint8>{1, 2, 255}));

    // Reading appends to what the bean holds.
    auto two = qfbs::ProjectQBean::create();
    two->setBytes({7, 8});
    const QByteArray twoBytes = two->toByteArray();
    auto holding = qfbs::ProjectQBean::create();
    holding->setBytes({5});
    // The list is not cleared first: 5 stays in front and 7 and 8 follow. Whoever wants only the
    // buffer's content needs a fresh bean.
    holding->fromBuffer(reinterpret_cast<const std::uint8_t*>(twoBytes.constData()));
    EXPECT_EQ(holding->getBytes(), (QList<quint8>{5, 7, 8}));

    // The server's writer of the table reads field 1 by name; both sides share the schema.
    const auto* table = flatbuffers::GetRoot<qfbs::Project>(path.constData());
    // The table is a view into the bytes of path, not a copy, so path must stay alive and
    // unchanged while it is used.
    EXPECT_EQ(table->path()->str(), "/home/user/Shows/Hall B.vesk");
}

TEST(BeanCases, RackTextsPassThroughUnchanged)
{
    auto rack = AmplifierRackQBean::create();
    rack->setState("on-Standby");
    // This member is a QString although its text looks like an id, so it stays in lower case; a
    // QUuid member would be written in upper case.
    rack->setLoadedSystemPreset("0d4a7c1e-93b2-4f60-8e15-2c9b7a3f6d08");
    rack->setAmplifier({});
    const QByteArray bytes = rack->toByteArray();
    const RawTable raw(bytes);
    EXPECT_EQ(raw.string(2), "on-Standby");
    EXPECT_EQ(raw.string(3), "0d4a7c1e-93b2-4f60-8e15-2c9b7a3f6d08");
    EXPECT_TRUE(raw.strings(1).isEmpty());
    const auto back = AmplifierRackQBean::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    EXPECT_EQ(back->getState(), "on-Standby");
    // The amplifier list was set to an empty one, which differs from not being set and must
    // survive the round trip as present.
    EXPECT_TRUE(back->hasAmplifier());
}

TEST(BeanCases, VerifyOfHandBrokenListTables)
{
    // A list table with one id, then its bytes patched: the vector's count and the string's length.
    auto list = ControlGroupsQBean::create();
    list->setIds({Entity});
    const QByteArray good = list->toByteArray();
    ASSERT_TRUE(ControlGroupsQBean::verify(good));
    // Ends as absolute positions in the buffer. Flatbuffers stores each offset relative to the
    // place that holds it, so the walk adds that place at each step: root offset, table, vtable
    // entry, vector, first string.
    quint32 table, vector, string;
    std::memcpy(&table, good.constData(), 4);
    // Signed, as the format allows the vtable on either side of its table. Its position is table -
    // back, as 20 - 12 = 8 in the golden bytes above.
    qint32 back;
    std::memcpy(&back, good.constData() + table, 4);
    quint16 entry;
    // The first 4 bytes of a vtable are its own size and the table's, so the entry of slot 0 comes
    // right after them.
    std::memcpy(&entry, good.constData() + table - back + 4, 2);
    std::memcpy(&vector, good.constData() + table + entry, 4);
    vector += table + entry;
    // The 4 bytes skipped are the vector's count; the first element is itself an offset to its
    // string.
    std::memcpy(&string, good.constData() + vector + 4, 4);
    string += vector + 4;

    QByteArray countPastEnd = good;
    // As many elements as the buffer has bytes, at 4 bytes each, would need four times the whole
    // buffer.
    const quint32 many = quint32(good.size());
    std::memcpy(countPastEnd.data() + vector, &many, 4);
    EXPECT_FALSE(ControlGroupsQBean::verify(countPastEnd));

    QByteArray terminatorPastEnd = good;
    // The 4 is the length field itself. The text alone then still fits, but its closing zero would
    // lie one byte past the end, and verifying must reject that.
    const quint32 length = quint32(good.size()) - string - 4; // the text runs to the last byte
    std::memcpy(terminatorPastEnd.data() + string, &length, 4);
    EXPECT_FALSE(ControlGroupsQBean::verify(terminatorPastEnd));

    auto emptyList = ControlGroupsQBean::create();
    // An empty list that was set must verify and read back as present; a bean without any list
    // must verify as well.
    emptyList->setIds({});
    const QByteArray empty = emptyList->toByteArray();
    ASSERT_TRUE(ControlGroupsQBean::verify(empty));
    const auto read = ControlGroupsQBean::create(reinterpret_cast<const std::uint8_t*>(empty.constData()));
    EXPECT_TRUE(read->hasIds());
    EXPECT_TRUE(read->getIds().isEmpty());
    EXPECT_TRUE(ControlGroupsQBean::verify(ControlGroupsQBean::create()->toByteArray()));
    // Only a root offset, 0x7fffffff in little-endian order, pointing far outside the 4 bytes.
    EXPECT_FALSE(DelayQBean::verify(QByteArray::fromHex("ffffff7f")));
}

namespace {

// The smallest action that can carry a list payload. accept is empty because the test looks only
// at the payload and hands the action to no handler.
struct IndexResult : quibel::client::HuxMessageAction<ControlGroupsQBean> {
    QString name() const override { return QStringLiteral("test.ControlGroupIndexResult"); }
    void accept(quibel::client::ActionHandlerBase*) const override {}
};

} // namespace

TEST(BeanCases, MessageActionKeepsOnlyAPayloadThatVerifies)
{
    auto list = ControlGroupsQBean::create();
    // The null id is a valid entry and must come back in its place, not be skipped.
    list->setIds({Entity, QUuid()});
    struct Case {
        const char* name;
        QByteArray payload;
        bool kept;
    };
    const QByteArray good = list->toByteArray();
    // Three bytes are fewer than the 4-byte root offset. Their length is passed explicitly because
    // the literal contains zeros, at which a plain C string would end.
    const Case cases[] = {
        {"index answer", good, true},
        {"cut short", good.left(good.size() - 8), false},
        {"three bytes", QByteArray("\x04\x00\x00", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto response = QSharedPointer<quibel::client::HuxResponse>::create();
        response->hasData = 1;
        response->payload = c.payload;
        // A new action for each case, so a payload kept from the one before cannot hide a rejected
        // one.
        IndexResult action;
        action.setResponse(response);
        // Has to be an ASSERT: the payload is dereferenced below, and it would be null if a good
        // one had been refused.
        ASSERT_EQ(action.payload() != nullptr, c.kept);
        if (c.kept) {
            EXPECT_EQ(action.payload()->getIds(), (QList<QUuid>{Entity, QUuid()}));
        }
    }
}
