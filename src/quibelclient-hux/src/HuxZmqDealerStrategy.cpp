#include <quibelclient-hux/HuxZmqDealerStrategy.h>

#include <quibelclient-hux/HuxCodec.h>

#include "HuxTransport.h"

#include <quibelcommon-log/Log.h>
#include <quibelcommon-log/RepeatLimiter.h>

#include <QDebug>
#include <QUuid>

namespace quibel::client {

using common::HuxProtocolVersion;

namespace {

constexpr const char* controlEndpoint = "inproc://huxclient-control";
constexpr std::chrono::milliseconds idleTimeout{-1};
constexpr quint64 debugPeriod = 1000;
// Long enough for requests sent just before a stop to leave the socket; bounded when no server listens.
constexpr int dealerLingerMs = 200;

} // namespace

HuxZmqDealerStrategy::HuxZmqDealerStrategy(const QString& endpoint)
    : m_context(1)
    , m_controlSocket(m_context, zmq::socket_type::push)
    , m_endpoint(endpoint)
    , m_logLimiter(std::make_unique<common::log::RepeatLimiter>())
{
    setNoLinger(m_controlSocket);
}

HuxZmqDealerStrategy::~HuxZmqDealerStrategy()
{
    // The owner should have stopped us; a running thread would otherwise outlive its sockets' context.
    try {
        stop();
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "Stopping the transport failed: " << e.what();
    }
}

void HuxZmqDealerStrategy::setNoLinger(zmq::socket_t& socket)
{
    socket.set(zmq::sockopt::linger, 0);
}

void HuxZmqDealerStrategy::onReceiveResponse(ResponseCallback callback)
{
    m_responseCallback = std::move(callback);
}

void HuxZmqDealerStrategy::onReceiveEvent(EventCallback callback)
{
    m_eventCallback = std::move(callback);
}

void HuxZmqDealerStrategy::request(QSharedPointer<HuxRequest> request)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(std::move(request));
        m_commands.push_front(m_requestCommand);
    }
    // A wake-up lost to a full pipe is harmless: the bytes still waiting wake the thread, and it
    // works through every queued command before it waits again.
    m_controlSocket.send(zmq::const_buffer(&m_requestCommand, 1), zmq::send_flags::dontwait);
}

void HuxZmqDealerStrategy::start()
{
    if (!m_stopped)
        return;
    if (!m_controlConnected) {
        m_controlSocket.connect(controlEndpoint);
        m_controlConnected = true;
    }
    m_started = std::promise<bool>();
    std::future<bool> ready = m_started.get_future();
    m_thread = std::async(std::launch::async, [this] { run(); });
    ready.get();
}

void HuxZmqDealerStrategy::stop()
{
    if (m_stopped)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(m_quitCommand);
    }
    m_controlSocket.send(zmq::const_buffer(&m_quitCommand, 1), zmq::send_flags::dontwait);
    if (m_thread.valid()) {
        try {
            m_thread.get();
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "Transport thread ended on an error: " << e.what();
        }
    }
}

bool HuxZmqDealerStrategy::requestAvailable()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_commands.empty();
}

char HuxZmqDealerStrategy::getNextRequest()
{
    return takeFront(m_lock, m_commands);
}

QSharedPointer<HuxRequest> HuxZmqDealerStrategy::getNextHuxRequest()
{
    return takeFront(m_lock, m_requests);
}

