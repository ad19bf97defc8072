/*
 * Sends requests over a ZeroMQ DEALER socket and passes responses and events to callbacks, all on
 * one background thread. Other threads queue a request with its handler and wake that thread by a
 * byte through an inproc PUSH/PULL pair; it sends the queue, then matches responses to handlers by
 * uuid. The thread holds the shared state itself and so can outlive the client object. Requests
 * queued before start go out in the new thread's first round.
 */
#include <quibelserver-hux/HuxClient.h>
#include <quibelserver-hux/HuxFrames.h>

#include "HuxPollLoop.h"

#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <thread>
#include <utility>

namespace quibel::server {

namespace {

const char CommandRequest = 'r';
const char CommandQuit = 'q';
const char* const ControlEndpoint = "inproc://huxclient-control";
// Bounds how long a lost wake-up byte can delay the thread's next look at its queue.
constexpr auto PollPeriod = std::chrono::milliseconds(100);

} // namespace

struct HuxClient::State {
    // Written by the client thread alone: false once its sockets are ready, true in the round that
    // sees `quit`.
    std::atomic<bool> stopped{true};
    // Also seen by the time-out pass, should the quit byte not fit into the control pipe.
    std::atomic<bool> quit{false};
    // The default id while no thread runs; no running thread has that id, so onClientThread() is
    // false then.
    std::atomic<std::thread::id> clientThread{};
    // Declared before wakeSocket, which is built from it and has to be destroyed first.
    zmq::context_t context{1, 1023};

    // Guards `requests` and `handlers`.
    std::recursive_mutex mutex;
    std::deque<std::shared_ptr<HuxRequest>> requests;
    std::map<boost::uuids::uuid, ResponseHandler> handlers;
    EventSignal events;
    std::string endpoint;

    // One wake-up socket for every caller: a socket per request would run out of descriptors.
    std::mutex wakeMutex;
    zmq::socket_t wakeSocket{context, zmq::socket_type::push};
    bool wakeConnected = false;

    // Serialises start and stop. The client thread must not take it, because stop holds it while
    // joining that thread.
    std::mutex lifeMutex;
    std::thread thread;

    bool onClientThread() const { return clientThread.load() == std::this_thread::get_id(); }

    void requestQuit()
    {
        quit = true;
        wake(CommandQuit);
    }

    void wake(char command)
    {
        // A ZeroMQ socket must not be used by two threads at once, so callers take turns.
        std::lock_guard<std::mutex> lock(wakeMutex);
        // Nothing connected before start: the request waits for the next wake-up.
        wakeSocket.send(zmq::const_buffer(&command, 1), zmq::send_flags::dontwait);
    }
};

HuxClient::HuxClient()
    : m_state(std::make_shared<State>())
{
}

HuxClient::~HuxClient()
{
    State& s = *m_state;
    if (s.onClientThread()) {
        // Destroyed from a handler: the thread ends after this pass, on the shared state.
        s.requestQuit();
        // A thread cannot join itself, and a std::thread still joinable when the state is
        // destroyed would terminate the process.
        if (s.thread.joinable())
            s.thread.detach();
        return;
    }
    stop();
}

// Returns once the thread has set up its sockets, or rethrows what the set-up threw. ZeroMQ
// connects in the background, so success does not mean that a server is there. While the client
// runs the call does nothing, even with another endpoint.
void HuxClient::start(const std::string& endpoint)
{
    State& s = *m_state;
    if (s.onClientThread())
        return;
    std::lock_guard<std::mutex> lock(s.lifeMutex);
    if (!s.stopped)
        return;
    // A thread that was asked to quit from a handler has ended without being joined; assigning a
    // new one over it would terminate the process.
    if (s.thread.joinable())
        s.thread.join();
    s.endpoint = endpoint;
    // Cleared before the thread exists, since its first round already looks at the flag.
    s.quit = false;
    std::promise<void> ready;
    std::future<void> readyFuture = ready.get_future();
    s.thread = std::thread(&HuxClient::run, m_state, std::move(ready));
    try {
        readyFuture.get();
    } catch (...) {
        // The thread returns right after reporting the failure; joining it leaves `thread` ready
        // for another start.
        s.thread.join();
        throw;
    }
}

void HuxClient::stop()
{
    State& s = *m_state;
    // A handler can only ask for the end, as waiting here would be the thread waiting for itself.
    if (s.onClientThread()) {
        s.requestQuit();
        return;
    }
    std::lock_guard<std::mutex> lock(s.lifeMutex);
    if (!s.thread.joinable())
        return;
    s.requestQuit();
    s.thread.join();
}

// Callable from any thread; the handler later runs on the client thread, so a slow one holds up
// sending and receiving. An empty handler is allowed and is skipped on delivery.
void HuxClient::request(std::shared_ptr<HuxRequest> request, const ResponseHandler& handler)
{
    if (!request)
        return;
    State& s = *m_state;
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        // Stored under the same lock as the queued request, so the response cannot arrive before
        // its handler is known. A nil uuid asks for no response, so its handler is not kept.
        if (!request->uuid.is_nil())
            s.handlers[request->uuid] = handler;
        s.requests.push_back(std::move(request));
    }
    s.wake(CommandRequest);
}

