#include <quibeldevices-common/PresetFingerprint.h>


namespace quibel::devices::common::legacy_dsp {

std::uint32_t preset_calc_fingerprint(const std::uint32_t* words, std::uint64_t size)
{
    std::uint32_t sum = 99971u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(words);
    for (std::uint64_t i = 0; i < size / 4; ++i) {
        const unsigned char* b = bytes + i * 4;
        // Little-endian by definition of the format, whatever the host.
        const std::uint32_t w = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
            | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        sum += w;
        sum += (sum >> 16) * 32749u;
    }
    return sum;
}

} // namespace quibel::devices::common::legacy_dsp
