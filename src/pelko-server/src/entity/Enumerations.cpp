/*
 * Converts enumeration values to text and back, and tells listed values from unlisted ones. The
 * three functions are generated for each enumeration from its own value list, so they can't drift
 * apart. MAX is the fallback in both directions, which means that neither conversion reports an
 * error by itself.
 */
#include <pelko-server/entity/Enumerations.h>

namespace pelko::server {

// The text is the enumerator's exact spelling, so renaming an enumerator also changes the text
// that is written and accepted.
#define PELKO_TEXT_CASE(NAME, value)                                                               \
    case NAME:                                                                                     \
        return #NAME;
// An exact comparison: case and blanks count, and empty text ends up at MAX.
#define PELKO_PARSE_TEXT(NAME, value)                                                              \
    if (text == #NAME)                                                                             \
        return NAME;

// Bare labels that pile up and share the single return true after the list.
#define PELKO_KNOWN_CASE(NAME, value) case NAME:
// Take a list of A and B with M as MAX: toString(B) gives "B", parsing "b" gives M, and a number
// cast to the enumeration that matches no entry gives "M" and isn't known.
#define PELKO_DEFINE_ENUMERATION(Enum, MAX)                                                        \
    std::string toString(Enum value)                                                               \
    {                                                                                              \
        switch (value) {                                                                           \
            PELKO_ENUM_##Enum(PELKO_TEXT_CASE) default : break;                                    \
        }                                                                                          \
        return #MAX;                                                                               \
    }                                                                                              \
    Enum to##Enum(const std::string& text)                                                         \
    {                                                                                              \
        PELKO_ENUM_##Enum(PELKO_PARSE_TEXT) return MAX;                                            \
    }                                                                                              \
    bool isKnown(Enum value)                                                                       \
    {                                                                                              \
        switch (value) {                                                                           \
            PELKO_ENUM_##Enum(PELKO_KNOWN_CASE) return true;                                       \
        default:                                                                                   \
            return false;                                                                          \
        }                                                                                          \
    }

// An enumeration added to this table needs a matching PELKO_ENUM_ list.
PELKO_ENUMERATIONS(PELKO_DEFINE_ENUMERATION)

} // namespace pelko::server
