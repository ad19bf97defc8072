#include <quibeldevices-common/LazySignal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using quibel::devices::common::LazySignal;

// Emitted before anyone listens it reaches nobody; a slot connected later hears what follows,
// until its connection ends.
TEST(LazySignal, ReachesTheSlotsConnectedBeforeEachEmit)
{
    LazySignal<void(int)> signal;
    EXPECT_TRUE(signal.empty());
    signal(1);
    std::vector<int> heard;
    boost::signals2::connection first = signal.connect([&](int v) { heard.push_back(v); });
    signal(2);
    signal.connect([&](int v) { heard.push_back(-v); });
    signal(3);
    first.disconnect();
    signal(4);
    EXPECT_EQ(heard, (std::vector<int>{2, 3, -3, -4}));
    EXPECT_EQ(signal.num_slots(), 1u);
    signal.disconnect_all_slots();
    signal(5);
    EXPECT_EQ(heard.size(), 4u);
}

// The driver's thread emits while the server's connect: first connects racing each other, and
// an emit, lose no slot.
TEST(LazySignal, FirstConnectsOnSeveralThreadsKeepEverySlot)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        LazySignal<void()> signal;
        std::atomic<int> calls{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                signal.connect([&] { ++calls; });
            });
        }
        std::thread emitter([&] {
            while (!go)
                std::this_thread::yield();
            signal();
        });
        go = true;
        for (auto& thread : threads)
            thread.join();
        emitter.join();
        calls = 0;
        signal();
        ASSERT_EQ(calls, kThreads) << "round " << round;
        ASSERT_EQ(signal.num_slots(), std::size_t(kThreads));
    }
}
