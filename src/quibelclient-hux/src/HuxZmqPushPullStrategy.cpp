/*
 * Sends requests and receives events on two separate threads. The sending thread runs from
 * construction to destruction and takes requests from a locked queue: those without a uuid go out
 * on a PUSH socket, the others on a REQ socket whose reply is read before the next request is
 * taken. The receiving thread exists between start() and stop() and polls a SUB socket together
 * with an inproc socket that wakes it. Callbacks run on these threads. start(), stop() and the
 * destructor share the stop socket without a lock, so calls to them must not overlap.
 */
#include <quibelclient-hux/HuxZmqPushPullStrategy.h>

#include <quibelclient-hux/HuxCodec.h>

#include "HuxTransport.h"

#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>


namespace quibel::client {

using common::HuxProtocolVersion;

namespace {

// Milliseconds a send may block on a full queue before it fails and its request is dropped.
constexpr int sendTimeoutMs = 100;
// Milliseconds a closed socket may still spend delivering what it holds, which bounds the wait
// when the context ends.
constexpr int lingerMs = 100;
// Where stop() wakes the receiving thread; the name is this strategy's own context's.
constexpr const char* stopEndpoint = "inproc://huxclient-receiving-stop";

// ETERM means the context was shut down: both loops take it as their signal to end, not as an
// error to log.
bool isTermination(const zmq::error_t& e)
{
    return e.num() == ETERM;
}

} // namespace

// Returns once the sending thread has made its sockets; if that fails, for instance on a malformed
// endpoint, the error is thrown from here. The wait also matters because the thread refers to the
// local promise.
HuxZmqPushPullStrategy::HuxZmqPushPullStrategy(const QString& pushEndpoint, const QString& requestEndpoint,
                                               const QString& subscribeEndpoint)
    : m_context(1)
    , m_pushEndpoint(pushEndpoint)
    , m_requestEndpoint(requestEndpoint)
    , m_subscribeEndpoint(subscribeEndpoint)
    , m_logLimiter(std::make_unique<common::log::RepeatLimiter>())
{
    m_sending = true;
    std::promise<void> ready;
    std::future<void> readyFuture = ready.get_future();
    m_sendingThread = std::async(std::launch::async, [this, &ready] { sendLoop(ready); });
    readyFuture.get();
}

HuxZmqPushPullStrategy::~HuxZmqPushPullStrategy()
{
    m_receiving = false;
    {
        // Changed under the lock so the sending thread can't miss it between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> guard(m_lock);
        m_sending = false;
    }
    m_requestQueued.notify_all();
    // A context can't end while one of its sockets is open; the threads close their own as they
    // finish.
    if (m_stopSocket)
        m_stopSocket->close();
    // Wakes every blocked socket call (a reply waited for, a full send queue) with ETERM.
    m_context.shutdown();
    for (std::future<void>* thread : {&m_receivingThread, &m_sendingThread}) {
        if (!thread->valid())
            continue;
        try {
            thread->get();
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "Transport thread ended on an error: " << e.what();
        }
    }
    QB_LOG_SUPPRESSED(*m_logLimiter, WARNING);
}

// Only queues the request, so it works without start(). A reply arrives later through the response
// callback, on the sending thread.
void HuxZmqPushPullStrategy::send(QSharedPointer<HuxRequest> request)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(std::move(request));
    }
    m_requestQueued.notify_one();
}

void HuxZmqPushPullStrategy::onReceiveResponse(ResponseCallback callback)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_responseCallback = std::move(callback);
}

void HuxZmqPushPullStrategy::onReceiveEvent(EventCallback callback)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_eventCallback = std::move(callback);
}

// Hands out a copy, so the callback runs without the lock and may itself set a new callback
// without a deadlock.
IHuxClientStrategy::ResponseCallback HuxZmqPushPullStrategy::responseCallback()
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    return m_responseCallback;
}

IHuxClientStrategy::EventCallback HuxZmqPushPullStrategy::eventCallback()
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    return m_eventCallback;
}

