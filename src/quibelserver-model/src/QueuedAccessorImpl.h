#pragma once

// Member definitions of the entity worker; included where it is instantiated.

#include <quibelserver-model/QueuedAccessor.h>

#include <quibelcommon-log/Log.h>

#include <boost/uuid/nil_generator.hpp>

#include <exception>
#include <stdexcept>

namespace quibel {
namespace server {

template <typename T>
QueuedAccessor<T>::QueuedAccessor() = default;

template <typename T>
QueuedAccessor<T>::~QueuedAccessor()
{
    stop();
}

template <typename T>
void QueuedAccessor<T>::afterStart()
{
}

template <typename T>
void QueuedAccessor<T>::beforeStop()
{
}

template <typename T>
void QueuedAccessor<T>::start()
{
    if (!stopped_.load())
        return;
    if (std::this_thread::get_id() == workerThread_.load()) {
        QB_LOG_ERROR << "start called from a job of the stopped worker: it ends after the job";
        return;
    }
    // A worker started again runs again: the old thread is gone and the queue open, with
    // whatever was posted while it was stopped.
    if (completion_.valid())
        completion_.wait();
    {
        std::lock_guard<std::recursive_mutex> lock(queue_.lock);
        queue_.closed.store(false);
    }
    stopped_.store(false);
    std::promise<bool> started;
    std::future<bool> running = started.get_future();
    try {
        completion_ = std::async(std::launch::async, [this, &started] { runLoop(started); });
    } catch (...) {
        stopped_.store(true); // no thread: still stopped
        throw;
    }
    running.wait();
    afterStart();
}

template <typename T>
void QueuedAccessor<T>::stop()
{
    if (stopped_.load())
        return;
    beforeStop();
    stopped_.store(true);
    std::map<Key, Job> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(queue_.lock);
        queue_.closed.store(true);
        queue_.order.clear();
        dropped.swap(queue_.pending);
        queue_.wake.notify_all();
    }
    // Destroyed outside the lock: a dropped work() job releases its caller here.
    dropped.clear();
    if (std::this_thread::get_id() == workerThread_.load()) {
        QB_LOG_ERROR << "stop called from a job: the worker ends after it";
        return;
    }
    if (completion_.valid())
        completion_.wait();
}

template <typename T>
boost::uuids::uuid QueuedAccessor<T>::post(const Job& job) noexcept
{
    const boost::uuids::uuid id = generateUid();
    enqueue(Key(id, boost::uuids::nil_uuid()), job, false);
    return id;
}

template <typename T>
void QueuedAccessor<T>::post(const boost::uuids::uuid& jobId, const boost::uuids::uuid& groupId,
                             const Job& job) noexcept
{
    enqueue(Key(jobId, groupId), job, false);
}

template <typename T>
void QueuedAccessor<T>::work(const Job& job) noexcept
{
    if (std::this_thread::get_id() == workerThread_.load()) {
        // Waiting here would wait for ourselves.
        runOne(job);
        return;
    }
    if (stopped_.load()) {
        QB_LOG_WARNING << "job refused: the entity worker is not running";
        return;
    }
    // The promise belongs to the job: when the job is destroyed unrun, the wait below ends
    // with a broken promise instead of lasting for ever.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        Job wrapper = [&job, done](T& context) {
            struct Release {
                std::promise<void>& promise;
                ~Release()
                {
                    try {
                        promise.set_value();
                    } catch (const std::exception&) {
                    }
                }
            } release{*done};
            job(context);
        };
        done.reset();
        if (!enqueue(Key(generateUid(), boost::uuids::nil_uuid()), wrapper, true)) {
            QB_LOG_WARNING << "job refused: the entity worker has stopped";
            return;
        }
    }
    finished.wait();
}

template <typename T>
std::uint64_t QueuedAccessor<T>::workCount() const noexcept
{
    std::lock_guard<std::recursive_mutex> lock(queue_.lock);
    return queue_.order.size();
}

template <typename T>
void QueuedAccessor<T>::processAllTasks()
{
    // A closed queue keeps what is posted after stop() but never runs it.
    while (!queue_.closed.load() && workCount() > 0) {
        try {
            runOne(take().second);
        } catch (const std::exception&) {
        }
    }
}

template <typename T>
boost::uuids::uuid QueuedAccessor<T>::generateUid() const noexcept
{
    std::lock_guard<std::recursive_mutex> lock(idLock_);
    return generator_();
}

template <typename T>
bool QueuedAccessor<T>::enqueue(const Key& key, const Job& job, bool refuseWhenClosed) noexcept
{
    {
        std::lock_guard<std::recursive_mutex> lock(queue_.lock);
        if (refuseWhenClosed && queue_.closed.load())
            return false;
        auto it = queue_.pending.find(key);
        if (it != queue_.pending.end()) {
            it->second = job;
            return true;
        }
        queue_.pending.emplace(key, job);
        queue_.order.push_front(key);
    }
    queue_.wake.notify_one();
    return true;
}

template <typename T>
std::pair<typename QueuedAccessor<T>::Key, typename QueuedAccessor<T>::Job> QueuedAccessor<T>::take()
{
    std::unique_lock<std::recursive_mutex> lock(queue_.lock);
    queue_.wake.wait(lock, [this] { return queue_.closed.load() || !queue_.order.empty(); });
    if (queue_.closed.load())
        throw std::runtime_error("");
    const Key key = queue_.order.back();
    queue_.order.pop_back();
    auto it = queue_.pending.find(key);
    std::pair<Key, Job> next(key, std::move(it->second));
    queue_.pending.erase(it);
    return next;
}

template <typename T>
void QueuedAccessor<T>::runOne(const Job& job)
{
    // A failed job ends here: the worker goes on with the next, and the failure is logged.
    try {
        job(static_cast<T&>(*this));
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "job failed: " << e.what();
    } catch (...) {
        QB_LOG_ERROR << "job failed with an exception of unknown type";
    }
}

template <typename T>
void QueuedAccessor<T>::runLoop(std::promise<bool>& started)
{
    workerThread_.store(std::this_thread::get_id());
    started.set_value(true);
    while (!stopped_.load() && !queue_.closed.load()) {
        std::pair<Key, Job> next;
        try {
            next = take();
        } catch (const std::exception&) {
            continue; // closed while waiting
        }
        runOne(next.second);
    }
    workerThread_.store(std::thread::id());
}

} // namespace server
} // namespace quibel
