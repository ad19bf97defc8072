/*
 * Pins how a container keeps its JSON documents and binary files in a folder, by comparing its
 * answers with the raw bytes on disk. Tests build containers through the fixture, which ties them
 * to one scratch folder and one host, and reach inner folders through scopedContainer. Files kept
 * in memory form a second layer: containers scoped from one root share it, it hides the disk on
 * reads, and storing or removing a name clears it. Content file, load and handle are separate ways
 * to a document, and they differ on empty and missing files, layout and the moment of writing.
 */
#include <quibelserver-common/BoundedJson.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>

#include "ScratchFolder.h"

#include <Poco/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>

using namespace quibel::server;

namespace {

// Listings come back in no promised order, so they are sorted before a comparison. Taking the
// vector by value lets a temporary listing be passed straight in.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// gtest builds a new fixture for each test, so containers made in one test share the folder and
// the host, and nothing is carried over to the next test.
class FileContainerTest : public ::testing::Test {
protected:
    // Two calls with the same name give two separate container objects over one folder. Tests
    // about files in memory therefore scope from a single root instead of calling this twice.
    std::shared_ptr<FileContainer> container(const std::string& name = "module")
    {
        return std::make_shared<FileContainer>(host, scratch.path(name), false);
    }
    // Reads the file past the container, so a comparison covers layout and key order and not only
    // the parsed values.
    std::string content(const std::string& name = "module") { return readFile(scratch.path(name) + "/content.json"); }

