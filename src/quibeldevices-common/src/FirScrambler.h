#pragma once
// The byte scrambler of the design software's FIR texts: an 8-bit linear congruential
// generator XORed over the text. Its own inverse.

#include <cstdint>
#include <string>

namespace quibel::devices::common::legacy_dsp::detail {

// Fixed values of the file format; readers and writers must agree on them.
constexpr std::uint8_t kScrambleSeed = 0x5A;
constexpr std::uint8_t kScrambleMultiplier = 0x65;
constexpr std::uint8_t kScrambleIncrement = 0x3B;

inline void scrambleText(std::string& text)
{
    std::uint8_t state = kScrambleSeed;
    for (char& c : text) {
        state = static_cast<std::uint8_t>(state * kScrambleMultiplier + kScrambleIncrement);
        c = static_cast<char>(static_cast<std::uint8_t>(c) ^ state);
    }
}

} // namespace quibel::devices::common::legacy_dsp::detail
