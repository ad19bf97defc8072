/*
 * Exercises the host's path, file, temporary-path and zip operations against real files in a
 * scratch folder, and at the end the handle that can remove its path when it goes. Archives come
 * from three sources: the host's own zip, the Poco zip library and fixtures built byte by byte, so
 * that reader and writer are each checked against something other than themselves. Refusals are
 * checked twice, from the archive's index alone and while unpacking, where the bytes that landed
 * are counted too. Most tests compare whole trees or whole entry maps, so an extra file fails them
 * as surely as a lost one.
 */
#include <quibelserver-common/FileHandle.h>
#include <quibelserver-common/HostInterface.h>

#include "ScratchFolder.h"
#include <quibelserver-common/ArchiveEntries.h>
#include <quibelserver-common/ArchiveFixtures.h>

#include <quibelserver-common/ErrorText.h>

#include <Poco/DateTime.h>
#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Decompress.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace quibel::server;

namespace {

// Folder iteration has no fixed order, so listings are sorted before being compared with a literal
// list.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Unzips an archive that must be refused with `error`; returns the bytes that landed anyway.
std::uintmax_t unpackedBeforeRefusal(const HostInterface& host, const std::string& archive, const std::string& target,
                                     const char* error)
{
    host.mkdir_p(target);
    try {
        host.unzip(archive, target);
        // Reached only when unzip returns. The failure is recorded without ending the test, so the
        // count and the cleanup below still run.
        ADD_FAILURE() << "unpacked";
    } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find(error), std::string::npos) << e.what();
    }
    // Adds up regular files only; folders made before the refusal count as nothing.
    std::uintmax_t unpacked = 0;
    for (boost::filesystem::recursive_directory_iterator it(target), end; it != end; ++it) {
        if (boost::filesystem::is_regular_file(it->path()))
            unpacked += boost::filesystem::file_size(it->path());
    }
    // The target goes away again, so a later call with the same path counts its own bytes only.
    host.remove(target);
    return unpacked;
}

// A zip tool's archive of `count` one-byte files, fifty to a folder as in a project.
void writeManyEntries(const std::string& archive, std::size_t count)
{
    // The second argument of Compress says that the output can seek, which lets the library go
    // back and complete an entry's header.
    Poco::FileOutputStream out(archive, std::ios::out | std::ios::binary | std::ios::trunc);
    Poco::Zip::Compress compress(out, true);
    // Numbers 0 to 49 go to d0 and number 50 begins d1. The tests at the entry cap need exactly
    // `count` entries, so nothing else may be added here.
    for (std::size_t i = 0; i < count; ++i) {
        std::istringstream in("x");
        compress.addFile(in, Poco::DateTime(), Poco::Path("d" + std::to_string(i / 50) + "/f" + std::to_string(i)),
                         Poco::Zip::ZipCommon::CM_STORE);
    }
    // Closing writes the central directory; without it the file has entries but no index to read
    // them by.
    compress.close();
}

} // namespace

TEST(HostInterface, ConcatJoinsInGenericForm)
{
    struct Case {
        std::vector<std::string> parts;
        std::string expected;
    };
    // Backslashes become slashes, a slash on both sides of a joint becomes one, empty parts vanish
    // without leaving a double slash or a leading one, and no parts at all give an empty path.
    const Case cases[] = {
        {{"C:\\projects\\one", "content.json"}, "C:/projects/one/content.json"},
        {{"/tmp/a/", "content.json"}, "/tmp/a/content.json"},
        {{"/tmp/a/", "/content.json"}, "/tmp/a/content.json"},
        {{"/tmp/a", "", "b", "", "c.bin"}, "/tmp/a/b/c.bin"},
        {{"", "relative"}, "relative"},
        {{}, ""},
    };
    HostInterface host;
    for (const auto& c : cases) {
        EXPECT_EQ(host.concat(c.parts), c.expected);
        EXPECT_EQ(host.toPath(c.parts), c.expected);
    }
    // The form for a single path converts the separators just as the one for parts does.
    EXPECT_EQ(host.toPath("a\\b/c"), "a/b/c");
}

TEST(HostInterface, FileNameAndBaseName)
{
    struct Case {
        std::string path, filename, basename;
    };
    // basename drops the last extension only, so archive.tar.gz keeps its ".tar". A path that ends
    // in a slash names no file and gives an empty text for both.
    const Case cases[] = {
        {"/data/project.vesk", "project.vesk", "project"},
        {"C:\\data\\archive.tar.gz", "archive.tar.gz", "archive.tar"},
        {"/data/folder/", "", ""},
        {"plain", "plain", "plain"},
    };
    HostInterface host;
    for (const auto& c : cases) {
        EXPECT_EQ(host.filename(c.path), c.filename) << c.path;
        EXPECT_EQ(host.basename(c.path), c.basename) << c.path;
    }
}

