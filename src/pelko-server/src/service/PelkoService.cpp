#include <pelko-server/service/PelkoService.h>

namespace pelko::server {

PelkoService::~PelkoService() = default;

} // namespace pelko::server
