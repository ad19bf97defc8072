#include <quibelserver-common/FileHandle.h>
#include <quibelserver-common/HostInterface.h>

#include "ScratchFolder.h"
#include <quibelserver-common/ArchiveEntries.h>
#include <quibelserver-common/ArchiveFixtures.h>

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipException.h>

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
        ADD_FAILURE() << "unpacked";
    } catch (const Poco::Zip::ZipException& e) {
        EXPECT_NE(e.displayText().find(error), std::string::npos) << e.displayText();
    }
    std::uintmax_t unpacked = 0;
    for (boost::filesystem::recursive_directory_iterator it(target), end; it != end; ++it) {
        if (boost::filesystem::is_regular_file(it->path()))
            unpacked += boost::filesystem::file_size(it->path());
    }
    host.remove(target);
    return unpacked;
}

// A zip tool's archive of `count` one-byte files, fifty to a folder as in a project.
void writeManyEntries(const std::string& archive, std::size_t count)
{
    Poco::FileOutputStream out(archive, std::ios::out | std::ios::binary | std::ios::trunc);
    Poco::Zip::Compress compress(out, true);
    for (std::size_t i = 0; i < count; ++i) {
        std::istringstream in("x");
        compress.addFile(in, Poco::DateTime(), Poco::Path("d" + std::to_string(i / 50) + "/f" + std::to_string(i)),
                         Poco::Zip::ZipCommon::CM_STORE);
    }
    compress.close();
}

} // namespace

TEST(HostInterface, ConcatJoinsInGenericForm)
{
    struct Case {
        std::vector<std::string> parts;
        std::string expected;
    };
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
    EXPECT_EQ(host.toPath("a\\b/c"), "a/b/c");
}

TEST(HostInterface, FileNameAndBaseName)
{
    struct Case {
        std::string path, filename, basename;
    };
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
    EXPECT_TRUE(host.isAccessible(""));
    EXPECT_TRUE(host.isAccessible(missing));
    EXPECT_TRUE(host.readAll("").empty());
    EXPECT_TRUE(host.ls("", true).empty());
    EXPECT_NO_THROW(host.remove(""));
    EXPECT_NO_THROW(host.move("", missing));
    EXPECT_THROW(host.readAll(missing), Poco::FileNotFoundException);
    EXPECT_TRUE(host.exists(std::vector<std::string>{scratch.path(), "tmp"}));
}

// A path of a client that names a FIFO, a device or a folder: every reader refuses it at once
// instead of waiting for a writer or reading without end.
TEST(HostInterface, ReadersRefuseWhatIsNoRegularFile)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string fifo = scratch.path("pipe.vesk");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    boost::filesystem::create_symlink("/dev/zero", scratch.path("zero.vesk"));
    for (const std::string& path : {fifo, std::string("/dev/zero"), scratch.path("zero.vesk"), scratch.path("tmp")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(host.readAll(path), std::runtime_error);
        EXPECT_THROW(host.unzip(path, scratch.path("out")), std::runtime_error);
        EXPECT_THROW(host.zipls(path), std::runtime_error);
        EXPECT_THROW(host.zipread(path, "content.json"), std::runtime_error);
        EXPECT_FALSE(host.exceedsUnpackLimit(path));
    }
}