TEST(HostInterface, EmptyAndMissingPaths)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string missing = scratch.path("missing");
    EXPECT_FALSE(host.exists(""));
    EXPECT_FALSE(host.exists(missing));
    EXPECT_FALSE(host.isFile(""));
    EXPECT_FALSE(host.isDirectory(missing));
    // isAccessible answers true where nothing exists, so it cannot stand in for exists.
    EXPECT_TRUE(host.isAccessible(""));
    EXPECT_TRUE(host.isAccessible(missing));
    // The empty path reads as empty content, lists as nothing and is ignored by remove and move. A
    // path that is given but missing throws on reading.
    EXPECT_TRUE(host.readAll("").empty());
    EXPECT_TRUE(host.ls("", true).empty());
    EXPECT_NO_THROW(host.remove(""));
    EXPECT_NO_THROW(host.move("", missing));
    EXPECT_THROW(host.readAll(missing), Poco::FileNotFoundException);
    // A list of parts is joined before the check, so this asks for the folder tmp within the
    // scratch folder.
    EXPECT_TRUE(host.exists(std::vector<std::string>{scratch.path(), "tmp"}));
}

// A path of a client that names a FIFO, a device or a folder: every reader refuses it at once
// instead of waiting for a writer or reading without end.
TEST(HostInterface, ReadersRefuseWhatIsNoRegularFile)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string fifo = scratch.path("pipe.vesk");
    // Opening a FIFO for reading blocks until a writer comes, and here none ever does. A reader
    // that opens before it checks would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link has the name of an ordinary project file, so the check has to look at what it leads
    // to. /dev/zero has no end, and reading it whole would never finish.
    boost::filesystem::create_symlink("/dev/zero", scratch.path("zero.vesk"));
    for (const std::string& path : {fifo, std::string("/dev/zero"), scratch.path("zero.vesk"), scratch.path("tmp")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(host.readAll(path), std::runtime_error);
        EXPECT_THROW(host.unzip(path, scratch.path("out")), std::runtime_error);
        EXPECT_THROW(host.zipls(path), std::runtime_error);
        EXPECT_THROW(host.zipread(path, "content.json"), std::runtime_error);
        // This call only answers whether an archive is known to be too large. A path it cannot
        // read as an archive is a no, and the refusal is left to the reader that follows.
        EXPECT_FALSE(host.exceedsUnpackLimit(path));
    }
}

TEST(HostInterface, WriteAllAndReadAllKeepBytesUntranslated)
{
    ScratchFolder scratch;
    HostInterface host;
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The carriage return, the line feeds and the byte FF would show a translation of line ends or
    // of text.
    const std::string bytes("a\r\nb\0c\n\xff", 8);
    const std::string file = scratch.path("bytes.bin");
    // Longer than what replaces it: a tail left over would show up in both the content and the
    // size of 8.
    host.writeAll(file, std::string("longer content that must be truncated"));
    host.writeAll(file, std::vector<char>(bytes.begin(), bytes.end()));
    EXPECT_EQ(host.readAllstring(file), bytes);
    EXPECT_EQ(host.size(file), 8);
    EXPECT_TRUE(host.isFile(file));
    EXPECT_TRUE(host.isAccessible(file));
    EXPECT_THROW(host.writeAll(scratch.path("no/such/folder/file"), bytes), Poco::Exception)
        << "writes do not create parent folders";
    // The new content goes in by rename: nothing but the target is left in the folder.
    for (const std::string& name : host.ls(scratch.path(), false))
        EXPECT_TRUE(name == "bytes.bin" || name.rfind("bytes.bin", 0) != 0) << name;
}

TEST(HostInterface, WriteAllKeepsThePermissionBitsOfTheReplacedFile)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string fresh = scratch.path("fresh.json");
    host.writeAll(fresh, std::string("{}"));
    EXPECT_EQ(boost::filesystem::status(fresh).permissions(), boost::filesystem::perms(0644)) << "a new file";
    // 0600 and 0640 are narrower than a new file's 0644 and 0664 is wider, so neither the default
    // nor a mere tightening of it passes for keeping the bits.
    for (const int mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        const std::string path = scratch.path("kept.json");
        host.writeAll(path, std::string("old"));
        boost::filesystem::permissions(path, boost::filesystem::perms(mode));
        // The replacement is a new file renamed over the old one, so it has the old permissions
        // only if they are carried over to it.
        host.writeAll(path, std::string("new"));
        EXPECT_EQ(boost::filesystem::status(path).permissions(), boost::filesystem::perms(mode));
        EXPECT_EQ(readFile(path), "new");
    }
}

TEST(HostInterface, ListsRecursively)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string dir = scratch.path("tree");
    host.mkdir_p(dir + "/s");
    host.writeAll(dir + "/a", std::string("1"));
    host.writeAll(dir + "/s/b", std::string("2"));
    // With true the entries are full paths, and the folder s is listed beside the files.
    EXPECT_EQ(sorted(host.ls(dir, true)), (std::vector<std::string>{dir + "/a", dir + "/s", dir + "/s/b"}));
    // The flag chooses the form of the names and not the depth: "b" lies in s and is still listed,
    // but by its bare name. Files of the same name in different folders cannot be told apart here.
    EXPECT_EQ(sorted(host.ls(dir, false)), (std::vector<std::string>{"a", "b", "s"}));
}

