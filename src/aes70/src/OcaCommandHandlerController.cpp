/*
 * Runs the controller side of OCP.1 over TCP, plain or with TLS-PSK: it opens sessions, sends
 * commands and hands back responses, notifications and connection events. A reader thread per
 * session parses what arrives, wakes synchronous callers directly and queues the rest. Run takes
 * that queue and calls the delegates on its caller's thread, so they never run on a reader thread.
 * One mutex guards the sessions, open calls, queue and delegates, and it is released around
 * delegate calls and thread joins. Initialize must precede Connect, and callbacks, asynchronous
 * timeouts and events need Run to be called again and again.
 */
#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaHostInterfaces.h>
#include <aes70/OcaRoot.h>
#include <aes70/Ocp1Stream.h>

#include "Instances.h"

#include <quibelcommon-log/Log.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>

IAsyncDelegate::~IAsyncDelegate() = default;
IConnectionEstablishedDelegate::~IConnectionEstablishedDelegate() = default;
IConnectionLostDelegate::~IConnectionLostDelegate() = default;
IKeepAliveDelegate::~IKeepAliveDelegate() = default;

using Clock = std::chrono::steady_clock;

namespace {
// The floor for the PDU limit, 65536 bytes. Initialize can raise the limit but never take it below
// this.
constexpr std::size_t kMinimumPduSize = 1u << 16;

// clear alone leaves the bytes in memory, and a plain memset before it could be optimised away,
// which OPENSSL_cleanse prevents.
void wipe(std::vector<OcaUint8>& key)
{
    if (!key.empty())
        OPENSSL_cleanse(key.data(), key.size());
    key.clear();
}

// A connected TCP socket, or -1; the connect itself is bounded by timeout.
int connectTcp(const std::string& host, OcaUint16 port, std::chrono::milliseconds timeout, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.empty() ? "localhost" : host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in order until one connects. The timeout applies to each
    // address anew, so two silent addresses with 5000 ms can take 10 seconds.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // A non-blocking connect normally reports EINPROGRESS, which means that the outcome is
        // still to come and is awaited with poll below.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            error = std::strerror(errno);
            ::close(fd);
            fd = -1;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        int soError = 0;
        socklen_t len = sizeof soError;
        // The socket turns writable when the connect has ended, whether it worked or not; SO_ERROR
        // tells which. If it holds no error, the failure is reported as a timeout.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            error = soError ? std::strerror(soError) : "connect timed out";
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Commands are small, and without this option the kernel could hold one back until earlier
        // data is acknowledged.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}
} // namespace

// Methods ending in Locked expect the caller to hold mutex. sessionLost, handlePdu and
// closeSession must be called without it: the first two take it themselves, and closeSession joins
// a reader that may be waiting for it.
class OcaCommandHandlerController::Impl {
public:
    // The stream lives as long as the session object, so a writer that still holds the
    // session never writes to a closed or reused socket.
    struct Session {
        OcaSessionID id = 0;
        std::string peer; // host:port, for the log
        std::unique_ptr<Ocp1Stream> stream;
        // An eventfd that readerLoop polls next to the socket; closeSession writes to it to end a
        // wait that may have no timeout.
        int wakeFd = -1;
        // In seconds, copied from the controller in Connect. With 0 the reader sends no
        // keep-alives and does not watch for silence.
        OcaUint16 heartbeat = 0;
        std::chrono::milliseconds writeTimeout{5000};
        std::thread reader;
        // stop is a request to the reader, set by closeSession. alive tells whether the session
        // can still be used, and once false it never turns true again.
        std::atomic<bool> stop{false};
        std::atomic<bool> alive{true};

