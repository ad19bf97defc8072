#pragma once
// Helpers shared by the client protocol tests: the Qt application, bounded waits, raw frames.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <zmq.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

using Frames = std::vector<std::string>;

inline QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "quibelclient-hux-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return instance;
}

// Runs the Qt event loop until the predicate holds or the time-out passes.
inline bool processUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the Qt event loop for a while, to show that nothing (more) arrives.
inline void processFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits without running the Qt event loop (for thread-side progress).
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

inline std::string uuidBytes(const QUuid& uuid)
{
    return uuid.toRfc4122().toStdString();
}

inline void sendFrames(zmq::socket_t& socket, const Frames& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        socket.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
}

// One whole multipart message, or an empty list when none arrives in time.
inline Frames receiveFrames(zmq::socket_t& socket, int timeoutMs = 5000)
{
    zmq::pollitem_t items[] = {{socket.handle(), 0, ZMQ_POLLIN, 0}};
    if (zmq::poll(items, 1, std::chrono::milliseconds(timeoutMs)) == 0)
        return {};
    Frames frames;
    do {
        zmq::message_t frame;
        (void)socket.recv(frame);
        frames.push_back(frame.to_string());
    } while (socket.get(zmq::sockopt::rcvmore));
    return frames;
}

inline std::string boundEndpoint(zmq::socket_t& socket)
{
    return socket.get(zmq::sockopt::last_endpoint);
}

} // namespace testsupport

#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-hux/HuxMessages.h>

#include <atomic>
#include <memory>

namespace testsupport {

// A ROUTER socket played by the test, in the server's place.
struct Router {
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::router};
    QString endpoint;

    explicit Router(const std::string& address = "tcp://127.0.0.1:*")
    {
        socket.set(zmq::sockopt::linger, 0);
        socket.bind(address);
        endpoint = QString::fromStdString(boundEndpoint(socket));
    }
    // A whole message with the peer's identity in front.
    Frames receive(int timeoutMs = 5000) { return receiveFrames(socket, timeoutMs); }
    void send(const std::string& identity, Frames frames)
    {
        frames.insert(frames.begin(), identity);
        sendFrames(socket, frames);
    }
};

// Passes everything to a real transport and counts the messages its callbacks handed on, so a
// test can tell that the transport thread has stored them without running the Qt event loop.
class CountingStrategy : public quibel::client::IHuxClientStrategy {
public:
    explicit CountingStrategy(std::unique_ptr<quibel::client::IHuxClientStrategy> inner)
        : m_inner(std::move(inner)) {}
    void send(QSharedPointer<quibel::client::HuxRequest> request) override { m_inner->send(std::move(request)); }
    void onReceiveResponse(ResponseCallback callback) override
    {
        m_inner->onReceiveResponse([this, callback](QSharedPointer<quibel::client::HuxResponse> r) {
            callback(std::move(r));
            ++responses;
            ++delivered;
        });
    }
    void onReceiveEvent(EventCallback callback) override
    {
        m_inner->onReceiveEvent([this, callback](QSharedPointer<quibel::client::HuxEvent> e) {
            callback(std::move(e));
            ++delivered;
        });
    }
    void start() override { m_inner->start(); }
    void stop() override { m_inner->stop(); }

    std::atomic<int> delivered{0};
    std::atomic<int> responses{0};

private:
    std::unique_ptr<quibel::client::IHuxClientStrategy> m_inner;
};

// Opens the client's protected request helpers, so tests build requests the way its templates do.
struct OpenClient : quibel::client::HuxClient {
    using HuxClient::HuxClient;
    using HuxClient::configureData;
    using HuxClient::configureRequest;
    using HuxClient::configureResponse;
    using HuxClient::configureTarget;
    using HuxClient::send;
};

} // namespace testsupport
