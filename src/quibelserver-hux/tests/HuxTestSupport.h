#pragma once
// Test helpers: a log record collector and a raw DEALER peer that speaks frames by hand.

#include <quibelcommon-log/LogCapture.h>

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <zmq.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace huxtest {

using namespace std::chrono_literals;
using Frames = std::vector<std::string>;

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

inline boost::uuids::uuid uuidOf(const char* text)
{
    return boost::uuids::string_generator()(text);
}

inline std::string uuidBytes(const boost::uuids::uuid& uuid)
{
    return std::string(reinterpret_cast<const char*>(uuid.data), uuid.size());
}

using quibel::common::log::test::LogCapture;

// A client made of nothing but a DEALER socket: every frame is written and checked by the test.
class RawPeer {
public:
    explicit RawPeer(const std::string& endpoint, const std::string& identity = {})
        : m_socket(m_context, zmq::socket_type::dealer)
    {
        m_socket.set(zmq::sockopt::linger, 0);
        if (!identity.empty())
            m_socket.set(zmq::sockopt::routing_id, identity);
        m_socket.connect(endpoint);
    }

    void send(const Frames& frames)
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
            m_socket.send(zmq::buffer(frames[i]),
                          i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    }

    // One whole message, or an empty list when none arrives in time.
    // A message already queued is taken without a poll, as a client draining its socket does:
    // a poll per message would make a burst of events look slower than the server sends them.
    Frames receive(std::chrono::milliseconds timeout = 5000ms)
    {
        zmq::message_t frame;
        if (!m_socket.recv(frame, zmq::recv_flags::dontwait)) {
            zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
            if (zmq::poll(&item, 1, timeout) <= 0)
                return {};
            (void)m_socket.recv(frame);
        }
        Frames frames;
        frames.push_back(frame.to_string());
        while (frame.more()) {
            (void)m_socket.recv(frame);
            frames.push_back(frame.to_string());
        }
        return frames;
    }

    // Sends a version query and returns every message that arrives before its answer: the
    // server reads messages in order, so this is all that it sent for what came before.
    // The last element is the answer (absent on time-out).
    std::vector<Frames> untilVersionAnswer()
    {
        send({bytes({2}), bytes({4}), bytes({2}), ""});
        std::vector<Frames> messages;
        for (;;) {
            Frames message = receive();
            if (message.empty())
                return messages;
            const bool answer = message.size() == 4 && message[1] == bytes({4});
            messages.push_back(std::move(message));
            if (answer)
                return messages;
        }
    }

private:
    zmq::context_t m_context{1};
    zmq::socket_t m_socket;
};

inline Frames requestFrames(int method, const boost::uuids::uuid& uuid, const std::string& resource,
                            const std::string& target, const std::string& payload = {}, int hasData = 1)
{
    return {bytes({2}), bytes({1}), bytes({method}), uuidBytes(uuid), resource, target, bytes({hasData}), payload};
}

} // namespace huxtest