TEST(HostInterface, WriteAllAndReadAllKeepBytesUntranslated)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string bytes("a\r\nb\0c\n\xff", 8);
    const std::string file = scratch.path("bytes.bin");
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
    for (const int mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        const std::string path = scratch.path("kept.json");
        host.writeAll(path, std::string("old"));
        boost::filesystem::permissions(path, boost::filesystem::perms(mode));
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
    EXPECT_EQ(sorted(host.ls(dir, true)), (std::vector<std::string>{dir + "/a", dir + "/s", dir + "/s/b"}));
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
    const auto file = host.createTemporaryFile();
    EXPECT_FALSE(host.exists(file));
    for (const auto& p : {first, second, file}) {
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
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    host.writeAll(source + "/top.txt", std::string("top\n"));
    host.writeAll(source + "/sub/blob.bin", binary);
    host.writeAll(source + "/sub/deeper/empty", std::string());

    const std::string archive = scratch.path("tree.zip");
    host.zip(source, archive);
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
                throw;
            }
        },
        std::runtime_error);

    const std::string target = scratch.path("target");
    host.mkdir_p(target);
    host.unzip(archive, target);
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
    host.zip(source, {{"a.bin", "memory"}, {"new/deep/c.bin", "c"}}, withMemory);
    EXPECT_EQ(archiveentries::read(withMemory), (std::map<std::string, std::string>{{"a.bin", "memory"},
                                                                                    {"new/", ""},
                                                                                    {"new/deep/", ""},
                                                                                    {"new/deep/c.bin", "c"},
                                                                                    {"sub/", ""},
                                                                                    {"sub/b.json", "{}"},
                                                                                    {"sub/deeper/", ""}}));
    EXPECT_EQ(readFile(source + "/a.bin"), "disk");

    const std::string ours = scratch.path("ours.zip");
    host.zip(source, ours);
    const std::string library = scratch.path("library.zip");
    {
        Poco::FileOutputStream out(library, std::ios::out | std::ios::binary | std::ios::trunc);
        Poco::Zip::Compress compress(out, true);
        compress.addRecursive(Poco::Path::forDirectory(source), Poco::Zip::ZipCommon::CL_MAXIMUM, true);
        compress.close();
    }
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
    for (int n = 0; n < 40; ++n) {
        host.mkdir_p(source + "/d" + std::to_string(n));
        host.writeAll(source + "/d" + std::to_string(n) + "/f.bin", std::string(2000, char('a' + n % 26)));
    }
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int n = 0; !stop; n = (n + 1) % 40) {
            boost::system::error_code error;
            const std::string folder = source + "/d" + std::to_string(n);
            boost::filesystem::rename(folder + "/f.bin", folder + "/g.bin", error);
            boost::filesystem::rename(folder, folder + "x", error);
            boost::filesystem::rename(folder + "x", folder, error);
            boost::filesystem::rename(folder + "/g.bin", folder + "/f.bin", error);
        }
    });
    int failed = 0;
    for (int pack = 0; pack < 60; ++pack) {
        const std::string archive = scratch.path("copy" + std::to_string(pack) + ".zip");
        try {
            host.zip(source, {}, archive);
            for (const auto& [name, bytes] : archiveentries::read(archive))
                EXPECT_TRUE(name.back() == '/' || bytes.size() == 2000u) << name;
        } catch (const std::exception& e) {
            ++failed;
            ADD_FAILURE() << e.what();
        }
    }
    stop = true;
    mover.join();
    EXPECT_EQ(failed, 0);
}

