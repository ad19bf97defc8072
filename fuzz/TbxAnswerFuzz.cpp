// The TBX answer reader fed as a serial port delivers: a chunking byte, a byte that picks the
// requested value size, then the bytes from the device. What must hold: a verdict comes only
// when the bytes so far are exactly one frame, at most once (a rejected frame blocks the rest);
// it is the verdict of the acceptance rules on those bytes, with a report exactly when rejected;
// an accepted read answer holds the whole value, which is the bytes at offset 24.

#include "FuzzSupport.h"
#include "TbxFuzzSupport.h"

#include <quibeldevices-pelko/TBXFrames.h>

#include <cstring>
#include <initializer_list>
#include <string>

using namespace vesk::fuzz;
using namespace quibel::devices::tbx;

namespace {

// The value sizes of the driver's parameters, from a flag to a whole preset.
const std::size_t kLengths[] = {0, 1, 2, 4, 6, 30, 64, 152, 4176};
constexpr std::uint32_t kObjectId = 28;
constexpr std::uint32_t kSubIndex = 3;

std::string answer(std::uint8_t service, std::uint8_t command, std::uint8_t status, std::uint32_t objectId,
                   std::uint16_t subIndex, const std::string& payload)
{
    const std::uint32_t length = static_cast<std::uint32_t>(12 + payload.size());
    std::string out = {'\x01', char(service), '\x01', '\x00', char(command), 0, 0, 0, char(length >> 24),
                       char(length >> 16), char(length >> 8), char(length), char(status), 0,
                       char(objectId >> 24), char(objectId >> 16), char(objectId >> 8), char(objectId),
                       char(subIndex >> 8), char(subIndex), 0, 0, char(payload.size() >> 8), char(payload.size())};
    return out + payload;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace

VESK_FUZZ_TARGET(tbx_answer)
{
    if (size < 2)
        return 0;
    const std::size_t length = kLengths[data[1] % (sizeof kLengths / sizeof kLengths[0])];
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const std::size_t streamSize = size - 2;

    AnswerReader reader(kObjectId, kSubIndex, length);
    TbxChunks chunks(data[0], streamSize);
    bool judged = false;
    for (std::size_t at = 0, chunk = 0; at < streamSize; at += chunk) {
        chunk = chunks.next(at);
        const auto check = reader.append(stream + at, chunk);
        const std::size_t received = at + chunk;
        VESK_FUZZ_CHECK(reader.size() == received, "the reader lost or invented bytes");
        if (!check)
            continue;
        VESK_FUZZ_CHECK(!judged, "a second verdict after a rejected frame");
        judged = true;
        VESK_FUZZ_CHECK(frameComplete(stream, received), "a verdict on bytes that are not exactly one frame");
        const AnswerCheck again = checkAnswer(stream, received, kObjectId, kSubIndex, length);
        VESK_FUZZ_CHECK(again.verdict == check->verdict, "the verdict is not the rules' verdict");
        const bool accepted = check->verdict == AnswerCheck::Accepted;
        VESK_FUZZ_CHECK(answerReport(*check, kObjectId, kSubIndex).empty() == accepted,
                        "a report for an accepted answer, or none for a rejected one");
        if (accepted && check->carriesValue) {
            VESK_FUZZ_CHECK(received >= TBX_ANSWER_PAYLOAD_OFFSET + length, "an accepted answer short of its value");
            VESK_FUZZ_CHECK(std::memcmp(reader.value(), stream + TBX_ANSWER_PAYLOAD_OFFSET, length) == 0,
                            "the value is not the bytes at offset 24");
        }
        if (accepted)
            break;
    }
    return 0;
}

VESK_FUZZ_SEEDS(tbx_answer)
{
    const std::string serial = "SIM00001" + std::string(56, '\0');
    // Chunking byte, length selector (index 6: 64 bytes; 3: 4 bytes; 0: none), the answers.
    return {
        {"read-answer", std::string("\x05\x06", 2) + answer(3, 0x81, 0, kObjectId, kSubIndex, serial)},
        {"other-object-then-right", std::string("\x11\x06", 2) + answer(3, 0x81, 0, 29, kSubIndex, serial)
                                        + answer(3, 0x81, 0, kObjectId, kSubIndex, serial)},
        {"other-sub-index", std::string("\x02\x03", 2) + answer(3, 0x81, 0, kObjectId, 4, "\x01\x02\x03\x04")},
        {"device-error", std::string("\x07\x03", 2) + answer(3, 0x81, 5, kObjectId, kSubIndex, "")},
        {"short-value", std::string("\x01\x03", 2) + answer(3, 0x81, 0, kObjectId, kSubIndex, "\x01\x02")},
        {"acknowledgement", std::string("\x03\x00", 2) + answer(3, 0x82, 0, kObjectId, 9, "")},
        {"file-acknowledgement", bytes({4, 0, 1, 6, 1, 0, 0x81, 0, 0, 0, 0, 0, 0, 2, 0, 0})},
        {"error-frame", bytes({9, 3, 1, 0xff, 1, 0, 0x81, 0, 0, 0, 0, 0, 0, 8, 1, 0, 0, 0, 'n', 'o', '!', 0})},
        {"noise", bytes({0, 1, 0x7f, 1, 3, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1})},
    };
}
