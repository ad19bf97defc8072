// The recovery keeper on a real folder with a stand-in application: when it copies, what it
// keeps at exit, how it meets a copy that fails, what it offers of the copies that runs which died
// left, and what it leaves alone.

#include <quibelserver-application/RecoveryKeeper.h>

#include <quibelcommon-log/LogCapture.h>
#include <quibelserver-common/HostInterface.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quibel::server {
namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

// A copy is a file with the number of changes in it; the first `failures` copies fail as a full
// disk does.
class Project : public IRecoverable {
public:
    std::atomic<int> changes{0};
    std::atomic<int> taken{0};
    std::atomic<int> copies{0};
    std::atomic<int> failures{0};
    // Runs as the copy is taken (a save that completes first).
    std::function<void()> whileTaken;
    // Run before and after the copy's finished file is renamed to the name it was given.
    std::function<void()> whileWriting;
    std::function<void()> whenWritten;
    // What the copies say they belong to.
    RecoveryOrigin origin = [] {
        RecoveryOrigin o;
        o.projectName = "stage";
        return o;
    }();
    RecoveryCopy takeRecoveryCopy() override
    {
        ++taken;
        if (whileTaken)
            whileTaken();
        RecoveryCopy copy;
        copy.origin = origin;
        copy.write = [this, count = changes.load()](const std::string& archive) {
            if (failures > 0) {
                --failures;
                throw std::runtime_error("No space left on device");
            }
            // Whole or not at all, as the product's archive writer renames its finished file.
            std::ofstream(archive + ".part") << count;
            ++copies;
            if (whileWriting)
                whileWriting();
            fs::rename(archive + ".part", archive);
            if (whenWritten)
                whenWritten();
        };
        return copy;
    }
    bool openRecoveryCopy(const std::string&, const RecoveryOrigin&) override { return true; }
};

bool eventually(const std::function<bool()>& check)
{
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A copy as a run that died leaves it, written that many seconds ago; with a known stamp, taken
// after the project's file stood so.
fs::path leftover(const fs::path& folder, const std::string& name, const std::string& project, int age,
                  const FileStamp& file = {}, const std::map<std::string, std::string>& files = {})
{
    const fs::path own = folder / (std::string(RecoveryKeeper::FOLDER_PREFIX) + name);
    fs::create_directories(own);
    const std::string archive = own.string() + "/" + RecoveryKeeper::ARCHIVE_NAME;
    if (files.empty())
        std::ofstream(archive) << "copy";
    else
        HostInterface().zip(std::string(), files, archive);
    std::ofstream origin(own.string() + "/" + RecoveryKeeper::ORIGIN_NAME);
    origin << "{\"projectName\": \"" << name << "\", \"projectPath\": \"" << project << "\"";
    if (file.known())
        origin << ", \"fileModified\": " << file.modified << ", \"fileSize\": " << file.size;
    // Left out, the origin is one of an earlier version.
    if (file.identified())
        origin << ", \"fileDevice\": " << file.device << ", \"fileInode\": " << file.inode;
    origin << "}";
    fs::last_write_time(own / RecoveryKeeper::ARCHIVE_NAME, std::time(nullptr) - age);
    return own;
}

// Writes text to the file as a save does, a new file renamed into place, with the modification
// time the file had to the nanosecond: only its inode tells that it was written again.
void replaceWithinItsTick(const fs::path& file, const std::string& text)
{
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const fs::path written = file.string() + ".new";
    std::ofstream(written.string(), std::ios::trunc) << text;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, 0), 0);
    fs::rename(written, file);
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RecoveryKeeperTest : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-recovery-test-%%%%-%%%%");
    std::shared_ptr<Project> project = std::make_shared<Project>();
    RecoveryKeeper::Timing quick{500ms, 1500ms};
    void TearDown() override { fs::remove_all(folder); }
    // A change of the project as the worker tells it.
    void change(RecoveryKeeper& keeper)
    {
        ++project->changes;
        keeper.changed(true);
    }
};

