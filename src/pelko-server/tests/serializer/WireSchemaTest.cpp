/*
 * Checks which byte buffers verifiedRoot accepts as FlatBuffers tables and which it refuses, and
 * pins the vtable offsets and scalar types of the schema. Buffers are either laid down byte by
 * byte, where a test needs a length or an end that a builder would not produce, or built with a
 * FlatBufferBuilder and copied out by finished(). A test roots the buffer, checks the pointer, and
 * only then reads fields, since a refused buffer yields null. A root points into the bytes it was
 * made from, so a buffer whose fields are read stays in a named variable or parameter meanwhile.
 */
#include "SerializerSupport.h"

#include <pelko-server/fbs/Pelko_generated.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-stack/IHuxFbController.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace fbs = pelko::server::fbs;
using pelko::server::test::RawTable;
using quibel::server::HuxBytes;
using quibel::server::fbcontroller::hasField;
using quibel::server::fbcontroller::verifiedRoot;

namespace {

// Little-endian bytes of a hand-laid buffer.
struct Bytes {
    HuxBytes data;
    template <typename T>
    Bytes& put(T value)
    {
        // Appends at the current end and adds no alignment, so callers put in the padding
        // themselves. The type argument decides the width: a bare 16 would be deduced as int and
        // take four bytes where a vtable entry needs two. The copy goes through memcpy because the
        // target address may not be aligned for T.
        const auto at = data.size();
        data.resize(at + sizeof(T));
        std::memcpy(data.data() + at, &value, sizeof(T));
        return *this;
    }
};

// A Delay table whose vtable covers fields 0 to 3 and sets only field 3 (delay, 8 bytes).
HuxBytes delayWithOnlyTheDelay()
{
    Bytes b;
    b.put<std::uint32_t>(16);                                                 // root table at 16
    // The vtable starts at byte 4. Its size is 4 bytes of header plus 2 for each of four fields,
    // 12 in all; the table takes 16: its 4-byte vtable offset, 4 of padding and the 8-byte double.
    b.put<std::uint16_t>(12).put<std::uint16_t>(16);                          // vtable and table sizes
    // An entry of 0 marks a field as absent. The last entry, 8, counts from the start of the
    // table, so the double lies at 16 + 8 = 24.
    b.put<std::uint16_t>(0).put<std::uint16_t>(0).put<std::uint16_t>(0).put<std::uint16_t>(8);
    // A reader subtracts this from the table's position to find the vtable: 16 - 12 = 4.
    b.put<std::int32_t>(12);                                                  // table - vtable
    // Moves the double from byte 20 to 24, a multiple of its 8-byte alignment. The buffer then
    // ends at byte 32, exactly where the double ends, so cutting even one byte damages it.
    b.put<std::uint32_t>(0);                                                  // padding
    b.put<double>(5.0);                                                       // delay at 24
    return b.data;
}

// An XOverFilter table with only field 1 (delay), a string of the given stored length "ab".
HuxBytes crossoverWithDelayString(std::uint32_t storedLength)
{
    // Same frame as the Delay buffer, with a vtable of two fields. The length word at 24 is the
    // caller's, while the text behind it stays fixed at "ab" and two zero bytes, 28 to 31, so a
    // test can make the stored length disagree with the bytes present.
    Bytes b;
    b.put<std::uint32_t>(16);
    b.put<std::uint16_t>(8).put<std::uint16_t>(8);
    b.put<std::uint16_t>(0).put<std::uint16_t>(4);
    b.put<std::uint32_t>(0);                                                  // padding to 16
    b.put<std::int32_t>(12);
    // The offset counts from its own position, byte 20, so 4 leads to the length word at 24.
    b.put<std::uint32_t>(4);                                                  // string at 24
    b.put<std::uint32_t>(storedLength);
    b.put<char>('a').put<char>('b').put<char>(0).put<char>(0);
    return b.data;
}

template <typename T>
HuxBytes finished(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<T> root)
{
    // Finish writes the root offset that verifiedRoot starts from, so it must come before the
    // copy. The copy is needed because the builder owns its memory and releases it when the
    // calling function returns.
    builder.Finish(root);
    return HuxBytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

} // namespace

TEST(PelkoWireSchema, HandLaidTablesVerifyByBounds)
{
    const HuxBytes whole = delayWithOnlyTheDelay();
    const fbs::Delay* delay = verifiedRoot<fbs::Delay>(whole);
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->delay(), 5.0);
    // Field 0 is inside the vtable with an entry of 0, while the maximum delay below has no entry
    // at all. Both must count as absent, though a reader finds that out in two different ways.
    EXPECT_FALSE(hasField(delay, fbs::Delay::VT_ID));
    EXPECT_TRUE(hasField(delay, fbs::Delay::VT_DELAY));
    EXPECT_FALSE(hasField(delay, fbs::Delay::VT_MAXDELAY)) << "beyond the shorter vtable";