void HuxClient::request(std::shared_ptr<HuxRequest> request)
{
    this->request(std::move(request), [](std::shared_ptr<HuxResponse>) {});
}

// The slot runs on the client thread, one event after another.
boost::signals2::connection HuxClient::onEvent(const EventSignal::slot_type& slot)
{
    return m_state->events.connect(slot);
}

void HuxClient::run(std::shared_ptr<State> state, std::promise<void> ready)
{
    State& s = *state;
    s.clientThread = std::this_thread::get_id();

    zmq::socket_t dealer;
    zmq::socket_t pull;
    std::string controlEndpoint;
    try {
        const std::string identity = boost::uuids::to_string(boost::uuids::random_generator()());
        dealer = zmq::socket_t(s.context, zmq::socket_type::dealer);
        pull = zmq::socket_t(s.context, zmq::socket_type::pull);
        // ZeroMQ applies the routing id to later connections only, so it has to be set before
        // connect.
        dealer.set(zmq::sockopt::routing_id, identity);
        dealer.connect(s.endpoint);
        dealer.set(zmq::sockopt::linger, 0);
        pull.bind(ControlEndpoint);
        pull.set(zmq::sockopt::linger, 0);
        controlEndpoint = pull.get(zmq::sockopt::last_endpoint);
        std::lock_guard<std::mutex> lock(s.wakeMutex);
        // The existing socket was connected to an earlier run's control socket; a new one has this
        // run's connection alone.
        if (s.wakeConnected)
            s.wakeSocket = zmq::socket_t(s.context, zmq::socket_type::push);
        s.wakeSocket.set(zmq::sockopt::linger, 0);
        s.wakeSocket.connect(controlEndpoint);
        s.wakeConnected = true;
    } catch (...) {
        s.clientThread = std::thread::id();
        ready.set_exception(std::current_exception());
        return;
    }
    // Set before start is released, so that a second start right afterwards finds the client
    // running; runPollLoop also needs it false to keep looping.
    s.stopped = false;
    ready.set_value();

    const auto deliverResponse = [&s](const std::shared_ptr<HuxResponse>& response) {
        if (response->uuid.is_nil())
            return;
        ResponseHandler handler;
        {
            std::lock_guard<std::recursive_mutex> lock(s.mutex);
            const auto it = s.handlers.find(response->uuid);
            if (it == s.handlers.end())
                return;
            // Taken out of the map and called after the lock is released, so a handler may queue
            // requests without holding up other threads. A second response with the same uuid
            // finds no entry and is ignored.
            handler = std::move(it->second);
            s.handlers.erase(it);
        }
        try {
            if (handler)
                handler(response);
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "A response handler threw: " << e.what();
        }
    };

    // What the server can make the client log again and again goes out a few times a second.
    common::log::RepeatLimiter limiter;
    const auto readMessage = [&]() {
        try {
            const auto header = readHeader(dealer, false);
            if (header->type == HuxTypeResponse) {
                const auto response = readResponse(dealer);
                // readResponse begins behind the header, so the header's values have to be copied
                // over.
                response->version = header->version;
                response->type = header->type;
                deliverResponse(response);
            } else if (header->type == HuxTypeEvent) {
                const auto event = readEvent(dealer);
                event->version = header->version;
                event->type = header->type;
                s.events(event);
            } else {
                discardRemainingFrames(dealer);
            }
        } catch (const HuxNetworkException& e) {
            // The rest of the bad message has to go, or its next frame would be read as the header
            // of a new one.
            const std::size_t dropped = discardRemainingFrames(dealer);
            QB_LOG_LIMITED(limiter, std::string("malformed: ") + e.what(), ERROR)
                << "Dropped a malformed message (" << e.what() << "), " << dropped << " further frames discarded";
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "An event receiver threw: " << e.what();
        }
    };

    const auto sendQueued = [&]() {
        std::deque<std::shared_ptr<HuxRequest>> pending;
        {
            std::lock_guard<std::recursive_mutex> lock(s.mutex);
            if (s.requests.empty())
                return;
            // Emptying the queue by a swap keeps the lock short: callers can queue more while
            // these are being sent.
            pending.swap(s.requests);
        }
        for (const auto& request : pending) {
            try {
                sendRequest(dealer, request);
            } catch (const std::exception& e) {
                QB_LOG_ERROR << "Couldn't send a request: " << e.what();
            }
        }
    };

    const auto warn = [](const std::string& text) { QB_LOG_WARNING << text; };
    runPollLoop(
        dealer, pull, PollPeriod, s.stopped, warn, readMessage,
        [&s](const zmq::message_t& command) {
            if (command.size() == 1 && *command.data<char>() == CommandQuit)
                s.quit = true;
        },
        [&]() {
            // Also on a time-out: a wake-up byte that did not fit into the control pipe is lost.
            sendQueued();
            // Checked after sendQueued, so what was queued before the quit still reaches the
            // socket; with linger 0, closing then drops what has not been transmitted.
            if (s.quit)
                s.stopped = true;
        });
    closePollSockets(dealer, pull, controlEndpoint, warn);
    QB_LOG_SUPPRESSED(limiter, ERROR);
    s.clientThread = std::thread::id();
}

} // namespace quibel::server
