/*
 * Adds the services to an entity context's resolver and takes them out again. Each list of types
 * is an instantiation of Services, which adds or removes its types from left to right, so the
 * order in a list is the order of the calls. The module functions handle their own services first
 * and then call the entity functions, both when registering and when removing.
 */
#include <pelko-server/service/ServiceRegistration.h>

#include <pelko-server/workflow/WorkflowService.h>
#include <pelko-server/serializer/ProjectRules.h>
#include <pelko-server/driver/DriverService.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ChannelRackServices.h>
#include <pelko-server/service/DelayXOverServices.h>
#include <pelko-server/service/DiscoveryServices.h>
#include <pelko-server/service/EqualiserServices.h>
#include <pelko-server/service/FaultJournalService.h>
#include <pelko-server/service/GroupServices.h>
#include <pelko-server/service/LimiterFaderServices.h>
#include <pelko-server/service/PresetSceneServices.h>
#include <pelko-server/service/StoreTimerServices.h>
#include <pelko-server/service/VuSettingServices.h>

#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

namespace pelko::server {
namespace {

// The folds over the comma operator run strictly left to right. If a constructor throws while
// adding, the services before it stay registered and the rest are not added.
template <typename... T>
struct Services {
    static void add(quibel::server::EntityContext& context)
    {
        // Loop and resolver are handed to the services as raw pointers, which keep neither of them
        // alive.
        quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = &context;
        const auto resolver = context.services();
        (resolver->add(std::make_shared<T>(context.db(), context.zg(), loop, resolver.get())), ...);
    }
    static void remove(quibel::server::EntityContext& context)
    {
        const auto resolver = context.services();
        (resolver->template remove<T>(), ...);
    }
};

// Removed in the same order as registered.
using EntityServices =
    Services<SystemPresetService, SceneService, RelativeFaderService, VuService, ErrorFlagsService,
             PeakLimiterService, DelayService, PEQFilterPointService, PEQFilterBankService, GEQFilterPointService,
             GEQFilterBankService, XOverFilterService, ControlGroupService, ConfigGroupService,
             AmplifierChannelErrorFlagsService, AmplifierErrorFlagsService, AmplifierChannelService,
             AmplifierService, AmplifierRackService, SystemSettingService, DiscoveredDeviceService,
             FirmwareUpdateService, AmplifierTypeService, FaultJournalService>;

using ModuleServices = Services<TimerService, DriverService, WorkflowService, SpeakerSettingService, ProjectRulesService>;
using ModuleRemoval = Services<WorkflowService, DriverService, TimerService, SpeakerSettingService, ProjectRulesService>;

} // namespace

ErrorFlagsService::~ErrorFlagsService() = default;

void registerAllServices(const std::shared_ptr<quibel::server::EntityContext>& context)
{
    EntityServices::add(*context);
}

void deregisterAllServices(const std::shared_ptr<quibel::server::EntityContext>& context)
{
    EntityServices::remove(*context);
}

void registerModuleServices(const std::shared_ptr<quibel::server::EntityContext>& context)
{
    ModuleServices::add(*context);
    registerAllServices(context);
}

// Uses its own list because the order differs from registration: workflow goes before driver and
// driver before timer, the reverse of how they were added. The entity services go last.
void deregisterModuleServices(const std::shared_ptr<quibel::server::EntityContext>& context)
{
    ModuleRemoval::remove(*context);
    deregisterAllServices(context);
}

} // namespace pelko::server
