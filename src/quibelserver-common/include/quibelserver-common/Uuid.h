#pragma once

// Uuids of entities, modules, jobs and change sets, and their 36-character text form.

#include <quibelserver-common/quibelserver-common_export.h>

#include <boost/uuid/uuid.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace quibel {
namespace server {

// A new version 4 (random) uuid; safe to call from any thread.
QUIBELSERVER_COMMON_EXPORT boost::uuids::uuid random_uuid();

constexpr std::size_t UuidTextLength = 36;

// Lower-case grouped form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
QUIBELSERVER_COMMON_EXPORT std::string UuidToS(const boost::uuids::uuid& id);
// The same characters written over out[0, UuidTextLength), for texts that are not strings.
QUIBELSERVER_COMMON_EXPORT void writeUuidText(const boost::uuids::uuid& id, char* out);

// Accepts the grouped form in either case and nothing else; throws boost::bad_lexical_cast.
QUIBELSERVER_COMMON_EXPORT boost::uuids::uuid UuidFromS(const std::string& text);

QUIBELSERVER_COMMON_EXPORT std::vector<std::string> uuidVectorToStringVector(
    const std::vector<boost::uuids::uuid>& ids);

// All or nothing: the first malformed text throws as UuidFromS does.
QUIBELSERVER_COMMON_EXPORT std::vector<boost::uuids::uuid> uuidVectorFromStringVector(
    const std::vector<std::string>& texts);

} // namespace server
} // namespace quibel