        ~Session()
        {
            if (wakeFd >= 0)
                ::close(wakeFd);
        }
        // Returns false both for a session that is no longer alive and for a failed write. A
        // failed write does not mark the session as lost by itself; that is left to the caller.
        bool send(const std::vector<OcaUint8>& bytes)
        {
            std::string error;
            return alive && stream->Write(bytes, writeTimeout, error);
        }
    };
    // Lives on the stack of SendCommandWithResponse while syncWaits points to it, so that method
    // must remove the entry under the mutex before it returns.
    struct SyncWait {
        OcaSessionID session = 0;
        bool done = false;
        OcaStatus status = OcaStatus::OK;
        OcaMessageParameters parameters;
    };
    // A call that is still unanswered. A response, the deadline or the end of the session turns it
    // into a Completed entry.
    struct AsyncCall {
        OcaSessionID session = 0;
        IAsyncDelegate* delegate = nullptr;
        void* context = nullptr;
        Clock::time_point deadline;
    };
    // The result of an asynchronous call, held until EndSendCommandWithResponse collects it or Run
    // has dealt with its Completion event, whichever comes first.
    struct Completed {
        OcaSessionID session = 0;
        IAsyncDelegate* delegate = nullptr;
        void* context = nullptr;
        OcaStatus status = OcaStatus::OK;
        OcaMessageParameters parameters;
    };
    enum class EventKind { Completion, Notification, Established, Lost, KeepAlive };
    // handle is set only for Completion and notification only for Notification; the other kinds
    // need just the session.
    struct QueuedEvent {
        EventKind kind;
        OcaSessionID session = 0;
        OcaUint32 handle = 0;
        Ocp1Notification notification;
    };

    mutable std::mutex mutex;
    // All synchronous callers share syncCv and each checks its own done flag, hence notify_all.
    // queueCv wakes Run.
    std::condition_variable syncCv;
    std::condition_variable queueCv;
    bool initialized = false;
    // Bounds commands on their way out as well as the PDUs a reader accepts. A reader passes it to
    // its parser once, when it starts.
    std::size_t maxPduSize = kMinimumPduSize;
    std::map<OcaSessionID, std::shared_ptr<Session>> sessions;
    // Handles come from one counter for all sessions, so a handle is in at most one of syncWaits
    // and asyncCalls.
    std::map<OcaUint32, SyncWait*> syncWaits;
    std::map<OcaUint32, AsyncCall> asyncCalls;
    std::map<OcaUint32, Completed> completed;
    std::deque<QueuedEvent> queue;
    std::set<IConnectionEstablishedDelegate*> establishedDelegates;
    std::set<IConnectionLostDelegate*> lostDelegates;
    std::set<IKeepAliveDelegate*> keepAliveDelegates;
    OcaUint32 nextHandle = 1;
    OcaSessionID nextSession = 1;
    OcaUint16 heartbeat = 0;
    std::chrono::milliseconds responseTimeout{5000};

    // Never returns 0, which BeginSendCommandWithResponse writes back after a failed send. After
    // 0xFFFFFFFF the counter wraps to 0, which is skipped, and the next handle is 1.
    OcaUint32 newHandleLocked()
    {
        OcaUint32 h = nextHandle++;
        if (h == 0)
            h = nextHandle++;
        return h;
    }

    // Gives null for an unknown session and for a lost one that still sits in the map. The shared
    // pointer keeps the session valid after the lock is released, even if Disconnect removes it.
    std::shared_ptr<Session> aliveSessionLocked(OcaSessionID id) const
    {
        auto it = sessions.find(id);
        if (it == sessions.end() || !it->second->alive)
            return nullptr;
        return it->second;
    }

    // The delegate is called in the next pass; an End call collects status and parameters.
    void completeLocked(OcaUint32 handle, const AsyncCall& call, OcaStatus status,
                        OcaMessageParameters parameters = {})
    {
        // The asyncCalls entry stays in place, since call usually refers into it; the caller
        // erases it afterwards and wakes Run where that is needed.
        completed[handle] = Completed{call.session, call.delegate, call.context, status, std::move(parameters)};
        queue.push_back({EventKind::Completion, call.session, handle, {}});
    }

