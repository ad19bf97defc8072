// A delay update sent by one Hux client through the real controller, the entity worker and the
// subscription service, timed until a second client receives the change event, beside a bare
// ZeroMQ echo timed in the same iterations (counter ratio_to_bare); an index of 1,000 amplifiers
// beside a bare ROUTER replaying its 1,001 messages; and that index again after many short-lived
// clients.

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

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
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
using vesk::bench::BareReplay;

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
    // The floor: the same request echoed by a bare ROUTER, in the same iteration.
    BareEcho echo;
    Client bare(echo.endpoint);
    Frames event;
    double value = 0;
    vesk::bench::Paired paired;
    for (auto _ : state) {
        value = value >= 600 ? 1 : value + 1;
        flatbuffers::FlatBufferBuilder builder;
        builder.ForceDefaults(true);
        const auto text = builder.CreateString(id);
        pelko::server::fbs::DelayBuilder table(builder);
        table.add_id(text);
        table.add_delay(value);
        builder.Finish(table.Finish());
        const Frames request{byte(2), byte(1), byte(2), RequestId, pelko::server::Delay::CLASS_NAME, "", byte(1),
                             std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize())};
        const bool seen = paired.subject(state, [&] {
            sendFrames(writer.socket, request);
            while (receiveMessage(watcher.socket, event)) {
                if (event.size() == 7 && event[1] == byte(3) &&
                    flatbuffers::GetRoot<pelko::server::fbs::Delay>(event[6].data())->delay() == value)
                    return true;
            }
            return false;
        });
        const bool echoed = paired.floor([&] {
            sendFrames(bare.socket, request);
            return receiveMessage(bare.socket, event);
        });
        if (!seen || !echoed) {
            state.SkipWithError("no change event");
            break;
        }
    }
    paired.report(state);
}
BENCHMARK(BM_DelayUpdateUntilSecondClientSeesIt)->UseManualTime();

// Reads the answer of an index and the change event of every listed entity that follows it;
// the messages read, when `kept` is given.
bool readIndex(Client& client, std::size_t entities, std::vector<Frames>* kept = nullptr)
{
    Frames message;
    bool answered = false;
    std::size_t changes = 0;
    while (!answered || changes < entities) {
        if (!receiveMessage(client.socket, message))
            return false;
        if (message.size() == 6 && message[1] == byte(2)) {
            answered = true;
            flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(message[5].data()), message[5].size());
            if (!verifier.VerifyBuffer<pelko::server::fbs::Amplifiers>(nullptr))
                return false;
        } else if (message.size() == 7 && message[1] == byte(3)) {
            ++changes;
        }
        if (kept)
            kept->push_back(message);
    }
    return true;
}

std::shared_ptr<Product> productWithAmplifiers(int count)
{
    auto product = std::make_shared<Product>();
    product->context->work([&](EntityContext& c) {
        for (int i = 0; i < count; ++i)
            c.db()->add(std::make_shared<pelko::server::Amplifier>(random_uuid()));
    });
    return product;
}

const Frames IndexRequest{byte(2), byte(1), byte(1), RequestId, pelko::server::Amplifier::CLASS_NAME, "", byte(0), ""};

// An index timed from the request until the client has its answer and all 1,000 change events;
// beside it a bare ROUTER sends the very same 1,001 messages back for a request.
class IndexPair {
public:
    IndexPair()
        : m_product(productWithAmplifiers(1000))
        , m_client(m_product->hux->getEndpoint())
    {
        std::vector<Frames> messages;
        sendFrames(m_client.socket, IndexRequest);
        if (!readIndex(m_client, 1000, &messages))
            return;
        m_replay = std::make_unique<BareReplay>(std::move(messages));
        m_bare = std::make_unique<Client>(m_replay->endpoint);
    }
    bool ready() const { return m_bare != nullptr; }
    const std::string& endpoint() const { return m_product->hux->getEndpoint(); }

    bool iteration(benchmark::State& state, vesk::bench::Paired& paired)
    {
        return paired.subject(state, [&] { return indexVia(m_client); }) && paired.floor([&] { return indexVia(*m_bare); });
    }

private:
    static bool indexVia(Client& client)
    {
        sendFrames(client.socket, IndexRequest);
        return readIndex(client, 1000);
    }

    std::shared_ptr<Product> m_product;
    Client m_client;
    std::unique_ptr<BareReplay> m_replay;
    std::unique_ptr<Client> m_bare;
};

void BM_IndexOfThousandAmplifiers(benchmark::State& state)
{
    IndexPair index;
    if (!index.ready()) {
        state.SkipWithError("no index");
        return;
    }
    vesk::bench::Paired paired;
    for (auto _ : state) {
        if (!index.iteration(state, paired)) {
            state.SkipWithError("index incomplete");
            break;
        }
    }
    paired.report(state);
}
BENCHMARK(BM_IndexOfThousandAmplifiers)->UseManualTime()->Unit(benchmark::kMillisecond);

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Clients that connect, ask once and close must leave nothing behind that slows the index down.
void BM_IndexAfterManyShortConnections(benchmark::State& state)
{
    IndexPair index;
    if (!index.ready()) {
        state.SkipWithError("no index");
        return;
    }
    const int cycles = static_cast<int>(state.range(0));
    const Frames versionQuery{byte(2), byte(4), byte(2), ""};
    const Frames Nobody{byte(2), byte(1), byte(1), RequestId, "nobody", "", byte(0), ""};
    const auto measure = [&](vesk::bench::Paired& paired, benchmark::State& s) {
        for (int i = 0; i < 21; ++i)
            if (!index.iteration(s, paired))
                return false;
        return true;
    };
    for (auto _ : state) {
        vesk::bench::Paired before;
        vesk::bench::Paired after;
        if (!measure(before, state)) {
            state.SkipWithError("index incomplete");
            break;
        }
        const double rssBefore = residentBytes();
        zmq::context_t context(1);
        Frames answer;
        for (int i = 0; i < cycles; ++i) {
            zmq::socket_t socket(context, zmq::socket_type::dealer);
            socket.set(zmq::sockopt::linger, 0);
            socket.connect(index.endpoint());
            sendFrames(socket, Nobody); // a request makes it a peer; nobody answers this one
            sendFrames(socket, versionQuery);
            while (receiveMessage(socket, answer) && !(answer.size() == 4 && answer[1] == byte(4))) {
            }
        }
        if (!measure(after, state)) {
            state.SkipWithError("index incomplete");
            break;
        }
        // Medians of 21 indexes each: the one index that first meets the peers gone meanwhile
        // is not the index time.
        state.counters["before_ratio_to_bare"] = before.subjectMedian() / before.floorMedian();
        state.counters["after_ratio_to_bare"] = after.subjectMedian() / after.floorMedian();
        state.counters["after_to_before"] = after.subjectMedian() / before.subjectMedian();
        state.counters["rss_growth_mb"] = (residentBytes() - rssBefore) / 1e6;
    }
}
BENCHMARK(BM_IndexAfterManyShortConnections)->Arg(40000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
