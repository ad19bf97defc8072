#pragma once
// The transport used in practice: one DEALER socket to the server's ROUTER, worked by one thread.

#include <quibelclient-hux/HuxMessages.h>

#include <zmq.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace quibel::common::log {
class RepeatLimiter;
}

namespace quibel::client {

class QUIBELCLIENT_HUX_EXPORT HuxZmqDealerStrategy : public IHuxClientStrategy {
public:
    explicit HuxZmqDealerStrategy(const QString& endpoint);
    ~HuxZmqDealerStrategy() override;

    void send(QSharedPointer<HuxRequest> request) override { this->request(std::move(request)); }
    // GUI thread: queues the request and wakes the transport thread.
    void request(QSharedPointer<HuxRequest> request);
    void onReceiveResponse(ResponseCallback callback) override;
    void onReceiveEvent(EventCallback callback) override;
    // Returns once the thread is ready; a failed set-up throws its zmq::error_t here.
    void start() override;
    // Sends what was queued before, then ends the thread and waits for it.
    void stop() override;

private:
    void run();
    bool requestAvailable();
    char getNextRequest();
    QSharedPointer<HuxRequest> getNextHuxRequest();
    // The rest of a message whose first frame has been received.
    void readMessage(zmq::socket_t& dealer, const zmq::message_t& first);
    void sendNext(zmq::socket_t& dealer);
    static void setNoLinger(zmq::socket_t& socket);

    std::atomic<bool> m_stopped{true};
    zmq::context_t m_context;
    zmq::socket_t m_controlSocket;
    bool m_controlConnected = false;
    std::mutex m_lock;
    std::deque<QSharedPointer<HuxRequest>> m_requests;
    std::deque<char> m_commands; // taken from the front
    const char m_requestCommand = 'r';
    const char m_quitCommand = 'q';
    std::promise<bool> m_started;
    std::future<void> m_thread;
    QString m_endpoint;
    ResponseCallback m_responseCallback;
    EventCallback m_eventCallback;
    quint64 m_messageCount = 0;
    // What the server can make the transport log again and again goes out a few times a second.
    std::unique_ptr<common::log::RepeatLimiter> m_logLimiter;
};

} // namespace quibel::client
