#pragma once

#include <zmq.hpp>

#include <cerrno>

namespace quibel::server {

// A signal that arrives while ZeroMQ waits ends the call with EINTR before it took anything:
// the frame is still there, so receive again.
inline zmq::recv_result_t receiveRetrying(zmq::socket_t& socket, zmq::message_t& frame, zmq::recv_flags flags)
{
    for (;;) {
        try {
            return socket.recv(frame, flags);
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR)
                throw;
        }
    }
}

} // namespace quibel::server
