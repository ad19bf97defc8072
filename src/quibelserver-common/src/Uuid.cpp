/*
 * Makes random UUIDs and converts them, singly or in lists, to and from the 36-character text with
 * hyphens. Writing and reading walk the 16 bytes in the same order and place the hyphens by the
 * same byte positions, so the two loops have to change together. Reading takes digits of either
 * case and writing gives lower case. Random ids come from one generator shared by the whole
 * process behind a mutex.
 */
#include <quibelserver-common/Uuid.h>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>

#include <array>
#include <cstdint>
#include <mutex>
#include <typeinfo>

namespace quibel {
namespace server {

namespace {

std::mutex g_generatorMutex;

const char kDigits[] = "0123456789abcdef";

// Each byte's value as a hex digit; -1 for a byte that is none.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    for (auto& value : values)
        value = -1;
    for (int c = 0; c < 10; ++c)
        values[std::size_t('0' + c)] = std::int8_t(c);
    for (int c = 0; c < 6; ++c) {
        values[std::size_t('a' + c)] = std::int8_t(10 + c);
        values[std::size_t('A' + c)] = std::int8_t(10 + c);
    }
    return values;
}();

[[noreturn]] void throwBadText()
{
    // The exception boost::lexical_cast throws for bad text, so one handler serves both ways of
    // parsing.
    throw boost::bad_lexical_cast(typeid(std::string), typeid(boost::uuids::uuid));
}

} // namespace

boost::uuids::uuid random_uuid()
{
    // Each call changes the generator's state, so the lock covers the call as well as the first
    // construction.
    std::lock_guard<std::mutex> lock(g_generatorMutex);
    // Seeded once from the platform's cryptographic source on first use.
    static boost::uuids::random_generator_mt19937 generator;
    return generator();
}

// Writes exactly 36 characters and no terminating null; the caller provides the room.
void writeUuidText(const boost::uuids::uuid& id, char* out)
{
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which puts them at text positions 8, 13, 18 and
        // 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kDigits[(id.data[i] >> 4) & 0x0f];
        *out++ = kDigits[id.data[i] & 0x0f];
    }
}

std::string UuidToS(const boost::uuids::uuid& id)
{
    std::string text(UuidTextLength, '\0');
    writeUuidText(id, text.data());
    return text;
}

boost::uuids::uuid UuidFromS(const std::string& text)
{
    // The length is tested first, so the fixed positions here and in the loop below stay inside
    // the text.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throwBadText();
    boost::uuids::uuid id{};
    // A byte that is no digit sets the sign: one test for all of them.
    int digits = 0;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++pos;
        const int high = kHexValues[static_cast<unsigned char>(text[pos])];
        const int low = kHexValues[static_cast<unsigned char>(text[pos + 1])];
        pos += 2;
        digits |= high | low;
        // "3f" gives 3 and 15, stored as 0x3f. After a bad digit the byte is meaningless, but the
        // test behind the loop throws before it is returned.
        id.data[i] = static_cast<std::uint8_t>((unsigned(high) << 4) | unsigned(low));
    }
    if (digits < 0)
        throwBadText();
    return id;
}

std::vector<std::string> uuidVectorToStringVector(const std::vector<boost::uuids::uuid>& ids)
{
    std::vector<std::string> texts;
    texts.reserve(ids.size());
    for (const auto& id : ids)
        texts.push_back(UuidToS(id));
    return texts;
}

// One malformed text throws and no list is returned.
std::vector<boost::uuids::uuid> uuidVectorFromStringVector(const std::vector<std::string>& texts)
{
    std::vector<boost::uuids::uuid> ids;
    ids.reserve(texts.size());
    for (const auto& text : texts)
        ids.push_back(UuidFromS(text));
    return ids;
}

} // namespace server
} // namespace quibel
