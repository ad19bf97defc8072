/*
 * Exercises ZippedContainer by opening, changing, saving and closing project archives in a scratch
 * folder and looking at what is then on disk. The usual path is open, getWorkingDirectory, a few
 * writes, then save or close(true), after which another container or the zip library reads the
 * archive back. The helpers bring folders, memory and archives to the same shape, a map from name
 * to bytes, so they compare directly, while leftovers shows whether a temporary archive or working
 * folder stayed behind. Near the end, a forked process whose save hangs lets the cleanup be tested
 * against both a live and a killed owner.
 */
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/ZippedContainer.h>

#include "ScratchFolder.h"
#include <quibelcommon-common/ZipFixture.h>
#include <quibelserver-common/ArchiveEntries.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

using namespace quibel::server;

namespace {

// What the container holds: the files and folders in its folder and those it holds in memory,
// as the folder's snapshot names them.
std::map<std::string, std::string> holding(const FileContainer& container)
{
    // The disk comes first and memory is laid over it, so a name found in both ends up with the
    // bytes from memory.
    std::map<std::string, std::string> files = snapshot(container.path());
    for (const auto& [name, bytes] : container.memoryFiles()) {
        // Memory marks a folder by a trailing slash, so "m/" becomes the key "m" with the value
        // "<dir>".
        if (name.back() == '/')
            files[name.substr(0, name.size() - 1)] = "<dir>";
        else
            files[name] = bytes;
    }
    return files;
}

// The entries that hold bytes, without the folders'.
std::map<std::string, std::string> filesOf(const std::string& archive)
{
    // read returns a temporary map that lives as long as the loop, so the bytes can be moved out
    // of it; the names are const keys and are copied.
    std::map<std::string, std::string> files;
    for (auto& [name, bytes] : archiveentries::read(archive)) {
        if (name.back() != '/')
            files.emplace(name, std::move(bytes));
    }
    return files;
}

} // namespace

class ZippedContainerTest : public ::testing::Test {
protected:
    // Everything that exists in the scratch folder apart from what the test made on purpose.
    std::vector<std::string> leftovers(const std::vector<std::string>& expected)
    {
        // Paths are matched exactly. Exempting "tmp" does not exempt what lies inside it, so a
        // working folder left there is reported.
        std::vector<std::string> extra;
        for (const auto& [path, content] : snapshot(scratch.path())) {
            if (path != "tmp" && std::find(expected.begin(), expected.end(), path) == expected.end())
                extra.push_back(path);
        }
        return extra;
    }

    // Declared before host, so it is destroyed after it; containers local to a test body are gone
    // before either.
    ScratchFolder scratch;
    std::shared_ptr<HostInterface> host = std::make_shared<HostInterface>();
};

TEST_F(ZippedContainerTest, ProjectTreeSavesAndReopensByteIdentical)
{
    std::string binary;
    // 7 is odd, so the low byte runs through all 256 values, 16 times over in 4096 bytes. Zeros,
    // newlines and bytes above 127 are all covered.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7) & 0xff);
    const std::string archive = scratch.path("project.vesk");

    std::map<std::string, std::string> written;
    {
        ZippedContainer project(host);
        project.open(archive);
        auto root = project.getWorkingDirectory();
        ASSERT_TRUE(root);
        root->set("schema", "vesk");
        root->setVersion({1, 0, 2});
        auto module = root->scopedContainer("39d94a34-246a-4f4a-a9ec-997ca69e0e96");
        module->set("name", "application");
        module->storeBinary("blob.bin", std::vector<char>(binary.begin(), binary.end()));
        auto child = module->scopedContainer("0f6c0c4e-58b3-4b8c-9d8e-1c2a3b4c5d6e");
        child->store("entities.json", {{"entities", nlohmann::json::array()}});
        // Taken before close, which removes the working folder. At this point the new project's
        // files are on disk, so a plain snapshot sees them.
        written = snapshot(root->path());
        project.close(true);
    }
    // Pins the exact text of the JSON: one space per level, arrays spread over lines, and no
    // newline at the end.
    EXPECT_EQ(written.at("content.json"),
              "{\n \"schema\": \"vesk\",\n \"schemaVersion\": [\n  1,\n  0,\n  2\n ]\n}");
    EXPECT_EQ(leftovers({"project.vesk"}), std::vector<std::string>{}) << "the working directory is removed";

    ZippedContainer reopened(host);
    reopened.open(archive);
    auto root = reopened.getWorkingDirectory();
    // The reopened project keeps its files in memory, so holding is needed here where snapshot was
    // enough for the new one.
    EXPECT_EQ(holding(*root), written);
    EXPECT_EQ(root->getVersion(), (Version{1, 0, 2}));
    EXPECT_EQ(root->scopedContainer("39d94a34-246a-4f4a-a9ec-997ca69e0e96")->loadBinary("blob.bin"),
              std::vector<char>(binary.begin(), binary.end()));
}

