/*
 * Pins the byte layout and the code tables of the converters between packed device records and the
 * host's own types. Some tests walk tables of single codes, others compare a converted record byte
 * for byte with a written-out expectation, and the rest send values to the record and back.
 * Expected bytes hold numbers with the low byte first, so these comparisons need a little-endian
 * host. The FIR tests start from one shared block and change single fields of it, while the
 * speaker setting tests check that the same pieces sit at the right offsets inside the large
 * record.
 */
#include <quibeldevices-pelko/RecordConverters.h>

#include <quibeldevices-common/FirConversion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace quibel::devices::pelko;
using namespace quibel::common;

namespace {

// Copies the object's memory as it stands, padding included, so a comparison also notices a
// changed size, field order or gap. T has to be trivially copyable for the bytes to mean anything.
template <typename T>
std::vector<std::uint8_t> bytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(p, p + sizeof(T));
}

// Clears by memset and not by value initialisation, so that padding bytes, which bytesOf() would
// expose, are zero as well.
template <typename T>
T zeroed()
{
    T t;
    std::memset(&t, 0, sizeof t);
    return t;
}

// The pass-through block every factory preset carries.
FIR_PRM factoryFirBlock()
{
    auto block = zeroed<FIR_PRM>();
    block.type = 255;
    block.order = 512;
    block.fs = 48000.0f;
    block.fhp = 1600.0f;
    block.flp = 16000.0f;
    block.slope = 40.0f;
    // Spaces fill the whole field first. The 23 characters copied next bring no terminator, so the
    // header reads back at full width with trailing blanks.
    std::memset(block.header, ' ', sizeof block.header);
    std::memcpy(block.header, "Kelvora FIR-Filter=Thru", 23);
    block.scale = 0x81;
    // The index turns a record offset into a taps offset. With taps starting at byte 65, right
    // behind the scale at 64, tap slot 512 begins at 65 + 512 * 3 = 1601, so this is the last of
    // the 513 slots.
    block.taps[1601 - offsetof(FIR_PRM, taps)] = 0x40; // record bytes 1601..1603: 40 00 00
    return block;
}

} // namespace

TEST(CodeTables, EqTypeCodes)
{
    // Codes beyond 5 have no type of their own and fall back to peaking instead of failing.
    const struct {
        std::uint8_t code;
        EQTYPE type;
    } reads[] = {{0, EQ_PEQ},      {1, EQ_LOSHELV}, {2, EQ_HISHELV}, {3, EQ_HIPASS},
                 {4, EQ_LOPASS},   {5, EQ_ALLPASS}, {6, EQ_PEQ},     {7, EQ_PEQ}, {255, EQ_PEQ}};
    for (const auto& c : reads)
        EXPECT_EQ(toEqType(c.code), c.type) << int(c.code);

    // Writing is many-to-one: every listed type without a code of its own becomes 0. Such a type
    // cannot survive a round trip.
    const struct {
        EQTYPE type;
        std::uint8_t code;
    } writes[] = {{EQ_PEQ, 0},           {EQ_LOSHELV, 1},      {EQ_HISHELV, 2}, {EQ_HIPASS, 3},
                  {EQ_LOPASS, 4},        {EQ_ALLPASS, 5},      {EQ_PROPORTIONAL_Q, 0},
                  {EQ_CONSTANT_Q, 0},    {EQ_BANDPASS, 0},     {EQ_NOTCH, 0}};
    for (const auto& c : writes)
        EXPECT_EQ(fromEqType(c.type), c.code) << int(c.type);
}

TEST(CodeTables, SlopeCodes)
{
    const struct {
        std::uint8_t code;
        SLOPETYPE slope;
    } reads[] = {{0, SLOPE_NULL_SLOPE}, {1, SLOPE_SIX_DB_SLOPE}, {2, SLOPE_TWELVE_DB_SLOPE}, {3, SLOPE_NULL_SLOPE}};
    for (const auto& c : reads) {
        EXPECT_EQ(toSlopeType(c.code), c.slope) << int(c.code);
        // Code 3 reads as the null slope, which writes back as 0, so only 0 to 2 can be checked in
        // both directions.
        if (c.code < 3) {
            EXPECT_EQ(fromSlopeType(c.slope), c.code);
        }
    }
}

