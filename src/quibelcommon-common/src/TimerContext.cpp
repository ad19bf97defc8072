#include <quibelcommon-common/TimerContext.h>

#include <quibelcommon-log/Log.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <future>
#include <map>
#include <mutex>

namespace quibel::common {

struct TimerContext::State {
    ~State() { stop(); }

    void start();
    void stop();
    void run();
    // Under mutex.
    bool isLive(const TimerHandle& handle) const;
    void wakeUp();

    Queue queue;
    std::atomic<bool> stopped{true};
    std::future<void> running;
    std::condition_variable wake;
    std::mutex mutex;
    // Queued timers by id, with the serial of the timer that holds the id now.
    std::map<int, std::uint64_t> live;
    int idCounter = 0;
    std::uint64_t nextSerial = 1;
    // Counts broadcasts, so that the timer thread's wait cannot miss one sent before it waits.
    std::uint64_t wakeups = 0;
    // Keeps concurrent start and stop calls from launching or joining the thread twice.
    std::mutex lifecycle;
};

bool TimerContext::State::isLive(const TimerHandle& handle) const
{
    auto it = live.find(handle.id);
    return it != live.end() && it->second == handle.serial;
}

void TimerContext::State::wakeUp()
{
    ++wakeups;
    wake.notify_all();
}

void TimerContext::State::start()
{
    std::lock_guard<std::mutex> guard(lifecycle);
    if (!stopped.load())
        return;
    stopped.store(false);
    running = std::async(std::launch::async, [this] { run(); });
}

void TimerContext::State::stop()
{
    std::lock_guard<std::mutex> guard(lifecycle);
    if (stopped.load())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped.store(true);
        wakeUp();
    }
    if (running.valid())
        running.wait();
    running = std::future<void>();
    std::lock_guard<std::mutex> lock(mutex);
    live.clear();
    queue.clear();
}

void TimerContext::State::run()
{
    while (!stopped.load()) {
        std::unique_lock<std::mutex> lock(mutex);
        const std::uint64_t seen = wakeups;
        // Checked under the mutex: a stop or a new deadline sent just before the wait is not lost.
        auto woken = [&] { return stopped.load() || wakeups != seen; };
        if (queue.empty()) {
            wake.wait_for(lock, std::chrono::seconds(1), woken);
        } else {
            // A copy: the entry may be cleared while the wait has the mutex released.
            const TimePoint deadline = queue.top().deadline;
            if (deadline > Clock::now())
                wake.wait_until(lock, deadline, woken);
        }
        if (stopped.load())
            break;

        const TimePoint now = Clock::now();
        while (!queue.empty() && queue.top().deadline <= now) {
            const Entry& due = queue.top();
            live.erase(due.id);
            // One failing callback must not silence every later timer.
            try {
                due.callback();
            } catch (const std::exception& e) {
                QB_LOG_ERROR << "Timer " << due.id << " callback failed: " << e.what();
            } catch (...) {
                QB_LOG_ERROR << "Timer " << due.id << " callback failed with an unknown exception";
            }
            queue.pop();
        }
    }
}

TimerContext::TimerContext() : state_(std::make_shared<State>()) {}

TimerContext::TimerContext(const TimerContext& other) = default;

TimerContext& TimerContext::operator=(const TimerContext& other) = default;

TimerContext::~TimerContext() = default;

std::shared_ptr<TimerContext::TimerHandle> TimerContext::startTimer(TimePoint deadline, const Callback& callback)
{
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wakeUp();
    int id = s.idCounter;
    while (s.live.count(id) != 0)
        id = (id == INT_MAX) ? 0 : id + 1;
    s.idCounter = id;
    const std::uint64_t serial = s.nextSerial++;
    auto entry = s.queue.push(Entry{deadline, callback, id, serial});
    s.live.emplace(id, serial);
    return std::make_shared<TimerHandle>(TimerHandle{entry, id, serial});
}

void TimerContext::updateTimer(const std::shared_ptr<TimerHandle>& handle, TimePoint deadline)
{
    if (!handle)
        return;
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.isLive(*handle))
        return;
    (*handle->entry).deadline = deadline;
    s.wakeUp();
    s.queue.update(handle->entry);
}

void TimerContext::clearTimer(const std::shared_ptr<TimerHandle>& handle)
{
    if (!handle)
        return;
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.isLive(*handle))
        return;
    s.wakeUp();
    s.live.erase(handle->id);
    s.queue.erase(handle->entry);
}

std::uint64_t TimerContext::count() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->queue.size();
}

void TimerContext::start()
{
    state_->start();
}

void TimerContext::stop()
{
    state_->stop();
}

} // namespace quibel::common
