// Meter events on the operate screen through the product's dispatcher and handlers, after one
// visit of the screen and after many: the counter ratio_many_to_one shows whether a meter
// event's cost grows with the length of the session (aim: about 1).

#include <pelko-client/app/Api.h>
#include <pelko-client/app/AppConstants.h>
#include <pelko-client/app/GroupHandlers.h>
#include <pelko-client/app/ProductHandlers.h>

#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-model/EntityContext.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "../support/BareEcho.h"

#include <chrono>
#include <vector>

using namespace pelko::client;
namespace fbs = pelko::server::fbs;

namespace {

// Each iteration builds a fresh client session in this process and drives it by dispatching
// actions directly, so no server has to send an event. The groups made once per session tie the
// steps together: a visit announces them, and the meter events take their ids from them. The
// sample after the first visit is the baseline for the one taken later in the same session, so
// work that piles up from visit to visit shows as a ratio above 1.
constexpr int Tiles = 8;
constexpr int ManyVisits = 100;
// With 8 tiles, each meter gets 2000 / 8 = 250 events per sample.
constexpr int EventsPerSample = 2000;

void ensureApp()
{
    // QCoreApplication keeps references to argc and argv, so they are static like the application
    // itself, which every later session reuses.
    static int argc = 1;
    static char name[] = "pelko-client-operate-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Every request is logged; here that would be all there is to read.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

template <typename A, typename P>
A eventAction(const QString& resource, const QSharedPointer<P>& payload)
{
    auto event = QSharedPointer<quibel::client::HuxEvent>::create();
    event->eventType = int(quibel::common::HuxEventType::CHANGED);
    event->resource = resource;
    // The event names its entity by the payload's id, so the id must be set before this call.
    event->uuid = payload->getId();
    A action;
    action.setEvent(event, payload);
    return action;
}

struct Session {
    quibel::client::EntityContext entities;
    quibel::client::ActionDispatcher dispatcher;
    quibel::client::HuxClient client{&dispatcher};
    // Requests are read and dropped: only the client's own work is timed.
    vesk::bench::BareEcho sink{vesk::bench::BareEcho::Reply::Drop};
    Api api{&client};
    // The dispatcher is given raw pointers; this vector holds the owning references while they are
    // registered.
    std::vector<QSharedPointer<quibel::client::ActionHandlerBase>> handlers;
    std::vector<QSharedPointer<fbs::ControlGroupQBean>> groups;

    Session()
    {
        ensureApp();
        client.connect(QString::fromStdString(sink.endpoint));
        client.start();
        handlers = makeProductHandlers(HandlerContext{&entities, &client, &dispatcher, &api});
        for (const auto& h : handlers)
            dispatcher.registerHandler(h.data());
        // The sink never replies, so the loaded state and the application id are set by hand.
        auto app = entities.getByAlias<ApplicationState>(AppConstants::ALIAS_APPLICATIONSTATE);
        app->setServerApplicationId(QUuid::createUuid());
        app->setServerApplicationState(ServerApplicationStatus::LOADED);
        for (int i = 0; i < Tiles; ++i) {
            auto g = fbs::ControlGroupQBean::create();
            g->setId(QUuid::createUuid());
            g->setIndex(i + 1);
            g->setLabel(QStringLiteral("Group"));
            g->setFader(QUuid::createUuid());
            g->setVu(QUuid::createUuid());
            g->setSelected({QUuid::createUuid()});
            groups.push_back(g);
        }
    }
    ~Session()
    {
        // Members die in reverse order, handlers before dispatcher, so the dispatcher must let go
        // of the raw pointers first.
        for (const auto& h : handlers)
            dispatcher.deregisterHandler(h.data());
        client.stop();
    }

    // The same groups with the same ids are sent on each visit, so the number of tiles stays at 8
    // however often it runs.
    void visit()
    {
        dispatcher.dispatch(SwitchToOperateScreenAction());
        for (const auto& g : groups)
            dispatcher.dispatch(
                eventAction<ControlGroupAddedOrChangedAction>(AppConstants::RESOURCE_CONTROLGROUP, g));
    }
    void leave() { dispatcher.dispatch(SwitchToRackScreenAction()); }

    // Seconds per meter event, the meters of all tiles in turn.
    double meterEvents()
    {
        // The actions are built before the clock starts, which leaves only dispatching in the
        // timed loop.
        std::vector<VuAddedOrChangedAction> meters;
        for (const auto& g : groups) {
            auto vu = fbs::VuQBean::create();
            vu->setId(g->getVu());
            vu->setInput(-20.0);
            meters.push_back(eventAction<VuAddedOrChangedAction>(AppConstants::RESOURCE_VU, vu));
        }
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < EventsPerSample; ++i)
            dispatcher.dispatch(meters[std::size_t(i) % meters.size()]);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        return elapsed.count() / EventsPerSample;
    }
};

void BM_OperateMeterEventAfterManyVisits(benchmark::State& state)
{
    double ratios = 0.0;
    double perEvent = 0.0;
    for (auto _ : state) {
        Session session;
        session.visit();
        const double one = session.meterEvents();
        // Counting from 1 includes the visit already made: 99 more give 100.
        for (int n = 1; n < ManyVisits; ++n) {
            session.leave();
            session.visit();
        }
        const double many = session.meterEvents();
        // The reported time covers the second sample only: 5 µs per event would give 10 ms.
        state.SetIterationTime(many * EventsPerSample);
        // Ratios are averaged per iteration, so each late sample is compared with its own
        // session's baseline.
        ratios += many / one;
        perEvent += many;
    }
    const double n = double(state.iterations());
    state.counters["ratio_many_to_one"] = benchmark::Counter(ratios / n);
    state.counters["us_per_event"] = benchmark::Counter(perEvent * 1e6 / n);
}
BENCHMARK(BM_OperateMeterEventAfterManyVisits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
