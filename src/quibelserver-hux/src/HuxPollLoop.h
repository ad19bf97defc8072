#pragma once

#include "HuxReceive.h"

#include <zmq.hpp>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <exception>
#include <string>

namespace quibel::server {

// The worker threads of client and server wait on their peer socket and on a control socket that
// other threads write wake-up bytes to. `onCommand` sees each byte message read from the control
// socket; `afterRound()` runs once before the first wait (for what was queued before the thread
// could be woken) and after every round, also on a time-out; a negative period waits without one.
// Warnings go through `warn`, so that their log lines name the calling thread's function.
template <typename Warn, typename OnPeer, typename OnCommand, typename AfterRound>
void runPollLoop(zmq::socket_t& peer, zmq::socket_t& control, std::chrono::milliseconds period,
                 const std::atomic<bool>& stopped, Warn warn, OnPeer onPeer, OnCommand onCommand,
                 AfterRound afterRound)
{
    zmq::pollitem_t items[] = {{peer.handle(), 0, ZMQ_POLLIN, 0}, {control.handle(), 0, ZMQ_POLLIN, 0}};
    afterRound();
    while (!stopped) {
        try {
            zmq::poll(items, 2, period);
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR) // a signal: just poll again
                warn(std::string("ZMQ poll threw an exception: ") + e.what());
            continue;
        } catch (const std::exception& e) {
            warn(std::string("ZMQ poll threw an exception: ") + e.what());
            continue;
        }
        if (items[0].revents & ZMQ_POLLIN)
            onPeer();
        if (items[1].revents & ZMQ_POLLIN) {
            try {
                zmq::message_t command;
                while (receiveRetrying(control, command, zmq::recv_flags::dontwait))
                    onCommand(command);
            } catch (const std::exception& e) {
                warn(std::string("Couldn't read the control socket: ") + e.what());
            }
        }
        afterRound();
    }
}

// Unbinding frees the control socket's name at once for a later start.
template <typename Warn>
void closePollSockets(zmq::socket_t& peer, zmq::socket_t& control, const std::string& controlEndpoint, Warn warn)
{
    try {
        control.unbind(controlEndpoint);
    } catch (const std::exception& e) {
        warn(std::string("Couldn't unbind the control socket: ") + e.what());
    }
    control.close();
    peer.close();
}

} // namespace quibel::server
