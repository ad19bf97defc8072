#pragma once
// The product's services in the entity context: the module's four (timers, drivers, workflows,
// the speaker-setting store) and one per entity kind. Registration replaces an earlier instance
// of a type; removal of a type not registered does nothing. Both run on the entity worker.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/service/PelkoService.h>

#include <memory>

namespace quibel::server {
class EntityContext;
}

namespace pelko::server {

// The service of the ErrorFlags entities: nothing beyond the common service.
class PELKO_SERVER_EXPORT ErrorFlagsService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~ErrorFlagsService() override;
};

// The 23 entity services, in the order of the entity controllers.
PELKO_SERVER_EXPORT void registerAllServices(const std::shared_ptr<quibel::server::EntityContext>& context);
PELKO_SERVER_EXPORT void deregisterAllServices(const std::shared_ptr<quibel::server::EntityContext>& context);

// The module's four, then the entity services.
PELKO_SERVER_EXPORT void registerModuleServices(const std::shared_ptr<quibel::server::EntityContext>& context);
// Workflow, driver, timer and store services, then the entity services.
PELKO_SERVER_EXPORT void deregisterModuleServices(const std::shared_ptr<quibel::server::EntityContext>& context);

} // namespace pelko::server
