#pragma once
// The product's module below the root: while created it mounts the product's controllers and
// registers its services, serializers and project migration; going online and offline reach the
// amplifier service. Work on entities runs on the entity worker while the hook waits.

#include <quibelserver-stack/IQuibelController.h>
#include <quibelserver-stack/IQuibelModule.h>

#include <boost/uuid/uuid.hpp>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace quibel::server {
class EntityContext;
class IHuxDispatcher;
} // namespace quibel::server

namespace pelko::server {

class PelkoModule : public quibel::server::IQuibelModule {
public:
    PelkoModule();
    ~PelkoModule() override;

    // 69CF22DA-EA72-4094-A2DC-569E628AE3C4
    const boost::uuids::uuid& moduleId() const override;

    std::future<bool> doEnterOperatingGoingOnline() override;
    std::future<bool> doEnterOperatingGoingOffline() override;

private:
    void registerSerializers() override;
    void deregisterSerializers() override;
    // The entity controllers in their table's order, then the workflow controller.
    void registerControllers() override;
    // In the same order; the list is kept until the module goes or registers again.
    void deregisterControllers() override;
    void registerServices() override;
    void deregisterServices() override;

    // Null, with an ERROR, when the registry has none.
    std::shared_ptr<quibel::server::EntityContext> context();
    std::shared_ptr<quibel::server::IHuxDispatcher> dispatcher();
    // Runs the job on the entity worker and waits; false when there is no entity context.
    bool work(const std::function<void(const std::shared_ptr<quibel::server::EntityContext>&)>& job);

    boost::uuids::uuid m_moduleId;
    std::vector<std::shared_ptr<quibel::server::IQuibelController>> m_controllers;
};

} // namespace pelko::server
