// Meter blocks of eight amplifiers, one at a time as the drivers' debounce lets them through:
// the signal handler, the keyed job on the entity worker, both channel meters' commit and the
// subscription service's event. Reports the worker thread's own CPU time per block (aim: well
// under 1 ms); the iteration time is the whole round from this thread.

#include "service/LinkedFakeDriver.h"

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/StoreTimerServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-stack/SubscriptionService.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace pelko::server;
using quibel::server::EntityContext;

namespace {

struct Rig {
    std::shared_ptr<quibel::server::HuxServer> hux = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();
    std::vector<std::shared_ptr<test::LinkedFakeDriver>> drivers;

    template <typename... T>
    void add(EntityContext& c)
    {
        quibel::server::QueuedAccessor<EntityContext>* loop = &c;
        (c.services()->add(std::make_shared<T>(c.db(), c.zg(), loop, c.services().get())), ...);
    }

    Rig()
    {
        hux->start();
        context->start();
        std::weak_ptr<quibel::server::IHuxReplier> replier = hux;
        context->work([&](EntityContext& c) {
            registerAllSerializers(c.db());
            add<GEQFilterBankService, GEQFilterPointService, PEQFilterBankService, PEQFilterPointService,
                PeakLimiterService, RelativeFaderService, DelayService, XOverFilterService, VuService,
                SystemSettingService, AmplifierChannelService, AmplifierChannelErrorFlagsService,
                AmplifierErrorFlagsService, AmplifierRackService, DriverService, AmplifierService, TimerService,
                SpeakerSettingService, quibel::server::NotificationService>(c);
            c.services()->get<DriverService>()->setFactory([this](const boost::uuids::uuid& id, PELKOPROTOCOL protocol) {
                auto driver = std::make_shared<test::LinkedFakeDriver>(id, protocol);
                drivers.push_back(driver);
                return driver;
            });
            c.services()->get<AmplifierRackService>()->getOrCreateRack();
            for (int i = 0; i < 8; ++i)
                c.services()->get<AmplifierService>()->createAmplifier("SN" + std::to_string(i), USB_TBX);
            quibel::server::QueuedAccessor<EntityContext>* loop = &c;
            auto subscriptions =
                std::make_shared<quibel::server::SubscriptionService>(c.db(), c.zg(), loop, c.services().get());
            subscriptions->setReplier(replier);
            c.services()->add(subscriptions);
            subscriptions->afterLoad();
        });
    }
    ~Rig()
    {
        context->work([](EntityContext& c) {
            c.services()->get<TimerService>()->uninitialize();
            c.clear();
            *c.services() = quibel::server::ServiceResolver();
        });
        drivers.clear();
        hux->stop(true);
        context->stop();
    }
};

// CPU time of the entity worker thread itself, read from here through its clock.
double workerSeconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_MeterBlockOfEightAmplifiers(benchmark::State& state)
{
    Rig rig;
    clockid_t workerClock{};
    rig.context->work([&](EntityContext&) { ::pthread_getcpuclockid(::pthread_self(), &workerClock); });
    SUPERMETER meter{};
    meter.channel[1].statusWord = 0x40;
    meter.channel[1].impedance = 8.0f;
    std::size_t next = 0;
    double worker = 0.0;
    for (auto _ : state) {
        auto& driver = *rig.drivers[next++ % rig.drivers.size()];
        meter.channel[0].inputLevel = std::int8_t(-int(next % 60));
        meter.channel[1].outputLevel = std::int8_t(-int(next % 50));
        const auto started = std::chrono::steady_clock::now();
        const double workerBefore = workerSeconds(workerClock);
        driver.raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, meter);
        // The block's job has run once a job posted after it has.
        rig.context->work([](EntityContext&) {});
        worker += workerSeconds(workerClock) - workerBefore;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(elapsed.count());
    }
    // The worker's own CPU time, not the hand-offs to and from it.
    state.counters["worker_us_per_block"] = benchmark::Counter(worker * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_MeterBlockOfEightAmplifiers)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