    ScratchFolder scratch;
    std::shared_ptr<HostInterface> host = std::make_shared<HostInterface>();
};

TEST_F(FileContainerTest, NewContainerOnAMissingFolderIsEmpty)
{
    // Constructing the container is enough to make the folder together with its missing parents;
    // no store is needed first.
    auto c = container("deep/missing/folder");
    EXPECT_TRUE(host->isDirectory(scratch.path("deep/missing/folder")));
    EXPECT_EQ(c->path(), scratch.path("deep/missing/folder"));
    // Without a content file, has and getVersion still answer, with false and 0.0.0, while get
    // throws.
    EXPECT_FALSE(c->has("schemaVersion"));
    EXPECT_EQ(c->getVersion(), (Version{0, 0, 0}));
    EXPECT_ANY_THROW(c->get("schema")) << "get needs a content file";
}

TEST_F(FileContainerTest, FirstSetWritesTheInitialDocumentInSortedOneSpaceLayout)
{
    auto c = container();
    // The first write into a container without a content file also puts in a schema of "unknown",
    // which is why two keys appear although only the version was set.
    c->setVersion({1, 0, 1});
    EXPECT_EQ(content(), "{\n \"schema\": \"unknown\",\n \"schemaVersion\": [\n  1,\n  0,\n  1\n ]\n}");
    EXPECT_EQ(c->getVersion(), (Version{1, 0, 1}));
    EXPECT_EQ(c->get("schema"), "unknown");
    // Once the content file exists, an absent key reads as null. A caller has to tell this from
    // the missing file, which throws.
    EXPECT_TRUE(c->get("absent").is_null());
}

TEST_F(FileContainerTest, SetKeepsOtherKeysOfAnExistingFile)
{
    auto c = container();
    // Written after the container was made, so set has to read the file at the time of the call
    // and not rely on what was there at construction.
    writeFile(scratch.path("module/content.json"), R"({"zeta":1,"alpha":{"b":2,"a":1}})");
    // One call adds a key and the next replaces one. The whole document is laid out anew, so even
    // the untouched inner object comes back with "a" before "b".
    c->set("middle", "x");
    c->set("zeta", 3);
    EXPECT_EQ(content(), "{\n \"alpha\": {\n  \"a\": 1,\n  \"b\": 2\n },\n \"middle\": \"x\",\n \"zeta\": 3\n}");
}

TEST_F(FileContainerTest, MalformedVersionReadsAsZero)
{
    // Only an object whose schemaVersion is an array of three integers counts as a version. Two or
    // four elements, texts, the fraction 1.5, a plain string, a top level that is an array and
    // text that is not JSON all give 0.0.0, with no exception and no partly read version.
    const char* const documents[] = {
        R"({"schemaVersion":[1,2]})",   R"({"schemaVersion":["a","b","c"]})", R"({"schemaVersion":"1.0.0"})",
        R"({"schemaVersion":[1,2,3,4]})", R"({"schemaVersion":[1.5,2,3]})",   "[1,2,3]",
        "{ not json",
    };
    auto c = container();
    for (const char* document : documents) {
        writeFile(scratch.path("module/content.json"), document);
        EXPECT_EQ(c->getVersion(), (Version{0, 0, 0})) << document;
    }
}

TEST_F(FileContainerTest, BrokenContentFileIsLeftAlone)
{
    auto c = container();
    // The first text is not JSON at all. The other two parse, but they are no objects, so there is
    // no place to set a key.
    const char* const documents[] = {"{ not json", "[1,2]", "\"text\""};
    for (const char* document : documents) {
        writeFile(scratch.path("module/content.json"), document);
        EXPECT_ANY_THROW(c->set("key", 1)) << document;
        // The refusal has to come before anything is written: the file must still hold the same
        // bytes after each failed set.
        EXPECT_EQ(content(), document);
    }
    // The last document, a bare JSON string, is still in place, so get is refused on it just as
    // set was.
    EXPECT_ANY_THROW(c->get("key"));
}

TEST_F(FileContainerTest, ScopedContainersAreNewObjectsOnTheSameFolder)
{
    auto root = container("root");
    auto first = root->scopedContainer("child");
    auto second = root->scopedContainer("child");
    // Compares the pointers: each call returns an object of its own. What the two have in common
    // is the folder, so a key set through the first is read through the second.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->path(), second->path());
    first->set("k", 1);
    EXPECT_EQ(second->get("k"), 1);
    // A folder reaches the disk with its first file.
    auto grandChild = first->scopedContainer("grand");
    EXPECT_FALSE(host->exists(scratch.path("root/child/grand")));
    grandChild->storeBinary("f.bin", "f", 1);
    EXPECT_TRUE(host->isDirectory(scratch.path("root/child/grand")));
    EXPECT_FALSE(host->exists(scratch.path("root/made/now")));
    // The second argument makes the folder at once. "made" was only named by the call before, so
    // its folder has to be created on the way to "now".
    root->scopedContainer("made")->scopedContainer("now", true);
    EXPECT_TRUE(host->isDirectory(scratch.path("root/made/now")));
    root->close();
}

TEST_F(FileContainerTest, NamesThatLeaveTheContainerAreRefused)
{
    auto c = container();
    // Covers climbing at the start, climbing after a step down ("a/../../outside" goes one in and
    // two out), the parent itself, an absolute path, the backslash and drive forms, which are
    // refused on every platform, and the empty name.
    const char* const names[] = {"../outside", "a/../../outside", "..", "/etc/passwd", "..\\outside", "C:\\x", ""};
    for (const char* name : names) {
        // Writing, scoping, reading and removing must refuse alike, with the same exception type,
        // since each takes a name from its caller.
        EXPECT_THROW(c->storeBinary(name, std::vector<char>{'x'}), std::invalid_argument) << name;
        EXPECT_THROW(c->scopedContainer(name), std::invalid_argument) << name;
        EXPECT_THROW(c->load(name), std::invalid_argument) << name;
        EXPECT_THROW(c->rm(name), std::invalid_argument) << name;
    }
    // The container's folder lies directly in the scratch folder, so this is where "../outside"
    // would have landed.
    EXPECT_FALSE(host->exists(scratch.path("outside")));
    // Two dots matter only when they are a whole path component.
    EXPECT_NO_THROW(c->storeBinary("sub..name", std::vector<char>{'x'})) << "dots inside a name are fine";
}

TEST_F(FileContainerTest, BinaryFiles)
{
    auto c = container();
    c->storeBinary("ten.bin", "0123456789", 10);
    c->storeBinary("two.bin", std::vector<char>{'a', 'b'});
    EXPECT_EQ(c->size("ten.bin"), 10);
    EXPECT_EQ(c->loadBinary("two.bin"), (std::vector<char>{'a', 'b'}));

    // The dashes show which bytes loadBinary wrote. With ten bytes in the file and four in the
    // buffer it stops at "0123"; with two bytes in the file it fills "ab" and leaves the last two
    // dashes alone.
    std::array<char, 4> buffer{'-', '-', '-', '-'};
    c->loadBinary("ten.bin", buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), 4), "0123");
    buffer.fill('-');
    c->loadBinary("two.bin", buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), 4), "ab--");

    EXPECT_TRUE(c->exists("two.bin"));
    c->rm("two.bin");
    EXPECT_FALSE(c->exists("two.bin"));

    writeFile(scratch.path("outside.bin"), "copied");
    // The source is a path of the host and may lie outside the container; only the target is a
    // name within it.
    c->cp(scratch.path("outside.bin"), "inside.bin");
    EXPECT_EQ(readFile(scratch.path("module/inside.bin")), "copied");
    // Leaves ten.bin and inside.bin: two.bin was removed, and outside.bin lies beside the
    // container's folder.
    EXPECT_EQ(c->ls(false).size(), 2u);
}