    // Cutting 4 bytes leaves 28 and cutting 1 leaves 31. The double still begins inside the buffer
    // in both cases, so a check of its start alone would let them through.
    for (std::size_t cut : {4u, 1u}) {
        const HuxBytes shortened(whole.begin(), whole.end() - cut);
        EXPECT_FALSE(verifiedRoot<fbs::Delay>(shortened)) << "the 8-byte delay starts " << 8 - cut << " bytes before the end";
    }

    const HuxBytes fits = crossoverWithDelayString(2);
    const fbs::XOverFilter* crossover = verifiedRoot<fbs::XOverFilter>(fits);
    ASSERT_TRUE(crossover);
    EXPECT_EQ(crossover->delay()->str(), "ab");
    // Length 100 runs far beyond the 32 bytes. Length 4 is the narrow case: its characters fill
    // bytes 28 to 31 exactly, but the terminating zero a FlatBuffers string needs would sit at 32,
    // one past the end.
    EXPECT_FALSE(verifiedRoot<fbs::XOverFilter>(crossoverWithDelayString(100))) << "a string past the end";
    EXPECT_FALSE(verifiedRoot<fbs::XOverFilter>(crossoverWithDelayString(4))) << "no terminator inside the buffer";

    // Neither buffer holds the four bytes of a root offset, so both have to be refused before any
    // offset is read.
    for (const HuxBytes& tiny : {HuxBytes{}, HuxBytes{4, 0, 0}})
        EXPECT_FALSE(verifiedRoot<fbs::Delay>(tiny));
}

