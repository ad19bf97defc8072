// The recovery keeper on a real folder with a stand-in application: when it copies, what it
// offers of the copies that runs which died left, and what it leaves alone.

#include <quibelserver-application/RecoveryKeeper.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace quibel::server {
namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

// Counts its changes; a copy is a file with the count in it.
class Project : public IRecoverable {
public:
    std::atomic<std::uint64_t> changes{0};
    std::atomic<int> copies{0};
    std::string path;
    std::uint64_t projectChangeCount() override { return changes; }
    RecoveryOrigin recoveryOrigin() override { return {"stage", path}; }
    bool saveRecoveryCopy(const std::string& archive) override
    {
        std::ofstream(archive) << changes;
        ++copies;
        return true;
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

// A copy as a run that died leaves it, written that many seconds ago.
fs::path leftover(const fs::path& folder, const std::string& name, const std::string& project, int age)
{
    const fs::path own = folder / (std::string(RecoveryKeeper::FOLDER_PREFIX) + name);
    fs::create_directories(own);
    std::ofstream(own.string() + "/" + RecoveryKeeper::ARCHIVE_NAME) << "copy";
    std::ofstream(own.string() + "/" + RecoveryKeeper::ORIGIN_NAME)
        << "{\"projectName\": \"" << name << "\", \"projectPath\": \"" << project << "\"}";
    fs::last_write_time(own / RecoveryKeeper::ARCHIVE_NAME, std::time(nullptr) - age);
    return own;
}

struct RecoveryKeeperTest : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-recovery-test-%%%%-%%%%");
    std::shared_ptr<Project> project = std::make_shared<Project>();
    RecoveryKeeper::Timing quick{500ms, 1500ms, 10ms};
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(RecoveryKeeperTest, ABurstIsCopiedOnceItRestsAndASaveRemovesTheCopy)
{
    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    const fs::path copy = fs::path(keeper.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME;
    // Nothing is copied before the project is known clean, nor while it is.
    project->changes = 3;
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(copy));
    keeper.markClean(3);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(project->copies, 0);
    for (int n = 4; n < 10; ++n) {
        project->changes = n;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(eventually([&] { return fs::exists(copy); }));
    EXPECT_EQ(project->copies, 1) << "one copy for the burst";
    // A project that never rests is still copied at the longest wait.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < end) {
        ++project->changes;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(project->copies, 2);
    keeper.markClean(project->changes);
    EXPECT_FALSE(fs::exists(copy));
    // A clean exit keeps nothing.
    const fs::path own = keeper.ownFolder();
    keeper.stop(true);
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(RecoveryKeeperTest, LeftoversNewerThanTheirProjectAreOfferedNewestFirst)
{
    fs::create_directories(folder);
    // A folder of a running keeper, with its copy, is never taken.
    auto other = std::make_shared<Project>();
    RecoveryKeeper running(folder.string(), other, quick);
    running.start();
    other->changes = 1;
    running.markClean(0);
    ASSERT_TRUE(eventually([&] { return fs::exists(fs::path(running.ownFolder()) / RecoveryKeeper::ARCHIVE_NAME); }));
    const fs::path saved = folder / "saved.vesk";
    std::ofstream(saved.string()) << "file";
    fs::last_write_time(saved, std::time(nullptr) - 100);
    const fs::path older = leftover(folder, "aaaa-0000-0000-0001", saved.string(), 200);
    const fs::path newer = leftover(folder, "aaaa-0000-0000-0002", saved.string(), 50);
    const fs::path unsaved = leftover(folder, "aaaa-0000-0000-0003", "", 10);

    RecoveryKeeper keeper(folder.string(), project, quick);
    keeper.start();
    EXPECT_FALSE(fs::exists(older)) << "older than its project: removed";
    auto offer = keeper.offer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->origin.projectPath, "");
    EXPECT_EQ(offer->id, unsaved.filename().string());
    ASSERT_TRUE(keeper.discard());
    EXPECT_FALSE(fs::exists(unsaved));
    offer = keeper.offer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->origin.projectPath, saved.string());
    EXPECT_EQ(offer->id, newer.filename().string());
    ASSERT_TRUE(keeper.discard());
    EXPECT_FALSE(keeper.offer());
    EXPECT_TRUE(fs::exists(running.ownFolder()));
    keeper.stop(true);
    running.stop(true);
}

} // namespace
} // namespace quibel::server