TEST(CodeTables, CrossoverCodes)
{
    // Here code and enum value are the same number, so reordering XOVERTYPE would change what is
    // stored in the record.
    for (int code = 0; code <= 17; ++code) {
        EXPECT_EQ(toXOverType(static_cast<std::uint8_t>(code)), static_cast<XOVERTYPE>(code));
        EXPECT_EQ(fromXOverType(static_cast<XOVERTYPE>(code)), code);
    }
    // The first value past the table, and some with the top bit set, must not be cast into an enum
    // value that does not exist.
    for (std::uint8_t code : {18, 100, 0x80, 0xFF})
        EXPECT_EQ(toXOverType(code), XOVER_THRU) << int(code);
    EXPECT_EQ(fromXOverType(static_cast<XOVERTYPE>(18)), 0);
}

TEST(CodeTables, DelayUnitCodes)
{
    const struct {
        std::uint8_t code;
        DELAYUNIT unit;
    } reads[] = {{0, MS}, {1, SAMPLES}, {2, FEET}, {3, INCH}, {4, METER}, {5, CM},
                 {6, US}, {7, S},       {8, CM},   {200, CM}};
    for (const auto& c : reads) {
        DELAY_PRM prm{1.0f, c.code, 0};
        EXPECT_EQ(toDelay(prm).unit, c.unit) << int(c.code);
        // 8 and 200 read as CM, which writes back as 5, so the reverse check stops at the last
        // real code.
        if (c.code <= 7) {
            EXPECT_EQ(fromDelay(Delay{false, 1.0f, c.unit}).unit, c.code);
        }
    }
}

TEST(ParametricEqRecord, GoldenBytes)
{
    const PEQ_PRM prm = fromParametricEq(ParametricEq(true, EQ_HIPASS, 1000.0, -3.5, 0.75, SLOPE_TWELVE_DB_SLOPE));
    // Three floats, then the flags. 1000.0f is 0x447A0000, -3.5f is 0xC0600000 and 0.75f is
    // 0x3F400000. The flags are 0x2B: type code 3 in the low three bits, 0x08 for bypass, and
    // slope code 2 shifted up by four, giving 0x20.
    const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00, 0x60, 0xC0,
                                                0x00, 0x00, 0x40, 0x3F, 0x2B, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesOf(prm), expected);
    // Only the slope contributes here: code 1 shifted by four is 0x10, while peaking and no bypass
    // add nothing.
    EXPECT_EQ(fromParametricEq(ParametricEq(false, EQ_PEQ, 1.0, 0.0, 1.0, SLOPE_SIX_DB_SLOPE)).flags, 0x10);
}

TEST(ParametricEqRecord, UnknownCodesReadAsDefaults)
{
    auto prm = zeroed<PEQ_PRM>();
    prm.frequency = 250.0f;
    // All six used bits are set: type 7 is unknown and reads as peaking, bit 3 is the bypass, and
    // slope 3 is unknown and reads as the null slope.
    prm.flags = 0x003F;
    const ParametricEq eq = toParametricEq(prm);
    EXPECT_EQ(eq.type, EQ_PEQ);
    EXPECT_TRUE(eq.bypass);
    EXPECT_EQ(eq.slope, SLOPE_NULL_SLOPE);
    EXPECT_EQ(eq.frequency, 250.0);
}

TEST(ParametricEqRecord, NotchComesBackAsPeaking)
{
    const ParametricEq notch(false, EQ_NOTCH, 500.0, 2.0, 4.0, SLOPE_NULL_SLOPE);
    ParametricEq expected = notch;
    // Only the type is lost on the way, so the remaining fields must still compare equal.
    expected.type = EQ_PEQ;
    EXPECT_EQ(toParametricEq(fromParametricEq(notch)), expected);
}

