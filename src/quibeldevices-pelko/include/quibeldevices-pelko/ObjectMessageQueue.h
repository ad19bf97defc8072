#pragma once
// The driver's thread-safe object queues: first in, first out, each object at most once, so a
// value set ten times before the next pass is sent once, with the latest value.

#include <quibeldevices-common/IObject.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace quibel::devices {

template <typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE MessageQueue {
public:
    using Pointer = std::shared_ptr<T>;

    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    virtual ~MessageQueue() = default;

    // Appends the object unless it is queued already.
    virtual void push(const Pointer& object)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (members.insert(object).second)
            order.push_back(object);
    }

    virtual void remove(const Pointer& object)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (members.erase(object) == 0)
            return;
        for (auto it = order.begin(); it != order.end();)
            it = *it == object ? order.erase(it) : it + 1;
    }

    // The oldest object. Callers test size first; an empty queue still gives an empty
    // pointer rather than undefined behaviour.
    virtual Pointer pop()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (order.empty())
            return {};
        return takeFront();
    }

    // The oldest object, or an empty pointer when there is none.
    virtual Pointer tryPop()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (order.empty())
            return {};
        return takeFront();
    }

    std::size_t size() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return order.size();
    }

    // Empties the queue; the dropped objects are no longer waiting to be written.
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const auto& object : order)
            object->writePending = false;
        order.clear();
        members.clear();
    }

private:
    Pointer takeFront()
    {
        Pointer front = std::move(order.front());
        order.pop_front();
        members.erase(front);
        return front;
    }

    std::set<Pointer> members;
    mutable std::mutex lock;
    std::deque<Pointer> order;
};

namespace common {

// The queue type of every driver queue.
template <typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE ObjectMessageQeue : public MessageQueue<T> {
public:
    using typename MessageQueue<T>::Pointer;

    void push(const Pointer& object) override { MessageQueue<T>::push(object); }
    void remove(const Pointer& object) override { MessageQueue<T>::remove(object); }
    Pointer pop() override { return MessageQueue<T>::pop(); }
    Pointer tryPop() override { return MessageQueue<T>::tryPop(); }
};

} // namespace common
} // namespace quibel::devices
