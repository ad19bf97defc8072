#pragma once
// What the Hux targets share: whole multipart messages on ZeroMQ sockets, a capture of what
// the project's own writers put on the wire, and receives that a signal interrupts.

#include "FuzzSupport.h"

#include <quibelserver-hux/InterruptedReceives.h>

#include <zmq.hpp>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vesk::fuzz {

using Frames = std::vector<std::string>;

// Options byte in front of every Hux input. With HuxInterrupt, every receive of the code under
// test fails once with EINTR while the input is read (the harness's own receives are spared).
enum : std::uint8_t { HuxInterrupt = 1 };

class Interruptions {
public:
    explicit Interruptions(std::uint8_t options)
        : m_on(options & HuxInterrupt)
        , m_before(huxtest::interruptedReceives())
    {
        if (m_on)
            huxtest::interruptReceives(huxtest::Interrupt::Every);
    }
    ~Interruptions() { huxtest::interruptReceives(huxtest::Interrupt::None); }
    // An interrupted input that interrupted nothing tests nothing.
    void check() const
    {
        VESK_FUZZ_CHECK(!m_on || huxtest::interruptedReceives() > m_before, "no receive was interrupted");
    }
    Interruptions(const Interruptions&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;

private:
    bool m_on;
    int m_before;
};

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

} // namespace vesk::fuzz
