#include <quibelserver-database/JsonObjectText.h>

#include <quibelserver-common/Uuid.h>

#include <cstring>

namespace quibel {
namespace server {

namespace {

void indent(std::string& out, std::size_t depth)
{
    out.append(depth, ' ');
}

} // namespace

JsonObjectText::JsonObjectText()
    : scratchText_(std::string())
    , writer_(nlohmann::detail::output_adapter<char>(values_), ' ', nlohmann::json::error_handler_t::replace)
{
}

void JsonObjectText::begin(std::size_t depth)
{
    depth_ = depth;
    values_.clear();
    members_.clear();
}

void JsonObjectText::startMember(const char* key, std::size_t values)
{
    members_.push_back({key, values_.size(), 0, values});
}

void JsonObjectText::endMember()
{
    members_.back().end = values_.size();
}

void JsonObjectText::dumpValue(const nlohmann::json& value, std::size_t depth)
{
    writer_.dump(value, true, false, 1, static_cast<unsigned int>(depth));
}

std::size_t JsonObjectText::valuesOf(const nlohmann::json& value)
{
    std::size_t values = 1;
    if (value.is_object())
        for (const auto& member : value)
            values += 1 + valuesOf(member);
    else if (value.is_array())
        for (const auto& element : value)
            values += valuesOf(element);
    return values;
}

void JsonObjectText::put(const char* key, const nlohmann::json& value)
{
    startMember(key, valuesOf(value));
    dumpValue(value, depth_ + 1);
    endMember();
}

void JsonObjectText::putString(const char* key, const std::string& text)
{
    // The one string value is reused, so a text costs no allocation once its capacity is there.
    scratchText_.get_ref<std::string&>().assign(text);
    put(key, scratchText_);
}

void JsonObjectText::writeId(const boost::uuids::uuid& id)
{
    // An id text never needs escaping: hex digits and dashes.
    char text[UuidTextLength + 2];
    text[0] = '"';
    writeUuidText(id, text + 1);
    text[UuidTextLength + 1] = '"';
    values_.append(text, sizeof text);
}

void JsonObjectText::putId(const char* key, const boost::uuids::uuid& id)
{
    startMember(key);
    writeId(id);
    endMember();
}

void JsonObjectText::putIds(const char* key, const std::vector<boost::uuids::uuid>& ids)
{
    beginArray(key, ids.empty());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        arrayElement(i);
        writeId(ids[i]);
    }
    endArray(ids.empty());
    members_.back().values += ids.size();
}

void JsonObjectText::beginArray(const char* key, bool empty)
{
    startMember(key);
    values_ += empty ? "[]" : "[\n";
}

void JsonObjectText::arrayElement(std::size_t index)
{
    if (index > 0)
        values_ += ",\n";
    indent(values_, depth_ + 2);
}

void JsonObjectText::endArray(bool empty)
{
    if (!empty) {
        values_ += '\n';
        indent(values_, depth_ + 1);
        values_ += ']';
    }
    endMember();
}

std::size_t JsonObjectText::appendTo(std::string& out)
{
    // An insertion sort: stable, with no buffer of its own, and quick for a few members.
    for (std::size_t i = 1; i < members_.size(); ++i) {
        const Member member = members_[i];
        std::size_t j = i;
        for (; j > 0 && std::strcmp(member.key, members_[j - 1].key) < 0; --j)
            members_[j] = members_[j - 1];
        members_[j] = member;
    }
    out += '{';
    bool first = true;
    std::size_t values = 1;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        // Of a key put twice the last value stands.
        if (i + 1 < members_.size() && std::strcmp(members_[i].key, members_[i + 1].key) == 0)
            continue;
        values += 1 + members_[i].values;
        out += first ? "\n" : ",\n";
        first = false;
        indent(out, depth_ + 1);
        out += '"';
        out += members_[i].key;
        out += "\": ";
        out.append(values_, members_[i].begin, members_[i].end - members_[i].begin);
    }
    if (first) {
        out += '}';
        return values;
    }
    out += '\n';
    indent(out, depth_);
    out += '}';
    return values;
}

} // namespace server
} // namespace quibel