// empty() answers what ls(...).empty() would, files held in memory included, and a memory
// file of a folder whose name starts alike does not count.
TEST_F(FileContainerTest, EmptyAgreesWithTheListing)
{
    // A case fills through the root, the sub container or both, and states what each of the two
    // must answer afterwards.
    struct Case {
        const char* what;
        std::function<void(FileContainer& root, FileContainer& sub)> fill;
        bool empty;
        bool rootEmpty;
    };
    const Case cases[] = {
        {"nothing", [](FileContainer&, FileContainer&) {}, true, true},
        {"a file on disk", [](FileContainer&, FileContainer& sub) { sub.storeBinary("a.bin", "x", 1); }, false, false},
        {"an inner container, nothing written", [](FileContainer&, FileContainer& sub) { sub.scopedContainer("inner"); },
         true, true},
        {"an empty folder made", [](FileContainer&, FileContainer& sub) { sub.scopedContainer("inner", true); }, false,
         false},
        {"a file in memory", [](FileContainer&, FileContainer& sub) { sub.keepInMemory("a.bin", "x"); }, false, false},
        {"a folder in memory", [](FileContainer&, FileContainer& sub) { sub.keepInMemory("inner/", ""); }, false, false},
        {"the container's own folder in memory, and a file below it",
         [](FileContainer& root, FileContainer&) {
             // A name ending in a slash is a folder held in memory. The entry "sub/" is the sub
             // container's own folder and does not fill it, while the file below does. The root
             // counts the entry in either case.
             root.keepInMemory("sub/", "");
             root.keepInMemory("sub/a.bin", "x");
         },
         false, false},
        {"the container's own folder in memory alone", [](FileContainer& root, FileContainer&) { root.keepInMemory("sub/", ""); },
         true, false},
        {"a folder in memory removed", [](FileContainer&, FileContainer& sub) {
             // The folder is kept as "inner/" but removed as "inner", so rm has to find it without
             // the trailing slash.
             sub.keepInMemory("inner/", "");
             sub.rm("inner");
         }, true, true},
        {"a file in memory given by the root",
         [](FileContainer& root, FileContainer&) { root.keepInMemory("sub/deep/a.bin", "x"); }, false, false},
        {"memory files of folders named alike",
         [](FileContainer& root, FileContainer&) {
             // These names sort around the prefix "sub/": '.' comes just before '/' and '0' just
             // after it. "sub.bin" and "sub0" would thus be its neighbours in an ordered map,
             // where a search that compares loosely would count them.
             root.keepInMemory("su/a.bin", "x");
             root.keepInMemory("sub.bin", "x");
             root.keepInMemory("subway/a.bin", "x");
             root.keepInMemory("sub0", "x");
         },
         true, false},
        {"a file in memory removed", [](FileContainer&, FileContainer& sub) {
             sub.keepInMemory("a.bin", "x");
             sub.rm("a.bin");
         }, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own root folder, so files written by one cannot fill the next.
        auto root = container("root" + std::to_string(n++));
        auto sub = root->scopedContainer("sub");
        c.fill(*root, *sub);
        EXPECT_EQ(sub->empty(), c.empty) << c.what;
        EXPECT_EQ(sub->ls(false).empty(), c.empty) << c.what;
        EXPECT_EQ(root->empty(), c.rootEmpty) << c.what;
    }
    // On the host itself the empty path counts as an empty folder, while a path with nothing there
    // throws.
    EXPECT_TRUE(HostInterface().isEmptyDirectory(""));
    EXPECT_ANY_THROW(HostInterface().isEmptyDirectory(scratch.path("missing")));
}

// A file held in memory is what the container and every container on the same tree read in
// place of the folder's; nothing of it reaches the disk. Storing its name writes the folder again.
TEST_F(FileContainerTest, FilesHeldInMemoryAreReadInPlaceOfTheFoldersAndNeverWritten)
{
    auto root = container("root");
    auto sub = root->scopedContainer("sub");
    sub->storeBinary("a.bin", "disk", 4);
    // From here the name has two contents: "disk" in the folder and "memory" in front of it.
    sub->keepInMemory("a.bin", "memory");
    sub->keepInMemory("new/b.json", "{\"k\": 1}");
    // Names are relative to the container they are given to, so the root's "sub/c.bin" is the sub
    // container's "c.bin".
    root->keepInMemory("sub/c.bin", "c");

    EXPECT_EQ(readFile(scratch.path("root/sub/a.bin")), "disk");
    EXPECT_FALSE(host->exists(scratch.path("root/sub/new")));
    EXPECT_FALSE(host->exists(scratch.path("root/sub/c.bin")));
    EXPECT_EQ(sub->loadBinary("a.bin"), (std::vector<char>{'m', 'e', 'm', 'o', 'r', 'y'}));
    EXPECT_EQ(sub->size("a.bin"), 6);
    EXPECT_EQ(sub->loadBinary("c.bin"), (std::vector<char>{'c'}));
    EXPECT_EQ(sub->load("new/b.json"), (nlohmann::json{{"k", 1}}));
    EXPECT_EQ(sub->scopedContainer("new")->load("b.json"), (nlohmann::json{{"k", 1}}));
    for (const char* name : {"a.bin", "c.bin", "new", "new/b.json"})
        EXPECT_TRUE(sub->exists(name)) << name;
    // A folder held only through its files exists by whole components: "new/b.json" makes "new"
    // exist, but not "ne".
    EXPECT_FALSE(sub->exists("ne"));
    EXPECT_EQ(root->memoryFiles(), (std::map<std::string, std::string>{
                                       {"sub/a.bin", "memory"}, {"sub/c.bin", "c"}, {"sub/new/b.json", "{\"k\": 1}"}}));
    EXPECT_EQ(sub->memoryFiles().count("new/b.json"), 1u);
    // A name given already keeps what it was given.
    std::map<std::string, std::string> given{{"a.bin", "given"}};
    // Fills the caller's map with the names it lacks, relative to this container. The entry
    // "a.bin" stays "given" although the container holds "memory".
    sub->addMemoryFiles(given);
    EXPECT_EQ(given, (std::map<std::string, std::string>{{"a.bin", "given"}, {"c.bin", "c"}, {"new/b.json", "{\"k\": 1}"}}));
    // A folder with nothing but memory files is not on disk: the listing names its files.
    EXPECT_EQ(sorted(sub->ls(false)), (std::vector<std::string>{"a.bin", "b.json", "c.bin"}));

    // Shared bytes are those of their time, from memory or from the disk.
    const auto shared = sub->loadShared("a.bin");
    // Storing writes the disk and drops the memory entry, so later reads see "again". The bytes
    // handed out before stay as they were.
    sub->storeBinary("a.bin", "again", 5);
    EXPECT_EQ(*shared, "memory");
    EXPECT_EQ(*sub->loadShared("a.bin"), "again");
    EXPECT_EQ(readFile(scratch.path("root/sub/a.bin")), "again");
    EXPECT_EQ(sub->loadBinary("a.bin"), (std::vector<char>{'a', 'g', 'a', 'i', 'n'}));
    sub->rm("c.bin");
    EXPECT_FALSE(sub->exists("c.bin"));
    // "new" exists only as the start of "new/b.json"; removing it takes every memory file below
    // it.
    sub->rm("new");
    EXPECT_FALSE(sub->exists("new/b.json"));
    // Seen from the root nothing is left: a.bin went with the store, the other two with rm.
    EXPECT_EQ(root->memoryFiles(), (std::map<std::string, std::string>{}));
    EXPECT_THROW(sub->rm("never.bin"), Poco::Exception);
    EXPECT_THROW(sub->keepInMemory("../out.bin", "x"), std::invalid_argument);
}

TEST_F(FileContainerTest, LoadAndStoreJson)
{
    auto c = container();
    // nlohmann reads a braced list of pairs that begin with a string as an object, and {true,
    // nullptr} as an array because its first element is no string.
    c->store("data.json", {{"b", 1}, {"a", {true, nullptr}}});
    EXPECT_EQ(readFile(scratch.path("module/data.json")), "{\n \"a\": [\n  true,\n  null\n ],\n \"b\": 1\n}");
    EXPECT_EQ(c->load("data.json")["b"], 1);
    writeFile(scratch.path("module/empty.json"), "");
    // An empty file is a parse error for load, unlike for a handle, which takes it as an empty
    // document.
    EXPECT_THROW(c->load("empty.json"), nlohmann::json::parse_error);
    EXPECT_ANY_THROW(c->load("missing.json"));
}

// Every reader of a container's documents gets the bounds: the content file, load and a
// handle. At the bound a document loads as it reads; one level or one value past it is refused.
TEST_F(FileContainerTest, DocumentsPastTheParseBoundsAreRefused)
{
    const JsonBounds bounds;
    // nested(3) gives "[[[]]]": three levels and nothing in them.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The array counts as a value too, so values(3) gives "[0,0]". That is why the parsed array
    // below has one element fewer than the bound.
    const auto values = [](std::size_t count) {
        std::string text = "[";
        for (std::size_t i = 1; i < count; ++i)
            text += i == 1 ? "0" : ",0";
        return text + "]";
    };
    EXPECT_EQ(parseBoundedJson(nested(bounds.depth)), nlohmann::json::parse(nested(bounds.depth)));
    EXPECT_EQ(parseBoundedJson(values(bounds.values)).size(), bounds.values - 1);

    auto c = container();
    // The object around the arrays is a level of its own, which puts the document exactly one
    // level past the bound. The same text goes into content.json because get and has read that
    // file.
    writeFile(scratch.path("module/deep.json"), "{\"schemaVersion\":" + nested(bounds.depth) + "}");
    writeFile(scratch.path("module/content.json"), "{\"schemaVersion\":" + nested(bounds.depth) + "}");
    const struct Case {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"load", [&] { c->load("deep.json"); }},
        {"get", [&] { c->get("schemaVersion"); }},
        {"has", [&] { c->has("schemaVersion"); }},
        {"handle", [&] { c->loadHandle("deep.json")->has("schemaVersion"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            k.read();
            ADD_FAILURE() << "read";
        } catch (const JsonBoundsError& e) {
            EXPECT_NE(std::string(e.what()).find("nests deeper than 64 levels"), std::string::npos) << e.what();
        }
    }
    // getVersion answers a document past the bounds as it does a malformed one, with zero and no
    // exception.
    EXPECT_EQ(c->getVersion(), (Version{0, 0, 0}));
    writeFile(scratch.path("module/many.json"), values(bounds.values + 1));
    EXPECT_THROW(c->load("many.json"), JsonBoundsError);
}

TEST_F(FileContainerTest, JsonFileReadsLazilyAndWritesCompact)
{
    auto c = container();
    writeFile(scratch.path("module/empty.json"), "");
    {
        auto file = c->loadHandle("empty.json");
        EXPECT_FALSE(file->has("x"));
        // What put takes is written by flush, on one line without spaces and with sorted keys.
        file->put("x", {1, 2});
        file->put("a", "b");
        file->flush();
        EXPECT_EQ(readFile(scratch.path("module/empty.json")), R"({"a":"b","x":[1,2]})");
    }
    // The odd spacing gives a rewrite away: a handle that wrote the file again would leave
    // {"kept":1}.
    writeFile(scratch.path("module/untouched.json"), "{ \"kept\" : 1 }");
    {
        auto file = c->loadHandle("untouched.json");
        EXPECT_EQ(file->get("kept"), 1);
        file->get("kept") = 2; // changes through the reference are not flushed
    }
    EXPECT_EQ(readFile(scratch.path("module/untouched.json")), "{ \"kept\" : 1 }");
}

TEST_F(FileContainerTest, JsonFilePutBeforeLoadKeepsTheFilesKeys)
{
    auto c = container();
    writeFile(scratch.path("module/settings.json"), R"({"kept":true})");
    // The temporary handle ends with this statement, so the file is written before the next line
    // reads it. Nothing was read through the handle first, yet "kept" has to survive.
    c->loadHandle("settings.json")->put("added", 1); // flushed when the handle goes
    EXPECT_EQ(readFile(scratch.path("module/settings.json")), R"({"added":1,"kept":true})");

    // A put to a missing file creates it, while a get from one throws.
    c->loadHandle("new.json")->put("only", 1);
    EXPECT_EQ(readFile(scratch.path("module/new.json")), R"({"only":1})");

    EXPECT_ANY_THROW(c->loadHandle("missing.json")->get("x"));
}

// A file written elsewhere may hold texts that are not UTF-8; they load with U+FFFD for each byte
// that is no UTF-8, through both readers, and store again.
TEST_F(FileContainerTest, JsonTextsThatAreNotUtf8LoadAsReplacementCharacters)
{
    auto c = container();
    // The byte FC starts no valid UTF-8 sequence. The escape ends at the 'h', which is no hex
    // digit.
    writeFile(scratch.path("module/entities.json"), "{\"name\":\"B\xFChne links\"}");
    const std::string repaired = "B\xEF\xBF\xBDhne links";
    const nlohmann::json document = c->load("entities.json");
    EXPECT_EQ(document["name"], repaired);
    EXPECT_EQ(c->loadHandle("entities.json")->get("name"), repaired);
    // nlohmann's dump throws by default on text that is not UTF-8; the loaded document already
    // carries the repaired name.
    EXPECT_NO_THROW(c->store("again.json", document));
}