// An opened project's files are read whole and written back whole: they stay in memory, not on
// disk, folders (empty ones too) included, and are saved as they came.
TEST_F(ZippedContainerTest, AnOpenedProjectIsHeldInMemoryAndSavedAsItCame)
{
    std::string record;
    // Gives every byte value at least three times. U01.bin below drops the first 10 bytes and so
    // starts at 130 instead of 0, which keeps the two driver files distinguishable.
    for (int i = 0; i < 1000; ++i)
        record += static_cast<char>((i * 13) & 0xff);
    const std::string archive = scratch.path("show.vesk");
    const std::map<std::string, std::string> files = {
        {"content.json", "{\"schemaVersion\": [1, 0, 2]}"},
        {"m/entities.json", "{}"},
        {"m/driver/d1/device.json", "{\"schema\": \"Pelko\"}"},
        {"m/driver/d1/audible.bin", record},
        {"m/driver/d1/U01.bin", record.substr(10)},
        {"m/SpsStore/g.sps", "Trim=1"},
        {"top.bin", ""},
    };
    {
        // Only "empty/" gets an entry of its own. The folders m, m/driver and m/SpsStore are
        // implied by the names of their files, yet the checks below expect them to exist.
        std::vector<zipfixture::Entry> entries{zipfixture::stored("empty/", "")};
        for (const auto& [name, bytes] : files)
            entries.push_back(zipfixture::stored(name, bytes));
        writeFile(archive, zipfixture::archive(entries));
    }
    ZippedContainer project(host);
    project.open(archive);
    const auto root = project.getWorkingDirectory();
    const std::string folder = root->path();
    // The working folder has a path, but opening must not have unpacked anything into it.
    EXPECT_EQ(snapshot(folder), (std::map<std::string, std::string>{}));
    EXPECT_EQ(root->getVersion(), (Version{1, 0, 2}));
    for (const std::string held : {"empty", "m/SpsStore", "m/driver/d1", "m/entities.json", "top.bin"})
        EXPECT_TRUE(root->exists(held)) << held;
    EXPECT_FALSE(root->empty());
    EXPECT_TRUE(root->scopedContainer("empty")->empty());
    const auto driver = root->scopedContainer("m")->scopedContainer("driver")->scopedContainer("d1");
    EXPECT_EQ(driver->loadBinary("audible.bin"), std::vector<char>(record.begin(), record.end()));
    EXPECT_EQ(driver->load("device.json"), (nlohmann::json{{"schema", "Pelko"}}));
    // memoryFiles names its files relative to the container asked, so the leading "m/driver/" is
    // gone here.
    EXPECT_EQ(root->scopedContainer("m")->scopedContainer("driver")->memoryFiles().count("d1/device.json"), 1u);

    const std::string saved = scratch.path("saved.vesk");
    project.save(saved);
    // filesOf drops the folder entries, since the saved archive may hold some that the source did
    // not. The empty folder, which no file's name implies, is checked on its own below.
    EXPECT_EQ(filesOf(saved), files);
    EXPECT_EQ(archiveentries::read(saved).count("empty/"), 1u);
}