// A fader table with only children_gains; its vector's length word can be overwritten.
HuxBytes faderWithGains(std::uint32_t storedCount)
{
    flatbuffers::FlatBufferBuilder builder;
    // Vectors cannot be created while a table is open, so this comes before the table builder. The
    // builder fills its buffer from the back, so the vector made first ends up last, and a count
    // that is too large runs straight past the end.
    const auto gains = builder.CreateVector(std::vector<double>{1.0, 2.0});
    fbs::RelativeFaderBuilder fader(builder);
    fader.add_children_gains(gains);
    HuxBytes bytes = finished(builder, fader.Finish());
    // The value argument only carries the type to read; its content is overwritten. Copying avoids
    // reading through a pointer that may be misaligned.
    const auto read = [&](std::size_t at, auto value) {
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    // Follows the format's own links: root offset to table, signed offset back to the vtable, the
    // entry of field 7 at vtable offset 4 + 2 * 7 = 18, then the field's relative offset to the
    // vector. A schema change that moves children_gains has to change the 7 here.
    const std::size_t table = read(0, std::uint32_t{});
    const std::size_t vtable = table - read(table, std::int32_t{});
    const std::size_t field = table + read(vtable + 4 + 2 * 7, std::uint16_t{});
    const std::size_t vector = field + read(field, std::uint32_t{});
    std::memcpy(bytes.data() + vector, &storedCount, sizeof storedCount);
    return bytes;
}

TEST(PelkoWireSchema, DoubleVectorsVerifyTheirWholeBody)
{
    const HuxBytes two = faderWithGains(2);
    const auto* fader = verifiedRoot<fbs::RelativeFader>(two);
    ASSERT_TRUE(fader);
    EXPECT_EQ(fader->children_gains()->size(), 2u);
    EXPECT_EQ(fader->children_gains()->Get(1), 2.0);
    // Two doubles occupy 16 bytes, so a count of 3 is the closest miss, asking for 24. The last
    // count times 8 is 2 to the power of 32, which wraps to 0 in 32 bits, so a size computed that
    // narrowly would look like an empty body and pass.
    for (std::uint32_t count : {3u, 1000u, 0x20000000u})
        EXPECT_FALSE(verifiedRoot<fbs::RelativeFader>(faderWithGains(count))) << count << " doubles";
}

TEST(PelkoWireSchema, TablesOfPeersThatKnowFewerFieldsPass)
{
    flatbuffers::FlatBufferBuilder builder;
    const auto id = builder.CreateString("6E1C9D0E-8A51-4D7A-9E46-0123456789AB");
    fbs::PEQFilterPointBuilder point(builder);
    point.add_id(id);
    point.add_index(2);
    const HuxBytes bytes = finished(builder, point.Finish());
    const auto* root = verifiedRoot<fbs::PEQFilterPoint>(bytes);
    ASSERT_TRUE(root);
    // The builder ends the vtable at the highest field that was set, so setting fields 0 and 1
    // gives two entries, just as a peer with a shorter schema would send. The later fields then
    // have to read as absent without failing verification.
    EXPECT_EQ(RawTable(bytes).fieldCount(), 2u);
    EXPECT_TRUE(hasField(root, fbs::PEQFilterPoint::VT_INDEX));
    EXPECT_FALSE(hasField(root, fbs::PEQFilterPoint::VT_GAIN));
    EXPECT_FALSE(hasField(root, fbs::PEQFilterPoint::VT_CONSISTENT));
}

TEST(PelkoWireSchema, RequestTablesOfEveryShapePass)
{
    const std::string id = "6E1C9D0E-8A51-4D7A-9E46-0123456789AB";
    // Pairs a builder with the check of its result. The check tests the root before reading any
    // field, so the same function can also be given a buffer that must be refused and returns
    // false for it.
    struct Shape {
        const char* name;
        std::function<HuxBytes()> build;
        std::function<bool(const HuxBytes&)> verifies;
    };
    const Shape shapes[] = {
        {"A",
         [] {
             flatbuffers::FlatBufferBuilder b;
             fbs::WorkflowRearrangeAmplifierInRackBuilder t(b);
             // The value differs from the scalar default, 0, on purpose: a builder leaves out a
             // scalar equal to its default, and the field would not be in the buffer.
             t.add_slotIndex(3);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowRearrangeAmplifierInRack>(p);
             return r && r->slotIndex() == 3 && !hasField(r, fbs::WorkflowRearrangeAmplifierInRack::VT_AMPLIFIERID);
         }},
        {"B",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             const auto group = b.CreateString(id);
             fbs::WorkflowCreateControlGroupBuilder t(b);
             t.add_controlGroupId(group);
             return finished(b, t.Finish());
         },
         [&](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowCreateControlGroup>(p);
             return r && r->controlGroupId()->str() == id && !hasField(r, fbs::WorkflowCreateControlGroup::VT_LABEL);
         }},
        {"C",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             const auto bank = b.CreateString(id);
             fbs::WorkflowFlattenGeqBuilder t(b);
             t.add_eqFilterBankId(bank);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) { return verifiedRoot<fbs::WorkflowFlattenGeq>(p) != nullptr; }},
        {"D",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             const auto group = b.CreateString(id);
             const auto channel = b.CreateString(id);
             fbs::WorkflowSetControlGroupChannelBuilder t(b);
             t.add_controlGroupId(group);
             t.add_channelId(channel);
             t.add_selected(true);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowSetControlGroupChannel>(p);
             return r && r->selected();
         }},
        {"E",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             fbs::WorkflowSetControlGroupIndexBuilder t(b);
             t.add_indexOffset(-1);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowSetControlGroupIndex>(p);
             // -1 as a signed 32-bit value has the same bits as 4294967295 unsigned, so a client
             // that writes the index as an unsigned number sends identical bytes.
             return r && static_cast<std::uint32_t>(r->indexOffset()) == 4294967295u;
         }},
        {"F",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             const auto group = b.CreateString(id);
             fbs::WorkflowSetControlGroupDelayBuilder t(b);
             t.add_controlGroupId(group);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowSetControlGroupDelay>(p);
             // An absent flag reads as false through its accessor, so only hasField tells "not
             // sent" from "sent as false".
             return r && !hasField(r, fbs::WorkflowSetControlGroupDelay::VT_ACTIVE) && !r->active();
         }},
        {"G",
         [&] {
             flatbuffers::FlatBufferBuilder b;
             const auto preset = b.CreateString(id);
             const auto name = b.CreateString("evening");
             fbs::WorkflowStoreSystemPresetBuilder t(b);
             t.add_systemPresetId(preset);
             t.add_description(name);
             t.add_gpi(2);
             return finished(b, t.Finish());
         },
         [](const HuxBytes& p) {
             const auto* r = verifiedRoot<fbs::WorkflowStoreSystemPreset>(p);
             return r && r->gpi() == 2u && r->description()->str() == "evening";
         }},
    };
    for (const Shape& shape : shapes) {
        EXPECT_TRUE(shape.verifies(shape.build())) << "shape " << shape.name;
        EXPECT_FALSE(shape.verifies(HuxBytes{0, 0, 0})) << "shape " << shape.name;
    }
}

