#pragma once

#include <quibelserver-common/quibelserver-common_export.h>

#include <exception>
#include <string>

namespace quibel {
namespace server {

// What a log line says of a failure: Poco's what() is only the exception's name ("File access
// error", "Cannot write file"); its display text adds the file and the system's reason.
QUIBELSERVER_COMMON_EXPORT std::string errorText(const std::exception& e);

} // namespace server
} // namespace quibel
