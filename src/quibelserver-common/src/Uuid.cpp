#include <quibelserver-common/Uuid.h>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>

#include <mutex>
#include <typeinfo>

namespace quibel {
namespace server {

namespace {

std::mutex g_generatorMutex;

const char kDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void throwBadText()
{
    throw boost::bad_lexical_cast(typeid(std::string), typeid(boost::uuids::uuid));
}

} // namespace

boost::uuids::uuid random_uuid()
{
    std::lock_guard<std::mutex> lock(g_generatorMutex);
    // Seeded once from the platform's cryptographic source on first use.
    static boost::uuids::random_generator_mt19937 generator;
    return generator();
}

void writeUuidText(const boost::uuids::uuid& id, char* out)
{
    for (std::size_t i = 0; i < id.size(); ++i) {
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
    if (text.size() != 36)
        throwBadText();
    boost::uuids::uuid id{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos++] != '-')
                throwBadText();
        }
        const int high = hexValue(text[pos++]);
        const int low = hexValue(text[pos++]);
        if (high < 0 || low < 0)
            throwBadText();
        id.data[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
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
