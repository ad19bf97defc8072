#pragma once
// The Hux controllers of the 23 product entity classes, one per class and mounted under its class
// name: show and index through the framework's generic jobs, update through one generic frame
// over each class's field rules (src/controller/UpdateRules.h); create, destroy, subscribe and
// unsubscribe are refused with 501.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/fbs/Pelko_generated.h>

#include <quibelserver-stack/IHuxFbController.h>

#include <memory>
#include <string>
#include <vector>

// PELKO_ENTITY_CONTROLLERS(X) calls X(Class, Export, Service, Post) in the order the product
// module mounts them:
//   Export  Exported (part of the library's interface) or Local (reached through the factory)
//   Service the service the update job hands the applied fields to; without it registered the
//           job answers 404
//   Post    Fresh (every update is a job of its own) or Keyed (a waiting update of the same
//           entity with the same applied fields is replaced by the newer one)
#define PELKO_ENTITY_CONTROLLERS(X)                                                                \
    X(SystemPreset, Local, SystemPresetService, Fresh)                                             \
    X(Scene, Local, SceneService, Fresh)                                                           \
    X(RelativeFader, Local, RelativeFaderService, Keyed)                                           \
    X(Vu, Local, VuService, Fresh)                                                                 \
    X(ErrorFlags, Local, ErrorFlagsService, Fresh)                                                 \
    X(PeakLimiter, Exported, PeakLimiterService, Keyed)                                            \
    X(Delay, Exported, DelayService, Fresh)                                                        \
    X(PEQFilterPoint, Exported, PEQFilterPointService, Keyed)                                      \
    X(PEQFilterBank, Exported, PEQFilterBankService, Fresh)                                        \
    X(GEQFilterPoint, Exported, GEQFilterPointService, Keyed)                                      \
    X(GEQFilterBank, Exported, GEQFilterBankService, Fresh)                                        \
    X(XOverFilter, Exported, XOverFilterService, Keyed)                                            \
    X(ControlGroup, Local, ControlGroupService, Fresh)                                             \
    X(ConfigGroup, Local, ConfigGroupService, Fresh)                                               \
    X(AmplifierChannelErrorFlags, Local, AmplifierChannelErrorFlagsService, Fresh)                 \
    X(AmplifierErrorFlags, Local, AmplifierErrorFlagsService, Fresh)                               \
    X(AmplifierChannel, Local, AmplifierChannelService, Fresh)                                     \
    X(Amplifier, Local, AmplifierService, Fresh)                                                   \
    X(AmplifierRack, Local, AmplifierRackService, Fresh)                                           \
    X(SystemSetting, Local, SystemSettingService, Fresh)                                           \
    X(DiscoveredDevice, Local, DiscoveredDeviceService, Fresh)                                     \
    X(FirmwareUpdate, Local, FirmwareUpdateService, Fresh)                                         \
    X(AmplifierType, Local, AmplifierTypeService, Fresh)                                           \
    X(FaultJournalEntry, Local, FaultJournalService, Fresh)

namespace pelko::server {

template <typename TUpdate>
using PelkoFbController =
    quibel::server::IHuxFbController<flatbuffers::String, flatbuffers::String, TUpdate, flatbuffers::String,
                                     flatbuffers::String, flatbuffers::String, flatbuffers::String>;

#define PELKO_CONTROLLER_EXPORT_Exported PELKO_SERVER_EXPORT
#define PELKO_CONTROLLER_EXPORT_Local
#define PELKO_DECLARE_CONTROLLER(Class, Export, Service, Post)                                         \
    class PELKO_CONTROLLER_EXPORT_##Export Class##Controller : public PelkoFbController<fbs::Class> { \
    public:                                                                                            \
        explicit Class##Controller(const std::string& resourceName);                                   \
        Class##Controller(const Class##Controller&) = default;                                         \
        Class##Controller& operator=(const Class##Controller&) = default;                              \
        ~Class##Controller() override;                                                                 \
                                                                                                       \
        void doShow(Replier replier, Request request, const flatbuffers::String* root) override;       \
        void doIndex(Replier replier, Request request, const flatbuffers::String* root) override;      \
        void doUpdate(Replier replier, Request request, const fbs::Class* root) override;              \
    };

PELKO_ENTITY_CONTROLLERS(PELKO_DECLARE_CONTROLLER)

#undef PELKO_DECLARE_CONTROLLER
#undef PELKO_CONTROLLER_EXPORT_Local
#undef PELKO_CONTROLLER_EXPORT_Exported

// One controller per class, each named by its entity class name, in the table's order; the
// caller injects the entity context and mounts them.
PELKO_SERVER_EXPORT std::vector<std::shared_ptr<quibel::server::IQuibelController>> createEntityControllers();

} // namespace pelko::server
