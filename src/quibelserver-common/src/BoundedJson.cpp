#include <quibelserver-common/BoundedJson.h>

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-common/Utf8.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace quibel::server {

namespace {

using Json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's own document builder behind a count of every event and of the open containers.
class BoundedSax {
public:
    BoundedSax(Json& result, const JsonBounds& bounds)
        : dom_(result)
        , bounds_(bounds)
    {
    }

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return value() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return value() && dom_.binary(v); }
    bool key(Json::string_t& v) { return value() && dom_.key(v); }
    bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
    bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
    bool end_object()
    {
        --depth_;
        return dom_.end_object();
    }
    bool end_array()
    {
        --depth_;
        return dom_.end_array();
    }
    // A template, as the builder's: the library's own exception type is thrown, not its base.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& last, const Exception& e)
    {
        return dom_.parse_error(position, last, e);
    }

    const std::string& refusal() const { return refusal_; }

private:
    bool value()
    {
        if (++values_ <= bounds_.values)
            return true;
        refusal_ = "the document holds more than " + std::to_string(bounds_.values) + " values";
        return false;
    }
    bool open()
    {
        if (!value())
            return false;
        if (++depth_ <= bounds_.depth)
            return true;
        refusal_ = "the document nests deeper than " + std::to_string(bounds_.depth) + " levels";
        return false;
    }

    DomParser dom_;
    const JsonBounds& bounds_;
    std::size_t values_ = 0;
    std::size_t depth_ = 0;
    std::string refusal_;
};

template <typename Input>
Json parseBounded(Input&& input, const JsonBounds& bounds)
{
    Json result;
    {
        BoundedSax sax(result, bounds);
        if (!Json::sax_parse(std::forward<Input>(input), &sax) && !sax.refusal().empty())
            throw JsonBoundsError(sax.refusal());
    }
    return result;
}

} // namespace

nlohmann::json parseBoundedJson(const std::string& text, const JsonBounds& bounds)
{
    return parseBounded(text, bounds);
}

nlohmann::json parseBoundedJsonFile(const std::string& path, std::uint64_t limit, const nlohmann::json& emptyDocument,
                                    const JsonBounds& bounds)
{
    common::RegularFile file(path);
    if (file.size() > limit)
        throw std::runtime_error(path + ": larger than " + std::to_string(limit) + " bytes");
    if (file.size() == 0 && !emptyDocument.is_discarded())
        return emptyDocument;
    try {
        return parseBounded(file.stream(), bounds);
    } catch (const Json::parse_error&) {
        // Bad bytes inside a text: repaired, the document may parse. Each becomes three bytes.
        const std::string text = common::readRegularFile(path, limit);
        std::string repaired = common::utf8::valid(text);
        if (repaired.size() == text.size())
            throw;
        return parseBounded(repaired, bounds);
    }
}

} // namespace quibel::server
