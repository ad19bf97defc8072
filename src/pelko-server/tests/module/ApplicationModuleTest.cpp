// The product server application and its module, run as the launcher runs them: what is mounted,
// registered and removed, and the online hooks reaching every driver.

#include "ProductServer.h"

#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/serializer/Migration20170613_AddXOverDelay.h>
#include <pelko-server/serializer/ProjectRules.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/ServiceRegistration.h>
#include <pelko-server/service/StoreTimerServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-database/EntitySerializer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <typeindex>

namespace pelko::server::test {
namespace {

// The product's controllers in mounting order.
const std::vector<std::string> ProductResources = {
    "pelko::server::SystemPreset", "pelko::server::Scene", "pelko::server::RelativeFader", "pelko::server::Vu",
    "pelko::server::ErrorFlags", "pelko::server::PeakLimiter", "pelko::server::Delay", "pelko::server::PEQFilterPoint",
    "pelko::server::PEQFilterBank", "pelko::server::GEQFilterPoint", "pelko::server::GEQFilterBank",
    "pelko::server::XOverFilter", "pelko::server::ControlGroup", "pelko::server::ConfigGroup",
    "pelko::server::AmplifierChannelErrorFlags", "pelko::server::AmplifierErrorFlags",
    "pelko::server::AmplifierChannel", "pelko::server::Amplifier", "pelko::server::AmplifierRack",
    "pelko::server::SystemSetting", "pelko::server::DiscoveredDevice", "pelko::server::FirmwareUpdate",
    "pelko::server::AmplifierType", "pelko::server::FaultJournalEntry", "pelko::server::Workflow"};

// Keeps the names in their original order, so a comparison also checks the mounting order while
// resources outside the product's namespace may come and go.
std::vector<std::string> productOnly(const std::vector<std::string>& names)
{
    std::vector<std::string> product;
    std::copy_if(names.begin(), names.end(), std::back_inserter(product),
                 [](const std::string& name) { return name.rfind("pelko::server::", 0) == 0; });
    return product;
}

// A weak hold on each of the 28 product services, by type.
struct Held {
    // The two lists run in parallel: services[i] is the instance registered under types[i]. Weak
    // pointers let a test see that an instance was destroyed without keeping it alive.
    std::vector<std::type_index> types;
    std::vector<std::weak_ptr<quibel::server::Service>> services;
};

// Both folds expand the same parameter pack from left to right, which keeps the two lists in step.
// The shared pointer from get() lasts only for the expression, so nothing here owns a service
// afterwards.
template <typename... T>
Held hold(const quibel::server::ServiceResolver& resolver)
{
    Held held;
    (held.types.push_back(typeid(T)), ...);
    (held.services.push_back(resolver.get<T>()), ...);
    return held;
}

// The list has to match what registration adds: the test on a bare context compares its length
// with the resolver's count, so a new service must be entered here too.
Held productServices(const quibel::server::ServiceResolver& resolver)
{
    return hold<TimerService, DriverService, WorkflowService, SpeakerSettingService, ProjectRulesService, SystemPresetService,
                SceneService, RelativeFaderService, VuService, ErrorFlagsService, PeakLimiterService, DelayService,
                PEQFilterPointService, PEQFilterBankService, GEQFilterPointService, GEQFilterBankService,
                XOverFilterService, ControlGroupService, ConfigGroupService, AmplifierChannelErrorFlagsService,
                AmplifierErrorFlagsService, AmplifierChannelService, AmplifierService, AmplifierRackService,
                SystemSettingService, DiscoveredDeviceService, FirmwareUpdateService, AmplifierTypeService,
                FaultJournalService>(resolver);
}

// Asks for the steps from 1.0.0 to 1.0.1 and looks for the migration by its type, so other steps
// in the same range do not matter.
bool migrationListed(quibel::server::EntityContext& context)
{
    const auto steps = context.migrations.calcMigrations({1, 0, 0}, {1, 0, 1});
    return std::any_of(steps.begin(), steps.end(), [](const auto& step) {
        return std::dynamic_pointer_cast<Migration20170613_AddXOverDelay>(step) != nullptr;
    });
}

// Looks at the same things before and after teardown: resources, services, migration and
// serializer. All are taken out except the migration, which stays listed.
TEST(ProductApplication, RunMountsRegistersAndTeardownTakesItAllOut)
{
    ProductServer server;
    EXPECT_EQ(productOnly(server.recorder->mounted()), ProductResources);

    // Filled on the worker but kept out here, because the weak pointers are checked again after
    // teardown.
    Held held;
    server.onWorker([&] {
        const auto resolver = server.context->services();
        held = productServices(*resolver);
        for (std::size_t i = 0; i < held.types.size(); ++i)
            EXPECT_FALSE(held.services[i].expired()) << held.types[i].name();
        EXPECT_TRUE(migrationListed(*server.context));
        EXPECT_NE(server.db().serializer<quibel::server::EntityJsonSerializer>(std::string(Amplifier::CLASS_NAME)),
                  nullptr);
    });

    const std::size_t mountedBefore = server.recorder->mounted().size();
    server.teardown();
    // Resources are unmounted in the order in which they were mounted, not in reverse.
    EXPECT_EQ(productOnly(server.recorder->unmounted()), ProductResources);
    // Teardown must not mount anything: the recorder's list of mounts is as long as before.
    EXPECT_EQ(server.recorder->mounted().size(), mountedBefore);
    for (std::size_t i = 0; i < held.types.size(); ++i) {
        // Two separate checks: the instance is destroyed, so nobody else still holds it, and the
        // resolver no longer knows its type.
        EXPECT_TRUE(held.services[i].expired()) << held.types[i].name();
        EXPECT_FALSE(server.context->services()->has(held.types[i])) << held.types[i].name();
    }
    EXPECT_TRUE(migrationListed(*server.context));
    EXPECT_EQ(server.db().serializer<quibel::server::EntityJsonSerializer>(std::string(Amplifier::CLASS_NAME)),
              nullptr);
}

// On a bare entity context: a second registration replaces every instance and releases the
// first; removal destroys each at once, and a second removal is harmless.
TEST(ProductServices, RegisteredOnceEachAndDestroyedAtRemoval)
{
    const auto context = std::make_shared<quibel::server::EntityContext>();
    context->start();
    context->work([&](quibel::server::EntityContext&) {
        const auto resolver = context->services();
        registerModuleServices(context);
        const Held first = productServices(*resolver);
        const std::size_t count = resolver->all().size();
        // Nothing else is registered on a bare context, so equal counts show that productServices
        // names every service that registration adds.
        EXPECT_EQ(count, first.types.size());
        registerModuleServices(context);
        EXPECT_EQ(resolver->all().size(), count);
        // The first instances must be gone right after the second registration, so nothing, the
        // new instances included, may hold on to them.
        for (std::size_t i = 0; i < first.types.size(); ++i)
            EXPECT_TRUE(first.services[i].expired()) << first.types[i].name();

        // Taken anew, since the weak pointers in first have expired and would say nothing about
        // the removal.
        const Held second = productServices(*resolver);
        deregisterModuleServices(context);
        for (std::size_t i = 0; i < second.types.size(); ++i) {
            EXPECT_TRUE(second.services[i].expired()) << second.types[i].name();
            EXPECT_FALSE(resolver->has(second.types[i])) << second.types[i].name();
        }
        deregisterModuleServices(context);
        // Empty, not just without the listed types: removal leaves nothing that registration
        // brought in.
        EXPECT_TRUE(resolver->all().empty());
    });
    context->stop();
}

// Creates an amplifier in slots 1 and 2, each with a fake driver that logs its calls as text, then
// goes online, offline and online again. The flag must arrive as given: true is logged as
// "goOnline 1", false as "goOnline 0".
TEST(ProductApplication, GoingOnlinePassesTheReadingFlagToEveryDriver)
{
    ProductServer server;
    server.onWorker([&] {
        AmplifierType* type = server.db().first<AmplifierType>();
        // A fatal check inside the lambda leaves only the lambda. The count of drivers below is
        // what then ends the test.
        ASSERT_NE(type, nullptr);
        server.service<WorkflowService>().createAmplifierTypeInRack(1, type->id());
        server.service<WorkflowService>().createAmplifierTypeInRack(2, type->id());
    });
    const auto drivers = server.made();
    ASSERT_EQ(drivers.size(), 2u);
    // Returns the last online or offline call and skips any others, so further calls logged in
    // between do not disturb the check. It is empty if the driver has had neither.
    const auto lastOnline = [](FakeDriver& driver) {
        std::string last;
        for (const auto& call : driver.calls())
            if (call.rfind("goOnline", 0) == 0 || call == "goOffline")
                last = call;
        return last;
    };

    EXPECT_TRUE(server.app->doProjectGoOnline(true));
    for (const auto& driver : drivers)
        EXPECT_EQ(lastOnline(*driver), "goOnline 1");
    EXPECT_TRUE(server.app->doProjectGoOffline());
    for (const auto& driver : drivers)
        EXPECT_EQ(lastOnline(*driver), "goOffline");
    EXPECT_TRUE(server.app->doProjectGoOnline(false));
    for (const auto& driver : drivers)
        EXPECT_EQ(lastOnline(*driver), "goOnline 0");
}

// With no driver to call, both hooks still report success, so an empty project can go online and
// offline.
TEST(ProductApplication, WithoutAmplifiersBothHooksSucceed)
{
    ProductServer server;
    EXPECT_TRUE(server.app->doProjectGoOnline(true));
    EXPECT_TRUE(server.app->doProjectGoOffline());
}

// Modules can be added only while the state machine is off. The server is already running here, so
// a second doLoadModules must throw with exactly this message.
TEST(ProductApplication, NoModuleIsAddedOnceTheTreeRuns)
{
    ProductServer server;
    try {
        server.app->doLoadModules();
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test;
        // it does not end up in the catch below.
        FAIL() << "a module was added while running";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can only add a statemachine in OFF state.");
    }
}

} // namespace
} // namespace pelko::server::test
