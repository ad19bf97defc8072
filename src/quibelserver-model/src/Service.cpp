/*
 * Keeps the database, history, worker loop and resolver that a service works with and gives access
 * to them. The accessors return what the constructor was given, with no check, so a null comes
 * back as null.
 */
#include <quibelserver-model/Service.h>

namespace quibel {
namespace server {

Service::Service(const std::shared_ptr<Database>& database, const std::shared_ptr<VuriDuzad>& zeitgeist,
                 QueuedAccessor<EntityContext>* const& loop, ServiceResolver* services)
    : database_(database)
    , zeitgeist_(zeitgeist)
    , loop_(loop)
    , services_(services)
{
}

Service::~Service() = default;

const std::shared_ptr<Database>& Service::db() const
{
    return database_;
}

const std::shared_ptr<VuriDuzad>& Service::zg() const
{
    return zeitgeist_;
}

QueuedAccessor<EntityContext>* const& Service::loop() const
{
    return loop_;
}

ServiceResolver* Service::services() const
{
    return services_;
}

} // namespace server
} // namespace quibel
