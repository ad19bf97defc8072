#pragma once

// Base of every service: the context's database, change-set history, worker and resolver.

#include <quibelserver-model/ProjectModule.h>
#include <quibelserver-model/QueuedAccessor.h>

#include <quibelcommon-common/Singleton.h>

#include <memory>

namespace quibel {
namespace server {

class Database;
class EntityContext;
class ServiceResolver;
class VuriDuzad;

class QUIBELSERVER_MODEL_EXPORT Service : public ProjectModule, public common::ISingleton {
public:
    // The worker and the resolver are not owned: a service never outlives its context in use.
    Service(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
            QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services);
    Service(const Service&) = default;
    Service& operator=(const Service&) = default;
    ~Service() override;

    const std::shared_ptr<Database>& db() const;
    const std::shared_ptr<VuriDuzad>& zg() const;
    QueuedAccessor<EntityContext>* const& loop() const;
    ServiceResolver* services() const;

private:
    std::shared_ptr<Database> database_;
    std::shared_ptr<VuriDuzad> zeitgeist_;
    QueuedAccessor<EntityContext>* loop_;
    ServiceResolver* services_;
};

} // namespace server
} // namespace quibel
