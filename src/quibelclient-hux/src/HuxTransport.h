#pragma once
// What both transport threads share.

#include <zmq.hpp>

#include <cerrno>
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

// Runs a ZeroMQ call again when a signal ended it with EINTR before it did anything.
template <typename Call>
auto retryInterrupted(Call call) -> decltype(call())
{
    for (;;) {
        try {
            return call();
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR)
                throw;
        }
    }
}

inline zmq::recv_result_t receiveRetrying(zmq::socket_t& socket, zmq::message_t& frame, zmq::recv_flags flags)
{
    return retryInterrupted([&] { return socket.recv(frame, flags); });
}

// Reads and drops what is left of the current multipart message.
inline void skipRest(zmq::socket_t& socket)
{
    while (socket.get(zmq::sockopt::rcvmore)) {
        zmq::message_t frame;
        if (!receiveRetrying(socket, frame, zmq::recv_flags::dontwait))
            break;
    }
}

} // namespace quibel::client