// The archive of a save made anywhere, e.g. a copy written while the worker goes on: from the
// files given in memory alone, its folders' entries made as the zip library makes them.
TEST_F(ZippedContainerTest, AnArchiveIsWrittenFromMemoryOnAnotherThread)
{
    const std::string target = scratch.path("copy.vesk");
    writeFile(target, "the old copy");
    const HostInterface::MemoryFiles files = {{"a/b/c.bin", "c"}, {"entities.json", "{}"}};
    // The references captured by the lambda stay valid because join runs in the same statement. An
    // exception leaving the thread would end the whole test program, so the failing case below is
    // called on this thread instead.
    std::thread([&] { ZippedContainer::writeArchive(std::string(), files, target); }).join();
    // "a/" and "a/b/" were not among the files given; they are derived from the path of c.bin.
    EXPECT_EQ(archiveentries::read(target),
              (std::map<std::string, std::string>{{"a/", ""}, {"a/b/", ""}, {"a/b/c.bin", "c"}, {"entities.json", "{}"}}));
    EXPECT_EQ(leftovers({"copy.vesk"}), std::vector<std::string>{});

    // A folder that is not there: nothing is written and the error says where.
    try {
        ZippedContainer::writeArchive(std::string(), files, scratch.path("missing/copy.vesk"));
        // Records the failure without throwing, so the catch below does not see it.
        ADD_FAILURE() << "written";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
    EXPECT_EQ(leftovers({"copy.vesk"}), std::vector<std::string>{});
}

TEST_F(ZippedContainerTest, NewProjectStartsEmptyAndSaveCreatesTheArchive)
{
    const std::string archive = scratch.path("new.vesk");
    ZippedContainer project(host);
    // Nothing exists at this path yet; open takes that as a new project, not as an error.
    project.open(archive);
    ASSERT_TRUE(project.getWorkingDirectory());
    EXPECT_TRUE(project.getWorkingDirectory()->ls(true).empty());
    project.save();
    EXPECT_TRUE(host->isFile(archive));

    ZippedContainer again(host);
    EXPECT_NO_THROW(again.open(archive)) << "an archive of an empty project is a project";
}

TEST_F(ZippedContainerTest, CloseWithoutSavingLeavesTheArchiveAndRemovesTheWorkingDirectory)
{
    const std::string archive = scratch.path("p.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", 1);
    project.save();
    // Holds the state with k at 1. The later change to 2 is made only in the working directory,
    // and close(false) must drop it.
    const std::string saved = readFile(archive);

    project.getWorkingDirectory()->set("k", 2);
    // The path has to be read now, because getWorkingDirectory gives null after the close.
    const std::string workingDirectory = project.getWorkingDirectory()->path();
    project.close(false);
    EXPECT_EQ(readFile(archive), saved);
    EXPECT_FALSE(host->exists(workingDirectory));
    EXPECT_FALSE(project.getWorkingDirectory());
}

TEST_F(ZippedContainerTest, SaveToAnotherTargetKeepsTheOwnPath)
{
    const std::string archive = scratch.path("own.vesk");
    const std::string copy = scratch.path("copy.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", "first");
    project.save(copy);
    EXPECT_TRUE(host->isFile(copy));
    // Saving to a copy must not create the project's own archive; that appears only with
    // close(true) below, which still goes to the path given to open.
    EXPECT_FALSE(host->exists(archive));
    project.getWorkingDirectory()->set("k", "second");
    project.close(true);

    ZippedContainer check(host);
    check.open(archive);
    EXPECT_EQ(check.getWorkingDirectory()->get("k"), "second");
    // Opening a second archive in the same container first saves the one already open, here with
    // its content unchanged.
    check.open(copy);
    EXPECT_EQ(check.getWorkingDirectory()->get("k"), "first");
}

TEST_F(ZippedContainerTest, SecondOpenSavesTheFirstProject)
{
    const std::string first = scratch.path("first.vesk");
    const std::string second = scratch.path("second.vesk");
    {
        // Prepares the second archive in a scope of its own, so that only one container is
        // involved in the switch below.
        ZippedContainer maker(host);
        maker.open(second);
        maker.getWorkingDirectory()->set("which", "second");
        maker.close(true);
    }
    ZippedContainer project(host);
    project.open(first);
    project.getWorkingDirectory()->set("which", "first");
    // There is no save or close before this, so the first project reaches the disk only if open
    // itself writes it.
    project.open(second);
    EXPECT_EQ(project.getWorkingDirectory()->get("which"), "second");
    EXPECT_TRUE(host->isFile(first));

    ZippedContainer check(host);
    check.open(first);
    EXPECT_EQ(check.getWorkingDirectory()->get("which"), "first");
}

TEST_F(ZippedContainerTest, ClosedContainerDoesNothing)
{
    // Never opened, so there is no working directory to pack. Even a save with an explicit target
    // must return quietly and leave no file.
    ZippedContainer project(host);
    EXPECT_FALSE(project.getWorkingDirectory());
    EXPECT_NO_THROW(project.save());
    EXPECT_NO_THROW(project.save(scratch.path("never.vesk")));
    EXPECT_NO_THROW(project.close(true));
    EXPECT_EQ(leftovers({}), std::vector<std::string>{});
}

TEST_F(ZippedContainerTest, DestroyingAnOpenContainerWritesNothing)
{
    const std::string archive = scratch.path("p.vesk");
    {
        ZippedContainer project(host);
        project.open(archive);
        project.getWorkingDirectory()->set("k", 1);
    }
    // Neither the archive, which was never saved, nor the working folder may remain once the
    // destructor has run.
    EXPECT_EQ(leftovers({}), std::vector<std::string>{});
}

TEST_F(ZippedContainerTest, SaveKeepsThePermissionBitsOfTheReplacedArchive)
{
    // The three modes differ from 0644, which a new file commonly gets, so a save that merely
    // created a fresh file would show. 0664 also has the group write bit that a common umask of
    // 022 strips.
    for (const auto mode : {boost::filesystem::perms(0600), boost::filesystem::perms(0640), boost::filesystem::perms(0664)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string archive = scratch.path("private.vesk");
        {
            ZippedContainer project(host);
            project.open(archive);
            // The first save creates an archive whose mode can be changed. The two after it
            // replace that file, once through the default target and once with the same path
            // spelled out, and both must carry the mode over.
            project.save();
            boost::filesystem::permissions(archive, mode);
            project.getWorkingDirectory()->set("k", "v");
            project.save();
            project.save(scratch.path("private.vesk"));
        }
        EXPECT_EQ(boost::filesystem::status(archive).permissions(), mode);
        // Removed so that the next round again starts from a path with no archive and no earlier
        // mode.
        host->remove(archive);
    }
}

TEST_F(ZippedContainerTest, FailedSaveLeavesTheOldArchiveByteIdentical)
{
    const std::string archive = scratch.path("p.vesk");
    ZippedContainer project(host);
    project.open(archive);
    project.getWorkingDirectory()->set("k", "old");
    project.save();
    const std::string saved = readFile(archive);

    // A dangling link in the working directory cannot be packed: the zip step fails.
    project.getWorkingDirectory()->set("k", "new");
    // The target "nowhere" is never created, so the link can be listed but not read.
    boost::filesystem::create_symlink(scratch.path("nowhere"), project.getWorkingDirectory()->path() + "/dangling");
    EXPECT_ANY_THROW(project.save());
    EXPECT_EQ(readFile(archive), saved);
    // The project is still open and its working folder is still in tmp, which leftovers would
    // report. Only the direct children of the scratch folder are listed instead.
    std::vector<std::string> inFolder;
    for (const auto& entry : boost::filesystem::directory_iterator(scratch.path()))
        inFolder.push_back(entry.path().filename().string());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(inFolder, (std::vector<std::string>{"p.vesk", "tmp"})) << "the partial temporary archive is removed";

    // A target in a folder that does not exist must fail too, again without touching the project's
    // own archive.
    EXPECT_ANY_THROW(project.save(scratch.path("no/such/folder/p.vesk")));
    EXPECT_EQ(readFile(archive), saved);
}

TEST_F(ZippedContainerTest, DamagedOrForeignArchivesAreRefused)
{
    std::string good;
    {
        ZippedContainer maker(host);
        maker.open(scratch.path("good.vesk"));
        maker.getWorkingDirectory()->set("payload", std::string(20000, 'p'));
        maker.getWorkingDirectory()->scopedContainer("module")->set("payload", std::string(20000, 'q'));
        maker.close(true);
        good = readFile(scratch.path("good.vesk"));
        host->remove(scratch.path("good.vesk"));
    }
    std::string corrupt = good;
    // XOR with a non-zero value changes the byte whatever it was, so the case cannot turn into an
    // intact archive by chance.
    corrupt[45] = static_cast<char>(corrupt[45] ^ 0x55); // inside the first entry's data
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Cutting 40 bytes reaches past the end record, which is 22 bytes long without a comment, into
    // the directory before it. The last two cases are well-formed zips whose entry names lead out
    // of the working folder.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 40)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"corrupt entry data", corrupt},
        {"text file", "{\"schema\": \"not an archive\"}\n"},
        {"empty file", ""},
        {"zip slip", zipfixture::storedZip({{"content.json", "{}"}, {"../../escaped.txt", "evil"}})},
        {"absolute name", zipfixture::storedZip({{scratch.path("escaped.txt"), "evil"}})},
    };
    for (const auto& c : cases) {
        const std::string archive = scratch.path("bad.vesk");
        writeFile(archive, c.bytes);
        ZippedContainer project(host);
        EXPECT_ANY_THROW(project.open(archive)) << c.name;
        EXPECT_FALSE(project.getWorkingDirectory()) << c.name;
        // A refused archive must stay as it was, since it may be the user's only copy: open may
        // neither replace nor empty it.
        EXPECT_EQ(readFile(archive), c.bytes) << c.name;
        // Checked while the container is still alive, so the failed open has to clean up after
        // itself and cannot leave that to the destructor. It also catches an escaped.txt written
        // into the scratch folder.
        EXPECT_EQ(leftovers({"bad.vesk"}), std::vector<std::string>{}) << c.name;
        // "../../" from a folder directly inside tmp leads to the scratch folder, which is where
        // this looks.
        EXPECT_FALSE(host->exists(scratch.tmp() + "/../escaped.txt"));
    }
}

namespace {

// Returns bare names, not paths, of the direct children only. They are sorted because a directory
// is iterated in no particular order, and callers compare the result with fixed lists.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits (generously) until the folder holds a name not among `known`; returns its path.
std::string awaitNewName(const std::string& folder, const std::vector<std::string>& known)
{
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& name : namesIn(folder)) {
            if (std::find(known.begin(), known.end(), name) == known.end())
                return folder + "/" + name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An empty string means the time ran out; the caller has to check for it before using the
    // path.
    return {};
}

// Another process in the middle of a save: it opened a project and saves it to `target`, and
// the save hangs reading a FIFO in its working folder, so its temporary archive exists too.
struct SavingProcess {
    // A value of -1 means there is no child to end: before the fork, after a failed one, and once
    // kill has run.
    pid_t pid = -1;
    // Stays empty if the child fails before reporting its folder, so a test must check it before
    // going on.
    std::string workingFolder;

    // Returns once the child has sent its working folder's path, which happens just before its
    // save begins. The save itself may not have made its temporary archive yet, which is why the
    // test then waits with awaitNewName.
    SavingProcess(const std::string& archive, const std::string& target)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // The child carries a copy of the whole test program. It must leave through _exit on
            // every path, including an exception, or it would run on into the copied test and
            // destroy a fixture whose folder the parent still uses.
            try {
                ZippedContainer project(std::make_shared<HostInterface>());
                project.open(archive);
                project.getWorkingDirectory()->set("k", "from the other process");
                const std::string folder = project.getWorkingDirectory()->path();
                // Nobody ever opens the FIFO for writing, so the save blocks when it comes to read
                // it.
                if (::mkfifo((folder + "/hang").c_str(), 0600) != 0)
                    ::_exit(2);
                // The path has to be sent before the save, which does not return. The newline
                // tells the parent where it ends.
                const std::string line = folder + "\n";
                if (::write(ready[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                    ::_exit(3);
                project.save(target);
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its own write end by now, so if the child exits early, read
        // returns 0 and the loop ends instead of waiting for ever.
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            workingFolder += c;
        ::close(ready[0]);
    }
    // SIGKILL gives the child no chance to run destructors, so its working folder and temporary
    // archive stay on disk as after a crash. May be called repeatedly.
    void kill()
    {
        // This guard matters: the system's kill takes -1 as every process it may signal and 0 as
        // the caller's own group.
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        // Waiting reaps the child, so on return its process id no longer belongs to a running or
        // zombie process and a check for a live owner finds none.
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }
    // Ends the child even when a failed ASSERT leaves the test early; otherwise it would hang on
    // the FIFO.
    ~SavingProcess() { kill(); }
};

} // namespace

TEST_F(ZippedContainerTest, LeftoversOfAKilledSaveGoAtTheNextStartAndSaveButALiveProcessKeepsItsOwn)
{
    const std::string folder = scratch.path("projects");
    host->mkdir_p(folder);
    const std::string target = folder + "/show.vesk";
    {
        ZippedContainer first(host);
        first.open(target);
        first.getWorkingDirectory()->set("k", "saved before");
        first.close(true);
    }
    const std::string before = readFile(target);
    // Names that are not ours, or not quite, are never touched.
    const std::vector<std::string> foreignInTmp = {"1234-5678-9abc-def0", "vesk-project-not-ours",
                                                   "vesk-project-1234"};
    for (const auto& name : foreignInTmp)
        host->mkdir_p(scratch.tmp() + "/" + name);
    const std::vector<std::string> foreignInFolder = {"abcd-abcd-abcd-abcd", ".vesk-save-zzzz-zzzz-zzzz-zzzz",
                                                      "notes.txt"};
    for (const auto& name : foreignInFolder)
        writeFile(folder + "/" + name, "keep me");

    // An open project of this process, whose working folder must survive both cleanups. Its own
    // archive lies outside the projects folder, so the saves into that folder name their target.
    ZippedContainer mine(host);
    mine.open(scratch.path("mine.vesk"));
    mine.getWorkingDirectory()->set("k", "mine");

    SavingProcess other(target, target);
    ASSERT_FALSE(other.workingFolder.empty());
    // Everything the folder holds before the other save starts. A name outside this list can
    // therefore only be that save's temporary archive.
    std::vector<std::string> known = foreignInFolder;
    known.push_back("show.vesk");
    const std::string otherTemporary = awaitNewName(folder, known);
    ASSERT_FALSE(otherTemporary.empty()) << "the other process started its save";

    // While it runs, a start-up and a save to the same folder leave its files alone.
    ZippedContainer::removeStaleWorkingFolders();
    mine.save(folder + "/mine.vesk");
    EXPECT_TRUE(host->isDirectory(other.workingFolder));
    EXPECT_TRUE(host->isFile(otherTemporary));

    other.kill();
    EXPECT_TRUE(host->isDirectory(other.workingFolder)) << "a kill leaves the working folder";
    EXPECT_TRUE(host->isFile(otherTemporary)) << "a kill leaves the temporary archive";

    // The same call as before the kill; the only difference is that the owner is now dead, so this
    // time its working folder goes.
    ZippedContainer::removeStaleWorkingFolders();
    EXPECT_FALSE(host->exists(other.workingFolder));
    EXPECT_TRUE(host->isDirectory(mine.getWorkingDirectory()->path())) << "this process's own open project stays";
    EXPECT_TRUE(host->isFile(otherTemporary)) << "found only when its folder is saved to";
    // Repeats the earlier save to the same target. Saving into a folder is what clears the dead
    // process's temporary archive from it.
    mine.save(folder + "/mine.vesk");
    EXPECT_FALSE(host->exists(otherTemporary));

    EXPECT_EQ(readFile(target), before) << "the killed save did not touch its target";
    // The complete content the folder should have, so a temporary archive left by either of this
    // process's own saves would show as well.
    std::vector<std::string> expected = foreignInFolder;
    expected.insert(expected.end(), {"mine.vesk", "show.vesk"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
    for (const auto& name : foreignInTmp)
        EXPECT_TRUE(host->isDirectory(scratch.tmp() + "/" + name)) << name;
    EXPECT_EQ(mine.getWorkingDirectory()->get("k"), "mine");
}

// A save through a link writes the file the link names, beside that file and with its mode, and
// leaves the link a link: one link, a chain of two whose second is relative to its own folder,
// and a dangling link, which makes the file it names.
TEST_F(ZippedContainerTest, ASaveThroughALinkWritesTheFileItNames)
{
    namespace bfs = boost::filesystem;
    const std::string desktop = scratch.path("desktop");
    const std::string shared = scratch.path("shared");
    bfs::create_directories(desktop);
    bfs::create_directories(shared + "/deep");
    const struct Case {
        const char* what;
        // Each link and its target as written; the save goes to the first.
        std::vector<std::pair<std::string, std::string>> links;
        std::string real;
    } cases[] = {
        {"one link", {{desktop + "/one.vesk", shared + "/one.vesk"}}, shared + "/one.vesk"},
        // From the first link's folder "../two.vesk" would be the scratch folder's.
        {"a chain of two",
         {{desktop + "/two.vesk", shared + "/deep/hop.vesk"}, {shared + "/deep/hop.vesk", "../two.vesk"}},
         shared + "/two.vesk"},
        {"a dangling link", {{desktop + "/new.vesk", shared + "/new.vesk"}}, shared + "/new.vesk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In this case the real file must not exist beforehand, so the steps that create it and
        // the checks on its old content and mode are skipped.
        const bool dangling = std::string(c.what) == "a dangling link";
        if (!dangling) {
            ZippedContainer maker(host);
            maker.open(c.real);
            maker.getWorkingDirectory()->set("k", "old");
            maker.close(true);
            // Set after the close, so the file that the save replaces already has this mode.
            bfs::permissions(c.real, bfs::perms(0640));
        }
        // The pairs hold the link first, while create_symlink takes the target first.
        for (const auto& [link, target] : c.links)
            bfs::create_symlink(target, link);
        {
            ZippedContainer project(host);
            // Opened through the first link, so the later save without a target has to follow the
            // links by itself.
            project.open(c.links.front().first);
            if (dangling) {
                EXPECT_TRUE(project.getWorkingDirectory()->ls(true).empty());
            } else {
                EXPECT_EQ(project.getWorkingDirectory()->get("k"), "old");
            }
            project.getWorkingDirectory()->set("k", "new");
            project.save();
        }
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(bfs::is_symlink(link)) << link;
            // The target is compared as it was written: "../two.vesk" must still be relative and
            // not rewritten as a resolved path.
            EXPECT_EQ(bfs::read_symlink(link).string(), target) << link;
        }
        // symlink_status does not follow links, so this passes only if the real path is itself a
        // regular file.
        ASSERT_TRUE(bfs::is_regular_file(bfs::symlink_status(c.real))) << c.real;
        ZippedContainer check(host);
        check.open(c.real);
        EXPECT_EQ(check.getWorkingDirectory()->get("k"), "new");
        if (!dangling) {
            EXPECT_EQ(bfs::status(c.real).permissions(), bfs::perms(0640));
        }
        EXPECT_FALSE(bfs::exists(scratch.path("two.vesk")));
        // rfind with position 0 tests only the start of the name, so it gives npos for each name
        // without the temporary prefix. All three folders are searched, since a save might put its
        // temporary beside a link instead of beside the real file.
        for (const std::string& folder : {desktop, shared, shared + "/deep"})
            for (const std::string& name : namesIn(folder))
                EXPECT_EQ(name.rfind(".vesk-save-", 0), std::string::npos) << folder << "/" << name;
    }
}

// A loop of links fails the save with the system's ELOOP and leaves the links as they were.
TEST_F(ZippedContainerTest, ASaveThroughALoopOfLinksFailsAndLeavesThem)
{
    const std::string a = scratch.path("a.vesk");
    const std::string b = scratch.path("b.vesk");
    // One link is absolute and the other relative to its own folder, so following either leads to
    // the other without end.
    boost::filesystem::create_symlink(b, a);
    boost::filesystem::create_symlink("a.vesk", b);
    ZippedContainer project(host);
    // The project's own path is an ordinary one; only the target of the save below is part of the
    // loop.
    project.open(scratch.path("p.vesk"));
    project.getWorkingDirectory()->set("k", "v");
    try {
        project.save(a);
        ADD_FAILURE() << "saved through a loop of links";
    } catch (const std::system_error& e) {
        // Only a system_error is caught, so an exception of another type fails the test as well.
        EXPECT_EQ(e.code().value(), ELOOP) << e.what();
    }
    EXPECT_EQ(boost::filesystem::read_symlink(a).string(), b);
    EXPECT_EQ(boost::filesystem::read_symlink(b).string(), "a.vesk");
    // No p.vesk either: the failed save must not fall back to the project's own path or leave a
    // temporary archive.
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"a.vesk", "b.vesk", "tmp"}));
}
