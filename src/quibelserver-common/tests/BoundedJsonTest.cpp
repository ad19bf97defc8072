// The bounded reader of outside JSON: a text past the longest any field holds is refused while it
// is read, bytes that are not UTF-8 are repaired in the same single read, and keys may be asked
// to be unique.

#include <quibelserver-common/BoundedJson.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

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

} // namespace
