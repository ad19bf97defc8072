/*
 * Owns the database, history and services, and fans each project life-cycle call out to a snapshot
 * of the registered services. The noexcept hooks go through passOn, which logs a failing service
 * and carries on with the next. stage, judgeEntry and saveInMemory loop directly instead, so the
 * first exception stops them and reaches the caller. Staging comes before load, which picks up
 * what the services kept.
 */
#include <quibelserver-model/EntityContext.h>

#include "QueuedAccessorImpl.h"

#include <quibelserver-model/SerializeService.h>

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-log/Log.h>

#include <boost/core/demangle.hpp>

#include <exception>
#include <typeinfo>

namespace quibel {
namespace server {

// The header declares this instantiation extern, so other translation units link to the members
// emitted here.
template class QueuedAccessor<EntityContext>;

namespace {

std::string nameOf(const Service& service)
{
    // typeid on a reference to a polymorphic object gives its dynamic type, so the log names the
    // concrete service.
    return boost::core::demangle(typeid(service).name());
}

} // namespace

EntityContext::EntityContext() noexcept
    : zeitgeist_(std::make_shared<VuriDuzad>())
    , database_(std::make_shared<Database>())
    , services_(std::make_shared<ServiceResolver>())
{
}

// The base class also stops a running worker, but its destructor runs only after these members are
// destroyed.
EntityContext::~EntityContext()
{
    // No job may run on a context whose members are going.
    stop();
}

const std::shared_ptr<Database>& EntityContext::db() const
{
    return database_;
}

const std::shared_ptr<VuriDuzad>& EntityContext::zg() const
{
    return zeitgeist_;
}

std::shared_ptr<ServiceResolver> EntityContext::services() const
{
    return services_;
}

void EntityContext::clear()
{
    database_->clear();
    zeitgeist_->clear();
}

bool EntityContext::passOn(const char* hookName, const std::function<bool(Service&)>& hook) noexcept
{
    bool result = true;
    try {
        // A snapshot: services stay alive through the pass, and registrations made by a hook
        // wait for the next one.
        const auto snapshot = services_->all();
        for (const auto& service : snapshot) {
            try {
                // The hook stands left of && so that an earlier failure cannot short-circuit it:
                // for true, false, true all three services run and the pass returns false.
                result = hook(*service) && result;
            } catch (const std::exception& e) {
                QB_LOG_ERROR << "Service " << nameOf(*service) << " failed in " << hookName << ": " << e.what();
                result = false;
            } catch (...) {
                QB_LOG_ERROR << "Service " << nameOf(*service) << " failed in " << hookName;
                result = false;
            }
        }
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Passing " << hookName << " on failed: " << e.what();
        result = false;
    }
    return result;
}

void EntityContext::initialize() noexcept
{
    passOn("initialize", [](Service& s) {
        s.initialize();
        return true;
    });
}

void EntityContext::stage(const std::shared_ptr<FileContainer>& container)
{
    const auto snapshot = services_->all();
    // Null when no serializer is registered; the others are then staged alone.
    const auto serializer = services_->get<SerializeService>();
    try {
        // The entities' parse first: it runs beside what the others read ahead on the worker.
        if (serializer)
            serializer->readAhead(container);
        for (const auto& service : snapshot)
            if (service != serializer)
                service->readAhead(container);
        if (serializer)
            serializer->stage(container);
        for (const auto& service : snapshot)
            if (service != serializer)
                service->stage(container);
    } catch (...) {
        // Services that never reached stage are told as well, since readAhead may have left
        // something with them.
        for (const auto& service : snapshot)
            service->dropStaged();
        throw;
    }
}

void EntityContext::judgeEntry(const std::string& name, std::uint64_t declaredSize)
{
    for (const auto& service : services_->all())
        service->judgeEntry(name, declaredSize);
}

bool EntityContext::reads(const std::string& name) const
{
    for (const auto& service : services_->all())
        if (service->reads(name))
            return true;
    return false;
}

bool EntityContext::load(const std::shared_ptr<FileContainer>& container) noexcept
{
    // Only an empty reason gets filled below, so one left from an earlier load would hide the new
    // one.
    setLoadRefusal(std::string());
    // The first service that refuses the file gives the reason the user is told.
    return passOn("load", [this, &container](Service& s) {
        bool loaded = false;
        try {
            loaded = s.load(container);
        } catch (const std::exception& e) {
            // Caught just to record the reason; the rethrow lets passOn log the failure and count
            // it.
            if (loadRefusal().empty())
                setLoadRefusal("damaged: " + projectProblem(e));
            throw;
        }
        // A service that fails without a reason leaves the slot open: if the first gives none and
        // the second gives one, the second's is kept.
        if (!loaded && loadRefusal().empty())
            setLoadRefusal(s.loadRefusal());
        return loaded;
    });
}

void EntityContext::loaded() noexcept
{
    passOn("loaded", [](Service& s) {
        s.loaded();
        return true;
    });
}

void EntityContext::resolveReferences() noexcept
{
    passOn("resolveReferences", [](Service& s) {
        s.resolveReferences();
        return true;
    });
}

void EntityContext::save(const std::shared_ptr<FileContainer>& container) noexcept
{
    passOn("save", [&container](Service& s) {
        s.save(container);
        return true;
    });
}

void EntityContext::saveInMemory(ProjectFiles& files)
{
    // Bypasses passOn, which would swallow the exception that tells the caller the copy is
    // incomplete.
    for (const auto& service : services_->all())
        service->saveInMemory(files);
}

void EntityContext::unload() noexcept
{
    passOn("unload", [](Service& s) {
        s.unload();
        return true;
    });
}

void EntityContext::uninitialize() noexcept
{
    // The constant true means that only an exception marks this pass as failed, and the result is
    // dropped here.
    passOn("uninitialize", [](Service& s) {
        s.uninitialize();
        return true;
    });
}

} // namespace server
} // namespace quibel
