// Round trip through a real HuxServer against a bare DEALER/ROUTER echo on loopback, and the
// rate of change events one client receives while the server coalesces them.

#include <quibelserver-hux/HuxServer.h>

#include "../support/BareEcho.h"

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace quibel::server;
using namespace std::chrono_literals;

namespace {

using Frames = std::vector<std::string>;

std::string byte(int v)
{
    return std::string(1, static_cast<char>(v));
}

const std::string RequestId = "\x5c\x3a\x1e\x9f\x77\xd2\x4b\x06\xa0\xc4\xe1\xd8\xf2\xb3\x9a\x60";
const Frames Request{byte(2), byte(1), byte(1), RequestId, "echo", "", byte(1), std::string(64, 'p')};

void sendFrames(zmq::socket_t& socket, const Frames& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        socket.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
}

// Receives one whole message; false when none arrived within a second.
bool receiveMessage(zmq::socket_t& socket, Frames* frames = nullptr)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    if (zmq::poll(&item, 1, 1000ms) <= 0)
        return false;
    zmq::message_t frame;
    if (frames)
        frames->clear();
    do {
        (void)socket.recv(frame);
        if (frames)
            frames->push_back(frame.to_string());
    } while (frame.more());
    return true;
}

using vesk::bench::BareEcho;

class EchoController : public IHuxController {
public:
    EchoController()
        : IHuxController("echo")
    {
    }
    void index(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request) override
    {
        auto response = request->respond();
        response->payload = request->payload;
        if (auto r = replier.lock())
            r->reply(response);
    }
};

struct Client {
    explicit Client(const std::string& endpoint)
    {
        socket.set(zmq::sockopt::linger, 0);
        socket.connect(endpoint);
    }
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::dealer};
};

bool roundTrip(Client& client)
{
    sendFrames(client.socket, Request);
    return receiveMessage(client.socket);
}

// Each iteration makes one round trip through the server and one through a bare echo, so the
// ratio compares times taken under the same load.
void BM_HuxServerRoundTrip(benchmark::State& state)
{
    BareEcho echo;
    Client bare(echo.endpoint);
    auto server = std::make_shared<HuxServer>();
    server->mount(std::make_shared<EchoController>());
    server->start();
    Client client(server->getEndpoint());
    vesk::bench::Paired paired;
    for (auto _ : state) {
        if (!paired.subject(state, [&] { return roundTrip(client); }) || !paired.floor([&] { return roundTrip(bare); })) {
            state.SkipWithError("no answer");
            break;
        }
    }
    paired.report(state);
    server->stop(true);
}
BENCHMARK(BM_HuxServerRoundTrip)->UseManualTime();

std::shared_ptr<HuxEvent> changed(std::uint8_t eventType, std::uint32_t item)
{
    auto event = std::make_shared<HuxEvent>();
    event->type = 3;
    event->eventType = eventType;
    event->resource = "entities";
    std::memcpy(event->uuid.data, &item, sizeof item);
    event->hasData = 1;
    event->payload.assign(32, 1);
    return event;
}

// Publishes `changes` CHANGED events spread over `items` entities, then an ADDED marker, and
// counts what the one client receives up to the marker.
void eventBurst(benchmark::State& state, std::uint32_t items, std::uint32_t changes)
{
    auto server = std::make_shared<HuxServer>();
    server->start();
    Client client(server->getEndpoint());
    sendFrames(client.socket, {byte(2), byte(4), byte(1), ""}); // ping: from now on it gets events
    sendFrames(client.socket, {byte(2), byte(4), byte(2), ""}); // its answer shows the ping was read
    receiveMessage(client.socket);
    double received = 0;
    double published = 0;
    const std::uint32_t marker = 0xffffffff;
    Frames frames;
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < changes; ++i)
            server->publish(changed(1, i % items));
        server->publish(changed(3, marker));
        published += changes;
        for (;;) {
            if (!receiveMessage(client.socket, &frames)) {
                state.SkipWithError("marker lost");
                return;
            }
            if (frames.size() == 7 && frames[2] == byte(3))
                break;
            ++received;
        }
    }
    state.counters["received_per_burst"] = received / static_cast<double>(state.iterations());
    state.counters["received_rate"] = benchmark::Counter(received, benchmark::Counter::kIsRate);
    state.counters["published_rate"] = benchmark::Counter(published, benchmark::Counter::kIsRate);
    server->stop(true);
}

void BM_OneEntityChanges100000Times(benchmark::State& state)
{
    eventBurst(state, 1, 100000);
}
BENCHMARK(BM_OneEntityChanges100000Times)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThousandEntitiesChangeOnce(benchmark::State& state)
{
    eventBurst(state, 1000, 1000);
}
BENCHMARK(BM_ThousandEntitiesChangeOnce)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
