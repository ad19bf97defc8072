/*
 * Checks the conversion of double-precision filter records into amplifier blocks with fixed-point
 * taps, and back again. record() builds a filter, FIR_kelvora2amp_2 or the older FIR_kelvora2amp
 * packs it, and the tests then look at raw bytes or unpack the block into a second record. Taps
 * are stored in reverse order, so coefficient 0 sits in the last group. The scale byte carries the
 * bypass in bit 7, the direction in bit 6 (set means multiplied before storing) and the shift
 * count in the low six bits.
 */
#include <quibeldevices-common/FirConversion.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

using namespace quibel::devices::common::legacy_dsp;

namespace {

struct Release {
    void operator()(fir_kelvora* f) const { FIR_Release(f); }
};
using FirPtr = std::unique_ptr<fir_kelvora, Release>;

// One step of a signed 24-bit fraction, 2^-23; in these units 0.5 is 4194304, or 0x400000.
constexpr double kLsb = 1.0 / 8388608.0;

FirPtr record(int order, std::initializer_list<double> taps)
{
    // At least 513 taps are allocated even for order 0, because the conversions back fill taps 0
    // to 512 of the record they are given, whatever its order says beforehand.
    FirPtr fir(FIR_Allocate(static_cast<std::size_t>(std::max(order, 512)) + 1));
    fir->type = 255;
    fir->order = static_cast<std::uint16_t>(order);
    fir->fs = 48000;
    fir->fhp = 1600;
    fir->flp = 16000;
    fir->slope = 40;
    // The 23 bytes leave out the NUL, so the end of the string depends on what the allocation left
    // behind them.
    std::memcpy(fir->text, "Kelvora FIR-Filter=Thru", 23);
    int i = 0;
    for (double t : taps)
        fir->taps[i++] = t;
    return fir;
}

// Stored tap group g (0 = coefficient 512) as a signed value.
std::int32_t storedTap(const FIR_PRM2& block, int group)
{
    // The bytes come highest first and bit 23 is the sign: E0 00 00 reads as 0xE00000, and taking
    // off 0x1000000 gives -0x200000, which stands for -0.25.
    const std::uint8_t* p = block.taps + group * 3;
    std::int32_t v = (p[0] << 16) | (p[1] << 8) | p[2];
    return (v & 0x800000) ? v - 0x1000000 : v;
}

bool tapsAllZero(const std::uint8_t* taps, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (taps[i] != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(FirConversion, PassThroughBlockAndBack)
{
    const FirPtr thru = record(512, {1.0});
    FIR_PRM2 block{};
    ASSERT_EQ(FIR_kelvora2amp_2(thru.get(), &block), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    // Coefficient 0 is group 512: the taps begin at byte 65, and 65 + 512 * 3 = 1601. The tap 1.0
    // is halved to 0.5 and so stored as 0x400000.
    EXPECT_EQ(bytes[1601], 0x40);
    EXPECT_EQ(bytes[1602], 0x00);
    EXPECT_EQ(bytes[1603], 0x00);
    EXPECT_EQ(block.scale, 0x01) << "shift 1, divided";
    EXPECT_TRUE(tapsAllZero(block.taps, 512 * 3));
    EXPECT_EQ(block.type, 255);
    EXPECT_EQ(block.order, 512);
    EXPECT_EQ(block.fhp, 1600.0f);
    EXPECT_EQ(block.flp, 16000.0f);
    EXPECT_STREQ(block.header, "Kelvora FIR-Filter=Thru");

    const FirPtr back = record(0, {});
    ASSERT_EQ(FIR_amp2kelvora_2(&block, back.get()), 0);
    EXPECT_EQ(back->order, 512);
    EXPECT_EQ(back->taps[0], 1.0);
    for (int k = 1; k <= 512; ++k)
        ASSERT_EQ(back->taps[k], 0.0) << k;
    EXPECT_STREQ(back->text, "Kelvora FIR-Filter=Thru");
}

TEST(FirConversion, GoldenBytesOfAShortFilter)
{
    // Order 2 is padded to 512: its taps land reversed in the last three groups.
    const FirPtr fir = record(2, {0.5, -0.25, 0.125});
    FIR_PRM2 block{};
    ASSERT_EQ(FIR_kelvora2amp_2(fir.get(), &block), 0);
    EXPECT_EQ(block.scale, 0x40) << "largest 0.5: multiplied, shift 0";
    // From coefficient 2 back to coefficient 0: 0.125 is 0x100000, -0.25 is 0xE00000 in two's
    // complement, 0.5 is 0x400000.
    const std::uint8_t expected[9] = {0x10, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x40, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(block.taps + 510 * 3, expected, 9), 0);
    EXPECT_TRUE(tapsAllZero(block.taps, 510 * 3));
}

TEST(FirConversion, FixedPointRoundsHalvesUpAfterCuttingTowardZero)
{
    struct Case {
        double tap; // in units of 2^-23, next to a 0.5 that fixes the scale at 1
        std::int32_t stored;
    };
    // A positive value gains one when the part cut off is at least a half, while a negative one
    // just loses its fraction: 1.5 becomes 2, but -1.5 becomes -1 and -0.75 becomes 0.
    const Case cases[] = {
        {0.5, 1}, {0.49, 0}, {0.75, 1}, {1.5, 2}, {-0.5, 0}, {-0.75, 0}, {-1.5, -1}, {-2.4, -2}, {-0.25 * 8388608, -0x200000},
    };
    for (const auto& c : cases) {
        const FirPtr fir = record(512, {0.5, c.tap * kLsb});
        FIR_PRM2 block{};
        ASSERT_EQ(FIR_kelvora2amp_2(fir.get(), &block), 0);
        EXPECT_EQ(storedTap(block, 511), c.stored) << c.tap;
    }
}

TEST(FirConversion, ScalingRoundTrips)
{
    struct Case {
        double largest;
        std::uint8_t scale; // without the bypass bit
    };
    // The shift brings the largest magnitude into the range from 0.5 up to, but not including, 1:
    // 3.0 / 4 = 0.75 gives shift 2, 1000 / 1024 gives shift 10, and 1e-6 * 2^19 = 0.524 gives 0x40
    // with 19.
    const Case cases[] = {
        {0.3, 0x41}, // doubled once, stored times 2
        {0.9, 0x40},
        {1.0, 0x01},
        {3.0, 0x02},
        {1000.0, 0x0A},
        {8388607.0, 0x17},
        {-1e-6, 0x40 | 19},
    };
    for (const auto& c : cases) {
        // The largest tap comes last, so a scale taken from the first tap alone would fail here.
        const FirPtr fir = record(512, {c.largest / 3, -c.largest / 7, c.largest});
        FIR_PRM2 block{};
        ASSERT_EQ(FIR_kelvora2amp_2(fir.get(), &block), 0) << c.largest;
        EXPECT_EQ(block.scale, c.scale) << c.largest;
        const FirPtr back = record(0, {});
        ASSERT_EQ(FIR_amp2kelvora_2(&block, back.get()), 0);
        const int shift = c.scale & 0x3F;
        // The rounding error grows or shrinks with the scale: one stored step is worth 4 * 2^-23
        // for 3.0, but half of 2^-23 for 0.3.
        const double step = (c.scale & 0x40) ? kLsb / std::ldexp(1.0, shift) : kLsb * std::ldexp(1.0, shift);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back->taps[k], fir->taps[k], step) << c.largest << " tap " << k;
    }
}

TEST(FirConversion, FailuresMuteTheBlockAndNameTheReason)
{
    struct Case {
        int order;
        double tap;
        int result;
        const char* text;
    };
    // 9e6 lies above 2^23 = 8388608 and shares result 3 with NaN; a largest tap of 0.9 of a step
    // shares result 4 with an all-zero filter.
    const Case cases[] = {
        {600, 1.0, 2, "FIR-Order>Maximum, MUTED!"},
        {512, 9e6, 3, "DSP can't handle FIR, MUTED!"},
        {512, NAN, 3, "DSP can't handle FIR, MUTED!"},
        {512, 0.9 * kLsb, 4, "DSP can't handle FIR, MUTED!"},
        {512, 0.0, 4, "DSP can't handle FIR, MUTED!"},
    };
    for (const auto& c : cases) {
        const FirPtr fir = record(c.order, {c.tap, c.tap / 2});
        FIR_PRM2 block{};
        // Filled with non-zero bytes first, so the zeros found later prove that the failing
        // conversion cleared the taps itself.
        std::memset(block.taps, 0x5A, sizeof block.taps);
        block.scale = 0x80 | 0x45; // bypass set, stale shift
        EXPECT_EQ(FIR_kelvora2amp_2(fir.get(), &block), c.result) << c.text;
        EXPECT_STREQ(block.header, c.text);
        EXPECT_TRUE(tapsAllZero(block.taps, sizeof block.taps)) << c.order << " " << c.tap;
        EXPECT_EQ(block.scale, 0x80) << "only the bypass bit stays";
        EXPECT_EQ(block.order, 512);
    }
    static_assert(sizeof(FIR_PRM2::taps) == 1539);
}

TEST(FirConversion, BypassBitSurvivesASuccessfulConversion)
{
    const FirPtr fir = record(512, {0.3});
    FIR_PRM2 block{};
    // The bypass belongs to the block and not to the filter record, so the conversion has to merge
    // its own scale bits into the byte it finds.
    block.scale = 0x80;
    ASSERT_EQ(FIR_kelvora2amp_2(fir.get(), &block), 0);
    EXPECT_EQ(block.scale, 0x80 | 0x41);
}

TEST(FirConversion, UnreadableBlocksGiveAMutedRecord)
{
    struct Case {
        std::uint16_t order;
        std::uint8_t scale;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {511, 0x01, 2, "fir order problem"},
        {512, 30, 3, "fir shift problem"},
        {512, 0x40 | 24, 3, "fir shift problem"},
    };
    for (const auto& c : cases) {
        FIR_PRM2 block{};
        block.order = c.order;
        block.scale = c.scale;
        // Byte 1536 is the top byte of coefficient 0, so a conversion that ignored the bad order
        // or shift would give a non-zero tap.
        block.taps[1601 - 65] = 0x40;
        const FirPtr out = record(0, {});
        for (int k = 0; k <= 512; ++k)
            out->taps[k] = 7.0;
        EXPECT_EQ(FIR_amp2kelvora_2(&block, out.get()), c.result);
        EXPECT_STREQ(out->text, c.text);
        EXPECT_EQ(out->order, 512);
        for (int k = 0; k <= 512; ++k)
            ASSERT_EQ(out->taps[k], 0.0) << k;
    }
}

TEST(FirConversion, OlderBlockForm)
{
    const FirPtr fir = record(512, {1.0, -0.25});
    fir->fhp = 100;
    fir->flp = 200;
    fir_amp block{};
    ASSERT_EQ(FIR_kelvora2amp(fir.get(), &block), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    float fhp = 0;
    float flp = 0;
    std::memcpy(&flp, bytes + 8, 4);
    std::memcpy(&fhp, bytes + 12, 4);
    EXPECT_EQ(flp, 200.0f);
    EXPECT_EQ(fhp, 100.0f);
    EXPECT_EQ(bytes[61], 0x01);
    // Here a tap takes four bytes, lowest first, with the top one zero even for negatives: 00 00
    // F0 00 is the 24-bit value 0xF00000.
    const std::uint8_t last[8] = {0x00, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x40, 0x00}; // -0.125 then 0.5, halved
    EXPECT_EQ(std::memcmp(bytes + 2114 - 8, last, 8), 0);

    const FirPtr back = record(0, {});
    ASSERT_EQ(FIR_amp2kelvora(&block, back.get()), 0);
    EXPECT_EQ(back->taps[0], 1.0);
    EXPECT_EQ(back->taps[1], -0.25);
    EXPECT_EQ(back->fhp, 100.0f);
    EXPECT_EQ(back->flp, 200.0f);

    // The block still holds the good conversion from above, so the text compared next must have
    // been written by the failing call.
    const FirPtr tooLong = record(513, {1.0});
    EXPECT_EQ(FIR_kelvora2amp(tooLong.get(), &block), 2);
    EXPECT_STREQ(block.text, "FIR-Order>AMP FIR-Order");
    const FirPtr tiny = record(512, {kLsb / 4});
    EXPECT_EQ(FIR_kelvora2amp(tiny.get(), &block), 4);
    EXPECT_STREQ(block.text, "FIR not to handle with 24Bit");
}

TEST(FirConversion, DefaultFirIsTheNamedPassThrough)
{
    const quibel::common::Fir fir = defaultFir();
    EXPECT_FALSE(fir.bypass);
    EXPECT_EQ(fir.order, 512);
    EXPECT_EQ(fir.type, quibel::common::FIR_DEF);
    EXPECT_EQ(fir.header, "Kelvora FIR-Filter=Thru");
    EXPECT_EQ(fir.slope, 0.0f);
    EXPECT_EQ(fir.fhp, 1600.0f);
    EXPECT_EQ(fir.flp, 16000.0f);
    EXPECT_EQ(fir.fs, 48000.0f);
    ASSERT_EQ(fir.coefficients.size(), 513u);
    EXPECT_EQ(fir.coefficients[0], 1.0);
}
