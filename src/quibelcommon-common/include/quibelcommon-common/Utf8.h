#pragma once

// UTF-8 for texts that come from outside (clients, devices, files): the project file is strict
// JSON, so every text kept in an entity must be valid UTF-8.

#include <quibelcommon-common/quibelcommon-common_export.h>

#include <cstddef>
#include <string>
#include <vector>

namespace quibel::common::utf8 {

// Length of the well-formed sequence that starts at bytes[0] (1 to 4), or 0 when that byte
// starts none (overlong forms, surrogates and points beyond U+10FFFF included); available is how
// many bytes may be read there.
QUIBELCOMMON_COMMON_EXPORT std::size_t sequenceLength(const unsigned char* bytes, std::size_t available);

// Code points of a text; a byte that starts no valid sequence stands for one U+FFFD.
QUIBELCOMMON_COMMON_EXPORT std::vector<char32_t> decode(const std::string& text);

QUIBELCOMMON_COMMON_EXPORT std::string encode(const std::vector<char32_t>& points);

// The text with each byte that starts no valid sequence replaced by U+FFFD; a valid text is
// returned unchanged.
QUIBELCOMMON_COMMON_EXPORT std::string valid(std::string text);

// valid(text) cut to at most bytes, at the end of a character: a device's text kept within the
// bound of what it stands for.
QUIBELCOMMON_COMMON_EXPORT std::string within(std::string text, std::size_t bytes);

} // namespace quibel::common::utf8
