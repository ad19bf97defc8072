#include <quibeldevices-common/BitFields.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace quibel::devices::common;

TEST(BitFields, ReadsTheBitOfEitherNumbering)
{
    struct Case {
        bool msbFirst;
        std::uint16_t index;
        std::size_t byte;
        std::uint8_t mask;
    };
    const Case cases[] = {
        {true, 0, 0, 0x80}, {true, 7, 0, 0x01}, {true, 8, 1, 0x80}, {true, 9, 1, 0x40}, {true, 15, 1, 0x01},
        {false, 0, 0, 0x01}, {false, 7, 0, 0x80}, {false, 8, 1, 0x01}, {false, 9, 1, 0x02}, {false, 15, 1, 0x80},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 2> bits{};
        bits[c.byte] = c.mask;
        auto get = c.msbFirst ? getonebit : rgetonebit;
        EXPECT_EQ(get(bits.data(), c.index), 1) << c.msbFirst << " " << c.index;
        bits[c.byte] = static_cast<std::uint8_t>(~c.mask);
        EXPECT_EQ(get(bits.data(), c.index), 0) << c.msbFirst << " " << c.index;
    }
}

TEST(BitFields, WritesOnlyTheAddressedBit)
{
    struct Case {
        bool msbFirst;
        std::uint16_t index;
        char value;
        std::array<std::uint8_t, 2> before;
        std::array<std::uint8_t, 2> after;
    };
    const Case cases[] = {
        {true, 9, 0, {0xFF, 0xFF}, {0xFF, 0xBF}},
        {true, 9, 1, {0x00, 0x00}, {0x00, 0x40}},
        {true, 0, 5, {0x00, 0x00}, {0x80, 0x00}}, // any non-zero value sets
        {false, 9, 1, {0x00, 0x00}, {0x00, 0x02}},
        {false, 9, 0, {0xFF, 0xFF}, {0xFF, 0xFD}},
        {false, 7, 1, {0x01, 0x00}, {0x81, 0x00}},
    };
    for (const auto& c : cases) {
        auto bits = c.before;
        (c.msbFirst ? setonebit : rsetonebit)(bits.data(), c.index, c.value);
        EXPECT_EQ(bits, c.after) << c.msbFirst << " " << c.index << " " << int(c.value);
    }
}
