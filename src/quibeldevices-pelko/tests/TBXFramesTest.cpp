// The TBX frames without a port: golden request bytes, the acceptance rules of the answer
// reader, and the welcome parse.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko/TBXFrames.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quibel::devices::tbx;
using tbxtest::Bytes;
using tbxtest::hex;

namespace {

// The buffer has room for the largest write and starts out filled with 0x55, so a byte the builder
// skips shows up as 55 in the comparison and can't pass for a zero. The size the builder returns
// decides how many bytes are kept.
Bytes built(const std::function<std::size_t(char*)>& build)
{
    std::vector<char> out(TBX_PARAMETER_WRITE_SIZE + TBX_MAX_PAYLOAD, '\x55');
    const std::size_t size = build(out.data());
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
}

} // namespace

// Bytes 8 to 11 hold a length, high byte first, that counts what follows the 12-byte header. A
// read carries the object id (4), sub index (2), address (2) and a closing 01, which makes 9, or
// 21 bytes in all. A write carries the id, the sub index, 00 01, the payload length (2), 01 and
// the payload: 11 + 1 = 0C for one byte, 11 + 3 = 0E for the record.
TEST(TBXFrames, RequestsHaveTheirGoldenBytes)
{
    char one = 1;
    const char record[3] = {'\x0a', '\x0b', '\x0c'};
    // Address 0x0102 stands low byte first at bytes 2 and 3. A read repeats it high byte first at
    // bytes 18 and 19, where a write has 00 01 whatever the address. Sub indexes keep their low 16
    // bits: 0x12345 goes out as 23 45, 0x10004 as 00 04.
    struct Case {
        const char* name;
        std::function<std::size_t(char*)> build;
        const char* expected;
    } cases[] = {
        {"read of (1, 28, 0)", [](char* o) { return buildParameterRequest(o, 1, 28, 0); },
         "01 03 01 00 01 00 00 00 00 00 00 09 00 00 00 1C 00 00 00 01 01"},
        {"write of 1 to object 54", [&](char* o) { return buildParameterWrite(o, 1, 54, 0, &one, 1); },
         "01 03 01 00 02 00 00 00 00 00 00 0C 00 00 00 36 00 00 00 01 00 01 01 01"},
        {"read with address 0x0102", [](char* o) { return buildParameterRequest(o, 0x0102, 7, 0); },
         "01 03 02 01 01 00 00 00 00 00 00 09 00 00 00 07 00 00 01 02 01"},
        {"write with address 0x0102", [&](char* o) { return buildParameterWrite(o, 0x0102, 7, 0, &one, 1); },
         "01 03 02 01 02 00 00 00 00 00 00 0C 00 00 00 07 00 00 00 01 00 01 01 01"},
        {"sub index above 0xFFFF", [](char* o) { return buildParameterRequest(o, 1, 0x01020304, 0x12345); },
         "01 03 01 00 01 00 00 00 00 00 00 09 01 02 03 04 23 45 00 01 01"},
        {"write of a record", [&](char* o) { return buildParameterWrite(o, 1, 0x2008, 0x10004, record, 3); },
         "01 03 01 00 02 00 00 00 00 00 00 0E 00 00 20 08 00 04 00 01 00 03 01 0A 0B 0C"},
        {"null payload sends zeros", [](char* o) { return buildParameterWrite(o, 1, 6, 0, nullptr, 3); },
         "01 03 01 00 02 00 00 00 00 00 00 0E 00 00 00 06 00 00 00 01 00 03 01 00 00 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(built(c.build), hex(c.expected)) << c.name;
}

// Some frames break several rules at once, which pins the order of the checks. The frame with
// object id 0x1D also has sub index 1 and status 05, yet the object id is reported; with the id
// right, the sub index comes before the status; and the status comes before the length, since the
// device error carries no payload at all.
TEST(TBXFrames, AnswersAreJudgedInRuleOrder)
{
    // Header, status, byte 13, object id, sub index, 2 bytes, payload length, payload.
    struct Case {
        const char* name;
        const char* frame;
        std::uint32_t objectId;
        std::uint32_t subIndex;
        // The least number of value bytes a read answer must hold: with 4 wanted, 24 + 4 = 28
        // bytes are needed, so 26 are too short and 29 pass. An answer that ends before its sub
        // index is measured against 20 instead. Acknowledgements (command 82) pass without a
        // payload although 1 is given here.
        std::size_t length;
        AnswerCheck::Verdict verdict;
        const char* report;
    } cases[] = {
        {"read answer", "01 03 01 00 81 00 00 00 00 00 00 10 00 00 00 00 00 1C 00 00 00 00 00 04 0A 0B 0C 0D", 28, 0,
         4, AnswerCheck::Accepted, ""},
        {"longer read answer", "01 03 01 00 81 00 00 00 00 00 00 11 00 00 00 00 00 1C 00 00 00 00 00 05 0A 0B 0C 0D 0E",
         28, 0, 4, AnswerCheck::Accepted, ""},
        {"other object id", "01 03 01 00 81 00 00 00 00 00 00 10 05 00 00 00 00 1D 00 01 00 00 00 04 0A 0B 0C 0D", 28,
         0, 4, AnswerCheck::ObjectIdDiffers, "object id different 0x001c <-> 0x001d"},
        {"other sub index", "01 03 01 00 81 00 00 00 00 00 00 10 05 00 00 00 00 1C 00 01 00 00 00 04 0A 0B 0C 0D", 28,
         0, 4, AnswerCheck::SubIndexDiffers, "object index different 0 <-> 1"},
        {"device error", "01 03 01 00 81 00 00 00 00 00 00 0C 05 00 00 00 00 1C 00 02 00 00 00 00", 28, 2, 4,
         AnswerCheck::DeviceError, "error for object 0x001c <-> 0x0002"},
        {"read answer short of the value",
         "01 03 01 00 81 00 00 00 00 00 00 0E 00 00 00 00 00 1C 00 00 00 00 00 02 0A 0B", 28, 0, 4,
         AnswerCheck::TooShort, "answer too short 26 < 28"},
        {"read answer without its fields", "01 03 01 00 81 00 00 00 00 00 00 04 00 00 00 00", 28, 0, 4,
         AnswerCheck::TooShort, "answer too short 16 < 20"},
        {"acknowledgement with another sub index",
         "01 03 01 00 82 00 00 00 00 00 00 0C 00 00 00 00 00 36 00 07 00 00 00 00", 54, 0, 1, AnswerCheck::Accepted,
         ""},
        {"acknowledgement of another object",
         "01 03 01 00 82 00 00 00 00 00 00 0C 00 00 00 00 00 37 00 00 00 00 00 00", 54, 0, 1,
         AnswerCheck::ObjectIdDiffers, "object id different 0x0036 <-> 0x0037"},
        {"refused write", "01 03 01 00 82 00 00 00 00 00 00 0C 02 00 00 00 00 36 00 00 00 00 00 00", 54, 0, 1,
         AnswerCheck::DeviceError, "error for object 0x0036 <-> 0x0000"},
        {"file-transfer acknowledgement", "01 06 01 00 81 00 00 00 00 00 00 02 00 00", 12345, 9, 0,
         AnswerCheck::Accepted, ""},
        {"failed file transfer", "01 06 01 00 81 00 00 00 00 00 00 02 01 00", 0, 0, 0, AnswerCheck::FileTransferError,
         "error for TBX_SERVICE_FILE_TRANSFER"},
        {"unknown command", "01 03 01 00 83 00 00 00 00 00 00 00", 28, 0, 4, AnswerCheck::UnknownServiceOrCommand,
         "unknown service 3 or cmd 131"},
        {"device error frame", "01 FF 01 00 81 00 00 00 00 00 00 06 01 00 00 00 45 00", 28, 0, 4,
         AnswerCheck::UnknownServiceOrCommand, "unknown service 255 or cmd 129"},
    };
    for (const auto& c : cases) {
        const Bytes frame = hex(c.frame);
        const auto* data = reinterpret_cast<const char*>(frame.data());
        // Each frame must be complete by its own length field, so that the verdict below comes
        // from the content and not from missing bytes.
        ASSERT_TRUE(frameComplete(data, frame.size())) << c.name;
        const AnswerCheck check = checkAnswer(data, frame.size(), c.objectId, c.subIndex, c.length);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        // The requested value stands left of the arrow and the answered one right of it, object
        // ids in hex and sub indexes in decimal. For a device error the two numbers are the object
        // id and the sub index.
        EXPECT_EQ(answerReport(check, c.objectId, c.subIndex), c.report) << c.name;
    }
}

// The reader gathers bytes until they make up one whole frame and gives its verdict on the append
// that completes it.
TEST(TBXFrames, AnswerReaderJudgesOnlyAnExactFrame)
{
    const Bytes answer = hex("01 03 01 00 81 00 00 00 00 00 00 10 00 00 00 00 00 1C 00 00 00 00 00 04 0A 0B 0C 0D");
    AnswerReader reader(28, 0, 4);
    // The loop stops one byte early: 27 of the 28 bytes must give no verdict, and the last one,
    // appended below, must give it.
    for (std::size_t i = 0; i + 1 < answer.size(); ++i)
        EXPECT_FALSE(reader.append(reinterpret_cast<const char*>(&answer[i]), 1)) << "byte " << i;
    const auto check = reader.append(reinterpret_cast<const char*>(&answer.back()), 1);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->verdict, AnswerCheck::Accepted);
    EXPECT_EQ(Bytes(reader.value(), reader.value() + 4), hex("0A 0B 0C 0D"));

    // A rejected frame keeps its place: the right answer after it is never judged.
    const Bytes wrong = hex("01 03 01 00 81 00 00 00 00 00 00 10 00 00 00 00 00 1D 00 00 00 00 00 04 0A 0B 0C 0D");
    AnswerReader stuck(28, 0, 4);
    ASSERT_TRUE(stuck.append(reinterpret_cast<const char*>(wrong.data()), wrong.size()));
    // The 28 rejected bytes stay at the front of the buffer, so it now holds 56 bytes, which no
    // longer match the length of the first frame.
    EXPECT_FALSE(stuck.append(reinterpret_cast<const char*>(answer.data()), answer.size()));
    EXPECT_EQ(stuck.size(), wrong.size() + answer.size());

    // A length field near 2^32 cannot wrap the completeness test.
    const Bytes huge = hex("01 03 01 00 81 00 00 00 FF FF FF FF");
    // In 32 bits 12 + 0xFFFFFFFF would wrap to 11, and the 12 bytes at hand would look like
    // enough.
    EXPECT_FALSE(frameComplete(reinterpret_cast<const char*>(huge.data()), huge.size()));
}

// Fields count from the device line onwards and end at the first line that isn't the expected next
// one, so "Version:" after the device line leaves the count at 1. "Device:X" has no space after
// the colon and doesn't start the message. Names and versions are cut to 63 characters, and
// parsing goes on with the line after the cut one.
TEST(TBXFrames, WelcomeIsParsedFromTheDeviceLine)
{
    const std::string standard = "Device: Pelko Amp\nDevice-Version: 1.2.3\nProtocol-Version: 1.0\nServices: 3,6\n"
                                 "Maximum frame size: 8192\nMaximum object queries per frame: 1\n\n";
    // The NUL case passes its length of 13 explicitly, because a string made from the bare literal
    // would end at the NUL and lose the blank line that completes the message.
    struct Case {
        const char* name;
        std::string message;
        int fields;
        std::string device;
        std::string version;
    } cases[] = {
        {"every line", standard, 6, "Pelko Amp", "1.2.3"},
        {"device line only", "Device: Pelko Amp\n\n", 1, "Pelko Amp", ""},
        {"noise first", "\x7f boot\nDevice:X\n" + standard, 6, "Pelko Amp", "1.2.3"},
        {"three lines", "Device: A\nDevice-Version: 2\nProtocol-Version: 1\n\n", 3, "A", "2"},
        {"long lines are cut",
         "Device: " + std::string(200, 'D') + "\nDevice-Version: " + std::string(100, 'V') + "\n\n", 2,
         std::string(63, 'D'), std::string(63, 'V')},
        {"a field missing", "Device: A\nVersion: 2\n\n", 1, "A", ""},
        {"text ends at a NUL", std::string("Device: A\0B\n\n", 13), 1, "A", ""},
        {"empty device line", "Device: \n\n", 0, "", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(welcomeComplete(c.message)) << c.name;
        const WelcomeParse parsed = parseWelcome(c.message);
        EXPECT_EQ(parsed.fields, c.fields) << c.name;
        EXPECT_EQ(parsed.device, c.device) << c.name;
        EXPECT_EQ(parsed.version, c.version) << c.name;
    }
    // Completeness needs both a blank line and a line that starts with "Device: "; each of these
    // two texts lacks one of them.
    EXPECT_FALSE(welcomeComplete("Device: A\n"));
    EXPECT_FALSE(welcomeComplete("Devices: A\n\n"));
}

// The word "command" ends the reading wherever it turns up, even in a text that would otherwise be
// a complete message. The limit is reached at exactly 4096 bytes: 4095 still ask for more. A blank
// line without a device line before it doesn't end anything.
TEST(TBXFrames, WelcomeReaderStopsAtPromptAndLimit)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        WelcomeReader::Result last;
    } cases[] = {
        {"pieces", {"Dev", "ice: A\nDevice-Vers", "ion: 1\n", "\n"}, WelcomeReader::Complete},
        {"prompt before a message", {"command> Device: A\n\n"}, WelcomeReader::Prompt},
        {"prompt after a partial message", {"Device: A\n", "command> \n\n"}, WelcomeReader::Prompt},
        {"prompt inside a message", {"Device: A command\n\n"}, WelcomeReader::Prompt},
        {"no blank line in 4 KiB", {std::string(4095, 'x'), "x"}, WelcomeReader::TooLong},
        {"blank line without a device line", {"hello\n\n", "x"}, WelcomeReader::NeedMore},
    };
    for (const auto& c : cases) {
        WelcomeReader reader;
        WelcomeReader::Result result = WelcomeReader::NeedMore;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            result = reader.append(c.pieces[i].data(), c.pieces[i].size());
            // Each piece but the last must leave the reader waiting, so a result that comes too
            // early fails here and isn't hidden by the final one.
            if (i + 1 < c.pieces.size()) {
                EXPECT_EQ(result, WelcomeReader::NeedMore) << c.name << " piece " << i;
            }
        }
        EXPECT_EQ(result, c.last) << c.name;
    }
}
