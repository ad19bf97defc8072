/*
 * Drives the timer queue and its thread with real clocks, using short delays for timers that
 * should fire and hours for those that should not. Callbacks record a tag, and the tests block
 * until an expected tag arrives. To show that a timer did not fire, a later sentinel timer is
 * awaited and the list of tags is compared. Reading the count after such a wait is reliable,
 * because the timer thread holds the context's lock from the callback until the fired entry is
 * removed.
 */
#include <quibelcommon-common/TimerContext.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

using quibel::common::TimerContext;
using namespace std::chrono_literals;

namespace {

// Collects the tags of fired timers; tests wait on it instead of sleeping.
class Fired {
public:
    TimerContext::Callback tag(int value)
    {
        // Captures this, so the collector must outlive the timer thread; the tests declare it
        // before the context, which is then destroyed first.
        return [this, value] {
            std::lock_guard<std::mutex> lock(mutex_);
            tags_.push_back(value);
            changed_.notify_all();
        };
    }
    bool waitFor(int value)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before waiting, so a tag that arrived earlier is found at once.
        // The 30 seconds only bound a failing run.
        return changed_.wait_for(lock, 30s, [&] {
            for (int t : tags_)
                if (t == value)
                    return true;
            return false;
        });
    }
    // Returns a copy made under the lock, as the timer thread may still be appending.
    std::vector<int> tags()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return tags_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> tags_;
};

TimerContext::TimePoint in(std::chrono::milliseconds delay)
{
    return TimerContext::Clock::now() + delay;
}

} // namespace

TEST(TimerContext, TimersFireInDeadlineOrder)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    // One common base, so the time between the calls cannot blur the distances. The timers are
    // queued out of order on purpose.
    const auto now = TimerContext::Clock::now();
    timers.startTimer(now + 300ms, fired.tag(300));
    timers.startTimer(now + 100ms, fired.tag(100));
    timers.startTimer(now + 200ms, fired.tag(200));
    ASSERT_TRUE(fired.waitFor(300));
    EXPECT_EQ(fired.tags(), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(timers.count(), 0u);
    timers.stop();
}

TEST(TimerContext, ClearedTimerNeverFiresAndSecondClearDoesNothing)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    auto cleared = timers.startTimer(in(100ms), fired.tag(1));
    auto sentinel = timers.startTimer(in(200ms), fired.tag(2));
    timers.clearTimer(cleared);
    EXPECT_EQ(timers.count(), 1u);
    // The id is no longer live, so the second call must not touch the sentinel's entry.
    timers.clearTimer(cleared);
    EXPECT_EQ(timers.count(), 1u);
    ASSERT_TRUE(fired.waitFor(2));
    // Clearing after firing is harmless too: the id was taken out before the callback ran.
    timers.clearTimer(sentinel);
    EXPECT_EQ(fired.tags(), std::vector<int>{2});
    timers.stop();
}

TEST(TimerContext, MovingTheEarliestTimerLaterLetsTheNextOneFirst)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    auto moved = timers.startTimer(in(50ms), fired.tag(1));
    timers.startTimer(in(150ms), fired.tag(2));
    // The thread may already be waiting for the 50 ms deadline; the update has to wake it so that
    // it looks at the new top.
    timers.updateTimer(moved, in(1h));
    ASSERT_TRUE(fired.waitFor(2));
    EXPECT_EQ(fired.tags(), std::vector<int>{2});
    EXPECT_EQ(timers.count(), 1u);
    // The same handle still works after a move, and moving to an earlier time wakes the thread as
    // well.
    timers.updateTimer(moved, in(0ms));
    ASSERT_TRUE(fired.waitFor(1));
    EXPECT_EQ(fired.tags(), (std::vector<int>{2, 1}));
    timers.stop();
}

TEST(TimerContext, UpdatingAFiredTimerQueuesNothing)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    auto handle = timers.startTimer(in(0ms), fired.tag(1));
    ASSERT_TRUE(fired.waitFor(1));
    // The handle still exists but its timer is gone; an update must not bring it back.
    timers.updateTimer(handle, in(1h));
    EXPECT_EQ(timers.count(), 0u);
    timers.stop();
}