TEST(HostInterface, TemporaryPathsAreFreshAndInTheTemporaryFolder)
{
    ScratchFolder scratch;
    HostInterface host;
    const auto first = host.createTemporaryDirectory();
    const auto second = host.createTemporaryDirectory();
    EXPECT_NE(first, second);
    EXPECT_TRUE(host.isDirectory(first));
    EXPECT_TRUE(host.isDirectory(second));
    // Only a fresh path is handed out; the caller creates the file. The folders above, in
    // contrast, exist on return.
    const auto file = host.createTemporaryFile();
    EXPECT_FALSE(host.exists(file));
    for (const auto& p : {first, second, file}) {
        // rfind with position 0 can match only at the start, so a result of 0 means that the path
        // begins with the temporary folder.
        EXPECT_EQ(p.rfind(scratch.tmp() + "/", 0), 0u) << p;
        EXPECT_EQ(host.filename(p).size(), 19u) << p;
    }
}

TEST(HostInterface, ZipAndUnzipReproduceTheTree)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string source = scratch.path("source");
    host.mkdir_p(source + "/sub/deeper");
    // Holds each byte value once, so any translation on the way into the archive or out of it
    // shows.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    host.writeAll(source + "/top.txt", std::string("top\n"));
    host.writeAll(source + "/sub/blob.bin", binary);
    // An empty file two folders down has no bytes to carry it, and must still come back.
    host.writeAll(source + "/sub/deeper/empty", std::string());

    const std::string archive = scratch.path("tree.zip");
    host.zip(source, archive);
    // Folders are entries too, with a trailing slash, and names start below the packed folder:
    // "source" itself does not appear.
    EXPECT_EQ(sorted(host.zipls(archive)),
              (std::vector<std::string>{"sub/", "sub/blob.bin", "sub/deeper/", "sub/deeper/empty", "top.txt"}));
    const auto blob = host.zipread(archive, "sub/blob.bin");
    EXPECT_EQ(std::string(blob.begin(), blob.end()), binary);
    EXPECT_THROW(
        {
            try {
                host.zipread(archive, "missing.txt");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "File does not exist");
                // The inner catch checks the text and the outer macro the type. Without the
                // rethrow the macro would see no exception and fail.
                throw;
            }
        },
        std::runtime_error);

    const std::string target = scratch.path("target");
    host.mkdir_p(target);
    host.unzip(archive, target);
    // Compares the two trees whole, so files that are missing, added or changed all count.
    EXPECT_EQ(snapshot(target), snapshot(source));
}

// The files given in memory take the place of the folder's own of the same name, which is not
// read; the others are added, with their folders' entries. Without any, the entries are those of
// the zip library's own recursive add, in its order.
TEST(HostInterface, ZipTakesFilesFromMemoryInPlaceOfTheFoldersOwn)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string source = scratch.path("source");
    host.mkdir_p(source + "/sub/deeper");
    host.writeAll(source + "/a.bin", std::string("disk"));
    host.writeAll(source + "/sub/b.json", std::string("{}"));

    const std::string withMemory = scratch.path("memory.zip");
    // a.bin exists in both places and new/deep/c.bin only in memory. The second brings entries for
    // "new/" and "new/deep/" with it, although neither folder is on disk.
    host.zip(source, {{"a.bin", "memory"}, {"new/deep/c.bin", "c"}}, withMemory);
    EXPECT_EQ(archiveentries::read(withMemory), (std::map<std::string, std::string>{{"a.bin", "memory"},
                                                                                    {"new/", ""},
                                                                                    {"new/deep/", ""},
                                                                                    {"new/deep/c.bin", "c"},
                                                                                    {"sub/", ""},
                                                                                    {"sub/b.json", "{}"},
                                                                                    {"sub/deeper/", ""}}));
    // Packing with other content in place of a file leaves the file itself alone.
    EXPECT_EQ(readFile(source + "/a.bin"), "disk");

    const std::string ours = scratch.path("ours.zip");
    host.zip(source, ours);
    const std::string library = scratch.path("library.zip");
    {
        Poco::FileOutputStream out(library, std::ios::out | std::ios::binary | std::ios::trunc);
        Poco::Zip::Compress compress(out, true);
        // The last argument leaves the root folder's own name out of the entries, to match the
        // names the host writes.
        compress.addRecursive(Poco::Path::forDirectory(source), Poco::Zip::ZipCommon::CL_MAXIMUM, true);
        compress.close();
    }
    // Not sorted on purpose: the order of the entries is part of what must agree. The line after
    // it compares their bytes.
    EXPECT_EQ(host.zipls(ours), host.zipls(library));
    EXPECT_EQ(archiveentries::read(ours), archiveentries::read(library));
}

