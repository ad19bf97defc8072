#include <quibelserver-database/EntityFactory.h>

namespace quibel {
namespace server {

EntityFactory::~EntityFactory() = default;

} // namespace server
} // namespace quibel
