#include <quibelserver-common/BoundedJson.h>

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-common/Utf8.h>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace quibel::server {

namespace {

using Json = nlohmann::json;

std::string tooLongText(const JsonBounds& bounds)
{
    return "the document holds a text longer than " + std::to_string(bounds.textBytes) + " bytes";
}

// The bytes of a document as the parser reads them. Inside quotes a byte that starts no UTF-8
// sequence becomes U+FFFD, and a text whose length passes the bound stops the parse there (a
// JsonBoundsError out of the parser, before it gathers or quotes the text in an error). Escapes
// count one byte each (a lower bound of what they read as); the builder checks the read text exactly.
class BoundedInput {
public:
    BoundedInput(std::streambuf& source, const JsonBounds& bounds)
        : source_(&source)
        , block_(kBlockBytes)
        , pos_(block_.data())
        , end_(block_.data())
        , bounds_(bounds)
    {
    }
    BoundedInput(const std::string& text, const JsonBounds& bounds)
        : pos_(reinterpret_cast<const unsigned char*>(text.data()))
        , end_(pos_ + text.size())
        , bounds_(bounds)
    {
    }

    bool atEnd()
    {
        if (outPos_ < outLength_)
            return false;
        outPos_ = 0;
        outLength_ = produce();
        return outLength_ == 0;
    }
    char current() const { return static_cast<char>(out_[outPos_]); }
    void advance() { ++outPos_; }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    // At least n bytes from pos_ on when the source still has them; how many there are.
    std::size_t ensure(std::size_t n)
    {
        std::size_t available = std::size_t(end_ - pos_);
        if (available >= n || !source_)
            return available;
        unsigned char* start = block_.data();
        std::memmove(start, pos_, available);
        const std::streamsize read =
            source_->sgetn(reinterpret_cast<char*>(start + available), std::streamsize(block_.size() - available));
        if (read <= 0)
            source_ = nullptr;
        pos_ = start;
        end_ = start + available + std::size_t(read > 0 ? read : 0);
        return std::min(n, std::size_t(end_ - pos_));
    }

    void count(std::size_t bytes)
    {
        textLength_ += bytes;
        if (textLength_ > bounds_.textBytes)
            throw JsonBoundsError(tooLongText(bounds_));
    }

    std::size_t pass(unsigned char byte)
    {
        ++pos_;
        out_[0] = byte;
        return 1;
    }

    // The next bytes for the parser into out_; 0 at the end.
    std::size_t produce()
    {
        if (ensure(1) == 0)
            return 0;
        const unsigned char byte = *pos_;
        if (!inText_) {
            if (byte == '"') {
                inText_ = true;
                textLength_ = 0;
            }
            return pass(byte);
        }
        if (hexLeft_ > 0) {
            --hexLeft_;
            return pass(byte);
        }
        if (escaped_) {
            escaped_ = false;
            if (byte == 'u')
                hexLeft_ = 4;
            count(1);
            return pass(byte);
        }
        if (byte == '\\') {
            escaped_ = true;
            return pass(byte);
        }
        if (byte == '"') {
            inText_ = false;
            return pass(byte);
        }
        if (byte < 0x80) {
            count(1);
            return pass(byte);
        }
        const std::size_t length = common::utf8::sequenceLength(pos_, ensure(4));
        if (length == 0) {
            ++pos_;
            static constexpr unsigned char replacement[] = {0xEF, 0xBF, 0xBD};
            std::memcpy(out_, replacement, sizeof replacement);
            count(sizeof replacement);
            return sizeof replacement;
        }
        std::memcpy(out_, pos_, length);
        pos_ += length;
        count(length);
        return length;
    }

    std::streambuf* source_ = nullptr;
    std::vector<unsigned char> block_;
    const unsigned char* pos_;
    const unsigned char* end_;
    const JsonBounds& bounds_;
    unsigned char out_[4] = {};
    std::size_t outPos_ = 0;
    std::size_t outLength_ = 0;
    bool inText_ = false;
    bool escaped_ = false;
    int hexLeft_ = 0;
    std::size_t textLength_ = 0;
};

// What the parser walks: the input's bytes until its end.
class InputIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    explicit InputIterator(BoundedInput* input = nullptr)
        : input_(input)
    {
    }
    char operator*() const { return input_->current(); }
    InputIterator& operator++()
    {
        input_->advance();
        return *this;
    }
    bool operator==(const InputIterator& other) const { return done() == other.done(); }
    bool operator!=(const InputIterator& other) const { return !(*this == other); }

private:
    bool done() const { return !input_ || input_->atEnd(); }

    BoundedInput* input_;
};

// Builds the document from the parser's events as nlohmann::json::parse does, counting every
// value and the open containers against the bounds.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    DocumentBuilder(Json& root, const JsonBounds& bounds)
        : root_(root)
        , bounds_(bounds)
    {
    }

    bool null() override { return value() && place(nullptr); }
    bool boolean(bool v) override { return value() && place(v); }
    bool number_integer(number_integer_t v) override { return value() && place(v); }
    bool number_unsigned(number_unsigned_t v) override { return value() && place(v); }
    bool number_float(number_float_t v, const string_t&) override { return value() && place(v); }
    bool string(string_t& v) override { return value() && withinBound(v) && place(std::move(v)); }
    bool binary(binary_t& v) override { return value() && place(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open() && push(Json::value_t::object); }
    bool start_array(std::size_t) override { return open() && push(Json::value_t::array); }
    bool end_object() override { return pop(); }
    bool end_array() override { return pop(); }

    bool key(string_t& v) override
    {
        if (!value() || !withinBound(v))
            return false;
        auto& members = *stack_.back()->get_ptr<Json::object_t*>();
        const auto [member, added] = members.try_emplace(std::move(v));
        if (!added) {
            if (bounds_.uniqueKeys)
                return refuse("the key \"" + member->first.substr(0, 40) + "\" appears twice in one object");
            member->second = Json();
        }
        member_ = &member->second;
        return true;
    }

    // The library's own exception types, as its parse throws them.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override
    {
        if (const auto* error = dynamic_cast<const Json::parse_error*>(&e))
            throw *error;
        if (const auto* error = dynamic_cast<const Json::out_of_range*>(&e))
            throw *error;
        throw std::runtime_error(e.what());
    }

    const std::string& refusal() const { return refusal_; }

private:
    bool refuse(std::string why)
    {
        refusal_ = std::move(why);
        return false;
    }
    bool value()
    {
        if (++values_ <= bounds_.values)
            return true;
        return refuse("the document holds more than " + std::to_string(bounds_.values) + " values");
    }
    bool open()
    {
        if (!value())
            return false;
        if (stack_.size() < bounds_.depth)
            return true;
        return refuse("the document nests deeper than " + std::to_string(bounds_.depth) + " levels");
    }
    bool withinBound(const string_t& text)
    {
        return text.size() <= bounds_.textBytes || refuse(tooLongText(bounds_));
    }

    // Where the value goes: the root, the open array's end, or the member of the last key.
    template <typename V>
    Json* put(V&& v)
    {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json* top = stack_.back();
        if (auto* array = top->get_ptr<Json::array_t*>()) {
            array->emplace_back(std::forward<V>(v));
            return &array->back();
        }
        *member_ = Json(std::forward<V>(v));
        return member_;
    }
    template <typename V>
    bool place(V&& v)
    {
        put(std::forward<V>(v));
        return true;
    }
    bool push(Json::value_t kind)
    {
        stack_.push_back(put(kind));
        return true;
    }
    bool pop()
    {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    const JsonBounds& bounds_;
    std::vector<Json*> stack_;
    Json* member_ = nullptr;
    std::size_t values_ = 0;
    std::string refusal_;
};

Json parseBounded(BoundedInput& input, const JsonBounds& bounds)
{
    Json result;
    DocumentBuilder builder(result, bounds);
    if (!Json::sax_parse(InputIterator(&input), InputIterator(), &builder) && !builder.refusal().empty())
        throw JsonBoundsError(builder.refusal());
    return result;
}

} // namespace

nlohmann::json parseBoundedJson(const std::string& text, const JsonBounds& bounds)
{
    BoundedInput input(text, bounds);
    return parseBounded(input, bounds);
}

nlohmann::json parseBoundedJsonFile(const std::string& path, std::uint64_t limit, const nlohmann::json& emptyDocument,
                                    const JsonBounds& bounds)
{
    common::RegularFile file(path);
    if (file.size() > limit)
        throw std::runtime_error(path + ": larger than " + std::to_string(limit) + " bytes");
    if (file.size() == 0 && !emptyDocument.is_discarded())
        return emptyDocument;
    BoundedInput input(*file.stream().rdbuf(), bounds);
    return parseBounded(input, bounds);
}

} // namespace quibel::server