// A recovery copy packs the working folder while the project renames files and folders in it:
// every pack completes, and what it packed is whole.
TEST(HostInterface, ZipCompletesWhileFilesAndFoldersAreRenamed)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string source = scratch.path("source");
    // Every file has the same known length, so a file caught in the middle of a change shows by
    // its size.
    for (int n = 0; n < 40; ++n) {
        host.mkdir_p(source + "/d" + std::to_string(n));
        host.writeAll(source + "/d" + std::to_string(n) + "/f.bin", std::string(2000, char('a' + n % 26)));
    }
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int n = 0; !stop; n = (n + 1) % 40) {
            // The errors are collected and ignored: a rename may fail at any time, and an
            // exception leaving the thread would end the whole program.
            boost::system::error_code error;
            const std::string folder = source + "/d" + std::to_string(n);
            // The four renames change the file's name, then the folder's, and undo both, so every
            // round starts from the same tree and the pack meets each of the states in between.
            boost::filesystem::rename(folder + "/f.bin", folder + "/g.bin", error);
            boost::filesystem::rename(folder, folder + "x", error);
            boost::filesystem::rename(folder + "x", folder, error);
            boost::filesystem::rename(folder + "/g.bin", folder + "/f.bin", error);
        }
    });
    int failed = 0;
    for (int pack = 0; pack < 60; ++pack) {
        const std::string archive = scratch.path("copy" + std::to_string(pack) + ".zip");
        // Catching here also protects the thread: an exception that left the test before join
        // would destroy a running std::thread and end the program.
        try {
            host.zip(source, {}, archive);
            // An entry is either a folder, known by its trailing slash, or a file with all of its
            // 2000 bytes. A file missing from one pack is no failure, since its name may have been
            // changing at that moment.
            for (const auto& [name, bytes] : archiveentries::read(archive))
                EXPECT_TRUE(name.back() == '/' || bytes.size() == 2000u) << name;
        } catch (const std::exception& e) {
            ++failed;
            ADD_FAILURE() << e.what();
        }
    }
    // Has to come before join, since the mover loops until it sees the flag.
    stop = true;
    mover.join();
    EXPECT_EQ(failed, 0);
}

// The chosen files are inflated into memory under the same checks as those unpacked to disk;
// the disk gets the folders of the files written there, and of the folder entries not chosen.
TEST(HostInterface, UnzipPutsTheChosenFilesIntoMemory)
{
    ScratchFolder scratch;
    HostInterface host;
    // Chooses the folder entry "held/" and names that end in ".bin". The length check comes first
    // because size() - 4 is unsigned and would wrap for a shorter name.
    const auto binaries = [](const std::string& name) {
        return name == "held/" || (name.size() > 4 && name.substr(name.size() - 4) == ".bin");
    };
    const std::string archive = scratch.path("mixed.zip");
    writeFile(archive, zipfixture::archive({zipfixture::stored("x.json", "{}"), zipfixture::stored("d/e/y.bin", "y"),
                                            zipfixture::repeated("z.bin", 100000, 'z'), zipfixture::stored("f/g/", ""),
                                            zipfixture::stored("held/", "")}));
    const std::string target = scratch.path("target");
    host.mkdir_p(target);
    HostInterface::MemoryFiles memory;
    host.unzip(archive, target, binaries, memory);
    // d/e does not appear, because its only file went to memory, and neither does "held", which
    // was chosen itself. f/g was not chosen and is made on disk with its parent.
    EXPECT_EQ(snapshot(target), (std::map<std::string, std::string>{{"f", "<dir>"}, {"f/g", "<dir>"}, {"x.json", "{}"}}));
    // A chosen folder is held under its name with the slash and without bytes, the form in which
    // the host's zip and a container's memory files know folders.
    EXPECT_EQ(memory, (HostInterface::MemoryFiles{{"d/e/y.bin", "y"}, {"held/", ""}, {"z.bin", std::string(100000, 'z')}}));

    writeFile(archive, archivefixture::understatedEntry());
    // The map still holds the first archive's files and must not blur the check of the second.
    memory.clear();
    EXPECT_THROW(host.unzip(archive, target, [](const std::string&) { return true; }, memory), ArchiveError);
    // A refused entry leaves nothing of itself in the map, not even the bytes inflated before the
    // refusal.
    EXPECT_EQ(memory.count("entities.json"), 0u);
}

// A project large enough is inflated into memory on several threads: the bytes are the same, and
// of the damaged entries the first in the archive is the one refused, whichever thread met it.
TEST(HostInterface, ALargeUnzipIntoMemoryKeepsEveryEntryAndRefusesByTheFirstDamage)
{
    ScratchFolder scratch;
    HostInterface host;
    std::vector<zipfixture::Entry> entries;
    HostInterface::MemoryFiles expected;
    for (int i = 0; i < 300; ++i) {
        std::string content;
        // Start and step depend on i, so contents given to the wrong name show. For i = 8 the
        // bytes start at 248 and go up by 2, wrapping at 256.
        for (int k = 0; k < 1000; ++k)
            content += static_cast<char>((i * 31 + k * (i % 7 + 1)) & 0xff);
        // Adding 1000 keeps the numbers at four digits: entry 200 is e/1200.bin, the name looked
        // for below.
        const std::string name = "e/" + std::to_string(1000 + i) + ".bin";
        entries.push_back(zipfixture::stored(name, content));
        // Even entries are deflated and odd ones stored, so both ways of reading run side by side.
        entries.back().deflate = i % 2 == 0;
        expected[name] = content;
    }
    const std::string archive = scratch.path("large.zip");
    writeFile(archive, zipfixture::archive(entries));
    const auto all = [](const std::string&) { return true; };
    HostInterface::MemoryFiles memory;
    // The target folder is never made. With every entry chosen nothing needs it, and the check
    // below finds nothing there.
    host.unzip(archive, scratch.path("unused"), all, memory);
    EXPECT_EQ(memory, expected);
    EXPECT_FALSE(host.exists(scratch.path("unused/e")));

    // Declares one byte more than each of the three entries holds, so each falls short of its size
    // when read. Entry 200 comes first in the archive and has to be the one named.
    for (const int damaged : {200, 250, 299})
        entries[std::size_t(damaged)].declaredSize = entries[std::size_t(damaged)].content.size() + 1;
    writeFile(archive, zipfixture::archive(entries));
    // Which thread meets its damaged entry first may change from run to run, so one round could
    // name the right entry by luck.
    for (int round = 0; round < 5; ++round) {
        memory.clear();
        try {
            host.unzip(archive, scratch.path("unused"), all, memory);
            ADD_FAILURE() << "a damaged archive unpacked";
        } catch (const ArchiveError& e) {
            EXPECT_NE(std::string(e.what()).find("short of its declared size: e/1200.bin"), std::string::npos) << e.what();
        }
    }
}

