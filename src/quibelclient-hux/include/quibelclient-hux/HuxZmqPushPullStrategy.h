#pragma once
// Protocol version 1 transport over three sockets: PUSH for fire-and-forget requests, REQ for
// requests that want an answer, SUB for events. Sending runs from construction, receiving between
// start and stop.

#include <quibelclient-hux/HuxMessages.h>

#include <zmq.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace quibel::common::log {
class RepeatLimiter;
}

namespace quibel::client {

class QUIBELCLIENT_HUX_EXPORT HuxZmqPushPullStrategy : public IHuxClientStrategy {
public:
    HuxZmqPushPullStrategy(const QString& pushEndpoint, const QString& requestEndpoint,
                           const QString& subscribeEndpoint);
    ~HuxZmqPushPullStrategy() override;

    void send(QSharedPointer<HuxRequest> request) override;
    void onReceiveResponse(ResponseCallback callback) override;
    void onReceiveEvent(EventCallback callback) override;
    void start() override;
    // Ends the receiving loop at once; does not wait and leaves sending alone.
    void stop() override;

private:
    void sendLoop(std::promise<void>& ready);
    void receiveLoop(std::promise<void>& ready);
    std::unique_ptr<zmq::socket_t> makeSender(zmq::socket_type type, const QString& endpoint);
    // The oldest request, waiting for one; null once sending ends.
    QSharedPointer<HuxRequest> waitForRequest();
    void readReply(zmq::socket_t& req, const QSharedPointer<HuxRequest>& request);
    ResponseCallback responseCallback();
    EventCallback eventCallback();

    zmq::context_t m_context;
    const QString m_pushEndpoint;
    const QString m_requestEndpoint;
    const QString m_subscribeEndpoint;
    ResponseCallback m_responseCallback;
    EventCallback m_eventCallback;
    // The sending thread runs from construction, so the callbacks may be set while it reads them.
    std::mutex m_callbackLock;
    std::mutex m_lock;
    std::condition_variable m_requestQueued;
    std::deque<QSharedPointer<HuxRequest>> m_requests;
    // GUI side of the receiving thread's wake-up pair: stop() writes a byte, so that the thread
    // waits for events without a time-out. Made anew by each start().
    std::unique_ptr<zmq::socket_t> m_stopSocket;
    std::future<void> m_receivingThread;
    std::future<void> m_sendingThread;
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_sending{false};
    // What a server can make the transport log again and again goes out a few times a second.
    std::unique_ptr<common::log::RepeatLimiter> m_logLimiter;
};

} // namespace quibel::client
