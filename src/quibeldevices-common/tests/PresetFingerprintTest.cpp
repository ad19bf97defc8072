#include <quibeldevices-common/PresetFingerprint.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using quibel::devices::common::legacy_dsp::preset_calc_fingerprint;

namespace {

std::uint32_t fingerprintOf(const std::vector<std::uint8_t>& bytes)
{
    // Word-aligned storage, as the driver's preset records are.
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4 + 1, 0);
    if (!bytes.empty())
        std::memcpy(words.data(), bytes.data(), bytes.size());
    return preset_calc_fingerprint(words.data(), bytes.size());
}

} // namespace

TEST(PresetFingerprint, KnownValues)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"empty", {}, 99971u},
        {"three bytes are no word", {0xFF, 0xFF, 0xFF}, 99971u},
        {"one zero word", std::vector<std::uint8_t>(4, 0), 132720u},
        {"two zero words", std::vector<std::uint8_t>(8, 0), 198218u},
        {"word one, little-endian", {1, 0, 0, 0}, 132721u},
        {"zeroed device preset", std::vector<std::uint8_t>(4176, 0), 3922205627u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fingerprintOf(c.bytes), c.expected) << c.name;
}

TEST(PresetFingerprint, BytesAfterTheLastWholeWordAreIgnored)
{
    std::vector<std::uint8_t> a(4175, 0x11);
    std::vector<std::uint8_t> b = a;
    b[4174] = 0x99;
    b[4173] = 0x42;
    EXPECT_EQ(fingerprintOf(a), fingerprintOf(b));
    b[4171] = 0x42; // inside the last whole word
    EXPECT_NE(fingerprintOf(a), fingerprintOf(b));
}
