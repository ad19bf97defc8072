/*
 * Builds the byte frames of the parameter service, judges the answers and parses the text a device
 * sends as its welcome. Nothing here touches a port: callers send what the build functions wrote
 * and feed received bytes to the two readers. AnswerReader collects bytes until frameComplete
 * agrees, then checkAnswer compares the frame with the object asked for, and answerReport turns
 * the verdict into text. WelcomeReader collects text in the same way until welcomeComplete and
 * parseWelcome accept it. Both readers keep what they have received between calls, so a message
 * may arrive in pieces of any size.
 */
#include <quibeldevices-pelko/TBXFrames.h>

#include <cstdio>
#include <cstring>

namespace quibel::devices::tbx {

namespace {

void putBE16(char* p, std::uint16_t v)
{
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

void putBE32(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

// The bytes are read as unsigned because plain char may be signed: 0x81 would otherwise extend to
// a negative int and spoil the upper half of the result.
std::uint16_t getBE16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] << 8 | u[1]);
}

std::uint32_t getBE32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before its shift; as an int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

// Service, address (little-endian), command, three reserved bytes, length (big-endian).
void putHeader(char* out, std::uint8_t service, std::uint16_t address, std::uint8_t command, std::uint32_t length)
{
    out[0] = 0x01;
    out[1] = static_cast<char>(service);
    out[2] = static_cast<char>(address);
    out[3] = static_cast<char>(address >> 8);
    out[4] = static_cast<char>(command);
    out[5] = out[6] = out[7] = 0;
    putBE32(out + 8, length);
}

// Both arguments are unsigned long, so fmt may use only %lu or %lx, at most two of them. Text
// beyond 95 characters is cut by snprintf.
std::string format(const char* fmt, unsigned long a, unsigned long b)
{
    char text[96];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// The welcome layout in the notation of scanf: a blank skips any white space, %[^\n] takes the
// rest of a line, %d a decimal number.
const char kWelcomeFormat[] = "Device: %[^\n]\nDevice-Version: %[^\n]\nProtocol-Version: %[^\n]\nServices: %[^\n]\n"
                              "Maximum frame size: %d\nMaximum object queries per frame: %d\n\n";

// A fixed set, so the result depends neither on the locale nor on the sign of char, as
// std::isspace would.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

// The caller's buffer must hold TBX_PARAMETER_WRITE_SIZE + n bytes; nothing here checks it. The
// return value is the number of bytes to send.
std::size_t buildParameterWrite(char* out, std::uint16_t address, std::uint32_t objectId, std::uint32_t subIndex,
                                const char* payload, std::uint16_t n)
{
    // The length counts what follows the 12 header bytes: 11 fixed bytes at offsets 12 to 22, then
    // the payload. With n = 4 the field holds 15.
    putHeader(out, TBX_SERVICE_PARAMETER, address, 0x02, std::uint32_t(n) + 11);
    putBE32(out + 12, objectId);
    putBE16(out + 16, static_cast<std::uint16_t>(subIndex));
    putBE16(out + 18, 1);
    putBE16(out + 20, n);
    out[22] = 0x01;
    // Without a payload the n announced bytes are still written, as zeros, so the frame matches
    // its length field.
    if (payload)
        std::memcpy(out + TBX_PARAMETER_WRITE_SIZE, payload, n);
    else
        std::memset(out + TBX_PARAMETER_WRITE_SIZE, 0, n);
    return TBX_PARAMETER_WRITE_SIZE + n;
}

std::size_t buildParameterRequest(char* out, std::uint16_t address, std::uint32_t objectId, std::uint32_t subIndex)
{
    // Nine bytes follow the header, offsets 12 to 20, and there is no payload.
    putHeader(out, TBX_SERVICE_PARAMETER, address, 0x01, 9);
    putBE32(out + 12, objectId);
    putBE16(out + 16, static_cast<std::uint16_t>(subIndex));
    putBE16(out + 18, address);
    out[20] = 0x01;
    return TBX_PARAMETER_REQUEST_SIZE;
}

bool frameComplete(const char* data, std::size_t size)
{
    // The header must be present before its length field may be read. The sum is made in 64 bits
    // because a length such as 0xFFFFFFFF would wrap in 32 bits and match a tiny buffer. The match
    // is exact: bytes beyond the announced end also give false.
    return size >= TBX_HEADER_SIZE && std::uint64_t(size) == std::uint64_t(getBE32(data + 8)) + TBX_HEADER_SIZE;
}

// The order of the tests decides the verdict. Kind and minimum size come first, then the object id
// and sub-index, and only then the status, so an error belonging to another object is reported as
// a mismatch and not as a device error.
AnswerCheck checkAnswer(const char* frame, std::size_t size, std::uint32_t objectId, std::uint32_t subIndex,
                        std::size_t length)
{
    AnswerCheck check;
    check.size = size;
    if (size < TBX_HEADER_SIZE) {
        check.verdict = AnswerCheck::TooShort;
        check.needed = TBX_HEADER_SIZE;
        return check;
    }
    check.service = static_cast<std::uint8_t>(frame[1]);
    check.command = static_cast<std::uint8_t>(frame[4]);
    // Answers repeat the request's command with the top bit set, 0x01 giving 0x81 and 0x02 giving
    // 0x82. The service must be tested too, since 0x81 occurs under both services.
    const bool readAnswer = check.service == TBX_SERVICE_PARAMETER && check.command == 0x81;
    const bool writeAck = check.service == TBX_SERVICE_PARAMETER && check.command == 0x82;
    const bool fileAck = check.service == TBX_SERVICE_FILE_TRANSFER && check.command == 0x81;
    if (!readAnswer && !writeAck && !fileAck) {
        check.verdict = AnswerCheck::UnknownServiceOrCommand;
        return check;
    }

    // The fields each kind is judged by must be inside the frame.
    const std::size_t fields = readAnswer ? 20 : writeAck ? 18 : 13;
    if (size < fields) {
        check.verdict = AnswerCheck::TooShort;
        check.needed = fields;
        return check;
    }
    const bool statusOk = frame[12] == 0;
    if (fileAck) {
        check.verdict = statusOk ? AnswerCheck::Accepted : AnswerCheck::FileTransferError;
        return check;
    }

    check.objectId = getBE32(frame + 14);
    if (readAnswer)
        check.subIndex = getBE16(frame + 18);
    if (check.objectId != objectId) {
        check.verdict = AnswerCheck::ObjectIdDiffers;
    } else if (readAnswer && check.subIndex != (subIndex & 0xFFFF)) {
        // The request carried the low 16 bits only.
        check.verdict = AnswerCheck::SubIndexDiffers;
    } else if (!statusOk) {
        check.verdict = AnswerCheck::DeviceError;
    } else if (readAnswer && size < TBX_ANSWER_PAYLOAD_OFFSET + length) {
        check.verdict = AnswerCheck::TooShort;
        check.needed = TBX_ANSWER_PAYLOAD_OFFSET + length;
    } else {
        check.verdict = AnswerCheck::Accepted;
        check.carriesValue = readAnswer;
    }
    return check;
}

std::string answerReport(const AnswerCheck& check, std::uint32_t objectId, std::uint32_t subIndex)
{
    switch (check.verdict) {
    case AnswerCheck::Accepted:
        return {};
    case AnswerCheck::ObjectIdDiffers:
        return format("object id different 0x%04lx <-> 0x%04lx", objectId, check.objectId);
    case AnswerCheck::SubIndexDiffers:
        return format("object index different %lu <-> %lu", subIndex, check.subIndex);
    case AnswerCheck::DeviceError:
        return format("error for object 0x%04lx <-> 0x%04lx", check.objectId, check.subIndex);
    case AnswerCheck::FileTransferError:
        return "error for TBX_SERVICE_FILE_TRANSFER";
    case AnswerCheck::UnknownServiceOrCommand:
        return format("unknown service %lu or cmd %lu", check.service, check.command);
    case AnswerCheck::TooShort:
        return format("answer too short %lu < %lu", check.size, check.needed);
    }
    // Reached only if the verdict holds none of the listed values.
    return {};
}

AnswerReader::AnswerReader(std::uint32_t objectId, std::uint32_t subIndex, std::size_t length)
    : m_objectId(objectId), m_subIndex(subIndex), m_length(length)
{
}

// Gives no result until the whole frame is there. The received bytes are not cleared after a
// verdict, so a further append would extend the old frame.
std::optional<AnswerCheck> AnswerReader::append(const char* data, std::size_t size)
{
    if (size == 0)
        return std::nullopt;
    m_received.append(data, size);
    if (!frameComplete(m_received.data(), m_received.size()))
        return std::nullopt;
    return checkAnswer(m_received.data(), m_received.size(), m_objectId, m_subIndex, m_length);
}

WelcomeReader::Result WelcomeReader::append(const char* data, std::size_t size)
{
    m_text.append(data, size);
    // Searched in the whole text so far, so the word is found even when it was split between two
    // calls, and it takes precedence over a complete welcome.
    if (m_text.find("command") != std::string::npos)
        return Prompt;
    if (welcomeComplete(m_text)) {
        m_parsed = parseWelcome(m_text);
        // A text can end like a welcome and yield nothing: for "Device: \n\n" the blank skips both
        // line ends, no field is left, and reading goes on.
        if (m_parsed.fields >= 1)
            return Complete;
    }
    // Checked last, so a message that ends exactly at the limit still counts.
    return m_text.size() >= WELCOME_LIMIT ? TooLong : NeedMore;
}

bool welcomeComplete(const std::string& buffer)
{
    const std::size_t n = buffer.size();
    // The blank line must be the very end of the buffer, so this has to be asked after each piece
    // that arrives.
    return n > 2 && buffer.find("Device: ") != std::string::npos && buffer[n - 2] == '\n' && buffer[n - 1] == '\n';
}

// Walks the format and the input side by side and stops at the first mismatch. Fields read up to
// then stay in the result, and fields tells how many there were, at most six: four texts and two
// numbers.
WelcomeParse parseWelcome(const std::string& buffer)
{
    WelcomeParse result;
    const std::size_t start = buffer.find("Device: ");
    if (start == std::string::npos)
        return result;
    // A C string ends at its first NUL.
    const char* in = buffer.c_str() + start;
    // Indexed by the order of the text fields in the format; a null entry is matched and counted,
    // but its text is thrown away.
    std::string* texts[] = {&result.device, &result.version, nullptr, nullptr};
    std::string dropped;
    int textField = 0;

    for (const char* f = kWelcomeFormat; *f;) {
        if (isSpace(*f)) {
            while (isSpace(*in))
                ++in;
            ++f;
        } else if (std::strncmp(f, "%[^\n]", 5) == 0) {
            // As in scanf, a text field needs at least one character.
            if (*in == '\0' || *in == '\n')
                return result;
            std::string* target = texts[textField] ? texts[textField] : &dropped;
            target->clear();
            // A longer line is cut; the rest of it is skipped.
            for (; *in && *in != '\n'; ++in)
                if (target->size() < WELCOME_FIELD_MAX)
                    target->push_back(*in);
            ++textField;
            ++result.fields;
            f += 5;
        } else if (std::strncmp(f, "%d", 2) == 0) {
            while (isSpace(*in))
                ++in;
            // The comparison adds 1 when there is a sign, so "-5" and "5" both lead to the digit
            // 5.
            const char* digits = in + (*in == '+' || *in == '-');
            if (*digits < '0' || *digits > '9')
                return result;
            // The digits are only stepped over, not converted, so a number of any length is
            // accepted.
            for (in = digits; *in >= '0' && *in <= '9'; ++in) {
            }
            ++result.fields;
            f += 2;
        } else {
            if (*in != *f)
                return result;
            ++in;
            ++f;
        }
    }
    return result;
}

} // namespace quibel::devices::tbx