TEST_F(RecoveryKeeperTest, ABurstIsCopiedOnceItRestsAndASaveRemovesTheCopy)
{
    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    const fs::path copy = fs::path(keeper.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME;
    // Saved: nothing is asked of the project, however long it rests.
    keeper.changed(false);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(project->taken, 0);
    for (int n = 0; n < 6; ++n) {
        change(keeper);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(eventually([&] { return fs::exists(copy); }));
    EXPECT_EQ(project->copies, 1) << "one copy for the burst";
    EXPECT_EQ(contentOf(copy), "6");
    // A project that never rests is still copied at the longest wait.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < end) {
        change(keeper);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(project->copies, 2);
    // Resting, nothing more is taken.
    ASSERT_TRUE(eventually([&] { return contentOf(copy) == std::to_string(project->changes); }));
    const int taken = project->taken;
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(project->taken, taken);
    keeper.changed(false);
    EXPECT_FALSE(fs::exists(copy));
    // Nothing unsaved at exit: nothing is kept.
    const fs::path own = keeper.ownFolder();
    keeper.finish();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(project->taken, taken);
}

// A save that comes while a copy is written makes the copy stale: it never stands in its place,
// where a crash at that moment would leave it on offer at the next start.
TEST_F(RecoveryKeeperTest, ACopyOvertakenByASaveNeverTakesItsPlace)
{
    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    const fs::path copy = fs::path(keeper.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME;
    std::atomic<bool> written{false};
    std::atomic<bool> inPlace{false};
    // The user saves while the copy is written.
    project->whileWriting = [&] { keeper.changed(false); };
    project->whenWritten = [&] {
        inPlace = fs::exists(copy);
        written = true;
    };
    change(keeper);
    ASSERT_TRUE(eventually([&] { return written.load(); }));
    EXPECT_FALSE(inPlace) << "a copy older than the saved file stood in its place";
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(copy));
    keeper.finish();
}

// At exit, unsaved work is kept unless the user gave it up; a copy is taken only when the last
// one does not hold the latest change.
TEST_F(RecoveryKeeperTest, AnExitKeepsTheUnsavedWorkThatWasNotGivenUp)
{
    struct Case {
        const char* name;
        bool copiedBefore;
        bool changeAfterCopy;
        bool givenUp;
        bool kept;
        int copiesAtExit;
    };
    const Case cases[] = {
        {"changed just before the exit", false, true, false, true, 1},
        {"changed after the last copy", true, true, false, true, 1},
        {"copied already", true, false, false, true, 0},
        {"given up", true, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project = std::make_shared<Project>();
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        const fs::path own = keeper.ownFolder();
        keeper.changed(false);
        if (c.copiedBefore) {
            change(keeper);
            ASSERT_TRUE(eventually([&] { return project->copies == 1; }));
        }
        if (c.changeAfterCopy)
            change(keeper);
        if (c.givenUp)
            keeper.giveUp();
        const int before = project->copies;
        keeper.finish();
        EXPECT_EQ(project->copies - before, c.copiesAtExit);
        EXPECT_EQ(fs::exists(own / RecoveryKeeper::ARCHIVE_NAME), c.kept);
        EXPECT_EQ(fs::exists(own), c.kept);
        if (c.kept) {
            EXPECT_EQ(contentOf(own / RecoveryKeeper::ARCHIVE_NAME), std::to_string(project->changes));
        }
        fs::remove_all(folder);
    }
}

// A full disk: the copy is logged once, tried again after the longest wait, and the next one that
// can be written is.
TEST_F(RecoveryKeeperTest, AFailingCopyIsLoggedOnceAndTriedAgainLater)
{
    common::log::test::LogCapture log;
    project->failures = 3;
    RecoveryKeeper keeper(folder.string(), project, RecoveryKeeper::Timing{50ms, 300ms});
    keeper.start();
    keeper.changed(false);
    const auto started = std::chrono::steady_clock::now();
    change(keeper);
    const fs::path copy = fs::path(keeper.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME;
    ASSERT_TRUE(eventually([&] { return fs::exists(copy); }));
    EXPECT_EQ(project->failures, 0);
    EXPECT_EQ(project->taken, 4);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms) << "tried again at once";
    EXPECT_EQ(log.recordsWith("recovery copy not written: No space left on device").size(), 1u);
    // Said once the archive is in place, so it may come a moment after the file.
    EXPECT_FALSE(log.waitFor("recovery copies are written again").empty());
    EXPECT_EQ(log.recordsWith("recovery copies are written again").size(), 1u);
    keeper.stop(true);
}

// Every leftover is offered, newest first, also one whose file was saved after it, which the offer
// says.
TEST_F(RecoveryKeeperTest, LeftoversAreOfferedNewestFirst)
{
    fs::create_directories(folder);
    // A folder of a running keeper, with its copy, is never taken.
    auto other = std::make_shared<Project>();
    RecoveryKeeper running(folder.string(), other, quick);
    running.start();
    running.changed(true);
    ASSERT_TRUE(eventually([&] { return fs::exists(fs::path(running.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME); }));
    const fs::path saved = folder / "saved.vesk";
    std::ofstream(saved.string()) << "file";
    fs::last_write_time(saved, std::time(nullptr) - 100);
    const fs::path older = leftover(folder, "aaaa-0000-0000-0001", saved.string(), 200);
    const fs::path newer = leftover(folder, "aaaa-0000-0000-0002", saved.string(), 50);
    const fs::path unsaved = leftover(folder, "aaaa-0000-0000-0003", "", 10);

    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    auto offer = keeper.offer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->origin.projectPath, "");
    EXPECT_EQ(offer->id, unsaved.filename().string());
    EXPECT_FALSE(offer->fileSavedAfter);
    EXPECT_EQ(offer->fileSavedAt, 0);
    ASSERT_TRUE(keeper.discard());
    EXPECT_FALSE(fs::exists(unsaved));
    offer = keeper.offer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->origin.projectPath, saved.string());
    EXPECT_EQ(offer->id, newer.filename().string());
    EXPECT_FALSE(offer->fileSavedAfter);
    ASSERT_TRUE(keeper.discard());
    offer = keeper.offer();
    ASSERT_TRUE(offer) << "a copy older than its file's last save was not offered";
    EXPECT_EQ(offer->id, older.filename().string());
    EXPECT_TRUE(offer->fileSavedAfter);
    EXPECT_EQ(offer->fileSavedAt, std::int64_t(fs::last_write_time(saved)));
    ASSERT_TRUE(keeper.discard());
    EXPECT_FALSE(keeper.offer());
    EXPECT_TRUE(fs::exists(running.ownFolder()));
    keeper.stop(true);
    running.stop(true);
}

// A leftover goes unasked only when it holds just its project's file; else it is offered, saying
// whether the file was saved after it: judged by the file it was taken after, not by the clock's
// second.
TEST_F(RecoveryKeeperTest, ALeftoverIsOfferedUnlessItHoldsJustItsFile)
{
    const std::map<std::string, std::string> file = {{"content.json", "{}"}, {"entities.json", "[1]"}};
    const std::map<std::string, std::string> more = {{"content.json", "{}"}, {"entities.json", "[1, 2]"}};
    const std::map<std::string, std::string> other = {{"content.json", "{}"}, {"entities.json", "[1, 3, 4]"}};
    struct Case {
        const char* name;
        const std::map<std::string, std::string>* copy;
        bool stamped;      // the copy tells the file it was taken after
        const std::map<std::string, std::string>* savedAfter; // the file written again after the copy
        int copyAge;       // seconds before now; the file was written 30 s ago
        bool offered;
        bool saidSavedAfter;
    };
    const Case cases[] = {
        {"changed within the second of the save", &more, true, nullptr, 30, true, false},
        {"saved again after the copy, without its change", &more, true, &other, 30, true, true},
        {"saved again after the copy, with just its change", &more, true, &more, 30, false, false},
        {"holds just the file", &file, true, nullptr, 10, false, false},
        {"an earlier version's copy, newer than the file", &more, false, nullptr, 10, true, false},
        {"an earlier version's copy, within the file's second", &more, false, nullptr, 30, true, true},
        {"an earlier version's copy that holds just the file", &file, false, nullptr, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        common::log::test::LogCapture log;
        fs::create_directories(folder);
        const fs::path saved = folder / "show.vesk";
        const std::time_t fileTime = std::time(nullptr) - 30;
        HostInterface().zip(std::string(), file, saved.string());
        fs::last_write_time(saved, fileTime);
        const FileStamp stamp = FileStamp::of(saved.string());
        const fs::path copy =
            leftover(folder, "bbbb-0000-0000-0001", saved.string(), c.copyAge, c.stamped ? stamp : FileStamp{}, *c.copy);
        // Timed from the file's second, which the clock may have left meanwhile.
        fs::last_write_time(copy / RecoveryKeeper::ARCHIVE_NAME, fileTime + 30 - c.copyAge);
        if (c.savedAfter) {
            fs::remove(saved);
            HostInterface().zip(std::string(), *c.savedAfter, saved.string());
            fs::last_write_time(saved, fileTime);
        }
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        const auto offer = keeper.offer();
        EXPECT_EQ(bool(offer), c.offered);
        EXPECT_EQ(fs::exists(copy), c.offered);
        if (offer) {
            EXPECT_EQ(offer->fileSavedAfter, c.saidSavedAfter);
            EXPECT_EQ(offer->fileSavedAt, FileStamp::of(saved.string()).modified / 1000000000);
        } else {
            EXPECT_EQ(log.recordsWith("bbbb-0000-0000-0001").size(), 1u);
            EXPECT_EQ(log.recordsWith("holds just what is in").size(), 1u);
        }
        keeper.stop(true);
        fs::remove_all(folder);
    }
}

// The origin tells which file the copy was taken after, its device and inode beside its time and
// size: a save that renames a new file into place within the clock's tick, at the same size, is
// still a save after the copy. An origin of an earlier version, without them, is read as before.
TEST_F(RecoveryKeeperTest, TheOriginTellsWhichFileTheCopyWasTakenAfter)
{
    fs::create_directories(folder);
    const fs::path saved = folder / "show.vesk";
    std::ofstream(saved.string()) << "file one";
    const FileStamp stamp = FileStamp::of(saved.string());
    struct stat status {};
    ASSERT_EQ(::stat(saved.c_str(), &status), 0);
    EXPECT_EQ(stamp.device, std::uint64_t(status.st_dev));
    EXPECT_EQ(stamp.inode, std::uint64_t(status.st_ino));
    EXPECT_TRUE(stamp.identified());
    EXPECT_FALSE(FileStamp::of((folder / "absent.vesk").string()).known());

    // Written by a keeper as its copy's origin, and read back by the next start's.
    project->origin.projectPath = saved.string();
    project->origin.file = stamp;
    fs::path own;
    {
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        own = keeper.ownFolder();
        change(keeper);
        ASSERT_TRUE(eventually([&] { return fs::exists(own / RecoveryKeeper::ORIGIN_NAME); }));
        const auto json = nlohmann::json::parse(contentOf(own / RecoveryKeeper::ORIGIN_NAME));
        EXPECT_EQ(json.at("fileDevice").get<std::uint64_t>(), stamp.device);
        EXPECT_EQ(json.at("fileInode").get<std::uint64_t>(), stamp.inode);
        // Destroyed with unsaved work, the keeper leaves its copy as a run that died does.
    }
    {
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        const auto offer = keeper.offer();
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->id, own.filename().string());
        EXPECT_EQ(offer->origin.file.device, stamp.device);
        EXPECT_EQ(offer->origin.file.inode, stamp.inode);
        EXPECT_EQ(offer->origin.file, stamp);
        EXPECT_FALSE(offer->fileSavedAfter);
        keeper.stop(true);
    }
    fs::remove_all(own);

    replaceWithinItsTick(saved, "file two");
    const FileStamp replaced = FileStamp::of(saved.string());
    ASSERT_EQ(replaced.modified, stamp.modified);
    ASSERT_EQ(replaced.size, stamp.size);
    EXPECT_NE(replaced, stamp);
    FileStamp earlier = stamp;
    earlier.device = 0;
    earlier.inode = 0;
    EXPECT_FALSE(earlier.identified());
    EXPECT_EQ(replaced, earlier) << "an earlier version's stamp compares by time and size";
    struct Case {
        const char* name;
        FileStamp origin;
        bool saidSavedAfter;
    };
    const Case cases[] = {
        {"this version's origin", stamp, true},
        {"an earlier version's origin", earlier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = leftover(folder, "cccc-0000-0000-0001", saved.string(), 10, c.origin);
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        const auto offer = keeper.offer();
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->origin.file.inode, c.origin.inode);
        EXPECT_EQ(offer->fileSavedAfter, c.saidSavedAfter);
        keeper.stop(true);
        fs::remove_all(copy);
    }
}

// A save that completes while the exit copies: the copy is of the saved state, so it goes, and
// the log never says it was kept. A save after the exit kept a copy removes it and says so.
TEST_F(RecoveryKeeperTest, AnExitCopyOfASavedProjectIsNotKept)
{
    common::log::test::LogCapture log;
    {
        RecoveryKeeper keeper(folder.string(), project, quick);
        keeper.start();
        const fs::path own = keeper.ownFolder();
        change(keeper);
        project->whileTaken = [&keeper] { keeper.changed(false); };
        keeper.finish();
        EXPECT_FALSE(fs::exists(own));
        EXPECT_TRUE(log.recordsWith("kept").empty());
    }
    project->whileTaken = nullptr;
    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    const fs::path own = keeper.ownFolder();
    change(keeper);
    keeper.finish();
    ASSERT_TRUE(fs::exists(own / RecoveryKeeper::ARCHIVE_NAME));
    EXPECT_EQ(log.recordsWith("kept in").size(), 1u);
    keeper.changed(false);
    EXPECT_FALSE(fs::exists(own / RecoveryKeeper::ARCHIVE_NAME));
    EXPECT_EQ(log.recordsWith("their copy is removed").size(), 1u);
}

} // namespace
} // namespace quibel::server
