#include <quibelserver-hux/HuxFrames.h>
#include <quibelserver-hux/HuxServer.h>

#include "HuxPollLoop.h"

#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <boost/functional/hash.hpp>
#include <boost/uuid/uuid.hpp>

#include <unordered_map>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace quibel::server {

namespace {

const char CommandResponse = 'r';
const char CommandEvent = 'e';
const char CommandControl = 'c';
const char CommandQuit = 'q';
const char* const ControlEndpoint = "inproc://huxserver-control";
const char* const VersionText = "HUXServer v0.1";
// Every queued entry wakes the thread through the control socket, and so does stop: the poll
// needs no time-out of its own.
constexpr auto PollPeriod = std::chrono::milliseconds(-1);

// Clients connect through the name; the socket reports the numeric host it bound.
std::string clientEndpoint(std::string endpoint)
{
    for (const char* host : {"0.0.0.0", "127.0.0.1"}) {
        const auto at = endpoint.find(host);
        if (at != std::string::npos)
            return endpoint.replace(at, std::char_traits<char>::length(host), "localhost");
    }
    return endpoint;
}

// Server threads whose last owner let go on the thread itself, so that none could join them:
// the next server made, and the end of the process, wait for them instead.
class EndingThreads {
public:
    static EndingThreads& instance()
    {
        static EndingThreads threads;
        return threads;
    }
    ~EndingThreads() { joinAll(); }

    void add(std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.push_back(std::move(thread));
    }

    // A thread cannot wait for itself: it stays for a later call.
    void joinAll()
    {
        std::vector<std::thread> ending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_threads.begin(); it != m_threads.end();) {
                if (it->get_id() == std::this_thread::get_id()) {
                    ++it;
                    continue;
                }
                ending.push_back(std::move(*it));
                it = m_threads.erase(it);
            }
        }
        for (auto& thread : ending)
            thread.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

} // namespace

struct HuxServer::State {
    struct Entry {
        char command;
        std::shared_ptr<HuxMessage> message;
    };

    std::atomic<bool> stopped{true};
    std::atomic<bool> quitQueued{false};
    std::atomic<std::thread::id> serverThread{};
    zmq::context_t context{1, 1023};

    std::mutex peersMutex;
    std::set<std::string> peers;

    // The peers with requests being served, by identity; the server thread's alone. Entries no
    // request refers to any more are swept now and then.
    std::unordered_map<std::string, std::shared_ptr<HuxPeerState>> peerStates;
    std::size_t requestsSinceSweep = 0;

    void markGone(const std::string& identity)
    {
        const auto it = peerStates.find(identity);
        if (it != peerStates.end())
            it->second->gone = true;
    }

    void sweepPeerStates()
    {
        if (++requestsSinceSweep < 1024)
            return;
        requestsSinceSweep = 0;
        for (auto it = peerStates.begin(); it != peerStates.end();)
            it = it->second.use_count() == 1 ? peerStates.erase(it) : std::next(it);
    }

    // Oldest entries first; the server thread takes them one at a time, so that everything
    // behind the one being sent can still be coalesced. Entries are counted from the first ever
    // queued: the front one is number `front`.
    std::mutex queueMutex;
    std::deque<Entry> queue;
    std::uint64_t front = 0;
    // The change events at the end of the queue from number `changesFrom` on, by uuid: those a
    // newer event of the same item may still replace.
    std::uint64_t changesFrom = 0;
    std::unordered_multimap<boost::uuids::uuid, std::uint64_t, boost::hash<boost::uuids::uuid>> waitingChanges;

    // Loopback only: the one peer lives in this process, and other hosts must not reach it.
    const std::string bindEndpoint = "tcp://127.0.0.1:*";
    std::string endpoint;
    std::string controlEndpoint;

    std::mutex wakeMutex;
    zmq::socket_t wakeSocket{context, zmq::socket_type::push};
    bool wakeConnected = false;

    std::mutex lifeMutex;
    std::thread thread;

    // Set by the server thread while it runs, used by it alone: waits a little for a wake-up,
    // then sends what is queued.
    std::function<void()> sendRound;
    // While a handler's step runs elsewhere the server thread looks at the queue every few
    // milliseconds anyway: events need not wake it one by one.
    std::atomic<bool> polling{false};
    // What went out meanwhile, let go of after the answer: freeing it while the step's thread
    // allocates would make both wait on the same heap.
    std::vector<Entry> sent;

    bool onServerThread() const { return serverThread.load() == std::this_thread::get_id(); }

