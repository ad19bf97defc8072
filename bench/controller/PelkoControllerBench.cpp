// A delay update sent by one Hux client through the real controller, the entity worker and the
// subscription service, timed until a second client receives the change event, beside a bare
// ZeroMQ echo in the same run (counter ratio_to_bare); and an index of 1,000 amplifiers
// answered and decoded.

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/DelayXOverServices.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-stack/SubscriptionService.h>

#include "../support/BareEcho.h"

#include <benchmark/benchmark.h>

#include <zmq.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace quibel::server;
using namespace std::chrono_literals;

namespace {

using Frames = std::vector<std::string>;

std::string byte(int v) { return std::string(1, static_cast<char>(v)); }
const std::string RequestId = "\x41\x0c\x9e\x2d\x17\xb4\x4f\x58\x8a\x63\x05\xd9\xe2\x7b\x31\xc6";

void sendFrames(zmq::socket_t& socket, const Frames& frames)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        socket.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
}

bool receiveMessage(zmq::socket_t& socket, Frames& frames)
{
    zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
    if (zmq::poll(&item, 1, 2000ms) <= 0)
        return false;
    zmq::message_t frame;
    frames.clear();
    do {
        (void)socket.recv(frame);
        frames.push_back(frame.to_string());
    } while (frame.more());
    return true;
}

struct Client {
    explicit Client(const std::string& endpoint)
    {
        socket.set(zmq::sockopt::linger, 0);
        socket.connect(endpoint);
    }
    zmq::context_t context{1};
    zmq::socket_t socket{context, zmq::socket_type::dealer};
};

using vesk::bench::BareEcho;

double bareSeconds = 0;

void BM_BareRouterEcho(benchmark::State& state)
{
    BareEcho echo;
    Client client(echo.endpoint);
    const Frames request{byte(2), byte(1), byte(2), RequestId, "echo", "", byte(1), std::string(64, 'p')};
    Frames answer;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sendFrames(client.socket, request);
        if (!receiveMessage(client.socket, answer)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    bareSeconds = elapsed.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareRouterEcho)->UseRealTime();

// The controllers on a server with the product serializers, the delay service and the
// subscription service.
struct Product {
    std::shared_ptr<HuxServer> hux = std::make_shared<HuxServer>();
    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();

    Product()
    {
        hux->start();
        context->start();
        std::weak_ptr<IHuxReplier> replier = hux;
        context->work([&](EntityContext& c) {
            pelko::server::registerAllSerializers(c.db());
            QueuedAccessor<EntityContext>* loop = &c;
            c.services()->add(std::make_shared<pelko::server::DelayService>(c.db(), c.zg(), loop, c.services().get()));
            auto subscriptions = std::make_shared<SubscriptionService>(c.db(), c.zg(), loop, c.services().get());
            subscriptions->setReplier(replier);
            c.services()->add(subscriptions);
            subscriptions->afterLoad();
        });
        for (const auto& controller : pelko::server::createEntityControllers()) {
            controller->inject(context);
            hux->mount(controller);
        }
    }
    ~Product()
    {
        hux->stop(true);
        context->stop();
    }
};

// A ping makes a client one of the peers that get events.
void hello(Client& client)
{
    sendFrames(client.socket, {byte(2), byte(4), byte(1), ""});
    std::this_thread::sleep_for(50ms);
}

void BM_DelayUpdateUntilSecondClientSeesIt(benchmark::State& state)
{
    Product product;
    std::string id;
    product.context->work([&](EntityContext& c) {
        id = c.services()->get<pelko::server::DelayService>()->create(pelko::server::MS, 650.0)->strId();
    });
    Client writer(product.hux->getEndpoint());
    Client watcher(product.hux->getEndpoint());
    hello(watcher);
    Frames event;
    double value = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        value = value >= 600 ? 1 : value + 1;
        flatbuffers::FlatBufferBuilder builder;
        builder.ForceDefaults(true);
        const auto text = builder.CreateString(id);
        pelko::server::fbs::DelayBuilder table(builder);
        table.add_id(text);
        table.add_delay(value);
        builder.Finish(table.Finish());
        sendFrames(writer.socket, {byte(2), byte(1), byte(2), RequestId, pelko::server::Delay::CLASS_NAME, "", byte(1),
                                   std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize())});
        bool seen = false;
        while (!seen && receiveMessage(watcher.socket, event)) {
            if (event.size() == 7 && event[1] == byte(3)) {
                const auto* delay = flatbuffers::GetRoot<pelko::server::fbs::Delay>(event[6].data());
                seen = delay->delay() == value;
            }
        }
        if (!seen) {
            state.SkipWithError("no change event");
            break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    if (bareSeconds > 0)
        state.counters["ratio_to_bare"] = elapsed.count() / static_cast<double>(state.iterations()) / bareSeconds;
}
BENCHMARK(BM_DelayUpdateUntilSecondClientSeesIt)->UseRealTime();

void BM_IndexOfThousandAmplifiers(benchmark::State& state)
{
    Product product;
    product.context->work([&](EntityContext& c) {
        for (int i = 0; i < 1000; ++i)
            c.db()->add(std::make_shared<pelko::server::Amplifier>(random_uuid()));
    });
    Client client(product.hux->getEndpoint());
    const Frames request{byte(2), byte(1), byte(1), RequestId, pelko::server::Amplifier::CLASS_NAME, "", byte(0), ""};
    Frames answer;
    for (auto _ : state) {
        sendFrames(client.socket, request);
        // The change events of the index follow its answer and are read past.
        bool answered = false;
        while (!answered && receiveMessage(client.socket, answer))
            answered = answer.size() == 6 && answer[1] == byte(2);
        if (!answered) {
            state.SkipWithError("no answer");
            break;
        }
        const std::string& payload = answer[5];
        flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        if (!verifier.VerifyBuffer<pelko::server::fbs::Amplifiers>(nullptr)) {
            state.SkipWithError("answer does not verify");
            break;
        }
        const auto* list = flatbuffers::GetRoot<pelko::server::fbs::Amplifiers>(payload.data());
        std::size_t bytes = 0;
        for (const auto* id : *list->ids())
            bytes += UuidFromS(id->str()).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_IndexOfThousandAmplifiers)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