void HuxZmqDealerStrategy::run()
{
    std::unique_ptr<zmq::socket_t> dealer;
    std::unique_ptr<zmq::socket_t> pull;
    try {
        const QByteArray identity = QUuid::createUuid().toString().toUtf8();
        dealer = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::dealer);
        dealer->set(zmq::sockopt::sndhwm, 0);
        dealer->set(zmq::sockopt::rcvhwm, 0);
        pull = std::make_unique<zmq::socket_t>(m_context, zmq::socket_type::pull);
        dealer->set(zmq::sockopt::routing_id, zmq::buffer(identity.constData(), identity.size()));
        dealer->connect(m_endpoint.toStdString());
        dealer->set(zmq::sockopt::linger, dealerLingerMs);
        pull->bind(controlEndpoint);
        setNoLinger(*pull);
    } catch (...) {
        m_started.set_exception(std::current_exception());
        return;
    }
    m_messageCount = 0;
    m_stopped = false;
    m_started.set_value(true);

    while (!m_stopped) {
        zmq::pollitem_t items[] = {{dealer->handle(), 0, ZMQ_POLLIN, 0}, {pull->handle(), 0, ZMQ_POLLIN, 0}};
        try {
            // Every request and the quit write a wake-up byte: with nothing waiting, the poll
            // needs no time-out; with commands left from a pass it only looks.
            zmq::poll(items, 2, requestAvailable() ? std::chrono::milliseconds(0) : idleTimeout);
        } catch (const zmq::error_t&) {
            continue;
        }
        if (items[0].revents & ZMQ_POLLIN) {
            // Drain everything waiting, so a burst of events never waits behind requests. Each
            // message's first frame is taken without waiting until none is left: asking the
            // socket for its events after each one costs more than reading the message.
            zmq::message_t first;
            while (receiveRetrying(*dealer, first, zmq::recv_flags::dontwait))
                readMessage(*dealer, first);
        }
        const bool commandWaiting = requestAvailable();
        if (items[1].revents & ZMQ_POLLIN) {
            zmq::message_t wakeUp;
            (void)receiveRetrying(*pull, wakeUp, zmq::recv_flags::dontwait);
        }
        if (!commandWaiting)
            continue;
        const char command = getNextRequest();
        if (command == m_requestCommand)
            sendNext(*dealer);
        else if (command == m_quitCommand)
            m_stopped = true;
    }
    pull->close();
    dealer->close();
    QB_LOG_SUPPRESSED(*m_logLimiter, WARNING);
}

void HuxZmqDealerStrategy::readMessage(zmq::socket_t& dealer, const zmq::message_t& first)
{
    ++m_messageCount;
    if (m_messageCount % debugPeriod == 0)
        qDebug() << "MESSAGES: " << m_messageCount;
    // One bad message must not end the transport: skip its rest and go on with the next.
    try {
        const QSharedPointer<HuxMessage> header = readHeaderAfter(first, dealer);
        if (header->type == 2) {
            const QSharedPointer<HuxResponse> response = readResponse(HuxProtocolVersion::V2, dealer);
            response->version = header->version;
            response->type = header->type;
            if (m_responseCallback)
                m_responseCallback(response);
        } else if (header->type == 3) {
            const QSharedPointer<HuxEvent> event = readEvent(HuxProtocolVersion::V2, dealer);
            event->version = header->version;
            event->type = header->type;
            if (m_eventCallback)
                m_eventCallback(event);
        } else {
            QB_LOG_LIMITED(*m_logLimiter, "type " + std::to_string(header->type), WARNING)
                << "Unexpected message type " << int(header->type) << " skipped";
        }
    } catch (const zmq::error_t& e) {
        if (e.num() == ETERM)
            throw;
        QB_LOG_LIMITED(*m_logLimiter, std::string("read: ") + e.what(), WARNING)
            << "Reading a message failed: " << e.what();
    } catch (const std::exception& e) {
        QB_LOG_LIMITED(*m_logLimiter, std::string("read: ") + e.what(), WARNING)
            << "Reading a message failed: " << e.what();
    }
    skipRest(dealer);
}

void HuxZmqDealerStrategy::sendNext(zmq::socket_t& dealer)
{
    const QSharedPointer<HuxRequest> request = getNextHuxRequest();
    if (!request)
        return;
    try {
        sendRequest(HuxProtocolVersion::V2, dealer, request);
    } catch (const zmq::error_t& e) {
        if (e.num() == ETERM)
            throw;
        QB_LOG_LIMITED(*m_logLimiter, std::string("send: ") + e.what(), WARNING)
            << "Sending a request failed, request dropped: " << e.what();
        // Close any unfinished message so the next request starts at its first frame.
        (void)dealer.send(zmq::const_buffer(), zmq::send_flags::dontwait);
    } catch (const std::exception& e) {
        QB_LOG_LIMITED(*m_logLimiter, std::string("send: ") + e.what(), WARNING)
            << "Sending a request failed, request dropped: " << e.what();
        (void)dealer.send(zmq::const_buffer(), zmq::send_flags::dontwait);
    }
}

} // namespace quibel::client
