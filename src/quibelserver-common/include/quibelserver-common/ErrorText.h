#pragma once

#include <quibelserver-common/quibelserver-common_export.h>

#include <exception>
#include <string>

namespace quibel {
namespace server {

// What a log line says of a failure: Poco's what() is only the exception's name ("File access
// error", "Cannot write file"); its display text adds the file and the system's reason.
QUIBELSERVER_COMMON_EXPORT std::string errorText(const std::exception& e);

// What is wrong with a file that a library failed to read, in words for the user ("is cut short
// or not JSON (line 12)", "holds a value of the wrong kind", "is missing"); empty for the
// program's own exceptions, whose texts are in those words already. The library's own text is
// the caller's to log.
QUIBELSERVER_COMMON_EXPORT std::string libraryProblem(const std::exception& e);

// What a user is told of a project's file that could not be read: its name and what is wrong
// with it ("audible.bin is missing", "device.json is cut short or not JSON"), never a path in
// the working folder or the parser's own wording.
QUIBELSERVER_COMMON_EXPORT std::string fileProblem(const std::string& name, const std::exception& e);

// The system's error number a failure carries (a std::system_error, a Boost one, a Poco
// exception with a code); 0 for a failure that carries none.
QUIBELSERVER_COMMON_EXPORT int systemErrorOf(const std::exception& e);

// The system's reason in words for the user: "permission denied", "the disk is full" (ENOSPC,
// EDQUOT), else the system's own text with a lower-case first letter ("read-only file system").
QUIBELSERVER_COMMON_EXPORT std::string systemErrorInWords(int error);

// The same where the file is not known: the program's own text, or what is wrong with "a file of
// the project".
QUIBELSERVER_COMMON_EXPORT std::string projectProblem(const std::exception& e);

} // namespace server
} // namespace quibel