TEST(HostInterface, UnzipRefusesDamagedAndForeignArchives)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string source = scratch.path("source");
    host.mkdir_p(source);
    host.writeAll(source + "/content.json", std::string(4000, 'x'));
    host.writeAll(source + "/other.bin", std::string(3000, 'y'));
    host.zip(source, scratch.path("good.zip"));
    const std::string good = readFile(scratch.path("good.zip"));

    std::string corrupt = good;
    // A local header takes 30 bytes and the name follows it; for content.json, 12 long, the data
    // then begins at 42. Flipping bits with XOR makes sure that the byte really changes.
    corrupt[45] = static_cast<char>(corrupt[45] ^ 0x55); // inside the first entry's data
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first four are broken or no archives at all. The others are well formed but carry names
    // that lead out of the target, by a parent component, by an absolute path, or by a backslash
    // that becomes a separator once it is translated.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"corrupt entry data", corrupt},
        {"text", "this is not an archive\n"},
        {"empty", ""},
        {"parent component", zipfixture::storedZip({{"../escaped.txt", "evil"}})},
        {"nested parent component", zipfixture::storedZip({{"ok.txt", "fine"}, {"sub/../../escaped.txt", "evil"}})},
        {"absolute", zipfixture::storedZip({{scratch.path("escaped.txt"), "evil"}})},
        {"backslash parent", zipfixture::storedZip({{"..\\escaped.txt", "evil"}})},
    };
    for (const auto& c : cases) {
        const std::string archive = scratch.path("case.zip");
        writeFile(archive, c.bytes);
        // The target lies two folders down so that one step up lands in out, where it can be
        // looked for. The absolute name would land in the scratch folder itself.
        const std::string target = scratch.path("out/inner");
        host.mkdir_p(target);
        EXPECT_ANY_THROW(host.unzip(archive, target)) << c.name;
        EXPECT_FALSE(host.exists(scratch.path("escaped.txt"))) << c.name;
        EXPECT_FALSE(host.exists(scratch.path("out/escaped.txt"))) << c.name;
        // Removes out as a whole and not just the target, so a file that escaped in one case
        // cannot fail the next.
        host.remove(scratch.path("out"));
    }
}

TEST(HostInterface, UnzipRefusesArchivesThatUnpackPastTheLimit)
{
    ScratchFolder scratch;
    HostInterface host;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
        // Tells whether the sizes in the index are enough for a refusal, or whether the entry has
        // to be inflated to find out.
        bool refusedFromTheIndex;
    };
    // The first two declare their true sizes, alone or in sum past 512 MiB, and are refused before
    // unpacking. The third declares less than it holds, so its index looks harmless and only the
    // count kept while inflating stops it.
    const Case cases[] = {
        {"one entry past the limit", archivefixture::oversizedEntry(), "archive unpacks to more than 512 MiB", true},
        {"entries together past the limit", archivefixture::oversizedTogether(), "archive unpacks to more than 512 MiB",
         true},
        {"entry inflating past its declared size", archivefixture::understatedEntry(),
         "entry unpacks past its declared size", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three files are under 1 MiB, so the size of the archive says nothing about what it
        // unpacks to.
        EXPECT_LT(c.bytes.size(), 1u << 20) << "a small archive";
        const std::string archive = scratch.path("bomb.zip");
        writeFile(archive, c.bytes);
        // The bound holds for all three cases. About a kilobyte may land before the refusal, and
        // never the full content of an entry that understates its size.
        EXPECT_LE(unpackedBeforeRefusal(host, archive, scratch.path("out"), c.error), 1024u + 64u);
        EXPECT_EQ(HostInterface::exceedsUnpackLimit(archive), c.refusedFromTheIndex);
    }

    // Just under the limit is a project like any other.
    const std::string fits = scratch.path("fits.zip");
    writeFile(fits, zipfixture::archive({zipfixture::repeated("entities.json", 3u << 20)}));
    host.mkdir_p(scratch.path("fits"));
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(fits));
    // A missing file is not too large; the answer is false and no exception.
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(scratch.path("missing.zip")));
    host.unzip(fits, scratch.path("fits"));
    EXPECT_EQ(host.size(scratch.path("fits/entities.json")), std::int64_t(3) << 20);
}