    // Every call still open on the session ends with status; asynchronous ones complete in the next pass.
    void failCallsLocked(OcaSessionID id, OcaStatus status)
    {
        // Waiting calls are only marked, because their owner removes the entry. One that is
        // already done keeps the answer it received, even if its caller has not woken up yet.
        for (auto& [handle, wait] : syncWaits) {
            if (wait->session == id && !wait->done) {
                wait->done = true;
                wait->status = status;
            }
        }
        for (auto it = asyncCalls.begin(); it != asyncCalls.end();) {
            if (it->second.session == id) {
                completeLocked(it->first, it->second, status);
                it = asyncCalls.erase(it);
            } else {
                ++it;
            }
        }
        syncCv.notify_all();
        queueCv.notify_all();
    }

    void sessionLost(Session& s, const std::string& why)
    {
        // Only the first caller gets past the exchange, so a loss is reported once. The session
        // stays in the map until Disconnect or Shutdown, because this runs on the reader thread,
        // which cannot join itself.
        if (!s.alive.exchange(false))
            return;
        s.stream->Shutdown();
        QB_AES_LOG(INFO) << "session " << s.id << " to " << s.peer << " lost: " << why;
        std::lock_guard<std::mutex> lock(mutex);
        failCallsLocked(s.id, OcaStatus::ProcessingFailed);
        // Queued after the failed calls, so delegates hear of those completions before
        // ConnectionLost.
        queue.push_back({EventKind::Lost, s.id, 0, {}});
        queueCv.notify_all();
    }

