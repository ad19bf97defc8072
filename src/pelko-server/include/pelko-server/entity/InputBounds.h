#pragma once
// What a property may take from a client or a file, beyond its type: how long its text and its
// lists may be. Values that no conversion can take (a threshold of no voltage, a temperature
// below absolute zero) are refused by the services' own tests (PeakLimiterService,
// SystemSettingService); enumerators by isKnown (Enumerations.h).

#include <pelko-server/pelko-server_export.h>

#include <cstddef>

namespace pelko::server {

// The longest text a property takes, by its field name (an entity class's FIELD_ constant):
// names and labels hold what an amplifier or a screen shows; descriptions and file names a few
// kilobytes, a firmware update's log some more; a stored preset's snapshot, which the server
// writes, the groups of a show.
PELKO_SERVER_EXPORT std::size_t maxTextBytes(const char* field);

// A project's longest lists (a rack's amplifiers, a group's channels) hold some hundreds.
constexpr std::size_t kMaxListElements = 10000;

} // namespace pelko::server
