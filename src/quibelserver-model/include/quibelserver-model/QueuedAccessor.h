#pragma once

// The entity worker: one thread that runs posted jobs one after another, in the order their
// keys were first posted. A job posted under a key still pending replaces that job in place.

#include <quibelserver-model/quibelserver-model_export.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace quibel {
namespace server {

// T derives from this instance; every job gets the worker as a T&. Compiled into
// quibelserver-model for T = EntityContext only.
template <typename T>
class QUIBELSERVER_MODEL_EXPORT QueuedAccessor : public std::enable_shared_from_this<QueuedAccessor<T>> {
public:
    using Job = std::function<void(T&)>;

    QueuedAccessor();
    QueuedAccessor(const QueuedAccessor&) = delete;
    QueuedAccessor& operator=(const QueuedAccessor&) = delete;
    // Stops a worker still running; pending jobs are dropped unrun.
    ~QueuedAccessor();

    // Returns once the thread runs; after stop() the worker runs again, starting with what was
    // posted while it was stopped.
    void start();
    // Lets the running job end, drops the pending ones and joins the thread.
    void stop();

    // Queued under a fresh random id; the returned id serves the caller only.
    boost::uuids::uuid post(const Job& job) noexcept;
    // Replaces a job still pending under (jobId, groupId), keeping its place.
    void post(const boost::uuids::uuid& jobId, const boost::uuids::uuid& groupId, const Job& job) noexcept;
    // Returns once the job has ended, also when it threw or was dropped by stop(). Run at once
    // when called from a job; refused with a warning while the worker does not run.
    void work(const Job& job) noexcept;
    // Pending jobs; the running one is not counted.
    std::uint64_t workCount() const noexcept;
    // Runs the pending jobs on the calling thread; only while the worker thread does not run.
    void processAllTasks();

private:
    using Key = std::pair<boost::uuids::uuid, boost::uuids::uuid>;

    virtual void afterStart();
    virtual void beforeStop();

    boost::uuids::uuid generateUid() const noexcept;
    // False (job not kept) when refuseWhenClosed and the queue is closed.
    bool enqueue(const Key& key, const Job& job, bool refuseWhenClosed) noexcept;
    // Waits for a job; throws std::runtime_error once the queue is closed.
    std::pair<Key, Job> take();
    void runOne(const Job& job);
    void runLoop(std::promise<bool>& started);

    struct JobQueue {
        std::map<Key, Job> pending;
        // New keys enter at the front; the worker takes from the back.
        std::deque<Key> order;
        std::atomic<bool> closed{false};
        mutable std::recursive_mutex lock;
        std::condition_variable_any wake;
    };

    JobQueue queue_;
    mutable std::recursive_mutex idLock_;
    std::future<void> completion_;
    std::atomic<bool> stopped_{true};
    mutable boost::uuids::random_generator_mt19937 generator_;
    std::atomic<std::thread::id> workerThread_{};
};

class EntityContext;
extern template class QUIBELSERVER_MODEL_EXPORT QueuedAccessor<EntityContext>;

} // namespace server
} // namespace quibel