TEST(HostInterface, UnzipRefusesArchivesWithTooManyEntries)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string atCap = scratch.path("cap.zip");
    // Exactly at the cap is still accepted, which pins the comparison to "more than" and not "at
    // least".
    writeManyEntries(atCap, HostInterface::kMaxEntries);
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(atCap));

    const std::string archive = scratch.path("many.zip");
    writeManyEntries(archive, HostInterface::kMaxEntries + 1);
    std::string reason;
    // Before unzip: an archive it would unpack is minutes of work.
    ASSERT_TRUE(HostInterface::exceedsUnpackLimit(archive, &reason));
    // The text names the number, so a change to kMaxEntries has to change the expected reason as
    // well.
    EXPECT_EQ(reason, "archive holds more than 100000 entries");
    // Counting comes before unpacking: not one of the one-byte files may land.
    EXPECT_EQ(unpackedBeforeRefusal(host, archive, scratch.path("out"), "archive holds more than 100000 entries"), 0u);
}

TEST(HostInterface, UnzipAcceptsAnArchiveWithoutEntries)
{
    ScratchFolder scratch;
    HostInterface host;
    host.mkdir_p(scratch.path("empty"));
    // Packing an empty folder leaves an archive with an end record and no entries. That is valid
    // and must not be taken for a truncated file.
    host.zip(scratch.path("empty"), scratch.path("empty.zip"));
    host.mkdir_p(scratch.path("target"));
    EXPECT_NO_THROW(host.unzip(scratch.path("empty.zip"), scratch.path("target")));
    EXPECT_TRUE(host.ls(scratch.path("target"), false).empty());
}

// Projects saved before the archive writer moved to zlib were written by the zip library: they
// unpack as they were; and what the writer makes now unpacks in the zip library's reader. Both
// ways every file, empty folder and empty file comes back.
TEST(HostInterface, ArchivesOpenBetweenThisWriterAndTheZipLibrary)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string source = scratch.path("source");
    host.mkdir_p(source + "/sub/deeper");
    host.mkdir_p(source + "/empty");
    std::string noise;
    // Takes the top byte of i times a large odd constant in 32 bits: 0, 158, 60 for i = 0, 1, 2.
    // The values are the same on every run, and unlike the single repeated character of
    // entities.json they make a varied input for the compressor.
    for (unsigned i = 0; i < 300000; ++i)
        noise += static_cast<char>((i * 2654435761u) >> 24);
    host.writeAll(source + "/entities.json", std::string(200000, '{'));
    host.writeAll(source + "/sub/noise.bin", noise);
    host.writeAll(source + "/sub/deeper/empty", std::string());
    // The name holds two letters outside ASCII as UTF-8 bytes, to see that names survive both
    // ways. The literal is split because "\x9f" would otherwise take the following 'e' as a hex
    // digit.
    host.writeAll(source + "/sub/Gr\xc3\xbc\xc3\x9f" "e.json", std::string("{}"));

    const std::string library = scratch.path("library.zip");
    {
        Poco::FileOutputStream out(library, std::ios::out | std::ios::binary | std::ios::trunc);
        Poco::Zip::Compress compress(out, true);
        compress.addRecursive(Poco::Path::forDirectory(source), Poco::Zip::ZipCommon::CL_NORMAL, true);
        compress.close();
    }
    // An archive in the library's layout has to pass the check of the index before it is unpacked.
    EXPECT_FALSE(HostInterface::refusesArchive(library));
    const std::string fromLibrary = scratch.path("from-library");
    host.mkdir_p(fromLibrary);
    host.unzip(library, fromLibrary);
    EXPECT_EQ(snapshot(fromLibrary), snapshot(source));

    const std::string ours = scratch.path("ours.zip");
    // One file comes from memory, so the library's reader also meets an entry that never was on
    // disk.
    host.zip(source, {{"sub/memory.bin", noise.substr(0, 1000)}}, ours);
    const std::string byLibrary = scratch.path("by-library");
    host.mkdir_p(byLibrary);
    // Poco's Decompress reports an entry that fails through its EError event. The handler collects
    // the names and reasons, so a failed comparison shows which entries went wrong and why.
    struct Failures {
        std::vector<std::string> names;
        void onError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& failed)
        {
            names.push_back(failed.first.getFileName() + ": " + failed.second);
        }
    } failures;
    {
        std::ifstream in(ours, std::ios::binary);
        Poco::Zip::Decompress decompress(in, Poco::Path::forDirectory(byLibrary));
        decompress.EError += Poco::delegate(&failures, &Failures::onError);
        decompress.decompressAllFiles();
        // The delegate is taken off while both objects still exist, since the event holds a
        // pointer to `failures`.
        decompress.EError -= Poco::delegate(&failures, &Failures::onError);
    }
    EXPECT_EQ(failures.names, std::vector<std::string>{});
    auto expected = snapshot(source);
    // The source never had this file, so it is added to the expected tree by hand.
    expected["sub/memory.bin"] = noise.substr(0, 1000);
    EXPECT_EQ(snapshot(byLibrary), expected);
}