    void handlePdu(Session& s, Ocp1Pdu& pdu)
    {
        switch (pdu.type) {
        case Ocp1MessageType::Response: {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& r : pdu.responses) {
                OcaMessageParameters params(r.parameters.count, std::move(r.parameters.bytes));
                // The session has to match as well as the handle; otherwise one device could
                // answer a call made to another.
                if (auto w = syncWaits.find(r.handle); w != syncWaits.end() && w->second->session == s.id) {
                    w->second->done = true;
                    w->second->status = r.status;
                    w->second->parameters = std::move(params);
                    syncCv.notify_all();
                } else if (auto a = asyncCalls.find(r.handle); a != asyncCalls.end() && a->second.session == s.id) {
                    completeLocked(r.handle, a->second, r.status, std::move(params));
                    asyncCalls.erase(a);
                    queueCv.notify_all();
                }
                // Anything else answers a call that already timed out.
            }
            break;
        }
        case Ocp1MessageType::Notification: {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& n : pdu.notifications)
                queue.push_back({EventKind::Notification, s.id, 0, std::move(n)});
            queueCv.notify_all();
            break;
        }
        case Ocp1MessageType::KeepAlive: {
            // The event only serves the delegates. The silence check relies on lastReceived, which
            // drain updates for any data.
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back({EventKind::KeepAlive, s.id, 0, {}});
            queueCv.notify_all();
            break;
        }
        case Ocp1MessageType::CommandResponseRequired: {
            // The controller node exposes no objects to devices.
            std::vector<Ocp1Response> responses;
            for (const auto& c : pdu.commands)
                responses.push_back({c.handle, OcaStatus::BadONo, {}});
            s.send(EncodeResponsePdu(responses));
            break;
        }
        // These commands ask for no response, so they are dropped without an answer.
        case Ocp1MessageType::Command:
            break;
        }
    }

    // Everything that has arrived, through the parser; false when the session ended.
    bool drain(Session& s, Ocp1PduParser& parser, std::vector<OcaUint8>& buffer, Clock::time_point& lastReceived)
    {
        // Reading goes on until WouldBlock because poll sees only the socket: bytes already held
        // inside the TLS layer would not wake the reader again.
        for (;;) {
            std::size_t got = 0;
            std::string error;
            switch (s.stream->Read(buffer.data(), buffer.size(), got, error)) {
            case Ocp1Stream::ReadResult::WouldBlock:
                return true;
            case Ocp1Stream::ReadResult::Closed:
                sessionLost(s, "closed by the device");
                return false;
            case Ocp1Stream::ReadResult::Failed:
                sessionLost(s, error);
                return false;
            case Ocp1Stream::ReadResult::Data:
                break;
            }
            // Any bytes count as a sign of life, even part of a PDU.
            lastReceived = Clock::now();
            parser.Feed(buffer.data(), got);
            Ocp1Pdu pdu;
            // One read may bring several PDUs or only a piece of one. The parser belongs to
            // readerLoop and outlives this call, so a piece can be completed by a later read.
            for (;;) {
                const auto result = parser.Next(pdu);
                if (result == Ocp1PduParser::Result::NeedMore)
                    break;
                if (result == Ocp1PduParser::Result::Error) {
                    QB_AES_LOG(WARNING) << "session " << s.id << " to " << s.peer << ": malformed PDU ("
                                        << parser.error() << ")";
                    sessionLost(s, "malformed PDU");
                    return false;
                }
                handlePdu(s, pdu);
            }
        }
    }

    // Body of the session's thread. The shared pointer is taken by value so that the session
    // outlives the loop. It ends when stop is set or after sessionLost has reported the reason.
    void readerLoop(std::shared_ptr<Session> s)
    {
        Ocp1PduParser parser(maxPduSize);
        std::vector<OcaUint8> buffer(1u << 16);
        const auto heartbeatTime = std::chrono::seconds(s->heartbeat);
        auto lastReceived = Clock::now();
        auto nextKeepAlive = Clock::now() + heartbeatTime;
        // The handshake may have brought the device's first bytes along.
        if (!drain(*s, parser, buffer, lastReceived))
            return;
        while (!s->stop) {
            int timeoutMs = -1;
            if (s->heartbeat) {
                // With a heartbeat of 2 s and the last bytes at second 10, the loss is due at
                // second 16. If the next keep-alive is due at 12, poll sleeps until then.
                const auto lossAt = lastReceived + 3 * heartbeatTime;
                const auto next = std::min(lossAt, nextKeepAlive);
                // The cast cuts off fractions, so without the extra millisecond a remainder of 0.4
                // ms would become 0 and the loop would spin. The lower bound of 0 matters because
                // poll takes a negative timeout as endless.
                timeoutMs = static_cast<int>(
                    std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1));
            }
            pollfd fds[2] = {{s->stream->Fd(), POLLIN, 0}, {s->wakeFd, POLLIN, 0}};
            const int rc = ::poll(fds, 2, timeoutMs);
            // A close requested by this side leaves here without sessionLost, so no Lost event is
            // queued for it.
            if (s->stop)
                break;
            if (rc < 0 && errno != EINTR) {
                sessionLost(*s, std::strerror(errno));
                return;
            }
            // Hang-ups and errors go through drain too, so that Read delivers any remaining data
            // and then names the reason. This comes before the silence check, which then sees the
            // newest lastReceived.
            if (rc > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !drain(*s, parser, buffer, lastReceived))
                return;
            if (s->heartbeat) {
                const auto now = Clock::now();
                if (now - lastReceived > 3 * heartbeatTime) {
                    sessionLost(*s, "no traffic for three heartbeats");
                    return;
                }
                if (now >= nextKeepAlive) {
                    if (!s->send(EncodeKeepAlivePdu(s->heartbeat))) {
                        sessionLost(*s, "keep-alive could not be sent");
                        return;
                    }
                    // Counted from now and not from the planned time, so a delayed reader does not
                    // send several keep-alives in a row.
                    nextKeepAlive = now + heartbeatTime;
                }
            }
        }
    }

    void closeSession(const std::shared_ptr<Session>& s)
    {
        // stop is set before the wake-up so that the woken reader sees it. The eventfd stays
        // readable, so a reader that is not in poll yet returns from its next one at once.
        // Delegates run on Run's thread and not on the reader, so one of them may call Disconnect
        // without the thread joining itself.
        s->stop = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(s->wakeFd, &one, sizeof one);
        if (s->reader.joinable())
            s->reader.join();
        // Done after the join, when the reader no longer uses the stream. Calls that still hold
        // the session now fail in send.
        s->alive = false;
        s->stream->Shutdown();
    }
};