TEST(TimerContext, TimerQueuedBeforeStartFiresAfterStart)
{
    Fired fired;
    TimerContext timers;
    // Queuing needs no running thread, and a deadline already past fires on the first pass after
    // the start.
    timers.startTimer(in(-1s), fired.tag(1));
    EXPECT_EQ(timers.count(), 1u);
    timers.start();
    ASSERT_TRUE(fired.waitFor(1));
    timers.stop();
}

TEST(TimerContext, StopDiscardsQueuedTimersAndTheContextRestarts)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    timers.startTimer(in(3h), fired.tag(1));
    timers.startTimer(in(5h), fired.tag(2));
    // The thread is waiting for a deadline hours away: stop must still return at once.
    timers.stop();
    EXPECT_EQ(timers.count(), 0u);
    timers.start();
    timers.startTimer(in(0ms), fired.tag(3));
    ASSERT_TRUE(fired.waitFor(3));
    timers.stop();
    // Neither discarded timer came back with the restart.
    EXPECT_EQ(fired.tags(), std::vector<int>{3});
}

// The search for an id starts at the last one handed out and moves up while ids are taken: 0, then
// 1; with 1 cleared, 1 again. The fourth starts at 1, finds it taken and gets 2, although 0 is
// free. The context is never started, so nothing fires in between.
TEST(TimerContext, IdsGrowWhileQueuedAndTheNewestIsReused)
{
    TimerContext timers;
    auto first = timers.startTimer(in(1h), [] {});
    auto second = timers.startTimer(in(1h), [] {});
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(second->id, 1);
    timers.clearTimer(second);
    auto third = timers.startTimer(in(1h), [] {});
    EXPECT_EQ(third->id, 1);
    timers.clearTimer(first);
    auto fourth = timers.startTimer(in(1h), [] {});
    EXPECT_EQ(fourth->id, 2) << "ids never go below the counter";
}

TEST(TimerContext, StaleHandleDoesNotTouchTheTimerThatReusedItsId)
{
    Fired fired;
    TimerContext timers;
    auto stale = timers.startTimer(in(1h), fired.tag(1));
    timers.clearTimer(stale);
    auto current = timers.startTimer(in(1h), fired.tag(2));
    // Without a shared id the rest would prove nothing; only the serials differ, 1 for the stale
    // handle and 2 for the current one.
    ASSERT_EQ(current->id, stale->id);

    timers.clearTimer(stale);
    EXPECT_EQ(timers.count(), 1u);
    // Had this reached the new timer, its past deadline would make tag 2 fire before the sentinel.
    timers.updateTimer(stale, in(-1s));
    timers.start();
    auto sentinel = timers.startTimer(in(50ms), fired.tag(3));
    ASSERT_TRUE(fired.waitFor(3));
    EXPECT_EQ(fired.tags(), std::vector<int>{3}) << "the stale update moved the new timer";
    EXPECT_EQ(timers.count(), 1u);
    timers.stop();
}

// Covers the three ways to fail: a std::exception, a thrown int that only the catch-all takes, and
// an empty std::function, whose call throws std::bad_function_call. The last timer shows that the
// thread survived them.
TEST(TimerContext, FailingCallbacksDoNotStopLaterTimers)
{
    Fired fired;
    TimerContext timers;
    timers.start();
    timers.startTimer(in(10ms), [] { throw std::runtime_error("broken"); });
    timers.startTimer(in(20ms), [] { throw 42; });
    timers.startTimer(in(30ms), TimerContext::Callback());
    timers.startTimer(in(40ms), fired.tag(1));
    ASSERT_TRUE(fired.waitFor(1));
    timers.stop();
}

TEST(TimerContext, CopiesShareOneQueueAndThread)
{
    Fired fired;
    TimerContext original;
    {
        TimerContext copy(original);
        copy.start();
        // Queued through the copy and seen through the original; an hour away, so it is still
        // there at the end.
        copy.startTimer(in(1h), fired.tag(1));
        EXPECT_EQ(original.count(), 1u);
    }
    // The copy is gone, the shared thread still runs.
    original.startTimer(in(0ms), fired.tag(2));
    ASSERT_TRUE(fired.waitFor(2));
    TimerContext assigned;
    // Assignment drops the empty queue made a line earlier and joins the shared one, where the
    // one-hour timer remains.
    assigned = original;
    EXPECT_EQ(assigned.count(), 1u);
}
