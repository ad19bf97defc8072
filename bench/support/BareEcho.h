#pragma once
// The floor any ROUTER server stands on: a bare ROUTER socket on its own thread that answers
// every message it reads (echo, sink or replay), with no framework in between; and timing pairs
// that put a figure beside its floor measured in the same repetition.

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesk::bench {

using Message = std::vector<std::string>;

class BareRouter {
public:
    // Gets the identity of the sender and every frame after it; returns the messages to send back.
    using Answer = std::function<const std::vector<Message>&(const std::vector<zmq::message_t>&)>;

    explicit BareRouter(Answer answer)
        : m_answer(std::move(answer))
    {
        m_router.set(zmq::sockopt::linger, 0);
        m_router.set(zmq::sockopt::sndhwm, 0);
        m_router.bind("tcp://127.0.0.1:*");
        endpoint = m_router.get(zmq::sockopt::last_endpoint);
        m_thread = std::thread([this] {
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
                for (const Message& message : m_answer(frames)) {
                    m_router.send(zmq::buffer(frames[0].data(), frames[0].size()), zmq::send_flags::sndmore);
                    for (std::size_t i = 0; i < message.size(); ++i)
                        m_router.send(zmq::buffer(message[i]),
                                      i + 1 < message.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
                }
            }
        });
    }
    ~BareRouter()
    {
        m_stop = true;
        m_thread.join();
    }
    std::string endpoint;

private:
    Answer m_answer;
    zmq::context_t m_context{1};
    zmq::socket_t m_router{m_context, zmq::socket_type::router};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Every message goes straight back to its sender, or, as a sink, is read and dropped.
class BareEcho : public BareRouter {
public:
    enum class Reply { Echo, Drop };

    explicit BareEcho(Reply reply = Reply::Echo)
        : BareRouter([this, reply](const std::vector<zmq::message_t>& frames) -> const std::vector<Message>& {
            m_echo.clear();
            if (reply == Reply::Echo) {
                m_echo.emplace_back();
                for (std::size_t i = 1; i < frames.size(); ++i)
                    m_echo[0].push_back(frames[i].to_string());
            }
            return m_echo;
        })
    {
    }

private:
    std::vector<Message> m_echo;
};

// Any message is answered with the same recorded messages.
class BareReplay : public BareRouter {
public:
    explicit BareReplay(std::vector<Message> messages)
        : BareRouter([this](const std::vector<zmq::message_t>&) -> const std::vector<Message>& { return m_messages; })
        , m_messages(std::move(messages))
    {
    }

private:
    std::vector<Message> m_messages;
};

// Times the subject and its floor side by side, both in every iteration of one repetition, and
// reports their ratio; the iteration's own time is the subject's.
class Paired {
public:
    using Clock = std::chrono::steady_clock;

    template <typename F>
    bool subject(benchmark::State& state, F run)
    {
        return timed(run, &m_subject, &m_subjects, &state);
    }
    template <typename F>
    bool floor(F run)
    {
        return timed(run, &m_floor, &m_floors, nullptr);
    }
    double subjectSeconds() const { return m_subject; }
    // Medians of the single subject and floor times.
    double subjectMedian() const { return median(m_subjects); }
    double floorMedian() const { return median(m_floors); }
    void report(benchmark::State& state, const char* name = "ratio_to_bare") const
    {
        if (m_floor > 0)
            state.counters[name] = m_subject / m_floor;
        if (state.iterations() > 0)
            state.counters["bare_us"] = m_floor * 1e6 / static_cast<double>(state.iterations());
    }

private:
    template <typename F>
    static bool timed(F& run, double* total, std::vector<double>* each, benchmark::State* state)
    {
        const auto started = Clock::now();
        const bool ok = run();
        const std::chrono::duration<double> elapsed = Clock::now() - started;
        *total += elapsed.count();
        each->push_back(elapsed.count());
        if (state)
            state->SetIterationTime(elapsed.count());
        return ok;
    }
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
    double m_subject = 0;
    double m_floor = 0;
    std::vector<double> m_subjects;
    std::vector<double> m_floors;
};

} // namespace vesk::bench
