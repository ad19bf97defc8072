#pragma once
// The TBX frames without a port: building the parameter frames, judging a complete answer,
// and parsing the welcome message. The link layer (TBXDevice) and the fuzz targets use them.

#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quibel::devices::tbx {

enum TBXService : std::uint8_t {
    TBX_SERVICE_PARAMETER = 3,
    TBX_SERVICE_FILE_TRANSFER = 6,
    TBX_SERVICE_ERROR = 0xFF,
};

inline constexpr std::size_t TBX_HEADER_SIZE = 12;
inline constexpr std::size_t TBX_PARAMETER_WRITE_SIZE = 23; // plus the payload
inline constexpr std::size_t TBX_PARAMETER_REQUEST_SIZE = 21;
// The write frame announces the payload length in 16 bits.
inline constexpr int TBX_MAX_PAYLOAD = 0xFFFF;

// Writes the parameter write frame (23 + n bytes) into out; a null payload sends zeros.
QUIBELDEVICES_PELKO_EXPORT std::size_t buildParameterWrite(char* out, std::uint16_t address, std::uint32_t objectId,
                                                           std::uint32_t subIndex, const char* payload,
                                                           std::uint16_t n);
// Writes the 21-byte parameter read request into out.
QUIBELDEVICES_PELKO_EXPORT std::size_t buildParameterRequest(char* out, std::uint16_t address, std::uint32_t objectId,
                                                             std::uint32_t subIndex);

// True when the bytes are exactly one frame: a header and as many bytes as its length field says.
QUIBELDEVICES_PELKO_EXPORT bool frameComplete(const char* data, std::size_t size);

// How the answer reader judges one complete frame.
struct AnswerCheck {
    enum Verdict {
        Accepted,
        ObjectIdDiffers,
        SubIndexDiffers,
        DeviceError,
        FileTransferError,
        UnknownServiceOrCommand,
        TooShort,
    };
    Verdict verdict = UnknownServiceOrCommand;
    // A read answer: its first `length` payload bytes are the value.
    bool carriesValue = false;
    std::uint8_t service = 0;
    std::uint8_t command = 0;
    std::uint32_t objectId = 0; // as received
    std::uint32_t subIndex = 0; // as received
    std::size_t size = 0;
    std::size_t needed = 0; // for TooShort
};

inline constexpr std::size_t TBX_ANSWER_PAYLOAD_OFFSET = 24;

// The acceptance rules for an answer to (objectId, subIndex) whose value buffer holds length bytes.
QUIBELDEVICES_PELKO_EXPORT AnswerCheck checkAnswer(const char* frame, std::size_t size, std::uint32_t objectId,
                                                   std::uint32_t subIndex, std::size_t length);
// The report line of a rejected answer ("object id different 0x001c <-> 0x001d"); empty when accepted.
QUIBELDEVICES_PELKO_EXPORT std::string answerReport(const AnswerCheck& check, std::uint32_t objectId,
                                                    std::uint32_t subIndex);

// What the answer reader keeps between reads of the port: the bytes so far, judged each time
// they form exactly one frame. A rejected frame stays, so later bytes cannot complete the read.
class QUIBELDEVICES_PELKO_EXPORT AnswerReader {
public:
    AnswerReader(std::uint32_t objectId, std::uint32_t subIndex, std::size_t length);
    // Appends one read's bytes; returns the verdict when they completed a frame.
    std::optional<AnswerCheck> append(const char* data, std::size_t size);
    std::size_t size() const { return m_received.size(); }
    // The value bytes of an accepted read answer (length of them).
    const char* value() const { return m_received.data() + TBX_ANSWER_PAYLOAD_OFFSET; }

private:
    std::uint32_t m_objectId;
    std::uint32_t m_subIndex;
    std::size_t m_length;
    std::string m_received;
};

// Each text field of the welcome message keeps at most this many characters.
inline constexpr std::size_t WELCOME_FIELD_MAX = 63;
// A peer that sends this much without a complete message is given up on.
inline constexpr std::size_t WELCOME_LIMIT = 4096;

struct WelcomeParse {
    int fields = 0; // fields matched, 0 to 6
    std::string device;
    std::string version;
};

// Contains "Device: ", is longer than 2 characters and ends with an empty line.
QUIBELDEVICES_PELKO_EXPORT bool welcomeComplete(const std::string& buffer);
// Parses from the first "Device: " as the welcome format lays it out; stops at the first
// field that does not match.
QUIBELDEVICES_PELKO_EXPORT WelcomeParse parseWelcome(const std::string& buffer);

// What the welcome reader keeps between reads of the port.
class QUIBELDEVICES_PELKO_EXPORT WelcomeReader {
public:
    enum Result {
        NeedMore,
        Complete, // parsed() holds at least the device line
        Prompt, // the device's command prompt came instead
        TooLong, // WELCOME_LIMIT bytes without a complete message
    };
    Result append(const char* data, std::size_t size);
    const WelcomeParse& parsed() const { return m_parsed; }
    std::size_t size() const { return m_text.size(); }

private:
    std::string m_text;
    WelcomeParse m_parsed;
};

} // namespace quibel::devices::tbx
