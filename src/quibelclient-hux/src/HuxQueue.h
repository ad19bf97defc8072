#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace quibel::client {

// The transport threads take their work one item at a time; an empty queue yields T{}.
template <typename T>
T takeFront(std::mutex& lock, std::deque<T>& queue)
{
    std::lock_guard<std::mutex> guard(lock);
    if (queue.empty())
        return T{};
    T item = std::move(queue.front());
    queue.pop_front();
    return item;
}

} // namespace quibel::client
