#pragma once

// One-shot timers at absolute steady-clock deadlines, fired on a thread of their own.

#include <quibelcommon-common/quibelcommon-common_export.h>

#include <boost/heap/fibonacci_heap.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quibel::common {

// Copies share one queue and one timer thread; the last copy stops the thread.
// Callbacks run on the timer thread with the context's lock held: they must not call
// back into the context and should only hand work to another thread.
class QUIBELCOMMON_COMMON_EXPORT TimerContext {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Callback = std::function<void()>;

    struct Entry {
        TimePoint deadline;
        Callback callback;
        int id;
        std::uint64_t serial;
    };
    // Earliest deadline on top.
    struct LaterDeadline {
        bool operator()(const Entry& a, const Entry& b) const { return a.deadline > b.deadline; }
    };
    using Queue = boost::heap::fibonacci_heap<Entry, boost::heap::compare<LaterDeadline>>;

    // Stays usable after its timer fired or was cleared; operations on it then do nothing.
    struct TimerHandle {
        Queue::handle_type entry;
        int id = -1;
        // Ids are handed out again; the serial tells this timer apart from a later one with its id.
        std::uint64_t serial = 0;
    };

    TimerContext();
    TimerContext(const TimerContext& other);
    TimerContext& operator=(const TimerContext& other);
    ~TimerContext();

    std::shared_ptr<TimerHandle> startTimer(TimePoint deadline, const Callback& callback);
    void updateTimer(const std::shared_ptr<TimerHandle>& handle, TimePoint deadline);
    void clearTimer(const std::shared_ptr<TimerHandle>& handle);
    std::uint64_t count() const;

    void start();
    void stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quibel::common
