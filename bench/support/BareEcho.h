#pragma once
// The floor any ROUTER server stands on: every message goes straight back to its sender, or,
// as a sink, is read and dropped.

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vesk::bench {

class BareEcho {
public:
    enum class Reply { Echo, Drop };

    explicit BareEcho(Reply reply = Reply::Echo)
    {
        m_router.set(zmq::sockopt::linger, 0);
        m_router.bind("tcp://127.0.0.1:*");
        endpoint = m_router.get(zmq::sockopt::last_endpoint);
        m_thread = std::thread([this, reply] {
            zmq::pollitem_t item{m_router.handle(), 0, ZMQ_POLLIN, 0};
            std::vector<zmq::message_t> frames;
            while (!m_stop) {
                if (zmq::poll(&item, 1, std::chrono::milliseconds(5)) <= 0)
                    continue;
                frames.clear();
                do {
                    frames.emplace_back();
                    (void)m_router.recv(frames.back());
                } while (frames.back().more());
                if (reply == Reply::Drop)
                    continue;
                for (std::size_t i = 0; i < frames.size(); ++i)
                    m_router.send(frames[i], i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
            }
        });
    }
    ~BareEcho()
    {
        m_stop = true;
        m_thread.join();
    }
    std::string endpoint;

private:
    zmq::context_t m_context{1};
    zmq::socket_t m_router{m_context, zmq::socket_type::router};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace vesk::bench
