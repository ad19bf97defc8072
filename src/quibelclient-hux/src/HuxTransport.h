#pragma once
// What both transport threads share.

#include <zmq.hpp>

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

// Reads and drops what is left of the current multipart message.
inline void skipRest(zmq::socket_t& socket)
{
    while (socket.get(zmq::sockopt::rcvmore)) {
        zmq::message_t frame;
        if (!socket.recv(frame, zmq::recv_flags::dontwait))
            break;
    }
}

} // namespace quibel::client
