#pragma once

// How long a text from outside (a client, a file, a device) may be when it is taken in. A name
// or a label is what an amplifier's display or a screen's field holds (the client's fields take
// 50 characters, at most four bytes each); a description, a log text or a path a few kilobytes.

#include <cstddef>

namespace quibel::common {

constexpr std::size_t kMaxNameBytes = 256;
constexpr std::size_t kMaxDescriptionBytes = 4096;
constexpr std::size_t kMaxPathBytes = 4096;
// The longest text of any field: a stored preset's snapshot of the groups of a show.
constexpr std::size_t kMaxTextBytes = std::size_t(16) << 20;

} // namespace quibel::common
