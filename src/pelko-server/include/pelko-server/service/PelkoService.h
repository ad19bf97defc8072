#pragma once
// Base of the product services: the framework's service with the two things every one of them
// needs, a fresh entity and another service found through the resolver when an operation runs.

#include <pelko-server/pelko-server_export.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-database/Database.h>
#include <quibelserver-model/Service.h>
#include <quibelserver-model/ServiceResolver.h>

#include <memory>
#include <typeinfo>

namespace pelko::server {

class PELKO_SERVER_EXPORT PelkoService : public quibel::server::Service {
public:
    using Service::Service;
    ~PelkoService() override;

protected:
    // A service this one delegates to; a missing registration is a set-up fault, not bad input.
    template <typename T>
    T& require() const
    {
        const std::shared_ptr<T> service = services() ? services()->template get<T>() : std::shared_ptr<T>();
        if (!service)
            missingService(typeid(T).name());
        return *service;
    }

    // A new entity under a new random id, not yet in the database.
    template <typename T>
    static std::shared_ptr<T> make()
    {
        return std::make_shared<T>(quibel::server::random_uuid());
    }

    // Logged as well: the entity worker drops a failed job without a word.
    [[noreturn]] static void missingService(const char* typeName);

    // Deletes by id: the entity is gone once this returns, so callers read it before.
    void erase(const quibel::server::Entity* entity) const
    {
        if (entity)
            db()->deleteEntity(boost::uuids::uuid(entity->id()));
    }
};

} // namespace pelko::server
