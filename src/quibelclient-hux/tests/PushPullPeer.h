#pragma once
// The server side of the PUSH/REQ/SUB transport, which the system itself does not have: a PULL
// and a REP socket served by a thread of their own, and a PUB socket used by the test's thread.

#include "TestSupport.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

class PushPullPeer {
public:
    // Builds the reply to one request (six frames); the default answers 200 with "reply:" + resource.
    using Replier = std::function<Frames(const Frames& request)>;

    PushPullPeer()
    {
        for (zmq::socket_t* s : {&m_pull, &m_rep, &m_pub}) {
            s->set(zmq::sockopt::linger, 0);
            s->bind("tcp://127.0.0.1:*");
        }
        pushEndpoint = QString::fromStdString(boundEndpoint(m_pull));
        requestEndpoint = QString::fromStdString(boundEndpoint(m_rep));
        subscribeEndpoint = QString::fromStdString(boundEndpoint(m_pub));
        m_thread = std::thread([this] { serve(); });
    }
    ~PushPullPeer()
    {
        m_running = false;
        m_thread.join();
    }

    void setReplier(Replier replier)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_replier = std::move(replier);
    }
    std::vector<Frames> pushed()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_pushed;
    }
    std::vector<Frames> requested()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_requested;
    }
    // Test thread only.
    void publish(const Frames& event) { sendFrames(m_pub, event); }

    QString pushEndpoint, requestEndpoint, subscribeEndpoint;

private:
    void serve()
    {
        while (m_running) {
            zmq::pollitem_t items[] = {{m_pull.handle(), 0, ZMQ_POLLIN, 0}, {m_rep.handle(), 0, ZMQ_POLLIN, 0}};
            zmq::poll(items, 2, std::chrono::milliseconds(10));
            if (items[0].revents & ZMQ_POLLIN) {
                Frames frames = receiveFrames(m_pull, 0);
                std::lock_guard<std::mutex> guard(m_mutex);
                m_pushed.push_back(std::move(frames));
            }
            if (items[1].revents & ZMQ_POLLIN) {
                const Frames request = receiveFrames(m_rep, 0);
                Replier replier;
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_requested.push_back(request);
                    replier = m_replier;
                }
                // Every request gets exactly one answer, as REP requires.
                sendFrames(m_rep, replier ? replier(request) : defaultReply(request));
            }
        }
    }
    static Frames defaultReply(const Frames& request)
    {
        return {bytes({0xc8, 0x00}), std::string(1, '\x01'), "reply:" + (request.size() > 2 ? request[2] : "")};
    }

    zmq::context_t m_context{1};
    zmq::socket_t m_pull{m_context, zmq::socket_type::pull};
    zmq::socket_t m_rep{m_context, zmq::socket_type::rep};
    zmq::socket_t m_pub{m_context, zmq::socket_type::pub};
    std::atomic<bool> m_running{true};
    std::mutex m_mutex;
    Replier m_replier;
    std::vector<Frames> m_pushed;
    std::vector<Frames> m_requested;
    std::thread m_thread;
};

} // namespace testsupport