// Past 65535 entries the end record cannot count them: the zip64 end record does, and both this
// reader and the zip library's find every entry.
TEST(HostInterface, ZipCountsMoreEntriesThanTheEndRecordHolds)
{
    ScratchFolder scratch;
    HostInterface host;
    HostInterface::MemoryFiles files;
    // 70000 is past the 65535 that the end record's 16-bit count can hold. Fifty to a folder gives
    // 1400 folders.
    for (std::size_t i = 0; i < 70000; ++i)
        files["d" + std::to_string(i / 50) + "/f" + std::to_string(i)] = "x";
    const std::string archive = scratch.path("many.zip");
    // With an empty source path the entries come from memory alone, which spares writing 70000
    // files to disk.
    host.zip(std::string(), files, archive);
    std::string reason;
    EXPECT_FALSE(HostInterface::refusesArchive(archive, &reason)) << reason;
    // declaredSizes lists the files and leaves the folder entries out: 70000 here, against 71400
    // entries in the library's index below.
    EXPECT_EQ(HostInterface::declaredSizes(archive).size(), files.size());
    std::ifstream in(archive, std::ios::binary);
    const Poco::Zip::ZipArchive index(in);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(index.fileInfoBegin(), index.fileInfoEnd())),
              files.size() + 70000 / 50);
}

// Entries whose bytes do not match what the index says, and indexes that cannot be trusted: each
// is refused with its reason, from the index alone where the index tells, else while unpacking;
// nothing past a declared size lands.
TEST(HostInterface, UnzipRefusesEntriesThatDoNotUnpackAsTheIndexSays)
{
    ScratchFolder scratch;
    HostInterface host;
    // content.json comes first, so its local header starts at offset 0 and its central header at
    // the start of the central directory. The byte changes below all aim at this entry.
    const std::string good =
        zipfixture::deflatedZip({{"content.json", "{\"schemaVersion\": [1, 0, 0]}"}, {"sub/entities.json", std::string(5000, 'e')}});
    // Both records are found by their signatures: "PK\x01\x02" starts a central header and
    // "PK\x05\x06" the end record.
    const std::size_t central = good.find("PK\x01\x02");
    const std::size_t end = good.find("PK\x05\x06");
    // Local headers hold the flags at 6, the method at 8 and the CRC at 14; central ones two later.
    const auto withByte = [&good](std::initializer_list<std::size_t> at, char value) {
        // Works on a copy, so each case starts from the good archive. Most cases change the same
        // field in both headers, so that the two agree and the refusal is not merely for a
        // mismatch between them.
        std::string bytes = good;
        for (const std::size_t pos : at)
            bytes[pos] = value;
        return bytes;
    };
    const auto declaring = [](zipfixture::Entry entry, std::uint32_t size) {
        // Only the declared size changes; the entry keeps its content, so the two disagree by a
        // known amount.
        entry.declaredSize = size;
        return zipfixture::archive({entry});
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
        // True when refusesArchive has to find the fault without unpacking anything.
        bool fromIndex;
        // The most bytes that may be on disk once unzip has refused.
        std::uintmax_t landedAtMost;
    };
    // The limits follow from when a fault shows. content.json is 28 bytes long, and its CRC is
    // known only after all 28 are out. "hello" declared as 3 may land 3 bytes; declared as 10, its
    // bound is 10. Faults seen in the index allow none. Byte 30 is the first letter of the local
    // header's name: the central directory still says content.json, so the index looks right and
    // the mismatch shows only when the entry is opened.
    const Case cases[] = {
        {"a CRC that does not match", withByte({14, central + 16}, static_cast<char>(good[14] ^ 0x5a)),
         "fails its CRC check", false, 28},
        {"a stored entry past its declared size", declaring(zipfixture::stored("a.json", "hello"), 3),
         "past its declared size", false, 3},
        {"a deflated entry past its declared size", archivefixture::understatedEntry(), "past its declared size",
         false, 28 + 1024},
        {"an entry short of its declared size", declaring(zipfixture::stored("a.json", "hello"), 10),
         "short of its declared size", false, 10},
        {"method 1, which this reader does not inflate", withByte({8, central + 10}, 1), "compression method 1", true, 0},
        {"an encrypted entry", withByte({6, central + 8}, 1), "encrypted", true, 0},
        {"a central directory cut short", good.substr(0, central + 30) + good.substr(end), "damaged zip archive", true, 0},
        {"an end record cut short", good.substr(0, end + 10), "not a zip archive or truncated", true, 0},
        {"a name reaching outside the folder", zipfixture::storedZip({{"sub/../../escaped.json", "{}"}}),
         "unsafe entry name", true, 0},
        {"a name given twice", zipfixture::storedZip({{"a.json", "1"}, {"a.json", "2"}}), "twice", true, 0},
        {"a local header of another name", withByte({30}, 'x'), "does not match the central directory", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = scratch.path("case.zip");
        writeFile(archive, c.bytes);
        std::string reason;
        EXPECT_EQ(HostInterface::refusesArchive(archive, &reason), c.fromIndex) << reason;
        // Only a refusal from the index gives a reason here. For the other cases the text is
        // checked on the exception, inside the helper that unpacks.
        if (c.fromIndex) {
            EXPECT_NE(reason.find(c.error), std::string::npos) << reason;
        }
        EXPECT_LE(unpackedBeforeRefusal(host, archive, scratch.path("out"), c.error), c.landedAtMost);
        // "sub/../../escaped.json" unpacked into out would land one folder above it, which is
        // here.
        EXPECT_FALSE(host.exists(scratch.path("escaped.json")));
    }
}

// A pack that cannot hold everything fails with the reason, never leaving a short file that
// passes for an archive: a full disk, a link to nothing (at the top or deeper in the tree), a
// folder that is not there.
TEST(HostInterface, ZipFailsWithTheReasonWhenItCannotPackEverything)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string plain = scratch.path("plain");
    host.mkdir_p(plain + "/sub");
    host.writeAll(plain + "/sub/entities.json", std::string(100000, 'e'));
    const std::string top = scratch.path("top");
    host.mkdir_p(top);
    // The link's target is never created, so the folder lists a name that cannot be opened.
    boost::filesystem::create_symlink(scratch.path("nowhere"), top + "/dead.json");
    const std::string deep = scratch.path("deep");
    host.mkdir_p(deep + "/sub/deeper");
    // A good file lies beside the bad branch, so there is something to pack before or after the
    // failure. That must not turn the result into an archive that looks complete.
    host.writeAll(deep + "/a.json", std::string("{}"));
    boost::filesystem::create_symlink(scratch.path("nowhere"), deep + "/sub/deeper/dead.bin");
    struct Case {
        const char* name;
        std::string source;
        std::string archive;
        const char* error;
    };
    std::vector<Case> cases = {
        {"a link to nothing at the top", top, scratch.path("top.zip"), "a link to nothing"},
        {"a link to nothing deeper down", deep, scratch.path("deep.zip"), "a link to nothing"},
        {"no such folder", scratch.path("missing"), scratch.path("missing.zip"), "File not found"},
    };
    // Linux's /dev/full takes an open and fails each write with "no space left". Where the device
    // does not exist the case is left out.
    if (boost::filesystem::exists("/dev/full"))
        cases.push_back({"a full disk", plain, "/dev/full", "No space left on device"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            host.zip(c.source, c.archive);
            ADD_FAILURE() << "packed";
        } catch (const std::exception& e) {
            // Uses errorText because the what() of a Poco exception gives only the kind of failure
            // and leaves out the message that carries the reason.
            EXPECT_NE(errorText(e).find(c.error), std::string::npos) << errorText(e);
        }
        // Whatever is at the archive's path after the failure has to be refused as an archive.
        // /dev/full is a device that keeps nothing, so it is left out of this check.
        EXPECT_TRUE(c.archive == "/dev/full" || HostInterface::refusesArchive(c.archive));
    }
}