void HuxZmqPushPullStrategy::start()
{
    if (m_receiving)
        return;
    // Two receiving loops must never run at once: let a stopped one finish first.
    if (m_receivingThread.valid()) {
        try {
            // stop() doesn't wait for its thread, so this may block until the old loop has woken
            // and unbound its endpoint.
            m_receivingThread.get();
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "Receiving thread ended on an error: " << e.what();
        }
    }
    if (m_stopSocket)
        m_stopSocket->close();
    m_stopSocket = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::push);
    m_stopSocket->set(zmq::sockopt::linger, 0);
    m_stopSocket->connect(stopEndpoint); // queued until the thread binds
    m_receiving = true;
    std::promise<void> ready;
    std::future<void> readyFuture = ready.get_future();
    m_receivingThread = std::async(std::launch::async, [this, &ready] { receiveLoop(ready); });
    try {
        readyFuture.get();
    } catch (...) {
        // Without this reset, the next start() would return at once as if the loop were running.
        m_receiving = false;
        throw;
    }
}

// The flag goes first: if the byte came before it, the loop could wake, still see itself as
// running, and poll again with nothing left to wake it. An event callback may still be running
// when this returns.
void HuxZmqPushPullStrategy::stop()
{
    m_receiving = false;
    if (m_stopSocket) {
        const char quit = 'q';
        (void)m_stopSocket->send(zmq::const_buffer(&quit, 1), zmq::send_flags::dontwait);
    }
}

std::unique_ptr<zmq::socket_t> HuxZmqPushPullStrategy::makeSender(zmq::socket_type type, const QString& endpoint)
{
    auto socket = std::make_unique<zmq::socket_t>(m_context, type);
    socket->connect(endpoint.toStdString());
    socket->set(zmq::sockopt::sndtimeo, sendTimeoutMs);
    socket->set(zmq::sockopt::linger, lingerMs);
    return socket;
}

QSharedPointer<HuxRequest> HuxZmqPushPullStrategy::waitForRequest()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is tested before sleeping too, so a request queued while the thread was busy
    // is found although its notification has passed.
    m_requestQueued.wait(lock, [this] { return !m_requests.empty() || !m_sending; });
    // Comes before the queue is looked at: once the destructor has begun, requests still waiting
    // are dropped. The null result ends sendLoop().
    if (!m_sending)
        return {};
    QSharedPointer<HuxRequest> request = std::move(m_requests.front());
    m_requests.pop_front();
    return request;
}

