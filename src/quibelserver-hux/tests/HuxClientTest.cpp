#include "HuxTestSupport.h"

#include <quibelserver-hux/HuxClient.h>
#include <quibelserver-hux/HuxServer.h>

#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>

using namespace quibel::server;
using namespace huxtest;
using quibel::common::HuxEventType;

namespace {

const auto RequestId = uuidOf("5c3a1e9f-77d2-4b06-a0c4-e1d8f2b39a60");
const auto ItemId = uuidOf("b131e3a0-950b-438d-8b2f-cb27a039b1b3");

std::shared_ptr<HuxRequest> getRequest(const boost::uuids::uuid& uuid, const std::string& resource = "echo")
{
    auto request = std::make_shared<HuxRequest>();
    request->method = 1;
    request->uuid = uuid;
    request->resource = resource;
    request->hasData = 1;
    request->payload = {'p'};
    return request;
}

// Answers every GET with its own payload; counts what it served.
class EchoController : public IHuxController {
public:
    EchoController()
        : IHuxController("echo")
    {
    }
    std::atomic<int> served{0};
    std::atomic<int> answers{1};
    void index(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        ++served;
        auto server = replier.lock();
        for (int i = 0; i < answers; ++i) {
            auto response = request->respond();
            response->payload = request->payload;
            server->reply(response);
        }
    }
};

// Counts calls and lets the test wait for a number of them.
struct Counter {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    void hit()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_all();
    }
    bool waitFor(int n, std::chrono::milliseconds timeout = 10000ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return count >= n; });
    }
    int value()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
};

class HuxClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_shared<HuxServer>();
        controller = std::make_shared<EchoController>();
        server->mount(controller);
        server->start();
        client.start(server->getEndpoint());
    }
    void TearDown() override
    {
        client.stop();
        server->stop(true);
    }

    std::shared_ptr<HuxServer> server;
    std::shared_ptr<EchoController> controller;
    HuxClient client;
};

} // namespace

TEST_F(HuxClientTest, ResponseReachesItsHandlerOnce)
{
    controller->answers = 2; // the second response of the same id is dropped
    Counter calls;
    std::shared_ptr<HuxResponse> received;
    client.request(getRequest(RequestId), [&](std::shared_ptr<HuxResponse> response) {
        received = response;
        calls.hit();
    });
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(received->uuid, RequestId);
    EXPECT_EQ(received->status, 200);
    EXPECT_EQ(received->payload, HuxBytes{'p'});
    // A later request proves the second answer has been read and dropped.
    Counter later;
    client.request(getRequest(ItemId), [&](auto) { later.hit(); });
    ASSERT_TRUE(later.waitFor(1));
    EXPECT_EQ(calls.value(), 1);
}

TEST_F(HuxClientTest, NilRequestIsSentButItsHandlerNeverCalled)
{
    Counter calls;
    client.request(getRequest(boost::uuids::uuid{}), [&](auto) { calls.hit(); });
    Counter later;
    client.request(getRequest(RequestId), [&](auto) { later.hit(); });
    ASSERT_TRUE(later.waitFor(1));
    EXPECT_EQ(controller->served, 2);
    EXPECT_EQ(calls.value(), 0);
}

TEST_F(HuxClientTest, ManyRequestsFromManyThreadsAreAllAnswered)
{
    // Far more requests than descriptors a socket per request could have.
    constexpr int threads = 4;
    constexpr int perThread = 1500;
    Counter calls;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&] {
            boost::uuids::random_generator generate;
            for (int i = 0; i < perThread; ++i)
                client.request(getRequest(generate()), [&](auto) { calls.hit(); });
        });
    for (auto& s : senders)
        s.join();
    EXPECT_TRUE(calls.waitFor(threads * perThread, 30000ms)) << calls.value();
}

TEST_F(HuxClientTest, EventsArriveAfterTheFirstRequest)
{
    Counter events;
    std::shared_ptr<HuxEvent> last;
    auto connection = client.onEvent([&](std::shared_ptr<HuxEvent> event) {
        last = event;
        events.hit();
    });
    Counter answered;
    client.request(getRequest(RequestId), [&](auto) { answered.hit(); });
    ASSERT_TRUE(answered.waitFor(1));
    auto event = std::make_shared<HuxEvent>();
    event->eventType = static_cast<std::uint8_t>(HuxEventType::ADDED);
    event->resource = "echo";
    event->uuid = ItemId;
    event->hasData = 1;
    server->publish(event);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(last->eventType, 3);
    EXPECT_EQ(last->uuid, ItemId);
    EXPECT_EQ(last->payload.size(), 400u);
}

TEST(HuxClient, IgnoresForeignAndMalformedMessages)
{
    // A hand-driven ROUTER plays the server.
    zmq::context_t context{1};
    zmq::socket_t router(context, zmq::socket_type::router);
    router.set(zmq::sockopt::linger, 0);
    router.bind("tcp://127.0.0.1:*");
    const std::string endpoint = router.get(zmq::sockopt::last_endpoint);

    HuxClient client;
    client.start(endpoint);
    Counter calls;
    client.request(getRequest(RequestId), [&](auto) { calls.hit(); });

    zmq::pollitem_t item{router.handle(), 0, ZMQ_POLLIN, 0};
    ASSERT_EQ(zmq::poll(&item, 1, 5000ms), 1);
    Frames request;
    zmq::message_t frame;
    do {
        ASSERT_TRUE(router.recv(frame));
        request.push_back(frame.to_string());
    } while (frame.more());
    ASSERT_EQ(request.size(), 9u);
    EXPECT_EQ(request[0].size(), 36u); // the identity is a uuid's text
    EXPECT_EQ(Frames(request.begin() + 1, request.end()),
              (Frames{bytes({2}), bytes({1}), bytes({1}), uuidBytes(RequestId), "echo", "", bytes({1}), "p"}));

    const auto send = [&](const Frames& frames) {
        router.send(zmq::buffer(request[0]), zmq::send_flags::sndmore);
        for (std::size_t i = 0; i < frames.size(); ++i)
            router.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    };
    const std::string id = uuidBytes(RequestId);
    send({bytes({2}), bytes({1}), bytes({1}), id, "echo", "", bytes({1}), ""}); // a request
    send({bytes({2}), bytes({4}), bytes({2}), ""});                              // a control message
    send({bytes({2}), bytes({2}), id.substr(2), bytes({0xc8, 0}), bytes({0}), ""}); // short uuid
    send({bytes({2}), bytes({2}), id, bytes({0xc8, 0})});                         // frames missing
    send({bytes({2}), bytes({2}), id, bytes({0xc8, 0}), bytes({0}), "ok"});       // the real answer
    ASSERT_TRUE(calls.waitFor(1));
    client.stop();
    EXPECT_EQ(calls.value(), 1);
}

TEST(HuxClient, StopFromAHandlerDoesNotWaitForItself)
{
    auto server = std::make_shared<HuxServer>();
    auto controller = std::make_shared<EchoController>();
    server->mount(controller);
    server->start();
    auto client = std::make_unique<HuxClient>();
    client->start(server->getEndpoint());
    std::promise<void> stopped;
    client->request(getRequest(RequestId), [&](auto) {
        client->stop();
        stopped.set_value();
    });
    EXPECT_EQ(stopped.get_future().wait_for(5s), std::future_status::ready);
    client.reset();
    server->stop(true);
}