    void wake(char command)
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        // EAGAIN (nothing connected, or a full pipe) is fine: the next pass drains the queue anyway.
        wakeSocket.send(zmq::const_buffer(&command, 1), zmq::send_flags::dontwait);
    }

    void enqueue(char command, std::shared_ptr<HuxMessage> message)
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            pushLocked(command, std::move(message));
        }
        wake(command);
    }

    std::uint64_t endLocked() const { return front + queue.size(); }

    void pushLocked(char command, std::shared_ptr<HuxMessage> message)
    {
        queue.push_back({command, std::move(message)});
        // Nothing queued before a response, a control answer, the quit or an added or removed
        // event may be replaced any more.
        changesFrom = endLocked();
        if (!waitingChanges.empty())
            waitingChanges.clear();
    }

    // A change still waiting behind nothing but other changes is replaced by the newer event of
    // the same item, which then goes out in its place. False when the event had to be queued.
    bool coalesceLocked(std::shared_ptr<HuxEvent>& event)
    {
        const bool change = event->eventType == static_cast<std::uint8_t>(common::HuxEventType::CHANGED);
        const auto [first, last] = waitingChanges.equal_range(event->uuid);
        for (auto it = first; it != last; ++it) {
            if (it->second < changesFrom || it->second < front)
                continue;
            Entry& waiting = queue[static_cast<std::size_t>(it->second - front)];
            if (static_cast<HuxEvent&>(*waiting.message).resource != event->resource)
                continue;
            if (!change) { // the entry no longer holds a change: what waits before it stays
                changesFrom = it->second + 1;
                waitingChanges.erase(it);
            }
            waiting.message = std::move(event);
            return true;
        }
        if (!change) {
            // As any other entry that is no change: the waiting changes before it are done with.
            pushLocked(CommandEvent, std::move(event));
            return false;
        }
        waitingChanges.emplace(event->uuid, endLocked());
        queue.push_back({CommandEvent, event});
        return false;
    }

    void requestQuit()
    {
        if (!stopped && !quitQueued.exchange(true))
            enqueue(CommandQuit, nullptr);
    }

    // Everything queued, under one lock: nothing taken can be coalesced any more.
    void takeAll(std::vector<Entry>& taken)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        front += queue.size();
        std::move(queue.begin(), queue.end(), std::back_inserter(taken));
        queue.clear();
        changesFrom = front;
        waitingChanges.clear();
    }

    bool takeOldest(Entry& entry)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (queue.empty())
            return false;
        entry = std::move(queue.front());
        queue.pop_front();
        const std::uint64_t number = front++;
        if (number >= changesFrom && entry.command == CommandEvent) {
            const auto [first, last] = waitingChanges.equal_range(static_cast<HuxEvent&>(*entry.message).uuid);
            for (auto it = first; it != last; ++it) {
                if (it->second == number) {
                    waitingChanges.erase(it);
                    break;
                }
            }
        }
        return true;
    }
};

HuxServer::HuxServer()
    : m_state([] {
        // A server thread still tearing down its context must be gone before the next one is made.
        EndingThreads::instance().joinAll();
        return std::make_shared<State>();
    }())
{
}

HuxServer::~HuxServer()
{
    State& s = *m_state;
    if (s.onServerThread()) {
        // The last owner let go inside a handler: the thread ends on its own once it takes the
        // quit command, keeping the state alive until then, and is joined from elsewhere.
        s.requestQuit();
        if (s.thread.joinable())
            EndingThreads::instance().add(std::move(s.thread));
        return;
    }
    std::lock_guard<std::mutex> lock(s.lifeMutex);
    s.requestQuit();
    if (s.thread.joinable())
        s.thread.join();
}

void HuxServer::start()
{
    State& s = *m_state;
    if (s.onServerThread())
        return; // the server thread only asks while it runs
    std::lock_guard<std::mutex> lock(s.lifeMutex);
    // Running and not asked to stop: nothing to do. A thread still running after stop(false)
    // has its quit command queued and ends promptly; a new one starts after it.
    if (!s.stopped && !s.quitQueued)
        return;
    if (s.thread.joinable())
        s.thread.join();
    std::weak_ptr<HuxServer> self = weak_from_this();
    if (self.expired())
        throw std::logic_error("HuxServer must be owned by a std::shared_ptr");
    s.quitQueued = false;
    std::promise<void> ready;
    std::future<void> readyFuture = ready.get_future();
    s.thread = std::thread(&HuxServer::run, m_state, std::move(self), std::move(ready));
    try {
        readyFuture.get();
    } catch (...) {
        s.thread.join();
        throw;
    }
}