TEST(HostInterface, NotProvidedOperationsThrow)
{
    HostInterface host;
    // These operations exist in the interface but have no implementation on this host. They throw,
    // so a caller cannot take a silent return for success.
    EXPECT_THROW(host.ziprm("a.zip", "x"), std::runtime_error);
    EXPECT_THROW(host.zipcp("a.zip", "x"), std::runtime_error);
    EXPECT_THROW(host.documentPath(), std::runtime_error);
    // The trailing slash is part of the answer: callers append a name directly, as the last check
    // here does with the executable's folder.
    EXPECT_EQ(host.homePath().back(), '/');
    const auto exe = host.getExecutablePath();
    EXPECT_EQ(exe.back(), '/');
    // Relies on the name of the test binary; renaming that target means changing this text as
    // well.
    EXPECT_TRUE(host.isFile(exe + "quibelserver-common-tests"));
}

TEST(FileHandle, RemovesItsPathOnlyWhenAsked)
{
    ScratchFolder scratch;
    auto host = std::make_shared<HostInterface>();
    host->mkdir_p(scratch.path("kept/sub"));
    host->mkdir_p(scratch.path("removed/sub"));
    host->writeAll(scratch.path("removed/sub/file"), std::string("x"));
    {
        // The third argument decides whether the path is removed along with the handle. This one
        // stays, with everything in it.
        FileHandle kept(host, scratch.path("kept"), false);
        auto removed = std::make_shared<FileHandle>(host, scratch.path("removed"), true);
        auto copy = removed;
        // Drops one of two references. The folder, which is not empty, must stay until the last of
        // them goes at the end of the block.
        removed.reset();
        EXPECT_TRUE(host->exists(scratch.path("removed"))) << "a reference is still held";
        EXPECT_EQ(copy->getPath(), scratch.path("removed"));
    }
    EXPECT_TRUE(host->isDirectory(scratch.path("kept/sub")));
    EXPECT_FALSE(host->exists(scratch.path("removed")));
    // The temporary handle is destroyed within this statement, so its removal meets a path that
    // does not exist and has to pass over it.
    EXPECT_NO_THROW(FileHandle(host, scratch.path("never-there"), true));
}
