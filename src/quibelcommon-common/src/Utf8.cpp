/*
 * Checks, converts and repairs UTF-8, with one function deciding what counts as a well-formed
 * sequence and the others walking a text by the lengths it returns. A length of 0 makes the walk
 * treat that single byte as broken and go on with the next, so decoding and repairing agree on how
 * many U+FFFD a damaged text yields. Cutting to a size repairs first, because a repair can
 * lengthen the text.
 */
#include <quibelcommon-common/Utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quibel::common::utf8 {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Needs i < text.size(), since the lead byte is read unconditionally.
std::size_t sequenceAt(const std::string& text, std::size_t i)
{
    return sequenceLength(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
}

// Picks the shortest form for p. U+20AC takes three bytes: 0xE0|0x2, 0x80|0x02, 0x80|0x2C, which
// is E2 82 AC. The value is not checked here.
void append(std::string& text, char32_t p)
{
    if (p < 0x80) {
        text += char(p);
    } else if (p < 0x800) {
        text += char(0xC0 | (p >> 6));
        text += char(0x80 | (p & 0x3F));
    } else if (p < 0x10000) {
        text += char(0xE0 | (p >> 12));
        text += char(0x80 | ((p >> 6) & 0x3F));
        text += char(0x80 | (p & 0x3F));
    } else {
        text += char(0xF0 | (p >> 18));
        text += char(0x80 | ((p >> 12) & 0x3F));
        text += char(0x80 | ((p >> 6) & 0x3F));
        text += char(0x80 | (p & 0x3F));
    }
}

} // namespace

std::size_t sequenceLength(const unsigned char* bytes, std::size_t available)
{
    // The test of k comes first, so a sequence cut off by the end of the text is never read past
    // it.
    const auto continuation = [&](std::size_t k, unsigned char low, unsigned char high) {
        return k < available && bytes[k] >= low && bytes[k] <= high;
    };
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms: C1 BF would be U+007F, which fits in one byte.
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1, 0x80, 0xBF))
        return 2;
    // The second byte carries the special limits: after E0 it starts at A0, as E0 9F BF would be
    // U+07FF, a two-byte point; after ED it ends at 9F, as ED A0 80 would be the surrogate U+D800.
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1, lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF)
        && continuation(2, 0x80, 0xBF))
        return 3;
    // Likewise F0 90 80 80 is U+10000, the first point that needs four bytes, and F4 8F BF BF is
    // U+10FFFF, the last one.
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1, lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF)
        && continuation(2, 0x80, 0xBF) && continuation(3, 0x80, 0xBF))
        return 4;
    return 0;
}

std::vector<char32_t> decode(const std::string& text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceAt(text, i);
        // Only one byte is skipped, so a good character right behind a broken one survives: E2 82
        // 41 gives U+FFFD, U+FFFD, 'A'.
        if (length == 0) {
            points.push_back(Replacement);
            ++i;
            continue;
        }
        // Indexed by sequence length, keeps the payload bits of the lead byte. For E2 82 AC: 0x2,
        // then 0x82, then 0x20AC.
        static constexpr unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t point = static_cast<unsigned char>(text[i]) & leadMask[length];
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

std::string encode(const std::vector<char32_t>& points)
{
    std::string text;
    for (const char32_t p : points)
        append(text, p);
    return text;
}

std::string valid(std::string text)
{
    std::size_t i = 0;
    // Most texts are ASCII: eight bytes at a time until one has its high bit set.
    for (std::uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
        // memcpy because the text need not be aligned for a 64-bit read.
        std::memcpy(&word, text.data() + i, sizeof word);
        // Tests the high bit of all eight bytes, so byte order is irrelevant. The break leaves i
        // at the start of this word, which is a character boundary.
        if (word & 0x8080808080808080ull)
            break;
    }
    while (i < text.size()) {
        const std::size_t length = sequenceAt(text, i);
        if (length == 0)
            break;
        i += length;
    }
    if (i == text.size())
        return text;
    // Everything before i has been checked and is copied as it is.
    std::string repaired = text.substr(0, i);
    while (i < text.size()) {
        const std::size_t length = sequenceAt(text, i);
        if (length == 0) {
            // One byte becomes three, so the result can be longer than the input.
            append(repaired, Replacement);
            ++i;
        } else {
            repaired.append(text, i, length);
            i += length;
        }
    }
    return repaired;
}

std::string within(std::string text, std::size_t bytes)
{
    std::string kept = valid(std::move(text));
    if (kept.size() <= bytes)
        return kept;
    std::size_t end = 0;
    for (std::size_t i = 0; i < kept.size();) {
        // Never 0 here, as kept is already valid; the loop therefore always advances.
        const std::size_t length = sequenceAt(kept, i);
        // With 61 C3 A9 and a bound of 2, the second character would end at 3, so only 61 is kept.
        if (i + length > bytes)
            break;
        i += length;
        end = i;
    }
    kept.resize(end);
    return kept;
}

} // namespace quibel::common::utf8
