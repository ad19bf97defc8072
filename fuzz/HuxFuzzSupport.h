#pragma once
// What the Hux targets share: whole multipart messages on ZeroMQ sockets, a capture of what
// the project's own writers put on the wire, and interruptions of the other threads' calls.

#include "FuzzSupport.h"

#include <zmq.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vesk::fuzz {

using Frames = std::vector<std::string>;

// Options byte in front of every Hux input.
enum : std::uint8_t { HuxInterrupt = 1 };
// An interrupted input is sent this often while the other threads are interrupted.
constexpr int HuxInterruptRepeats = 40;
constexpr auto HuxAnswerTimeout = std::chrono::seconds(10);

// The harness's own calls go on through interruptions; only the code under test may fail on them.
template <typename Call>
auto retried(Call call)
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

inline void sendFrames(zmq::socket_t& socket, const Frames& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto flags = i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none;
        if (!retried([&] { return socket.send(zmq::buffer(frames[i]), flags); }))
            fail("a fuzz frame could not be sent");
    }
}

// The whole next message, or no frames when none came in time.
inline Frames receiveFrames(zmq::socket_t& socket, std::chrono::milliseconds timeout)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    if (retried([&] { return zmq::poll(&item, 1, timeout); }) <= 0)
        return {};
    Frames frames;
    do {
        zmq::message_t frame;
        if (!retried([&] { return socket.recv(frame, zmq::recv_flags::none); }))
            fail("a whole message was not there to read");
        frames.push_back(frame.to_string());
    } while (retried([&] { return socket.get(zmq::sockopt::rcvmore); }));
    return frames;
}

// The frames one writer call puts on a socket.
inline Frames capture(const std::function<void(zmq::socket_t&)>& write)
{
    zmq::context_t context(0);
    zmq::socket_t out(context, zmq::socket_type::pair);
    zmq::socket_t in(context, zmq::socket_type::pair);
    in.bind("inproc://fuzz-capture");
    out.connect("inproc://fuzz-capture");
    write(out);
    return receiveFrames(in, std::chrono::milliseconds(1000));
}

// The fuzz input of one message: options byte, then the frames.
inline std::string huxInput(std::uint8_t options, const Frames& frames)
{
    return std::string(1, static_cast<char>(options)) + joinFrames(frames);
}

// Sends a signal with a handler that does not restart system calls to every other thread of
// the process, so their blocking calls return EINTR.
inline void interruptOtherThreads()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        return ::sigaction(SIGURG, &action, nullptr) == 0;
    }();
    if (!installed)
        fail("cannot install the interruption handler");
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent* entry = ::readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid > 0 && tid != self)
            ::syscall(SYS_tgkill, ::getpid(), tid, SIGURG);
    }
    ::closedir(tasks);
}

} // namespace vesk::fuzz