void HuxZmqPushPullStrategy::sendLoop(std::promise<void>& ready)
{
    std::unique_ptr<zmq::socket_t> push;
    std::unique_ptr<zmq::socket_t> req;
    try {
        push = makeSender(zmq::socket_type::push, m_pushEndpoint);
        req = makeSender(zmq::socket_type::req, m_requestEndpoint);
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    // From here the constructor may return, and its promise must not be touched again.
    ready.set_value();

    while (m_sending) {
        const QSharedPointer<HuxRequest> request = waitForRequest();
        if (!request)
            break;
        // A null uuid means nobody waits for an answer, so the request takes the PUSH socket.
        const bool wantsReply = !request->uuid.isNull();
        bool failed = false;
        try {
            if (!wantsReply) {
                sendRequest(HuxProtocolVersion::V1, *push, request);
            } else {
                sendRequest(HuxProtocolVersion::V1, *req, request);
                readReply(*req, request);
            }
        } catch (const zmq::error_t& e) {
            if (isTermination(e))
                break;
            QB_LOG_LIMITED(*m_logLimiter, std::string("send: ") + e.what(), WARNING)
                << "Sending a request failed, request dropped: " << e.what();
            failed = true;
        } catch (const HuxNetworkException& e) {
            QB_LOG_LIMITED(*m_logLimiter, std::string("send: ") + e.what(), WARNING)
                << "Sending a request failed, request dropped: " << e.what();
            failed = true;
        }
        if (!failed)
            continue;
        // A failed send may leave an unfinished message (or a REQ socket waiting for a reply that
        // will not come); a fresh socket drops it, so the next request starts cleanly.
        try {
            // Only the socket that failed is renewed; messages queued on the other one are left
            // alone.
            if (wantsReply) {
                req->close();
                req = makeSender(zmq::socket_type::req, m_requestEndpoint);
            } else {
                push->close();
                push = makeSender(zmq::socket_type::push, m_pushEndpoint);
            }
        } catch (const zmq::error_t& e) {
            if (!isTermination(e))
                QB_LOG_ERROR << "Renewing a socket failed, sending ends: " << e.what();
            break;
        }
    }
    req->close();
    push->close();
}

// Runs directly after the request was sent, so the next reply on the socket belongs to it. Socket
// errors are passed on to sendLoop(), which renews the REQ socket; other errors still lead to a
// callback, with an empty response.
void HuxZmqPushPullStrategy::readReply(zmq::socket_t& req, const QSharedPointer<HuxRequest>& request)
{
    QSharedPointer<HuxResponse> response;
    try {
        response = readResponse(HuxProtocolVersion::V1, req);
        response->uuid = request->uuid; // replies are matched by order only
    } catch (const zmq::error_t&) {
        throw;
    } catch (const std::exception& e) {
        // No uuid: the receiver finds no handler, and the request's handler ends with its time-out.
        QB_LOG_LIMITED(*m_logLimiter, std::string("reply: ") + e.what(), WARNING)
            << "Reading a reply failed: " << e.what();
        response = QSharedPointer<HuxResponse>::create();
    }
    // A REQ socket accepts the next request only after the whole reply has been read.
    skipRest(req);
    if (const ResponseCallback callback = responseCallback())
        callback(response);
}

void HuxZmqPushPullStrategy::receiveLoop(std::promise<void>& ready)
{
    std::unique_ptr<zmq::socket_t> sub;
    std::unique_ptr<zmq::socket_t> stopped;
    try {
        sub = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::sub);
        sub->connect(m_subscribeEndpoint.toStdString());
        sub->set(zmq::sockopt::subscribe, "");
        stopped = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::pull);
        stopped->set(zmq::sockopt::linger, 0);
        stopped->bind(stopEndpoint);
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    ready.set_value();

    while (m_receiving) {
        zmq::pollitem_t items[] = {{sub->handle(), 0, ZMQ_POLLIN, 0}, {stopped->handle(), 0, ZMQ_POLLIN, 0}};
        try {
            // No time-out: stop() and the destructor wake the poll.
            zmq::poll(items, 2, std::chrono::milliseconds(-1));
            if (items[1].revents & ZMQ_POLLIN) {
                zmq::message_t wakeUp;
                (void)receiveRetrying(*stopped, wakeUp, zmq::recv_flags::dontwait);
            }
            // A wake-up byte alone leads back to the loop condition, which ends the loop after
            // stop(). An event that arrived together with the stop is not read.
            if (!m_receiving || !(items[0].revents & ZMQ_POLLIN))
                continue;
            QSharedPointer<HuxEvent> event;
            try {
                event = readEvent(HuxProtocolVersion::V1, *sub);
            } catch (const HuxNetworkException& e) {
                QB_LOG_LIMITED(*m_logLimiter, std::string("event: ") + e.what(), WARNING)
                    << "Reading an event failed: " << e.what();
                // An unreadable event still reaches the callback, as a default-built one.
                event = QSharedPointer<HuxEvent>::create();
            }
            // Frames left over would otherwise be read as the start of the next event.
            skipRest(*sub);
            if (const EventCallback callback = eventCallback())
                callback(event);
        } catch (const zmq::error_t& e) {
            if (isTermination(e))
                break;
            if (e.num() != EINTR) // a signal during the poll: poll again
                throw;
        }
    }
    // Unbound at once, so the next start can bind the name again.
    try {
        stopped->unbind(stopEndpoint);
    } catch (const zmq::error_t& e) {
        if (!isTermination(e)) // a terminated context has nothing left to free
            QB_LOG_WARNING << "Couldn't unbind the receiving thread's stop socket: " << e.what();
    }
    stopped->close();
    sub->close();
}

} // namespace quibel::client