OcaCommandHandlerController::OcaCommandHandlerController() : m_impl(std::make_unique<Impl>()) {}

// The readers use m_impl through this object, so they must be joined before it goes.
OcaCommandHandlerController::~OcaCommandHandlerController() { Shutdown(); }

OcaCommandHandlerController& OcaCommandHandlerController::GetInstance()
{
    return aes70::detail::instanceOf<OcaCommandHandlerController>([] { return new OcaCommandHandlerController(); });
}

void OcaCommandHandlerController::FreeInstance() { aes70::detail::freeInstanceOf<OcaCommandHandlerController>(); }

bool OcaCommandHandlerController::Initialize(OcaUint32 bufferSize)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // The limit only grows: 1000 gives 65536, a later 200000 gives 200000, and another 1000 leaves
    // it there.
    m_impl->maxPduSize = std::max<std::size_t>({m_impl->maxPduSize, bufferSize, kMinimumPduSize});
    m_impl->initialized = true;
    return true;
}

bool OcaCommandHandlerController::IsInitialized() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->initialized;
}

void OcaCommandHandlerController::Shutdown()
{
    std::map<OcaSessionID, std::shared_ptr<Impl::Session>> sessions;
    {
        // Taking the whole map out under the lock lets the readers be joined without it and keeps
        // Disconnect from closing the same session. Clearing initialized makes a Connect that is
        // still under way give up at its second check.
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->initialized = false;
        sessions.swap(m_impl->sessions);
    }
    for (auto& [id, s] : sessions) {
        m_impl->closeSession(s);
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->failCallsLocked(id, OcaStatus::ProcessingFailed);
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Synchronous callers have been woken with ProcessingFailed, but the completions of
    // asynchronous calls are dropped here: their delegates are not called, and an End call gets
    // InvalidRequest. Registered delegates and settings stay.
    m_impl->queue.clear();
    m_impl->completed.clear();
}

void OcaCommandHandlerController::Run(OcaUint32 timeoutMs)
{
    Impl& d = *m_impl;
    std::deque<Impl::QueuedEvent> work;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        auto nextDeadline = [&] {
            auto earliest = Clock::time_point::max();
            for (const auto& [h, call] : d.asyncCalls)
                earliest = std::min(earliest, call.deadline);
            return earliest;
        };
        // The wait also ends at the earliest call deadline. With timeoutMs 1000 and a call that
        // expires in 300 ms, it ends after 300 ms and the call completes with Timeout in this same
        // pass.
        const auto until = std::min(Clock::now() + std::chrono::milliseconds(timeoutMs), nextDeadline());
        d.queueCv.wait_until(lock, until, [&] { return !d.queue.empty(); });
        const auto now = Clock::now();
        for (auto it = d.asyncCalls.begin(); it != d.asyncCalls.end();) {
            if (it->second.deadline <= now) {
                d.completeLocked(it->first, it->second, OcaStatus::Timeout);
                it = d.asyncCalls.erase(it);
            } else {
                ++it;
            }
        }
        // The events are handled from a private queue without the lock, and those that arrive
        // meanwhile wait for the next pass. A callback may therefore send a synchronous command,
        // as its answer comes through the reader and not through Run.
        work.swap(d.queue);
    }
    for (auto& e : work) {
        switch (e.kind) {
        case Impl::EventKind::Completion: {
            IAsyncDelegate* delegate = nullptr;
            void* context = nullptr;
            {
                std::lock_guard<std::mutex> lock(d.mutex);
                auto it = d.completed.find(e.handle);
                // The result was already collected by an End call, or the send failed and the call
                // was withdrawn, so there is nothing to report.
                if (it == d.completed.end())
                    break;
                delegate = it->second.delegate;
                context = it->second.context;
            }
            // Called without the lock so that the delegate can call EndSendCommandWithResponse. A
            // caller without a delegate has to collect the result before Run gets here, as it is
            // erased right after.
            if (delegate)
                delegate->CommandCallback(e.handle, context);
            std::lock_guard<std::mutex> lock(d.mutex);
            d.completed.erase(e.handle); // not collected by an End call
            break;
        }
        case Impl::EventKind::Notification:
            if (!OcaBlock::GetRootBlock().Deliver(e.session, e.notification))
                QB_AES_LOG(DEBUG) << "notification for unknown local object " << e.notification.targetONo;
            break;
        case Impl::EventKind::Established:
        case Impl::EventKind::Lost:
        case Impl::EventKind::KeepAlive: {
            std::unique_lock<std::mutex> lock(d.mutex);
            // Copies, re-checked before each call: a delegate may unregister itself meanwhile.
            auto callEach = [&lock](const auto& registered, auto call) {
                // registered refers to the live set and delegates is the copy. A delegate removed
                // by an earlier callback is skipped, and one added meanwhile is not called for
                // this event.
                const auto delegates = registered;
                for (auto* x : delegates) {
                    if (!registered.count(x))
                        continue;
                    lock.unlock();
                    call(x);
                    lock.lock();
                }
            };
            if (e.kind == Impl::EventKind::Established)
                callEach(d.establishedDelegates, [&](auto* x) { x->ConnectionEstablished(e.session); });
            else if (e.kind == Impl::EventKind::Lost)
                callEach(d.lostDelegates, [&](auto* x) { x->ConnectionLost(e.session); });
            else
                callEach(d.keepAliveDelegates, [&](auto* x) { x->KeepAliveReceived(e.session); });
            break;
        }
        }
    }
}