void HuxServer::stop(bool wait)
{
    State& s = *m_state;
    if (s.onServerThread()) {
        s.requestQuit();
        return;
    }
    std::lock_guard<std::mutex> lock(s.lifeMutex);
    s.requestQuit();
    if (wait && s.thread.joinable())
        s.thread.join();
}

bool HuxServer::isStopped() const
{
    return m_state->stopped;
}

const std::string& HuxServer::getEndpoint() const
{
    return m_state->endpoint;
}

std::size_t HuxServer::peerCount() const
{
    std::lock_guard<std::mutex> lock(m_state->peersMutex);
    return m_state->peers.size();
}

void HuxServer::doReply(std::shared_ptr<HuxResponse> response)
{
    if (response)
        m_state->enqueue(CommandResponse, std::move(response));
}

void HuxServer::doPublish(std::shared_ptr<HuxEvent> event)
{
    if (!event)
        return;
    State& s = *m_state;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        // The server thread sends until the queue is empty: only an entry queued into an empty
        // queue may find it waiting.
        wake = s.queue.empty() && !s.polling;
        wake = !s.coalesceLocked(event) && wake;
    }
    if (wake)
        s.wake(CommandEvent);
}

void HuxServer::doPublishAll(std::vector<std::shared_ptr<HuxEvent>> events)
{
    State& s = *m_state;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        wake = s.queue.empty() && !s.polling;
        for (auto& event : events) {
            if (event)
                s.coalesceLocked(event);
        }
        wake = wake && !s.queue.empty();
    }
    if (wake)
        s.wake(CommandEvent);
}

