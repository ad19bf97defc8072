/*
 * Checks UTF-8 repair and decoding on a table of inputs: valid must give the repaired text, a
 * decode followed by an encode must give that same text, and decode must yield the expected code
 * points.
 */
#include <quibelcommon-common/Utf8.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using quibel::common::utf8::decode;
using quibel::common::utf8::encode;
using quibel::common::utf8::valid;

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(Utf8, EachByteThatStartsNoSequenceBecomesOneReplacementCharacter)
{
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    // A broken sequence costs one R per byte, not one per sequence: ED A0 80 gives three and the
    // cut-off E2 82 gives two. The explicit length 3 keeps "a\0b" from ending at its zero byte.
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "Stage left", "Stage left"},
        {"valid two to four bytes", "B\xC3\xBChne \xE2\x82\xAC \xF0\x9F\x8E\xB5", "B\xC3\xBChne \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"zero bytes stay", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"Latin-1", "B\xFChne links", "B" + R + "hne links"},
        {"lone continuation", "\x80x", R + "x"},
        {"overlong", "\xC0\xAF", R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"cut at the end", "ab\xE2\x82", "ab" + R + R},
        {"invalid byte 0xFF", "\xFF\xFE", R + R},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid(c.in), c.out) << c.what;
        EXPECT_EQ(valid(c.out), c.out) << c.what << ": a repaired text stays as it is";
        EXPECT_EQ(encode(decode(c.in)), c.out) << c.what;
    }
}

TEST(Utf8, DecodeGivesTheCodePoints)
{
    // The last byte, FC, starts no sequence and so arrives as 0xFFFD.
    EXPECT_EQ(decode("A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB5\xFC"), (std::vector<char32_t>{U'A', 0xFC, 0x20AC, 0x1F3B5, 0xFFFD}));
}

} // namespace