// Returns 0 on every failure, a value no session gets as its id. Resolving, connecting and the
// handshake may block, so they run without the lock, and the session becomes visible to other
// methods only at the end.
OcaSessionID OcaCommandHandlerController::Connect(OcaONo, const Ocp1ConnectParameters& parameters)
{
    Impl& d = *m_impl;
    std::chrono::milliseconds timeout;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.initialized) {
            QB_AES_LOG(WARNING) << "connect to " << parameters.hostName << " refused: controller not initialised";
            return 0;
        }
        timeout = d.responseTimeout;
    }
    if (parameters.protocol != 0) {
        QB_AES_LOG(WARNING) << "connect to " << parameters.hostName << ": only OCP.1 over TCP is supported";
        return 0;
    }
    const std::string peer = parameters.hostName + ":" + std::to_string(parameters.port);
    std::vector<OcaUint8> key;
    // The key is looked up before any connection is made. Without one the connect is refused and
    // never falls back to a plain stream.
    if (parameters.secure &&
        (parameters.identity.empty() ||
         !OcfHostInterface::GetInstance().GetConfiguration().CopyPreSharedKey(parameters.identity, key))) {
        QB_AES_LOG(WARNING) << "secure connect to " << peer << " refused: no pre-shared key for the identity \""
                            << parameters.identity << "\"";
        return 0;
    }
    std::string error;
    const int fd = connectTcp(parameters.hostName, parameters.port, timeout, error);
    if (fd < 0) {
        wipe(key);
        QB_AES_LOG(INFO) << "connect to " << peer << " failed: " << error;
        return 0;
    }
    auto s = std::make_shared<Impl::Session>();
    s->peer = peer;
    s->writeTimeout = timeout;
    // From here on the socket is left to the stream, and no later path in this method closes fd.
    s->stream = parameters.secure ? Ocp1Stream::TlsPsk(fd, Ocp1Stream::Role::Controller, parameters.identity, key)
                                  : Ocp1Stream::Plain(fd);
    // Wiped before the handshake, so the stream must have its own copy of the key by then.
    wipe(key);
    if (!s->stream->Handshake(timeout, error)) {
        QB_AES_LOG(WARNING) << "secure connect to " << peer << " failed in the TLS handshake: " << error;
        return 0;
    }
    s->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Shutdown may have run while the lock was free, and it could not have found this session
        // to close it.
        if (!d.initialized)
            return 0;
        OcaSessionID id = d.nextSession;
        // Skips 0 and ids still in the map, which includes lost sessions not yet disconnected. If
        // the counter has wrapped to 0 and session 1 is open, the new id is 2.
        while (id == 0 || d.sessions.count(id))
            ++id;
        d.nextSession = static_cast<OcaSessionID>(id + 1);
        s->id = id;
        s->heartbeat = d.heartbeat;
        // The first keep-alive tells the device the heartbeat it must keep, before anything the
        // reader may answer.
        if (s->heartbeat)
            s->send(EncodeKeepAlivePdu(s->heartbeat));
        // The reader starts as the session is entered: a Shutdown or Disconnect that finds the
        // session always finds its reader to join.
        s->reader = std::thread([this, s] { m_impl->readerLoop(s); });
        d.sessions[id] = s;
        // The reader already runs but needs this mutex to queue anything, so Established always
        // comes before the session's other events.
        d.queue.push_back({Impl::EventKind::Established, id, 0, {}});
        d.queueCv.notify_all();
    }
    return s->id;
}

