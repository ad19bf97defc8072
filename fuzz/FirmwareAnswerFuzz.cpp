// The bootloader's answer rules fed any bytes as one frame: an object-id selector byte, then
// the frame. What must hold: only a parameter acknowledgement or a read answer of the asked
// object is accepted; a state is the signed value at offset 24 shifted right by six, taken only
// from a four-byte payload inside the frame; a device error's text lies inside the frame and
// holds no zero; a report comes exactly for a rejected frame.

#include "FuzzSupport.h"

#include <quibeldevices-pelko/TBXFirmware.h>
#include <quibeldevices-pelko/TBXFrames.h>

#include <cstring>
#include <initializer_list>
#include <string>

using namespace vesk::fuzz;
using namespace quibel::devices::tbx;

namespace {

const std::uint32_t kObjectIds[] = {TBX_FW_UPDATE_OBJECT_ID, 0, 28};

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace

VESK_FUZZ_TARGET(firmware_answer)
{
    if (size < 1)
        return 0;
    const std::uint32_t objectId = kObjectIds[data[0] % (sizeof kObjectIds / sizeof kObjectIds[0])];
    // A copy of its own size, so a read past the frame is caught.
    const std::string frame(reinterpret_cast<const char*>(data + 1), size - 1);
    const FWAnswerCheck check = checkFWUpdateAnswer(frame.data(), frame.size(), objectId);
    const bool accepted = fwAnswerAccepted(check);
    VESK_FUZZ_CHECK(fwAnswerReport(check, objectId).empty() == accepted,
                    "a report for an accepted answer, or none for a rejected one");
    if (accepted) {
        VESK_FUZZ_CHECK(frame.size() >= 18 && frame[1] == 3, "an accepted frame that is no parameter answer");
        VESK_FUZZ_CHECK(check.objectId == objectId, "an accepted answer of another object");
        VESK_FUZZ_CHECK(frame[12] == 0, "an accepted answer with a failure status");
    }
    if (check.verdict == FWAnswerCheck::StateRead) {
        VESK_FUZZ_CHECK(frame.size() >= 28 && check.payloadLength == 4, "a state from outside a 4-byte payload");
        std::uint32_t word = 0;
        for (int i = 3; i >= 0; --i)
            word = word << 8 | static_cast<unsigned char>(frame[24 + i]);
        VESK_FUZZ_CHECK(check.state == (static_cast<std::int32_t>(word) >> 6), "the state is not the value >> 6");
    } else {
        VESK_FUZZ_CHECK(check.state == 0, "a state from a frame that carries none");
    }
    if (check.verdict == FWAnswerCheck::DeviceError) {
        VESK_FUZZ_CHECK(check.errorText.size() + 16 <= frame.size() || check.errorText.empty(),
                        "a device error text beyond its frame");
        VESK_FUZZ_CHECK(check.errorText.find('\0') == std::string::npos, "a device error text with a zero");
    }
    return 0;
}

VESK_FUZZ_SEEDS(firmware_answer)
{
    const std::string id = "\x66\x75\x63\x6B";
    const std::string header = bytes({0, 1, 3, 1, 0});
    return {
        {"acknowledgement", header + std::string("\x82\0\0\0\0\0\0\x0C\0\0", 10) + id + std::string(6, '\0')},
        {"state-busy", header + std::string("\x81\0\0\0\0\0\0\x10\0\0", 10) + id
                           + std::string("\0\0\0\0\0\x04\x40\0\0\0", 10)},
        {"state-negative", header + std::string("\x81\0\0\0\0\0\0\x10\0\0", 10) + id
                               + std::string("\0\0\0\0\0\x04\xC0\xFF\xFF\xFF", 10)},
        {"payload-length", header + std::string("\x81\0\0\0\0\0\0\x0E\0\0", 10) + id
                               + std::string("\0\x02\0\0\0\x02\x40\0", 8)},
        {"device-error", bytes({0, 1, 0xFF, 1, 0, 0x81, 0, 0, 0, 0, 0, 0, 8, 7, 0, 0, 0, 'n', 'o', '!', 0})},
        {"device-error-unterminated", bytes({0, 1, 0xFF, 1, 0, 0x81, 0, 0, 0, 0, 0, 0, 6, 7, 0, 0, 0, 'n', 'o'})},
        {"file-acknowledgement", bytes({0, 1, 6, 1, 0, 0x81, 0, 0, 0, 0, 0, 0, 1, 0})},
        {"short", bytes({1, 1, 3, 1, 0, 0x81, 0, 0})},
    };
}
