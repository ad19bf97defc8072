/*
 * Defines the defaulted destructor of IApplication outside its class definition.
 */
#include <quibelserver-application/IApplication.h>

namespace quibel::server {

IApplication::~IApplication() = default;

} // namespace quibel::server