bool OcaCommandHandlerController::Disconnect(OcaSessionID session)
{
    std::shared_ptr<Impl::Session> s;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        auto it = m_impl->sessions.find(session);
        if (it == m_impl->sessions.end())
            return false;
        s = it->second;
        // Removed under the lock before closing, so a second Disconnect returns false and the
        // reader is joined once. A lost session is still found here and cleaned up the same way.
        m_impl->sessions.erase(it);
    }
    m_impl->closeSession(s);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Done after the join, when no more answers can come in. Asynchronous calls report
    // ProcessingFailed in the next Run, and no ConnectionLost follows.
    m_impl->failCallsLocked(session, OcaStatus::ProcessingFailed);
    return true;
}

bool OcaCommandHandlerController::IsConnected(OcaSessionID session) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->aliveSessionLocked(session) != nullptr;
}

// In seconds, with 0 turning keep-alives off. Sessions copy the value in Connect, so open ones
// keep theirs.
void OcaCommandHandlerController::SetHeartbeatTime(OcaUint16 seconds)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->heartbeat = seconds;
}

OcaUint16 OcaCommandHandlerController::GetHeartbeatTime() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->heartbeat;
}

// Also bounds the TCP connect, the handshake and writes. Open sessions keep the write timeout they
// copied in Connect, while the wait for a response uses the new value from the next command on.
void OcaCommandHandlerController::SetResponseTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->responseTimeout = timeout;
}

// Register returns false for null and for a delegate that is already there; Unregister returns
// true only if it was there. The sets hold bare pointers, so the caller keeps a delegate alive
// while it is registered.
#define AES70_DELEGATE_REGISTRATION(Kind, Type, member)                                            \
    bool OcaCommandHandlerController::Register##Kind##Delegate(Type* d)                            \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(m_impl->mutex);                                           \
        return d && m_impl->member.insert(d).second;                                               \
    }                                                                                              \
    bool OcaCommandHandlerController::Unregister##Kind##Delegate(Type* d)                          \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(m_impl->mutex);                                           \
        return m_impl->member.erase(d) == 1;                                                       \
    }
AES70_DELEGATE_REGISTRATION(ConnectionEstablished, IConnectionEstablishedDelegate, establishedDelegates)
AES70_DELEGATE_REGISTRATION(ConnectionLost, IConnectionLostDelegate, lostDelegates)
AES70_DELEGATE_REGISTRATION(KeepAlive, IKeepAliveDelegate, keepAliveDelegates)
#undef AES70_DELEGATE_REGISTRATION