TEST(CrossoverRecord, GoldenBytesAndLowTypeByte)
{
    // 80.0f is 0x42A00000, and 0x11 is crossover code 17, the highest in the table.
    EXPECT_EQ(bytesOf(fromXOver(XOver(XOVER_LINKWITZ_TWENTYFOUR_DB, 80.0))),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xA0, 0x42, 0x11, 0x00, 0x00, 0x00}));
    // Only the low byte, 05, selects the type. If the FF above it were taken in, the code would be
    // out of range and read as XOVER_THRU.
    XOVER_PRM prm{120.0f, 0x0000FF05};
    EXPECT_EQ(toXOver(prm), XOver(XOVER_TWELVE_DB_Q_08, 120.0));
}

TEST(DelayRecord, GoldenBytesAndRoundTrip)
{
    const Delay delay{true, 2.5f, CM};
    // The record is six bytes without padding: 2.5f as 0x40200000, unit code 5 and the bypass
    // byte.
    EXPECT_EQ(bytesOf(fromDelay(delay)), (std::vector<std::uint8_t>{0x00, 0x00, 0x20, 0x40, 0x05, 0x01}));
    EXPECT_EQ(toDelay(fromDelay(delay)), delay);
    // 0xFE has every bit but the lowest set, so testing the byte for non-zero instead of testing
    // bit 0 would fail here.
    const DELAY_PRM extraFlagBits{1.0f, 0, 0xFE};
    EXPECT_FALSE(toDelay(extraFlagBits).bypass);
}

TEST(LimiterRecords, PeakLimiterRoundTrip)
{
    const Limiter limiter{true, -6.0f, 10.0f, 250.0f};
    const PEAK_LIMITER_PRM prm = fromLimiter(limiter);
    EXPECT_EQ(prm.flags, 1u);
    EXPECT_EQ(toLimiter(prm), limiter);
    EXPECT_EQ(fromLimiter(Limiter{false, 0, 0, 0}).flags, 0u);
}

TEST(LimiterRecords, ThermoLimiterNarrowsIntegersToTheirFields)
{
    // The wall value 300 does not fit its eight-bit field and keeps only 300 - 256 = 44. The other
    // numbers fit, which is why changing twall alone makes the final comparison hold.
    ThermoLimiter t{true, 0.1f, 50000.0f, 0.2f, 40000.0f, 8.0f, 2.0f, 10000, 10000, 1, 552, 300, 7};
    const TEMP_LIMITER_PRM prm = fromThermoLimiter(t);
    EXPECT_EQ(prm.atime, 10000);
    EXPECT_EQ(prm.reserved, 0);
    const ThermoLimiter back = toThermoLimiter(prm);
    EXPECT_EQ(back.atime, 10000u);
    EXPECT_EQ(back.twall, 44u);
    t.twall = 44;
    EXPECT_EQ(back, t);
}

TEST(Routing, TextsAndBits)
{
    const struct {
        const char* text;
        std::uint8_t inputs;
        const char* readBack;
    } cases[] = {{"A", 0x80, "A"}, {"B", 0x40, "B"}, {"A+B", 0xC0, "A+B"}, {"a", 0, ""},
                 {"", 0, ""},      {"B+A", 0, ""},   {"A ", 0, ""}};
    for (const auto& c : cases) {
        const ROUTE_OC_PRM prm = fromRoutingString(c.text);
        std::vector<std::uint8_t> expected(12, 0);
        expected[0] = c.inputs;
        EXPECT_EQ(bytesOf(prm), expected) << c.text;
        EXPECT_EQ(toRoutingString(prm), c.readBack) << c.text;
    }
    ROUTE_OC_PRM withLowBits = zeroed<ROUTE_OC_PRM>();
    // 0xBF has A set, B clear and all six lower bits set. Those lower bits must not affect the
    // text.
    withLowBits.inputs = 0xBF;
    EXPECT_EQ(toRoutingString(withLowBits), "A");
    withLowBits.inputs = 0x3F;
    EXPECT_EQ(toRoutingString(withLowBits), "");
}

