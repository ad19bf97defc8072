/*
 * Connects the module's serializers, services and controllers to the server and takes them out
 * again. Most steps fetch the entity context from the global registry and run a job through its
 * work call; mounting controllers also takes the Hux dispatcher. Registering throws if one of
 * these is absent, whereas deregistering just leaves the step undone after the lookup has logged
 * it. Going online or offline is handed to the amplifier service.
 */
#include "PelkoModule.h"

#include <pelko-server/controller/EntityControllers.h>
#include <pelko-server/controller/WorkflowController.h>
#include <pelko-server/serializer/Migration20170613_AddXOverDelay.h>
#include <pelko-server/serializer/Serializers.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/ServiceRegistration.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-log/Log.h>

#include <stdexcept>

namespace pelko::server {

using quibel::server::EntityContext;

PelkoModule::PelkoModule()
    : m_moduleId(quibel::server::UuidFromS("69CF22DA-EA72-4094-A2DC-569E628AE3C4"))
{
}

PelkoModule::~PelkoModule() = default;

const boost::uuids::uuid& PelkoModule::moduleId() const
{
    return m_moduleId;
}

std::shared_ptr<EntityContext> PelkoModule::context()
{
    const auto registry = globals();
    auto found = registry ? registry->get<EntityContext>() : nullptr;
    if (!found)
        QB_LOG_ERROR << "No entity context";
    return found;
}

std::shared_ptr<quibel::server::IHuxDispatcher> PelkoModule::dispatcher()
{
    const auto registry = globals();
    auto found = registry ? registry->get<quibel::server::IHuxDispatcher>() : nullptr;
    if (!found)
        QB_LOG_ERROR << "No Hux dispatcher";
    return found;
}

// The result says only that a context was found and the job handed over, not that the job achieved
// anything.
bool PelkoModule::work(const std::function<void(const std::shared_ptr<EntityContext>&)>& job)
{
    const auto entityContext = context();
    if (!entityContext)
        return false;
    // The job is captured by reference, and callers below capture locals the same way, so this
    // relies on work having run it before returning.
    entityContext->work([&job, entityContext](EntityContext&) { job(entityContext); });
    return true;
}

void PelkoModule::registerSerializers()
{
    if (!work([](const std::shared_ptr<EntityContext>& c) {
            c->migrations.add(std::make_shared<Migration20170613_AddXOverDelay>());
            registerAllSerializers(c->db());
        }))
        throw std::runtime_error("Serializers not registered");
}

void PelkoModule::deregisterSerializers()
{
    work([](const std::shared_ptr<EntityContext>& c) { deregisterAllSerializers(c->db()); });
}

void PelkoModule::registerServices()
{
    if (!work([](const std::shared_ptr<EntityContext>& c) { registerModuleServices(c); }))
        throw std::runtime_error("Services not registered");
}

void PelkoModule::deregisterServices()
{
    work([](const std::shared_ptr<EntityContext>& c) { deregisterModuleServices(c); });
}

void PelkoModule::registerControllers()
{
    const auto entityContext = context();
    const auto hux = dispatcher();
    // Checked before the list is filled, so a failure leaves m_controllers as it was and nothing
    // mounted.
    if (!entityContext || !hux)
        throw std::runtime_error("Controllers not mounted");
    m_controllers = createEntityControllers();
    m_controllers.push_back(std::make_shared<WorkflowController>(WorkflowController::RESOURCE_NAME));
    for (const auto& controller : m_controllers) {
        // Injected before mounting, so that a controller has its context by the time the
        // dispatcher can reach it.
        controller->inject(entityContext);
        hux->mount(controller);
    }
}

void PelkoModule::deregisterControllers()
{
    const auto hux = dispatcher();
    if (!hux)
        return;
    // The list isn't emptied here; the next registerControllers replaces it.
    for (const auto& controller : m_controllers)
        hux->unmount(controller);
}

std::future<bool> PelkoModule::doEnterOperatingGoingOnline()
{
    // Becomes true once the service is found, so the future tells that the request was passed on,
    // not how it went.
    bool done = false;
    const bool worked = work([this, &done](const std::shared_ptr<EntityContext>& c) {
        if (const auto amplifiers = c->services()->get<AmplifierService>()) {
            done = true;
            amplifiers->goOnline(isGoingOnlineModeReading());
        }
    });
    // Without a context, context() has already logged the cause, so only the absent service is
    // logged here.
    if (worked && !done)
        QB_LOG_ERROR << "No amplifier service to go online";
    return getAsyncBool(done);
}

std::future<bool> PelkoModule::doEnterOperatingGoingOffline()
{
    // Same meaning as when going online: true says the service was there to be told.
    bool done = false;
    const bool worked = work([&done](const std::shared_ptr<EntityContext>& c) {
        if (const auto amplifiers = c->services()->get<AmplifierService>()) {
            done = true;
            amplifiers->goOffline();
        }
    });
    if (worked && !done)
        QB_LOG_ERROR << "No amplifier service to go offline";
    return getAsyncBool(done);
}

} // namespace pelko::server
