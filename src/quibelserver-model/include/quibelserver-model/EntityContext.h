#pragma once

// The server's entity world in one object: database, change-set history, migrations, services
// and the entity worker that serialises every access to them.

#include <quibelserver-model/ProjectModule.h>
#include <quibelserver-model/QueuedAccessor.h>
#include <quibelserver-model/ServiceResolver.h>

#include <quibelserver-common/Migrations.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-zeitgeist/VuriDuzad.h>

#include <quibelcommon-common/Singleton.h>

#include <functional>
#include <memory>

namespace quibel {
namespace server {

class QUIBELSERVER_MODEL_EXPORT EntityContext : public ProjectModule,
                                                public common::ISingleton,
                                                public QueuedAccessor<EntityContext> {
public:
    EntityContext() noexcept;
    // Stops the worker first should the owner not have done so.
    ~EntityContext() override;

    const std::shared_ptr<Database>& db() const;
    const std::shared_ptr<VuriDuzad>& zg() const;
    std::shared_ptr<ServiceResolver> services() const;
    // Empties the database and the history; the services stay registered.
    void clear();

    // Each is passed on to every registered service in resolver order. A service that throws
    // is logged and skipped; in load it counts as a failure, and the first refusal's reason is
    // the context's loadRefusal().
    void initialize() noexcept override;
    // Every service reads the container ahead, then stages it, the entities' serializer first in
    // both (the others may judge against what it read); the first refusal is thrown.
    void stage(const std::shared_ptr<FileContainer>& container) override;
    // Every service judges the entry; the first refusal is thrown.
    void judgeEntry(const std::string& name, std::uint64_t declaredSize) override;
    // Whether any service reads the entry.
    bool reads(const std::string& name) const override;
    bool load(const std::shared_ptr<FileContainer>& container) noexcept override;
    void loaded() noexcept override;
    void resolveReferences() noexcept override;
    void save(const std::shared_ptr<FileContainer>& container) noexcept override;
    // Unlike save, the first service that fails ends it: an incomplete copy is worse than none.
    void saveInMemory(ProjectFiles& files) override;
    void unload() noexcept override;
    void uninitialize() noexcept override;

    // Run over a project container before load.
    Migrations migrations;

private:
    // Calls the hook on a snapshot of the services; false when one returned false or threw.
    bool passOn(const char* hookName, const std::function<bool(Service&)>& hook) noexcept;

    std::shared_ptr<VuriDuzad> zeitgeist_;
    std::shared_ptr<Database> database_;
    std::shared_ptr<ServiceResolver> services_;
};

} // namespace server
} // namespace quibel