OcaStatus OcaCommandHandlerController::SendCommandWithResponse(OcaSessionID session, OcaONo target,
                                                               const OcaMethodID& method,
                                                               const OcaMessageParameters& in,
                                                               OcaMessageParameters& out)
{
    Impl& d = *m_impl;
    Impl::SyncWait wait;
    wait.session = session;
    std::shared_ptr<Impl::Session> s;
    OcaUint32 handle = 0;
    std::chrono::milliseconds timeout;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        s = d.aliveSessionLocked(session);
        if (!s)
            return OcaStatus::ProcessingFailed;
        handle = d.newHandleLocked();
        // Entered before the command is sent, since the answer may arrive before send returns.
        // Every exit below has to erase it again, because it points to a local variable.
        d.syncWaits[handle] = &wait;
        timeout = d.responseTimeout;
    }
    const auto pdu = EncodeCommandPdu({{handle, target, method, {in.GetParameterCount(), in.GetBytes()}}}, true);
    std::unique_lock<std::mutex> lock(d.mutex);
    if (pdu.size() > d.maxPduSize) {
        d.syncWaits.erase(handle);
        return OcaStatus::BufferOverflow;
    }
    // The write may block up to the session's write timeout, and the reader needs the mutex
    // meanwhile to deliver answers.
    lock.unlock();
    if (!s->send(pdu)) {
        lock.lock();
        d.syncWaits.erase(handle);
        return OcaStatus::ProcessingFailed;
    }
    lock.lock();
    // The timeout starts after the write, so with 5000 ms for each the call can last about 10
    // seconds. A lost or closed session sets done as well and ends the wait early.
    const bool answered = d.syncCv.wait_for(lock, timeout, [&] { return wait.done; });
    d.syncWaits.erase(handle);
    // out stays untouched and the session stays open; a late answer no longer finds its handle and
    // is ignored.
    if (!answered)
        return OcaStatus::Timeout;
    out = std::move(wait.parameters);
    return wait.status;
}

bool OcaCommandHandlerController::BeginSendCommandWithResponse(OcaSessionID session, OcaONo target,
                                                               const OcaMethodID& method,
                                                               const OcaMessageParameters& in, OcaUint32& handle,
                                                               IAsyncDelegate* delegate, void* context)
{
    Impl& d = *m_impl;
    std::shared_ptr<Impl::Session> s;
    OcaUint32 h = 0;
    std::vector<OcaUint8> pdu;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        s = d.aliveSessionLocked(session);
        if (!s)
            return false;
        h = d.newHandleLocked();
        pdu = EncodeCommandPdu({{h, target, method, {in.GetParameterCount(), in.GetBytes()}}}, true);
        if (pdu.size() > d.maxPduSize)
            return false;
        // handle and the entry are set before the lock is released, because Run may call the
        // delegate on another thread before this method returns. The deadline counts from here, so
        // it includes the time spent writing.
        handle = h;
        d.asyncCalls[h] = Impl::AsyncCall{session, delegate, context, Clock::now() + d.responseTimeout};
    }
    if (s->send(pdu))
        return true;
    std::lock_guard<std::mutex> lock(d.mutex);
    // A loss may already have completed the call; either way it never started.
    d.asyncCalls.erase(h);
    // A Completion event may still be queued; Run finds no entry for it and does not call the
    // delegate.
    d.completed.erase(h);
    handle = 0;
    return false;
}

OcaStatus OcaCommandHandlerController::EndSendCommandWithResponse(OcaSessionID session, OcaUint32 handle,
                                                                  OcaMessageParameters& out)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->completed.find(handle);
    // Does not wait: a call still open, unknown or already collected gives InvalidRequest. A wrong
    // session does too, and leaves the result for the right one.
    if (it == m_impl->completed.end() || it->second.session != session)
        return OcaStatus::InvalidRequest;
    const OcaStatus status = it->second.status;
    out = std::move(it->second.parameters);
    // Each result can be collected once. Run then skips the call's Completion event if it has not
    // reached it yet, so the delegate is not called.
    m_impl->completed.erase(it);
    return status;
}