void HuxServer::doSendWhile(const std::function<void()>& step)
{
    State& s = *m_state;
    if (!s.onServerThread() || !s.sendRound) {
        step();
        return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    s.polling = true;
    std::thread worker([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        s.wake(CommandEvent);
    });
    while (!done)
        s.sendRound();
    worker.join();
    s.polling = false;
    if (failure)
        std::rethrow_exception(failure);
}

void HuxServer::doMount(std::shared_ptr<IHuxController> controller)
{
    if (!controller)
        return;
    std::lock_guard<std::mutex> lock(m_controllersMutex);
    m_controllers[controller->resourceName()] = std::move(controller);
}

void HuxServer::doUnmount(std::shared_ptr<IHuxController> controller)
{
    if (!controller)
        return;
    std::lock_guard<std::mutex> lock(m_controllersMutex);
    m_controllers.erase(controller->resourceName());
}

void HuxServer::doDispatch(const std::shared_ptr<HuxRequest>& request)
{
    {
        std::lock_guard<std::mutex> lock(m_state->peersMutex);
        m_state->peers.insert(request->identity);
    }
    std::shared_ptr<IHuxController> controller;
    {
        std::lock_guard<std::mutex> lock(m_controllersMutex);
        const auto it = m_controllers.find(request->resource);
        if (it != m_controllers.end())
            controller = it->second;
    }
    if (!controller)
        return;
    controller->handleRequest(std::weak_ptr<IHuxReplier>(weak_from_this()), request);
}

void HuxServer::doControl(const std::shared_ptr<HuxControlMessage>& message)
{
    switch (message->kind) {
    case HuxControlPing: {
        std::lock_guard<std::mutex> lock(m_state->peersMutex);
        m_state->peers.insert(message->identity);
        break;
    }
    case HuxControlVersion: {
        auto answer = std::make_shared<HuxControlMessage>();
        answer->identity = message->identity;
        answer->kind = HuxControlVersion;
        answer->text = VersionText;
        m_state->enqueue(CommandControl, std::move(answer));
        break;
    }
    default:
        break;
    }
}

void HuxServer::run(std::shared_ptr<State> state, std::weak_ptr<HuxServer> self, std::promise<void> ready)
{
    State& s = *state;
    s.serverThread = std::this_thread::get_id();

    zmq::socket_t router;
    zmq::socket_t pull;
    try {
        router = zmq::socket_t(s.context, zmq::socket_type::router);
        pull = zmq::socket_t(s.context, zmq::socket_type::pull);
        router.set(zmq::sockopt::sndhwm, 0);
        router.set(zmq::sockopt::rcvhwm, 0);
        // A send to a peer that has gone fails (EHOSTUNREACH) instead of vanishing silently.
        router.set(zmq::sockopt::router_mandatory, true);
        router.bind(s.bindEndpoint);
        router.set(zmq::sockopt::linger, 0);
        s.endpoint = clientEndpoint(router.get(zmq::sockopt::last_endpoint));
        pull.bind(ControlEndpoint);
        pull.set(zmq::sockopt::linger, 0);
        s.controlEndpoint = pull.get(zmq::sockopt::last_endpoint);
        std::lock_guard<std::mutex> lock(s.wakeMutex);
        if (s.wakeConnected) // still connected to the control socket of an earlier run
            s.wakeSocket = zmq::socket_t(s.context, zmq::socket_type::push);
        s.wakeSocket.set(zmq::sockopt::linger, 0);
        s.wakeSocket.set(zmq::sockopt::sndbuf, 1000000);
        s.wakeSocket.connect(s.controlEndpoint);
        s.wakeConnected = true;
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    s.stopped = false;
    ready.set_value();

    // What a peer can make the server log again and again is written a few times a second at most.
    common::log::RepeatLimiter limiter;

    // What is left of a message that cannot be used must not be misread as the next one.
    const auto dropRest = [&router, &limiter](const char* why) {
        const std::size_t dropped = discardRemainingFrames(router);
        QB_LOG_LIMITED(limiter, std::string("malformed: ") + why, ERROR)
            << "Bad request. Dropped a malformed message (" << why << "), " << dropped << " further frames discarded";
    };

    // A peer whose connection has gone cannot be reached any more (the ROUTER says so on the
    // first frame, before anything is sent): it is forgotten, so it gets no further events.
    const auto reached = [&s](const std::string& identity, const auto& send) {
        try {
            send();
            return true;
        } catch (const zmq::error_t& e) {
            if (e.num() != EHOSTUNREACH)
                throw;
        }
        s.markGone(identity);
        std::lock_guard<std::mutex> lock(s.peersMutex);
        s.peers.erase(identity);
        return false;
    };

    const auto answerError = [&](const std::shared_ptr<HuxRequest>& request, const auto& error) {
        try {
            reached(request->identity, [&] { sendException(router, request, error); });
        } catch (const std::exception& sendError) {
            QB_LOG_LIMITED(limiter, std::string("error response: ") + sendError.what(), ERROR)
                << "Couldn't send an error response: " << sendError.what();
        }
    };

    // A request of a peer that has gone is dropped; one beyond what a peer may have in progress
    // is answered 503. Otherwise the request counts as in flight for as long as it is kept.
    const auto admit = [&](const std::shared_ptr<HuxRequest>& request) {
        s.sweepPeerStates();
        auto& peer = s.peerStates[request->identity];
        if (!peer)
            peer = std::make_shared<HuxPeerState>();
        if (peer->gone) {
            QB_LOG_LIMITED(limiter, "peer gone", INFO)
                << "Dropped a request on " << request->resource << ": its peer has gone";
            return false;
        }
        if (peer->inFlight >= HuxServer::kMaxInFlightPerPeer) {
            QB_LOG_LIMITED(limiter, "too many in flight", WARNING)
                << "Refused a request on " << request->resource << ": its peer has "
                << HuxServer::kMaxInFlightPerPeer << " requests in progress";
            answerError(request, HuxNetworkException(common::HuxStatus::SERVICE_UNAVAILABLE,
                                                     "Too many requests in progress"));
            return false;
        }
        ++peer->inFlight;
        request->peerState = peer;
        request->inFlight = std::shared_ptr<const void>(nullptr, [peer](const void*) { --peer->inFlight; });
        return true;
    };

    const auto serveRequest = [&](const std::shared_ptr<HuxRequest>& request) {
        const auto server = self.lock();
        if (!server || !admit(request))
            return;
        try {
            server->dispatch(request);
        } catch (const HuxNetworkException& e) {
            QB_LOG_LIMITED(limiter, "status " + std::to_string(static_cast<int>(e.status())) + ": " + e.what(), ERROR)
                << "Handling request ended up in an HuxNetworkException: Status " << static_cast<int>(e.status())
                << ", Message " << e.what();
            answerError(request, e);
        } catch (const std::exception& e) {
            QB_LOG_LIMITED(limiter, std::string("exception: ") + e.what(), ERROR)
                << "Handling request ended up in an std::exception: Message " << e.what();
            answerError(request, e);
        } catch (...) {
            QB_LOG_LIMITED(limiter, "unknown exception", ERROR) << "Handling request ended up in an unknown exception";
        }
    };

    const auto serveControl = [&](const std::shared_ptr<HuxControlMessage>& message) {
        const auto server = self.lock();
        if (!server)
            return;
        try {
            server->control(message);
        } catch (...) {
            QB_LOG_LIMITED(limiter, "control exception", ERROR)
                << "Handling control request ended up in an unknown exception";
        }
    };

    const auto readMessage = [&]() {
        std::shared_ptr<HuxMessage> header;
        std::shared_ptr<HuxRequest> request;
        std::shared_ptr<HuxControlMessage> control;
        try {
            header = readHeader(router, true);
            if (header->type == HuxTypeRequest)
                request = readRequest(router);
            else if (header->type == HuxTypeControl)
                control = readControlMessage(router);
        } catch (const std::exception& e) {
            dropRest(e.what());
            return;
        }
        if (request) {
            request->identity = header->identity;
            request->version = header->version;
            request->type = header->type;
            serveRequest(request);
        } else if (control) {
            control->identity = header->identity;
            control->version = header->version;
            control->type = header->type;
            serveControl(control);
        } else {
            // One kind for every unknown type: a peer cycling through the numbers is one flood.
            QB_LOG_LIMITED(limiter, "unknown type", ERROR)
                << "Bad request. Unknown message type " << static_cast<int>(header->type);
            discardRemainingFrames(router);
        }
    };

    const auto sendEntry = [&](const State::Entry& entry) {
        try {
            switch (entry.command) {
            case CommandResponse: {
                const auto response = std::static_pointer_cast<HuxResponse>(entry.message);
                reached(response->identity, [&] { sendResponse(router, response); });
                break;
            }
            case CommandEvent: {
                const auto event = std::static_pointer_cast<HuxEvent>(entry.message);
                std::vector<std::string> gone;
                std::lock_guard<std::mutex> lock(s.peersMutex);
                for (const auto& peer : s.peers) {
                    try {
                        sendEvent(router, event, peer);
                    } catch (const zmq::error_t& e) {
                        if (e.num() != EHOSTUNREACH)
                            throw;
                        gone.push_back(peer);
                    }
                }
                for (const auto& peer : gone) {
                    s.markGone(peer);
                    s.peers.erase(peer);
                }
                break;
            }
            case CommandControl: {
                const auto message = std::static_pointer_cast<HuxControlMessage>(entry.message);
                reached(message->identity, [&] { sendControlMessage(router, message); });
                break;
            }
            case CommandQuit:
                s.stopped = true;
                break;
            default:
                break;
            }
        } catch (const std::exception& e) {
            QB_LOG_LIMITED(limiter, std::string("send: ") + e.what(), ERROR)
                << "Couldn't send a queued message: " << e.what();
        }
    };

    // Also what was queued meanwhile: the quit command's pass still drains the queue.
    const auto sendQueued = [&]() {
        State::Entry entry;
        while (s.takeOldest(entry))
            sendEntry(entry);
        // Once the handler's answer has gone out too.
        if (!s.polling)
            s.sent.clear();
    };

    const auto warn = [&limiter](const std::string& text) { QB_LOG_LIMITED(limiter, text, WARNING) << text; };
    s.sendRound = [&s, &pull, &sendEntry, &warn] {
        zmq::pollitem_t item{pull.handle(), 0, ZMQ_POLLIN, 0};
        try {
            zmq::poll(&item, 1, std::chrono::milliseconds(2));
            zmq::message_t command;
            if (item.revents & ZMQ_POLLIN)
                while (receiveRetrying(pull, command, zmq::recv_flags::dontwait)) {
                }
        } catch (const zmq::error_t& e) {
            if (e.num() != EINTR)
                warn(std::string("Couldn't read the control socket: ") + e.what());
        }
        const std::size_t from = s.sent.size();
        s.takeAll(s.sent);
        for (std::size_t i = from; i < s.sent.size(); ++i)
            sendEntry(s.sent[i]);
    };
    // Every wake-up byte that is waiting stands for the same thing: drain the queue, which each
    // round does anyway.
    runPollLoop(router, pull, PollPeriod, s.stopped, warn, readMessage, [](const zmq::message_t&) {}, sendQueued);
    s.sendRound = nullptr;
    closePollSockets(router, pull, s.controlEndpoint, warn);
    QB_LOG_SUPPRESSED(limiter, ERROR);
    s.serverThread = std::thread::id();
}

} // namespace quibel::server
