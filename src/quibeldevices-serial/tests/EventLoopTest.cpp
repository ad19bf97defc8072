/*
 * Checks the start and stop rules of the event loop with real timers. A timer armed before start
 * must fire once the loop runs, and one still pending at stop must not complete, even after
 * another start. Stopping an idle loop twice and destroying a running one must both return.
 */
#include <quibeldevices-serial/EventLoop.h>

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using quibel::devices::EventLoop;

TEST(EventLoop, TimerArmedBeforeStartFiresAndNothingRunsAfterStop)
{
    EventLoop loop;
    std::mutex m;
    std::condition_variable cv;
    bool fired = false;
    boost::asio::steady_timer early(loop.loop());
    early.expires_after(std::chrono::milliseconds(1));
    early.async_wait([&](const boost::system::error_code&) {
        std::lock_guard<std::mutex> l(m);
        fired = true;
        cv.notify_all();
    });
    loop.start();
    {
        // The predicate also covers a handler that ran before this wait began, when its
        // notification would be missed.
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return fired; }));
    }

    std::atomic<bool> late{false};
    boost::asio::steady_timer later(loop.loop());
    // Due at 50 ms, so each 100 ms sleep below outlasts it.
    later.expires_after(std::chrono::milliseconds(50));
    later.async_wait([&](const boost::system::error_code& ec) {
        if (!ec)
            late = true;
    });
    loop.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(late);
    loop.start(); // a stopped loop does not come back
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(late);
}

TEST(EventLoop, StopWithoutStartAndDestroyWhileRunningReturn)
{
    {
        EventLoop idle;
        idle.stop();
        idle.stop();
    }
    {
        EventLoop running;
        running.start();
        running.start();
    } // the destructor stops it
    SUCCEED();
}
