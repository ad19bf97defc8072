// The bounded reader of outside JSON: a text past the longest any field holds is refused while it
// is read, bytes that are not UTF-8 are repaired in the same single read, and keys may be asked
// to be unique.

#include <quibelserver-common/BoundedJson.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace quibel::server;

namespace {

const JsonBounds bounds;
const std::string tooLong = "a text longer than 16777216 bytes";

std::string whatOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JsonBoundsError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("not a bound: ") + e.what();
    }
    return "read";
}

// A text past the bound is refused from the file and from a string alike, whether the document
// around it is complete, never ends or holds a byte that is not UTF-8 before it; at the bound a
// text reads whole, also one written with escapes.
TEST(BoundedJson, ATextPastTheLongestFieldIsRefusedWhileItIsRead)
{
    ScratchFolder scratch;
    const std::string past(bounds.textBytes + 1, 't');
    const struct Case {
        const char* what;
        std::string document;
        bool fromFile;
    } cases[] = {
        {"a value", "[\"" + past + "\"]", true},
        {"a key", "{\"" + past + "\":1}", false},
        {"a text without its end", "[\"" + past, true},
        {"after a byte that is no UTF-8", "[\"\xFF\",\"" + past + "\"]", true},
        {"escapes that read as more", "[\"" + [] {
             std::string escapes;
             for (std::size_t i = 0; i < bounds.textBytes / 3 + 1; ++i)
                 escapes += "\\u20ac";
             return escapes;
         }() + "\"]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = scratch.path("long.json");
        if (c.fromFile)
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.document;
        const std::string what = c.fromFile ? whatOf([&] { parseBoundedJsonFile(file, std::uint64_t(1) << 30); })
                                            : whatOf([&] { parseBoundedJson(c.document); });
        EXPECT_NE(what.find(tooLong), std::string::npos) << what;
    }

    const std::string atBound(bounds.textBytes, 'b');
    EXPECT_EQ(parseBoundedJson("[\"" + atBound + "\"]")[0].get_ref<const std::string&>().size(), bounds.textBytes);
    std::string quotes;
    for (std::size_t i = 0; i < bounds.textBytes; ++i)
        quotes += "\\\"";
    EXPECT_EQ(parseBoundedJson("{\"q\":\"" + quotes + "\"}")["q"].get_ref<const std::string&>(),
              std::string(bounds.textBytes, '"'));
}

// Inside texts each byte that starts no UTF-8 sequence reads as U+FFFD, at any place in the text
// and across the reader's blocks; bytes outside texts stay a parse error.
TEST(BoundedJson, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    ScratchFolder scratch;
    const std::string filler(64 * 1024 - 3, 'f');
    const struct Case {
        const char* what;
        std::string text;
        std::string read;
    } cases[] = {
        {"a Latin-1 byte", "B\xFChne", "B\xEF\xBF\xBDhne"},
        {"a lead without its continuation", "\xC3", "\xEF\xBF\xBD"},
        {"a lead before the closing quote", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"valid sequences", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},
        {"a sequence across blocks", filler + "\xE2\x82\xAC", filler + "\xE2\x82\xAC"},
        {"a bad byte across blocks", filler + "\xE2\x82" "x", filler + "\xEF\xBF\xBD\xEF\xBF\xBDx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = "{\"" + c.text + "\":\"" + c.text + "\"}";
        const std::string file = scratch.path("latin.json");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << document;
        for (const nlohmann::json& read : {parseBoundedJsonFile(file, 1 << 20), parseBoundedJson(document)}) {
            ASSERT_TRUE(read.is_object());
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read.begin().key(), c.read);
            EXPECT_EQ(read.begin().value(), c.read);
        }
    }
    EXPECT_THROW(parseBoundedJson("[1,\xFF]"), nlohmann::json::parse_error);
    EXPECT_THROW(parseBoundedJson("[\"unended"), nlohmann::json::parse_error);
}

// A document reads as nlohmann's parse reads it: every kind of value, a repeated key keeping its
// last value; with unique keys asked for, a repeated key refuses it at any depth.
TEST(BoundedJson, DocumentsReadAsTheLibraryReadsThemAndKeysCanBeUnique)
{
    const std::string document =
        R"({"n":null,"t":true,"f":false,"i":-12,"u":18446744073709551615,"d":1.5e300,"s":"x\n\u00e9",)"
        R"("a":[[],{},[1,{"k":[2]}]],"o":{"p":{"q":"r"}},"k":1,"k":[2,3]})";
    EXPECT_EQ(parseBoundedJson(document), nlohmann::json::parse(document));
    EXPECT_EQ(parseBoundedJson("7"), 7);

    JsonBounds unique;
    unique.uniqueKeys = true;
    EXPECT_EQ(parseBoundedJson(R"({"a":{"b":1},"b":{"b":2}})", unique), nlohmann::json::parse(R"({"a":{"b":1},"b":{"b":2}})"));
    for (const std::string twice : {R"({"Amplifier":[1],"Amplifier":[]})", R"([{"x":{"id":1,"id":2}}])"})
        EXPECT_NE(whatOf([&] { parseBoundedJson(twice, unique); }).find("appears twice in one object"), std::string::npos)
            << twice;
}

// A list handed on element by element: the elements are those the whole document holds, in
// order, and the document keeps everything else, the list as an empty one. Only the top-level
// object's member is handed on; a key given twice lists again from 0. An object or a list comes
// with its own bytes of the document, which read as the element.
TEST(BoundedJson, AListHandedOnElementByElementReadsAsTheWholeDocument)
{
    using Handed = std::vector<std::pair<std::size_t, nlohmann::json>>;
    std::string document;
    const auto read = [&document](const std::string& text, Handed& handed) {
        document = text;
        return parseBoundedJsonList(document, "entries", [&](nlohmann::json& element, std::size_t index, std::string_view bytes) {
            handed.emplace_back(index, element);
            if (!element.is_object() && !element.is_array()) {
                EXPECT_TRUE(bytes.empty()) << bytes;
                return;
            }
            ASSERT_FALSE(bytes.empty()) << element.dump();
            EXPECT_GE(bytes.data(), document.data());
            EXPECT_LE(bytes.data() + bytes.size(), document.data() + document.size());
            EXPECT_EQ(nlohmann::json::parse(bytes), element) << bytes;
            EXPECT_TRUE(bytes.front() == '{' || bytes.front() == '[') << bytes;
            EXPECT_TRUE(bytes.back() == '}' || bytes.back() == ']') << bytes;
        });
    };
    const struct Case {
        const char* what;
        std::string document;
        std::string kept; // the document returned
        Handed handed;
    } cases[] = {
        {"objects beside other members", R"({"a":1,"entries":[{"id":"x","n":[1,{"k":2}]},{"id":"y"}],"z":[3]})",
         R"({"a":1,"entries":[],"z":[3]})",
         {{0, nlohmann::json::parse(R"({"id":"x","n":[1,{"k":2}]})")}, {1, nlohmann::json::parse(R"({"id":"y"})")}}},
        {"values of every kind", R"({"entries":[null,true,-1,2,1.5,"s",[],{},[[1]]]})", R"({"entries":[]})",
         {{0, nullptr}, {1, true}, {2, -1}, {3, 2u}, {4, 1.5}, {5, "s"}, {6, nlohmann::json::array()},
          {7, nlohmann::json::object()}, {8, nlohmann::json::parse("[[1]]")}}},
        {"an empty list", R"({"entries":[]})", R"({"entries":[]})", {}},
        {"the key twice", R"({"entries":[1,2],"b":0,"entries":[3]})", R"({"b":0,"entries":[]})",
         {{0, 1}, {1, 2}, {0, 3}}},
        {"a value that is no list", R"({"entries":{"entries":[1]}})", R"({"entries":{"entries":[1]}})", {}},
        {"the key deeper down", R"({"a":{"entries":[1]},"b":[{"entries":[2]}]})", R"({"a":{"entries":[1]},"b":[{"entries":[2]}]})", {}},
        {"a list at the top", R"([{"entries":[1]}])", R"([{"entries":[1]}])", {}},
        {"objects as the journal writes them", "{\n \"entries\": [\n  {\n   \"n\": 5,\n   \"t\": \"\\u00e9\"\n  },\n  {\n   \"n\": 1.5}\n ]\n}",
         R"({"entries":[]})",
         {{0, nlohmann::json::parse(R"({"n":5,"t":"\u00e9"})")}, {1, nlohmann::json::parse(R"({"n":1.5})")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handed handed;
        EXPECT_EQ(read(c.document, handed), nlohmann::json::parse(c.kept));
        EXPECT_EQ(handed, c.handed);
    }
}

// The bounds hold inside the elements handed on as in a document read whole, the elements
// counting against the document's bounds; bad UTF-8 in them is repaired.
TEST(BoundedJson, AListHandedOnKeepsEveryBound)
{
    JsonBounds few;
    few.values = 8;
    few.depth = 4;
    few.textBytes = 8;
    few.uniqueKeys = true;
    const struct Case {
        const char* what;
        std::string document;
        const char* refusal; // nullptr: reads
    } cases[] = {
        {"within every bound", R"({"entries":[{"a":[1]},"12345678"]})", nullptr},
        {"more values than the document may hold", R"({"entries":[1,2,3,4,5,6,7,8]})", "more than 8 values"},
        {"an element nesting too deep", R"({"entries":[[[[1]]]]})", "nests deeper than 4 levels"},
        {"a text too long", R"({"entries":["123456789"]})", "a text longer than 8 bytes"},
        {"a key too long", R"({"entries":[{"123456789":1}]})", "a text longer than 8 bytes"},
        {"a key twice in an element", R"({"entries":[{"a":1,"a":2}]})", "appears twice in one object"},
        {"the list's key twice", R"({"entries":[],"entries":[]})", "appears twice in one object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = whatOf([&] { parseBoundedJson(c.document, few); });
        const std::string handedOn = whatOf([&] {
            parseBoundedJsonList(c.document, "entries", [](nlohmann::json&, std::size_t, std::string_view) {}, few);
        });
        EXPECT_EQ(handedOn, whole);
        if (c.refusal)
            EXPECT_NE(handedOn.find(c.refusal), std::string::npos) << handedOn;
        else
            EXPECT_EQ(handedOn, "read");
    }

    // A repaired element's bytes are not what it reads as: none are handed with it.
    std::vector<nlohmann::json> handed;
    std::vector<std::string> texts;
    const auto keep = [&](nlohmann::json& element, std::size_t, std::string_view text) {
        handed.push_back(element);
        texts.emplace_back(text);
    };
    parseBoundedJsonList("{\"entries\":[{\"B\xFChne\":\"\xC3\"},{\"a\":1}]}", "entries", keep);
    EXPECT_EQ(handed, (std::vector<nlohmann::json>{nlohmann::json::parse("{\"B\xEF\xBF\xBDhne\":\"\xEF\xBF\xBD\"}"),
                                                   nlohmann::json::parse(R"({"a":1})")}));
    EXPECT_EQ(texts, (std::vector<std::string>{"", R"({"a":1})"}));
    EXPECT_THROW(parseBoundedJsonList(R"({"entries":[{"a":1},{)", "entries", keep), nlohmann::json::parse_error);
}

} // namespace
