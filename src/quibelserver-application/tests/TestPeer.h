#pragma once
// Test helpers: a Hux client made of one real DEALER socket that keeps what it reads.

#include "HuxTestSupport.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace apptest {

using namespace std::chrono_literals;
using huxtest::LogCapture;

using Bytes = std::string;

// The ids of an index answer: field 0 of the list table.
inline std::vector<std::string> listedIds(const Bytes& payload)
{
    std::vector<std::string> ids;
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(payload.data());
    if (const auto* vector = table->GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>*>(4))
        for (const auto* id : *vector)
            ids.push_back(id->str());
    return ids;
}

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
        : m_raw(endpoint)
    {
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

    static Bytes byte(int value) { return huxtest::bytes({value}); }

private:
    void send(const huxtest::Frames& frames) { m_raw.send(frames); }

    bool readOne(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const huxtest::Frames frames = m_raw.receive(left);
        if (frames.empty())
            return false;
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

    huxtest::RawPeer m_raw;
    boost::uuids::random_generator m_ids;
    std::vector<Response> m_responses;
    std::vector<Event> m_events;
    bool m_versionAnswered = false;
    int m_arrivals = 0;
};

} // namespace apptest
