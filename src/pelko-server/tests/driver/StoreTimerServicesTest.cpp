// The speaker-setting store over a project folder and host files written by the test, and the
// timer service's jobs on the entity worker.

#include "DriverFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace pelko::server::test {
namespace {

// Checks the speaker-setting store and the timer service through what they leave behind. Store
// tests write source files into the scratch folder, hand their paths to the service on the entity
// worker, and compare the bytes in the project folder and from get() with the source. Timer tests
// let a job run and look at its thread, or take its worker away and prove that it never ran. This
// one group id is used by every store test.
const std::string kGroup = "3c1d2e3f-4a5b-4c6d-8e7f-a0b1c2d3e4f5";

// A design-software speaker setting as plain text, padded by a comment to exactly `size` bytes.
std::string speakerSetting(std::size_t size, const std::string& trim = "-2.5")
{
    const std::string head = "[Speaker]\r\n; ";
    const std::string tail = "\r\nTrim=" + trim + "\r\nDescription=Cabinet\r\n";
    // Head and tail take 47 bytes with the default trim, so 99999 asks for 99952 letters. A size
    // below that sum would wrap around, as the subtraction is unsigned.
    return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

// Binary mode keeps the CR LF pairs as they are on every platform. A file that cannot be opened
// reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StoreTest : public DriverTest {
protected:
    std::string stored() const { return dir.file("project/SpsStore/" + kGroup + ".sps"); }
};

// The limit is tested from both sides: 99999 bytes go in, 100000 do not. The refused file comes
// first, while nothing is stored, so it can be seen that it leaves no file behind.
TEST_F(StoreTest, ValidFilesBelowTheLimitAreStoredByteForByte)
{
    const std::string fits = dir.write("fits.sps", speakerSetting(99999));
    const std::string tooBig = dir.write("big.sps", speakerSetting(100000));
    const std::string second = dir.write("second.sps", speakerSetting(500, "-1"));
    onWorker([&] {
        auto& store = service<SpeakerSettingService>();
        EXPECT_TRUE(store.load(project));
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("project/SpsStore")));
        EXPECT_FALSE(store.store(kGroup, tooBig)) << "100000 bytes are refused";
        EXPECT_FALSE(std::filesystem::exists(stored()));
        EXPECT_TRUE(store.store(kGroup, fits));
        EXPECT_EQ(readAll(stored()), readAll(fits));
        EXPECT_EQ(store.get(kGroup), readAll(fits));
        EXPECT_TRUE(store.store(kGroup, second));
        EXPECT_EQ(store.get(kGroup), readAll(second)) << "a second file replaces the first";
    });
}

TEST_F(StoreTest, RejectedFilesKeepTheStoredOne)
{
    const std::string good = dir.write("good.sps", speakerSetting(300));
    const std::string bad = dir.write("bad.sps", "Unknown=1\r\n");
    onWorker([&] {
        auto& store = service<SpeakerSettingService>();
        store.load(project);
        EXPECT_FALSE(store.store(kGroup, bad));
        EXPECT_FALSE(store.exists(kGroup));
        ASSERT_TRUE(store.store(kGroup, good));
        // With a file already stored, a rejected one still returns true, while the same bad file
        // returned false above when there was none. The result thus tells whether the group has a
        // file, not whether this one was taken; the get() below shows the old content.
        for (const std::string& rejected : {bad, dir.file("missing.sps"), std::string()})
            EXPECT_TRUE(store.store(kGroup, rejected)) << rejected;
        EXPECT_EQ(store.get(kGroup), readAll(good));
        store.remove(kGroup);
        // Removing a file that is already gone does no harm.
        store.remove(kGroup);
        EXPECT_FALSE(store.exists(kGroup));
        try {
            store.get(kGroup);
            ADD_FAILURE() << "get without a file";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Couldn't find speaker file");
        }
    });
}

TEST_F(StoreTest, TimerJobsRunOnTheEntityWorker)
{
    std::atomic<bool> ran{false};
    std::thread::id worker;
    std::thread::id timer;
    onWorker([&] {
        worker = std::this_thread::get_id();
        service<TimerService>().initialize();
        service<TimerService>().startTimer(0.01, [&](quibel::server::EntityContext&) {
            // Written before the flag is set. The atomic store publishes it, so the test thread
            // may read it once it has seen the flag.
            timer = std::this_thread::get_id();
            ran = true;
        });
    });
    // Waits at most 250 times 20 ms, five seconds, and stops as soon as the job has run.
    for (int i = 0; i < 250 && !ran; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(ran);
    EXPECT_EQ(timer, worker);
}

// A timer that falls due after its entity worker is gone posts nothing anywhere.
TEST(TimerServiceLifetime, ATimerDueAfterItsWorkerIsGonePostsNothing)
{
    auto context = std::make_shared<quibel::server::EntityContext>();
    context->start();
    // A plain pointer that does not keep the context alive; the service outlives it in this test.
    quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = context.get();
    const auto timers = std::make_shared<TimerService>(context->db(), context->zg(), loop, context->services().get());
    timers->initialize();
    std::atomic<bool> ran{false};
    timers->startTimer(0.05, [&](quibel::server::EntityContext&) { ran = true; });
    context->stop();
    context.reset();

    // Timers fire in the order they fall due: once a later one has, the first one has too.
    std::promise<void> later;
    auto passed = later.get_future();
    // Set directly on the timer context, so this callback does not need the entity worker that is
    // gone by now. It falls due after the 50 ms timer, which makes the check of the flag below
    // meaningful without a fixed sleep.
    timers->timerContext().startTimer(quibel::common::TimerContext::Clock::now() + std::chrono::milliseconds(100),
                                      [&later] { later.set_value(); });
    EXPECT_EQ(passed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(ran);
    timers->uninitialize();
}

} // namespace
} // namespace pelko::server::test