TEST(PresetNames, IndexToName)
{
    const struct {
        std::int16_t index;
        const char* name;
    } cases[] = {{0, "U01"}, {6, "U07"}, {49, "U50"}, {50, "F01"}, {67, "F18"},
                 {68, ""},   {-1, ""},   {-50, ""},   {32767, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(presetIndexToName(c.index), c.name) << c.index;
}

TEST(PresetNames, NameToIndex)
{
    const struct {
        const char* name;
        std::int16_t index;
    } cases[] = {{"NONE", -1}, {"", -1},     {"U51", 0},  {"F19", 0},  {"u01", 0},  {"XYZ", 0},
                 {"F18", 67},  {"F01", 50},  {"U01", 0},  {"U1", 0},   {"U50", 49}, {"U07", 6},
                 {"U5x", 4},   {"U0", 0},    {"U-3", 0},  {"X12", 0},  {"N", 0},    {"NONE1", 0},
                 {"none", 0},  {"U 7", 6},   {"U99999999999999999999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(presetNameToIndex(c.name), c.index) << '"' << c.name << '"';
}

TEST(FlagWords, ChannelFlagsPassUnchanged)
{
    for (std::uint32_t bits : {0u, 1u, 0x80000000u, 0xDEADBEEFu}) {
        EXPECT_EQ(toChannelFlagBits(CHANNELFLAGS{bits}), bits);
        EXPECT_EQ(fromChannelFlagBits(bits).bits, bits);
    }
}

TEST(FlagWords, DeviceFlagsCarryFourBits)
{
    const struct {
        std::uint8_t first;
        std::uint8_t second;
        std::uint32_t word;
    } cases[] = {{0x01, 0x00, 0x80000000u}, {0x00, 0x40, 0x20000000u}, {0x00, 0x20, 0x40000000u},
                 {0x20, 0x00, 0x10000000u}, {0x21, 0x60, 0xF0000000u}, {0xDE, 0x9F, 0u}};
    for (const auto& c : cases) {
        EXPECT_EQ(toDeviceFlagBits(DEVICEFLAGS{{c.first, c.second}}), c.word) << std::hex << c.word;
        const DEVICEFLAGS back = fromDeviceFlagBits(c.word);
        // Bits outside the two masks are not carried by the word, so only the masked part can come
        // back.
        EXPECT_EQ(back.bytes[0], c.first & 0x21);
        EXPECT_EQ(back.bytes[1], c.second & 0x60);
    }
    const DEVICEFLAGS none = fromDeviceFlagBits(0x0FFFFFFFu);
    EXPECT_EQ(none.bytes[0] | none.bytes[1], 0);
}

TEST(FixedStrings, CutPadAndReadBack)
{
    const FixedString20 cut = toFixedString20("abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(std::string(cut.data(), cut.size()), "abcdefghijklmnopqrst");
    EXPECT_EQ(fromFixedString20(cut), "abcdefghijklmnopqrst");

    // Twenty characters fill the field and leave no room for a terminator, so reading has to stop
    // at the field's size.
    const FixedString20 exact = toFixedString20("12345678901234567890");
    EXPECT_EQ(exact.back(), '0');
    EXPECT_EQ(fromFixedString20(exact), "12345678901234567890");

    const FixedString20 shortName = toFixedString20("Top");
    EXPECT_EQ(fromFixedString20(shortName), "Top");
    for (std::size_t i = 3; i < shortName.size(); ++i)
        EXPECT_EQ(shortName[i], '\0');
}

TEST(FirRecord, FactoryPassThroughReadsAsUnitImpulse)
{
    const FIR_PRM block = factoryFirBlock();
    const std::vector<std::uint8_t> raw = bytesOf(block);
    ASSERT_EQ(raw[1601], 0x40);
    ASSERT_EQ(raw[64], 0x81);

    const Fir fir = toFir(block);
    EXPECT_EQ(fir.type, FIR_DEF);
    EXPECT_EQ(fir.order, 512);
    EXPECT_EQ(fir.fs, 48000.0f);
    EXPECT_EQ(fir.fhp, 1600.0f);
    EXPECT_EQ(fir.flp, 16000.0f);
    EXPECT_EQ(fir.slope, 40.0f);
    EXPECT_EQ(fir.header, "Kelvora FIR-Filter=Thru                  ");
    EXPECT_FALSE(fir.bypass);
    ASSERT_EQ(fir.coefficients.size(), 513u);
    // The last stored tap comes out as coefficient 0, since the record holds the taps in reverse.
    // The value fits a 24-bit fraction with the high byte first: 0x400000 / 2^23 = 0.5, doubled by
    // the shift of 1.
    EXPECT_EQ(fir.coefficients[0], 1.0);
    for (std::size_t i = 1; i < fir.coefficients.size(); ++i)
        ASSERT_EQ(fir.coefficients[i], 0.0) << i;

    // Clearing the top bit of the scale leaves the coefficient as it was, so that bit is no part
    // of the shift. toFir() does not report it as bypass either, as the check above shows.
    FIR_PRM unshifted = block;
    unshifted.scale = 0x01;
    EXPECT_EQ(toFir(unshifted).coefficients[0], 1.0);
}

TEST(FirRecord, UnusableBlocksReadAsTheDefault)
{
    const Fir fallback = quibel::devices::common::legacy_dsp::defaultFir();
    // A block is read only with order 512. Even 400, which would fit, gives the default filter.
    for (std::uint16_t order : {400, 511, 513, 600, 65535}) {
        FIR_PRM block = factoryFirBlock();
        block.order = order;
        EXPECT_EQ(toFir(block), fallback) << order;
    }
    FIR_PRM badShift = factoryFirBlock();
    badShift.scale = 0x18; // shift 24
    EXPECT_EQ(toFir(badShift), fallback);
}

TEST(FirRecord, ShortFilterIsRightAligned)
{
    Fir fir(false, 100, FIR_USER, "short", 30.0f, 100.0f, 8000.0f, 48000.0f);
    // Signed powers of two from 1/2 down to 1/128: coefficient 0 is 0.5, 1 is -0.25 and 8 is 0.25
    // again. The changing values reveal a shifted or reversed order.
    for (int i = 0; i <= 100; ++i)
        fir.coefficients[static_cast<std::size_t>(i)] = std::ldexp(1.0, -(i % 7) - 1) * ((i % 2) ? -1 : 1);
    const FIR_PRM block = fromFir(fir);
    EXPECT_EQ(block.order, 512);
    EXPECT_EQ(block.type, FIR_USER);
    EXPECT_EQ(block.scale & 0x80, 0);
    // 101 coefficients in 513 slots leave 412 empty slots in front. Slot 412 then holds
    // coefficient 100, which is 0.125 and so not zero, and coefficient 0 lands in the last slot.
    for (std::size_t i = 0; i < 412 * 3; ++i)
        ASSERT_EQ(block.taps[i], 0) << i;
    EXPECT_NE(block.taps[412 * 3] | block.taps[412 * 3 + 1] | block.taps[412 * 3 + 2], 0);

    const Fir back = toFir(block);
    EXPECT_EQ(back.header, "short");
    for (int i = 0; i <= 100; ++i)
        EXPECT_NEAR(back.coefficients[static_cast<std::size_t>(i)], fir.coefficients[static_cast<std::size_t>(i)],
                    1e-6)
            << i;
    for (int i = 101; i <= 512; ++i)
        ASSERT_EQ(back.coefficients[static_cast<std::size_t>(i)], 0.0) << i;
}

TEST(FirRecord, OrdersTheBlockCannotHoldAreRefusedAsMutedBlocks)
{
    for (std::int32_t order : {-1, -100, 513, 100000, 0x7FFFFFFF}) {
        // Built with a valid order and changed afterwards, so that the constructor never sees the
        // bad one. At 0x7FFFFFFF, order + 1 would no longer fit the type.
        Fir fir(false, 512, FIR_USER, "x", 0.0f, 0.0f, 0.0f, 48000.0f);
        fir.order = order; // the coefficient list does not follow the order
        const FIR_PRM block = fromFir(fir);
        // Taking 41 bytes bounds the read even if the header has no terminator, and c_str() then
        // ends the comparison at the first zero.
        EXPECT_STREQ(std::string(block.header, 41).c_str(), "FIR-Order>Maximum, MUTED!") << order;
        for (std::uint8_t b : block.taps)
            ASSERT_EQ(b, 0) << order;
    }
}

TEST(FirRecord, MissingCoefficientsAreZero)
{
    Fir fir(false, 3, FIR_USER, "three", 0.0f, 0.0f, 0.0f, 48000.0f);
    fir.order = 512; // claims more taps than it has
    // Two values against a claimed 513: the converter must go by the length of the list, or it
    // would read past its end.
    fir.coefficients = {0.5, 0.25};
    const Fir back = toFir(fromFir(fir));
    EXPECT_NEAR(back.coefficients[0], 0.5, 1e-6);
    EXPECT_NEAR(back.coefficients[1], 0.25, 1e-6);
    for (std::size_t i = 2; i < back.coefficients.size(); ++i)
        ASSERT_EQ(back.coefficients[i], 0.0) << i;
}

TEST(SpeakerSettingRecord, FieldsLandAtTheirOffsets)
{
    SpeakerSetting s;
    s.description = "Cabinet twelve inch 2-way";
    s.polarity = true;
    s.trim = -1.5f;
    s.firs.front().bypass = true;
    s.limiter = Limiter{false, -3.0f, 5.0f, 200.0f};
    for (std::uint8_t i = 0; i < 16; ++i)
        s.uuid.data[i] = static_cast<std::uint8_t>(0xA0 + i);

    const SPEAKER_SETTING prm = fromSpeakerSetting(s);
    const std::vector<std::uint8_t> raw = bytesOf(prm);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 20), "Cabinet twelve inch ");
    // Polarity takes four bytes at 140, followed by the trim, -1.5f, which is 0xBFC00000.
    EXPECT_EQ((std::vector<std::uint8_t>(raw.begin() + 140, raw.begin() + 148)),
              (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xBF}));
    // The FIR block starts at 148 and its scale byte is 64 further on, hence 212. Here the top bit
    // carries the bypass, and toSpeakerSetting() restores it although toFir() alone does not.
    EXPECT_EQ(raw[212] & 0x80, 0x80);
    EXPECT_EQ(raw[1752], 0x00); // limiter not bypassed
    EXPECT_EQ(raw[1808], 0xA0);
    EXPECT_EQ(raw[1823], 0xAF);
    EXPECT_EQ(raw[138] | raw[139], 0);

    const SpeakerSetting back = toSpeakerSetting(prm);
    EXPECT_EQ(back.description, "Cabinet twelve inch ");
    EXPECT_TRUE(back.firs.front().bypass);
    EXPECT_EQ(back.uuid, s.uuid);
    EXPECT_EQ(back.revision, 0u);

    s.firs.front().bypass = false;
    EXPECT_EQ(bytesOf(fromSpeakerSetting(s))[212] & 0x80, 0);
    EXPECT_FALSE(toSpeakerSetting(fromSpeakerSetting(s)).firs.front().bypass);
}

TEST(SpeakerSettingRecord, RepresentableSettingRoundTrips)
{
    SpeakerSetting s;
    // A converted record comes back with revision 0, so any other value here would break the
    // comparison.
    s.revision = 0;
    s.description = "12345678901234567890";
    s.delay = Delay{false, 1.25f, METER};
    s.xoverhipass = XOver(XOVER_BUTTERWORTH_EIGHTEEN_DB, 80.0);
    s.xoverlopass = XOver(XOVER_LINKWITZ_TWELVE_DB, 12000.0);
    // 0.75 is exact in a float. The record stores floats, so a double that needs rounding would
    // not compare equal afterwards.
    for (auto& band : s.eq)
        band.quality = 0.75;
    s.eq[2] = ParametricEq(false, EQ_LOSHELV, 250.0, 3.0, 1.5, SLOPE_TWELVE_DB_SLOPE);
    // Must stay below 256 to survive the eight-bit field.
    s.speakerprotection.twall = 40;
    const SpeakerSetting back = toSpeakerSetting(fromSpeakerSetting(s));
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.delay, s.delay);
    EXPECT_EQ(back.eq[2], s.eq[2]);
    EXPECT_EQ(back.speakerprotection, s.speakerprotection);
}
