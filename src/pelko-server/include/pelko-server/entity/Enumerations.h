#pragma once
// The product's enumerations with their text names, expanded from the table in EntityTables.h.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/entity/EntityTables.h>

#include <cstdint>
#include <string>

namespace pelko::server {

#define PELKO_ENUMERATOR(NAME, value) NAME = value,
#define PELKO_DECLARE_ENUMERATION(Enum, MAX)                                                       \
    enum Enum : std::int32_t { PELKO_ENUM_##Enum(PELKO_ENUMERATOR) MAX };                          \
    /* The value's text; any value outside the table gives the MAX text. */                        \
    PELKO_SERVER_EXPORT std::string toString(Enum value);                                          \
    /* The value whose text is exactly this one (case-sensitive); any other text gives MAX. */     \
    PELKO_SERVER_EXPORT Enum to##Enum(const std::string& text);                                    \
    /* Whether the value is one of the table's (MAX and any other number are not). */              \
    PELKO_SERVER_EXPORT bool isKnown(Enum value);

PELKO_ENUMERATIONS(PELKO_DECLARE_ENUMERATION)

#undef PELKO_DECLARE_ENUMERATION
#undef PELKO_ENUMERATOR

} // namespace pelko::server