// The chosen files are inflated into memory under the same checks as those unpacked to disk;
// their folders are made all the same.
TEST(HostInterface, UnzipPutsTheChosenFilesIntoMemory)
{
    ScratchFolder scratch;
    HostInterface host;
    const auto binaries = [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".bin"; };
    const std::string archive = scratch.path("mixed.zip");
    writeFile(archive, zipfixture::archive({zipfixture::stored("x.json", "{}"), zipfixture::stored("d/e/y.bin", "y"),
                                            zipfixture::repeated("z.bin", 100000, 'z')}));
    const std::string target = scratch.path("target");
    host.mkdir_p(target);
    HostInterface::MemoryFiles memory;
    host.unzip(archive, target, binaries, memory);
    EXPECT_EQ(snapshot(target), (std::map<std::string, std::string>{{"d", "<dir>"}, {"d/e", "<dir>"}, {"x.json", "{}"}}));
    EXPECT_EQ(memory, (HostInterface::MemoryFiles{{"d/e/y.bin", "y"}, {"z.bin", std::string(100000, 'z')}}));

    writeFile(archive, archivefixture::understatedEntry());
    memory.clear();
    EXPECT_THROW(host.unzip(archive, target, [](const std::string&) { return true; }, memory), Poco::Zip::ZipException);
    EXPECT_EQ(memory.count("entities.json"), 0u);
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
    corrupt[45] = static_cast<char>(corrupt[45] ^ 0x55); // inside the first entry's data
    struct Case {
        const char* name;
        std::string bytes;
    };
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
        const std::string target = scratch.path("out/inner");
        host.mkdir_p(target);
        EXPECT_ANY_THROW(host.unzip(archive, target)) << c.name;
        EXPECT_FALSE(host.exists(scratch.path("escaped.txt"))) << c.name;
        EXPECT_FALSE(host.exists(scratch.path("out/escaped.txt"))) << c.name;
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
        bool refusedFromTheIndex;
    };
    const Case cases[] = {
        {"one entry past the limit", archivefixture::oversizedEntry(), "archive unpacks to more than 512 MiB", true},
        {"entries together past the limit", archivefixture::oversizedTogether(), "archive unpacks to more than 512 MiB",
         true},
        {"entry inflating past its declared size", archivefixture::understatedEntry(),
         "entry unpacks past its declared size", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 1u << 20) << "a small archive";
        const std::string archive = scratch.path("bomb.zip");
        writeFile(archive, c.bytes);
        EXPECT_LE(unpackedBeforeRefusal(host, archive, scratch.path("out"), c.error), 1024u + 64u);
        EXPECT_EQ(HostInterface::exceedsUnpackLimit(archive), c.refusedFromTheIndex);
    }

    // Just under the limit is a project like any other.
    const std::string fits = scratch.path("fits.zip");
    writeFile(fits, zipfixture::archive({zipfixture::repeated("entities.json", 3u << 20)}));
    host.mkdir_p(scratch.path("fits"));
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(fits));
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(scratch.path("missing.zip")));
    host.unzip(fits, scratch.path("fits"));
    EXPECT_EQ(host.size(scratch.path("fits/entities.json")), std::int64_t(3) << 20);
}

TEST(HostInterface, UnzipRefusesArchivesWithTooManyEntries)
{
    ScratchFolder scratch;
    HostInterface host;
    const std::string atCap = scratch.path("cap.zip");
    writeManyEntries(atCap, HostInterface::kMaxEntries);
    EXPECT_FALSE(HostInterface::exceedsUnpackLimit(atCap));

    const std::string archive = scratch.path("many.zip");
    writeManyEntries(archive, HostInterface::kMaxEntries + 1);
    std::string reason;
    // Before unzip: an archive it would unpack is minutes of work.
    ASSERT_TRUE(HostInterface::exceedsUnpackLimit(archive, &reason));
    EXPECT_EQ(reason, "archive holds more than 100000 entries");
    EXPECT_EQ(unpackedBeforeRefusal(host, archive, scratch.path("out"), "archive holds more than 100000 entries"), 0u);
}

TEST(HostInterface, UnzipAcceptsAnArchiveWithoutEntries)
{
    ScratchFolder scratch;
    HostInterface host;
    host.mkdir_p(scratch.path("empty"));
    host.zip(scratch.path("empty"), scratch.path("empty.zip"));
    host.mkdir_p(scratch.path("target"));
    EXPECT_NO_THROW(host.unzip(scratch.path("empty.zip"), scratch.path("target")));
    EXPECT_TRUE(host.ls(scratch.path("target"), false).empty());
}

TEST(HostInterface, NotProvidedOperationsThrow)
{
    HostInterface host;
    EXPECT_THROW(host.ziprm("a.zip", "x"), std::runtime_error);
    EXPECT_THROW(host.zipcp("a.zip", "x"), std::runtime_error);
    EXPECT_THROW(host.documentPath(), std::runtime_error);
    EXPECT_EQ(host.homePath().back(), '/');
    const auto exe = host.getExecutablePath();
    EXPECT_EQ(exe.back(), '/');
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
        FileHandle kept(host, scratch.path("kept"), false);
        auto removed = std::make_shared<FileHandle>(host, scratch.path("removed"), true);
        auto copy = removed;
        removed.reset();
        EXPECT_TRUE(host->exists(scratch.path("removed"))) << "a reference is still held";
        EXPECT_EQ(copy->getPath(), scratch.path("removed"));
    }
    EXPECT_TRUE(host->isDirectory(scratch.path("kept/sub")));
    EXPECT_FALSE(host->exists(scratch.path("removed")));
    EXPECT_NO_THROW(FileHandle(host, scratch.path("never-there"), true));
}