// Field N of every table sits at vtable offset 4 + 2 * N; a schema edit that moves a field
// breaks clients silently, so the layout is pinned here.
TEST(PelkoWireSchema, RequestAndListTablesKeepTheirFieldOrder)
{
// Builds a row from one spelling of the name, as text for the failure message and as the generated
// constant, so the two cannot drift apart. The last row is written out because its table lives in
// another namespace.
#define F(Table, FIELD, n) {#Table "." #FIELD, fbs::Table::VT_##FIELD, n}
    const struct {
        const char* field;
        flatbuffers::voffset_t offset;
        int number;
    } fields[] = {
        F(IdentifyAmplifierInRack, AMPLIFIERID, 0), F(IdentifyAmplifierInRack, ACTIVE, 1),
        F(DeleteAmplifierInRack, AMPLIFIERID, 0),
        F(WorkflowRearrangeAmplifierInRack, SLOTINDEX, 0), F(WorkflowRearrangeAmplifierInRack, AMPLIFIERID, 1),
        F(WorkflowCreateAmplifierInRack, SLOTINDEX, 0), F(WorkflowCreateAmplifierInRack, DISCOVEREDDEVICEID, 1),
        F(WorkflowCreateAmplifierTypeInRack, SLOTINDEX, 0), F(WorkflowCreateAmplifierTypeInRack, AMPLIFIERTYPEID, 1),
        F(WorkflowCreateConfigGroup, CONFIGGROUPID, 0),
        F(WorkflowDeleteConfigGroup, CONFIGGROUPID, 0),
        F(WorkflowSetConfigGroupSpeakerSetting, CONFIGGROUPID, 0),
        F(WorkflowSetConfigGroupSpeakerSetting, SPEAKERSETTINGFILEPATH, 1),
        F(WorkflowClearConfigGroupSpeakerSetting, CONFIGGROUPID, 0),
        F(WorkflowSetConfigGroupChannel, CONFIGGROUPID, 0), F(WorkflowSetConfigGroupChannel, CHANNELID, 1),
        F(WorkflowSetConfigGroupChannel, SELECTED, 2),
        F(WorkflowCreateControlGroup, CONTROLGROUPID, 0), F(WorkflowCreateControlGroup, LABEL, 1),
        F(WorkflowResolveControlGroupErrors, CONTROLGROUPID, 0), F(WorkflowResolveControlGroupErrors, UNUSEDTEXT, 1),
        F(WorkflowCreateControlGroupFromConfigGroup, CONFIGGROUPID, 0),
        F(WorkflowCreateControlGroupFromConfigGroup, CONTROLGROUPID, 1),
        F(WorkflowDeleteControlGroup, CONTROLGROUPID, 0),
        F(WorkflowSetControlGroupChannel, CONTROLGROUPID, 0), F(WorkflowSetControlGroupChannel, CHANNELID, 1),
        F(WorkflowSetControlGroupChannel, SELECTED, 2),
        F(WorkflowSetControlGroupPEQ, CONTROLGROUPID, 0), F(WorkflowSetControlGroupPEQ, ACTIVE, 1),
        F(WorkflowSetControlGroupGEQ, CONTROLGROUPID, 0), F(WorkflowSetControlGroupGEQ, ACTIVE, 1),
        F(WorkflowSetControlGroupDelay, CONTROLGROUPID, 0), F(WorkflowSetControlGroupDelay, ACTIVE, 1),
        F(WorkflowSetControlGroupIndex, CONTROLGROUPID, 0), F(WorkflowSetControlGroupIndex, INDEXOFFSET, 1),
        F(WorkflowUpdateAmplifierFirmware, AMPLIFIERID, 0), F(WorkflowUpdateAmplifierFirmware, FILENAME, 1),
        F(WorkflowStoreSystemPreset, SYSTEMPRESETID, 0), F(WorkflowStoreSystemPreset, DESCRIPTION, 1),
        F(WorkflowStoreSystemPreset, GPI, 2),
        F(WorkflowRecallSystemPreset, SYSTEMPRESETID, 0),
        F(WorkflowClearSystemPreset, SYSTEMPRESETID, 0),
        F(WorkflowResetGEQ, EQFILTERBANKID, 0), F(WorkflowResetPEQ, EQFILTERBANKID, 0),
        F(WorkflowResetXOver, XOVERFILTERID, 0), F(WorkflowResetPeakLimiter, PEAKLIMITERID, 0),
        F(WorkflowFlattenGeq, EQFILTERBANKID, 0), F(WorkflowFlattenPeq, EQFILTERBANKID, 0),
        F(WorkflowSetDiscoveredDeviceFind, DISCOVEREDDEVICEID, 0), F(WorkflowSetDiscoveredDeviceFind, ACTIVE, 1),
        F(WorkflowSetAmplifierBridged, AMPLIFIERID, 0), F(WorkflowSetAmplifierBridged, BRIDGED, 1),
        F(SystemPresets, IDS, 0), F(Scenes, IDS, 0), F(RelativeFaders, IDS, 0), F(Vus, IDS, 0),
        F(ErrorFlagss, IDS, 0), F(PeakLimiters, IDS, 0), F(Delays, IDS, 0), F(PEQFilterPoints, IDS, 0),
        F(PEQFilterBanks, IDS, 0), F(GEQFilterPoints, IDS, 0), F(GEQFilterBanks, IDS, 0), F(XOverFilters, IDS, 0),
        F(ControlGroups, IDS, 0), F(ConfigGroups, IDS, 0), F(AmplifierChannelErrorFlagss, IDS, 0),
        F(AmplifierErrorFlagss, IDS, 0), F(AmplifierChannels, IDS, 0), F(Amplifiers, IDS, 0),
        F(AmplifierRacks, IDS, 0), F(SystemSettings, IDS, 0), F(DiscoveredDevices, IDS, 0),
        F(FirmwareUpdates, IDS, 0), F(AmplifierTypes, IDS, 0), F(Notifications, IDS, 0),
        {"quibel ApplicationStates.IDS", quibel::server::fbs::ApplicationStates::VT_IDS, 0},
    };
#undef F
    // For example, SELECTED with number 2 must sit at 4 + 2 * 2 = 8. New fields belong at the end
    // of a table, where they leave the existing offsets alone.
    for (const auto& f : fields)
        EXPECT_EQ(f.offset, 4 + 2 * f.number) << f.field;

    // 32-bit values: slots and indices as int (the same bits), the GPI input as uint.
    static_assert(std::is_same_v<decltype(std::declval<fbs::WorkflowStoreSystemPreset>().gpi()), std::uint32_t>);
    static_assert(std::is_same_v<decltype(std::declval<fbs::WorkflowCreateAmplifierInRack>().slotIndex()), std::int32_t>);
    static_assert(std::is_same_v<decltype(std::declval<fbs::WorkflowSetControlGroupIndex>().indexOffset()), std::int32_t>);
    static_assert(std::is_same_v<decltype(std::declval<fbs::Amplifier>().uptime()), std::int64_t>);
    static_assert(std::is_same_v<decltype(std::declval<fbs::XOverFilter>().hpType()), std::int16_t>);
}

TEST(PelkoWireSchema, OutOfRangeEnumeratorsPassVerification)
{
    flatbuffers::FlatBufferBuilder builder;
    fbs::XOverFilterBuilder crossover(builder);
    // The verifier checks where a scalar lies, not what it holds, so code that reads these types
    // has to handle values outside the enumeration. One value is too large and one negative, which
    // also shows that the sign survives.
    crossover.add_hpType(40);
    crossover.add_lpType(-3);
    const HuxBytes bytes = finished(builder, crossover.Finish());
    const auto* root = verifiedRoot<fbs::XOverFilter>(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(RawTable(bytes).text(3, pelko::server::test::Kind::I16), "40");
    EXPECT_EQ(root->lpType(), -3);
}
