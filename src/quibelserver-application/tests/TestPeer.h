#pragma once
// Test helpers: an ordered log record collector and a Hux client made of one real DEALER socket.

#include <quibelcommon-log/Log.h>

#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <zmq.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace apptest {

using namespace std::chrono_literals;

// Collects the text of every log record, in order, while it lives.
class LogLines {
public:
    LogLines()
    {
        m_sink = boost::make_shared<Sink>(boost::make_shared<Backend>(*this));
        boost::log::core::get()->add_sink(m_sink);
    }
    ~LogLines()
    {
        boost::log::core::get()->remove_sink(m_sink);
        m_sink->flush();
    }

    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // The records that contain one of the texts, in the order they came.
    std::vector<std::string> matching(const std::vector<std::string>& texts)
    {
        std::vector<std::string> found;
        for (const auto& line : lines())
            for (const auto& text : texts)
                if (line.find(text) != std::string::npos) {
                    found.push_back(line);
                    break;
                }
        return found;
    }

    bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 10000ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        });
    }

private:
    struct Backend : boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
        explicit Backend(LogLines& owner)
            : owner(owner)
        {
        }
        void consume(const boost::log::record_view& record)
        {
            const auto text = boost::log::extract<std::string>("Message", record);
            std::lock_guard<std::mutex> lock(owner.m_mutex);
            owner.m_lines.push_back(text ? *text : std::string());
            owner.m_changed.notify_all();
        }
        LogLines& owner;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    boost::shared_ptr<Sink> m_sink;
};

using Bytes = std::string;

struct Response {
    int arrival = 0; // order of arrival among everything this peer read
    boost::uuids::uuid uuid{};
    int status = 0;
    int hasData = 0;
    Bytes payload;
};

struct Event {
    int arrival = 0;
    int type = 0; // 1 changed, 3 added, 4 removed
    std::string resource;
    boost::uuids::uuid uuid{};
    Bytes payload;
};

// Speaks the version-2 frames by hand, so the test checks what really goes over the wire.
class Peer {
public:
    explicit Peer(const std::string& endpoint)
        : m_socket(m_context, zmq::socket_type::dealer)
    {
        m_socket.set(zmq::sockopt::linger, 0);
        m_socket.connect(endpoint);
    }

    // A ping makes the server count this peer among those that get events.
    void hello()
    {
        send({byte(2), byte(4), byte(1), ""});
        sync();
    }

    boost::uuids::uuid request(int method, const std::string& resource, const std::string& target,
                               const Bytes& payload = {})
    {
        const auto id = m_ids();
        send({byte(2), byte(1), byte(method), Bytes(reinterpret_cast<const char*>(id.data), 16), resource, target,
              byte(payload.empty() ? 0 : 1), payload});
        return id;
    }

    // Reads until the response to id arrives; events read on the way are kept.
    bool awaitResponse(const boost::uuids::uuid& id, Response& out, std::chrono::milliseconds timeout = 20000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto it = std::find_if(m_responses.begin(), m_responses.end(),
                                   [&](const Response& r) { return r.uuid == id; });
            if (it != m_responses.end()) {
                out = *it;
                m_responses.erase(it);
                return true;
            }
            if (!readOne(deadline))
                return false;
        }
    }

    Response respond(int method, const std::string& resource, const std::string& target, const Bytes& payload = {})
    {
        Response response;
        if (!awaitResponse(request(method, resource, target, payload), response))
            response.status = -1;
        return response;
    }

    // Everything the server sent for the messages before this call (it reads in order and
    // answers a version query at once, after what it queued before).
    void sync()
    {
        send({byte(2), byte(4), byte(2), ""});
        const auto deadline = std::chrono::steady_clock::now() + 20000ms;
        m_versionAnswered = false;
        while (!m_versionAnswered && readOne(deadline)) {
        }
    }

    // Waits until the events hold one that matches; true when found in time.
    template <typename Predicate>
    bool awaitEvent(Predicate predicate, std::chrono::milliseconds timeout = 20000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (std::any_of(m_events.begin(), m_events.end(), predicate))
                return true;
            if (!readOne(deadline))
                return false;
        }
    }

    std::vector<Event>& events() { return m_events; }
    std::vector<Response>& responses() { return m_responses; }

    static Bytes byte(int value) { return Bytes(1, static_cast<char>(value)); }

private:
    void send(const std::vector<Bytes>& frames)
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
            m_socket.send(zmq::buffer(frames[i]),
                          i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    }

    bool readOne(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        zmq::pollitem_t item{m_socket.handle(), 0, ZMQ_POLLIN, 0};
        if (zmq::poll(&item, 1, left) <= 0)
            return false;
        std::vector<Bytes> frames;
        zmq::message_t frame;
        do {
            (void)m_socket.recv(frame);
            frames.push_back(frame.to_string());
        } while (frame.more());
        if (frames.size() == 6 && frames[1] == byte(2)) {
            Response response;
            response.arrival = ++m_arrivals;
            std::memcpy(response.uuid.data, frames[2].data(), 16);
            response.status = static_cast<unsigned char>(frames[3][0]) | (static_cast<unsigned char>(frames[3][1]) << 8);
            response.hasData = frames[4][0];
            response.payload = frames[5];
            m_responses.push_back(response);
        } else if (frames.size() == 7 && frames[1] == byte(3)) {
            Event event;
            event.arrival = ++m_arrivals;
            event.type = frames[2][0];
            event.resource = frames[3];
            std::memcpy(event.uuid.data, frames[4].data(), 16);
            event.payload = frames[6];
            m_events.push_back(event);
        } else if (frames.size() == 4 && frames[1] == byte(4)) {
            m_versionAnswered = true;
        }
        return true;
    }

    zmq::context_t m_context{1};
    zmq::socket_t m_socket;
    boost::uuids::random_generator m_ids;
    std::vector<Response> m_responses;
    std::vector<Event> m_events;
    bool m_versionAnswered = false;
    int m_arrivals = 0;
};

} // namespace apptest
