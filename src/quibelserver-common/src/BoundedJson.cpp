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
// The parser reads runs of the input in place; only a repaired byte is given from elsewhere.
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
    BoundedInput(std::string_view text, const JsonBounds& bounds)
        : text_(text)
        , pos_(reinterpret_cast<const unsigned char*>(text.data()))
        , end_(pos_ + text.size())
        , bounds_(bounds)
    {
    }

    bool atEnd() { return out_ == outEnd_ && !refill(); }
    char current() const { return static_cast<char>(*out_); }
    void advance() { ++out_; }

    // How far into the text the parser has read; npos when it reads a stream or a repaired byte.
    std::size_t offset() const
    {
        const auto* begin = reinterpret_cast<const unsigned char*>(text_.data());
        if (source_ || !out_ || out_ < begin || out_ > begin + text_.size())
            return std::string_view::npos;
        return std::size_t(out_ - begin);
    }
    std::size_t repairs() const { return repairs_; }
    std::string_view text() const { return text_; }

private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    static constexpr unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};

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
        return std::size_t(end_ - pos_);
    }

    bool fits(std::size_t bytes)
    {
        if (textLength_ + bytes > bounds_.textBytes)
            return false;
        textLength_ += bytes;
        return true;
    }

    // How far from pos_ the bytes pass as they are: up to a byte to repair, a text past its
    // bound (pending_), or a sequence that may go on in the next block.
    const unsigned char* scan()
    {
        const unsigned char* p = pos_;
        while (p < end_) {
            if (!inText_) {
                const void* quote = std::memchr(p, '"', std::size_t(end_ - p));
                if (!quote)
                    return end_;
                p = static_cast<const unsigned char*>(quote) + 1;
                inText_ = true;
                textLength_ = 0;
                continue;
            }
            const unsigned char byte = *p;
            if (hexLeft_ > 0) {
                --hexLeft_;
                ++p;
                continue;
            }
            if (escaped_) {
                if (!fits(1)) {
                    pending_ = Pending::TooLong;
                    return p;
                }
                escaped_ = false;
                if (byte == 'u')
                    hexLeft_ = 4;
                ++p;
                continue;
            }
            if (byte == '\\') {
                escaped_ = true;
                ++p;
                continue;
            }
            if (byte == '"') {
                inText_ = false;
                ++p;
                continue;
            }
            if (byte < 0x80) {
                if (!fits(1)) {
                    pending_ = Pending::TooLong;
                    return p;
                }
                ++p;
                continue;
            }
            const std::size_t available = std::size_t(end_ - p);
            if (available < 4 && source_) {
                pending_ = Pending::Refill;
                return p;
            }
            const std::size_t length = common::utf8::sequenceLength(p, available);
            if (!fits(length == 0 ? sizeof kReplacement : length)) {
                pending_ = Pending::TooLong;
                return p;
            }
            if (length == 0) {
                pending_ = Pending::Repair;
                return p;
            }
            p += length;
        }
        return p;
    }

    // The next run for the parser; false at the end.
    bool refill()
    {
        for (;;) {
            switch (pending_) {
            case Pending::TooLong:
                throw JsonBoundsError(tooLongText(bounds_));
            case Pending::Repair:
                pending_ = Pending::None;
                ++repairs_;
                ++pos_;
                out_ = kReplacement;
                outEnd_ = kReplacement + sizeof kReplacement;
                return true;
            case Pending::Refill:
                pending_ = Pending::None;
                break;
            case Pending::None:
                break;
            }
            if (ensure(4) == 0)
                return false;
            const unsigned char* stop = scan();
            if (stop != pos_) {
                out_ = pos_;
                outEnd_ = stop;
                pos_ = stop;
                return true;
            }
        }
    }

    enum class Pending { None, Refill, Repair, TooLong };

    std::streambuf* source_ = nullptr;
    std::string_view text_;
    std::vector<unsigned char> block_;
    const unsigned char* pos_;
    const unsigned char* end_;
    const JsonBounds& bounds_;
    const unsigned char* out_ = nullptr;
    const unsigned char* outEnd_ = nullptr;
    Pending pending_ = Pending::None;
    bool inText_ = false;
    bool escaped_ = false;
    int hexLeft_ = 0;
    std::size_t textLength_ = 0;
    std::size_t repairs_ = 0;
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
// value and the open containers against the bounds. With a list key, the elements of that
// top-level list are built one at a time and handed on instead of kept.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    DocumentBuilder(Json& root, const JsonBounds& bounds, const BoundedInput& input,
                    const std::string* listKey = nullptr, const JsonElement* element = nullptr)
        : root_(root)
        , bounds_(bounds)
        , input_(input)
        , listKey_(listKey)
        , element_(element)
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
    bool start_array(std::size_t) override
    {
        if (!open())
            return false;
        const bool handedOn = listNext_ && stack_.size() == 1;
        push(Json::value_t::array);
        if (handedOn) {
            list_ = stack_.back();
            index_ = 0;
        }
        return true;
    }
    bool end_object() override { return pop(); }
    bool end_array() override
    {
        if (list_ && stack_.back() == list_)
            list_ = nullptr;
        return pop();
    }

    bool key(string_t& v) override
    {
        if (!value() || !withinBound(v))
            return false;
        listNext_ = listKey_ && stack_.size() == 1 && v == *listKey_;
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

    // Where the value goes: the root, the element being read of the list handed on, the open
    // array's end, or the member of the last key.
    template <typename V>
    Json* put(V&& v)
    {
        if (stack_.empty()) {
            root_ = Json(std::forward<V>(v));
            return &root_;
        }
        Json* top = stack_.back();
        if (top == list_) {
            current_ = Json(std::forward<V>(v));
            return &current_;
        }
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
        if (put(std::forward<V>(v)) == &current_)
            handOn();
        return true;
    }
    bool push(Json::value_t kind)
    {
        if (list_ && !stack_.empty() && stack_.back() == list_) {
            // The bracket was the last byte read.
            const std::size_t at = input_.offset();
            elementFrom_ = at == std::string_view::npos || at == 0 ? at : at - 1;
            elementRepairs_ = input_.repairs();
        }
        stack_.push_back(put(kind));
        return true;
    }
    bool pop()
    {
        const bool element = stack_.back() == &current_;
        stack_.pop_back();
        if (element) {
            const std::size_t to = input_.offset();
            handOn(elementFrom_ == std::string_view::npos || to == std::string_view::npos ||
                           input_.repairs() != elementRepairs_
                       ? std::string_view()
                       : input_.text().substr(elementFrom_, to - elementFrom_));
        }
        return true;
    }
    void handOn(std::string_view text = {})
    {
        (*element_)(current_, index_++, text);
        current_ = Json();
    }

    Json& root_;
    const JsonBounds& bounds_;
    const BoundedInput& input_;
    const std::string* listKey_;
    const JsonElement* element_;
    // The list handed on while it is read, the last key's being listKey_, and the element read.
    Json* list_ = nullptr;
    bool listNext_ = false;
    Json current_;
    std::size_t index_ = 0;
    // Where the element being read began in the text, and the repairs made before it.
    std::size_t elementFrom_ = std::string_view::npos;
    std::size_t elementRepairs_ = 0;
    std::vector<Json*> stack_;
    Json* member_ = nullptr;
    std::size_t values_ = 0;
    std::string refusal_;
};

Json parseBounded(BoundedInput& input, const JsonBounds& bounds, const std::string* listKey = nullptr,
                  const JsonElement* element = nullptr)
{
    Json result;
    DocumentBuilder builder(result, bounds, input, listKey, element);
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

nlohmann::json parseBoundedJsonList(std::string_view text, const std::string& listKey, const JsonElement& element,
                                    const JsonBounds& bounds)
{
    BoundedInput input(text, bounds);
    return parseBounded(input, bounds, &listKey, &element);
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
