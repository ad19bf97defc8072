/*
 * Turns a missing service into a logged std::logic_error that names the type, so the failing call
 * does not return.
 */
#include <pelko-server/service/PelkoService.h>

#include <quibelcommon-log/Log.h>

#include <stdexcept>
#include <string>

namespace pelko::server {

PelkoService::~PelkoService() = default;

void PelkoService::missingService(const char* typeName)
{
    const std::string text = std::string("service not registered: ") + typeName;
    QB_LOG_ERROR << text;
    throw std::logic_error(text);
}

} // namespace pelko::server
