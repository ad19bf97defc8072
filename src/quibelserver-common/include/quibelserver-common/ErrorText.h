#pragma once

#include <quibelserver-common/quibelserver-common_export.h>

#include <exception>
#include <string>

namespace quibel {
namespace server {

// What a log line says of a failure: Poco's what() is only the exception's name ("File access
// error", "Cannot write file"); its display text adds the file and the system's reason.
QUIBELSERVER_COMMON_EXPORT std::string errorText(const std::exception& e);

// What a user is told of a project's file that could not be read: its name and what is wrong
// with it ("audible.bin is missing", "device.json is cut short or not JSON"), never a path in
// the working folder or the parser's own wording.
QUIBELSERVER_COMMON_EXPORT std::string fileProblem(const std::string& name, const std::exception& e);

} // namespace server
} // namespace quibel
