#pragma once
// What the OCP.1 stream targets share: draining a parser of its complete PDUs, the chunk sizes
// a chunking byte picks, and the seeds (a session's PDUs, made by the library's encoders).

#include "FuzzSupport.h"

#include <aes70/Ocp1Message.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::fuzz {

struct Parsed {
    std::vector<std::vector<OcaUint8>> pdus;
    std::vector<Ocp1Pdu> decoded;
    bool failed = false;
    std::string error;
};

// Takes every PDU that is complete; true once the stream went wrong.
inline bool drain(Ocp1PduParser& parser, Parsed& parsed)
{
    for (;;) {
        Ocp1Pdu pdu;
        switch (parser.Next(pdu)) {
        case Ocp1PduParser::Result::Pdu:
            parsed.pdus.push_back(parser.lastPdu());
            parsed.decoded.push_back(std::move(pdu));
            break;
        case Ocp1PduParser::Result::NeedMore:
            return false;
        case Ocp1PduParser::Result::Error:
            parsed.failed = true;
            parsed.error = parser.error();
            return true;
        }
    }
}

// Chunks of 1 to 48 bytes in an order the chunking byte picks.
class Chunks {
public:
    Chunks(std::uint8_t seed, std::size_t length) : m_state(seed * 2654435761u + 1), m_length(length) {}
    std::size_t next(std::size_t at)
    {
        m_state = m_state * 1103515245u + 12345u;
        return std::min<std::size_t>(1 + (m_state >> 16) % 48, m_length - at);
    }

private:
    std::uint32_t m_state;
    std::size_t m_length;
};

inline Seeds ocp1StreamSeeds()
{
    Ocp1Command get;
    get.handle = 7;
    get.targetONo = 4096;
    get.methodId = OcaMethodID(4, 1);
    Ocp1Command set = get;
    set.handle = 8;
    set.parameters.count = 1;
    set.parameters.bytes = {0x3f, 0x80, 0x00, 0x00};
    Ocp1Response answer;
    answer.handle = 8;
    answer.parameters.count = 1;
    answer.parameters.bytes = {0x00, 0x05, 'G', 'a', 'i', 'n', '1'};
    Ocp1Notification changed;
    changed.targetONo = 4096;
    changed.methodId = OcaMethodID(1, 1);
    changed.event = OcaEvent(4097, OcaEventID(1, 1));
    changed.eventParameters = {0x00, 0x04, 0x00, 0x01, 0x3f, 0x80, 0x00, 0x00, 0x01};

    const auto cat = [](std::initializer_list<std::vector<OcaUint8>> pdus) {
        std::string out;
        for (const auto& pdu : pdus)
            out.append(pdu.begin(), pdu.end());
        return out;
    };
    const auto commands = EncodeCommandPdu({get, set}, true);
    const auto responses = EncodeResponsePdu({answer});
    const auto notification = EncodeNotificationPdu({changed});
    const auto keepAlive = EncodeKeepAlivePdu(1);
    std::string cut = cat({commands});
    cut.resize(cut.size() - 3);
    return {
        {"commands", std::string(1, '\x11') + cat({commands})},
        {"session", std::string(1, '\x05') + cat({keepAlive, commands, responses, notification, keepAlive})},
        {"response-and-notification", std::string(1, '\0') + cat({responses, notification})},
        {"cut", std::string(1, '\x2a') + cut},
        {"garbage-after", std::string(1, '\x07') + cat({keepAlive}) + "\x3b\x00\x02"},
    };
}

} // namespace vesk::fuzz
