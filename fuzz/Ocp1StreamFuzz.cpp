// The OCP.1 PDU stream parser fed in chunks, as TCP delivers them. The input is a chunking
// byte (which chunk sizes) and the stream. What must hold: the chunked parse gives the same
// PDUs, in the same order, with the same end (an error with the same reason or a wait for
// more) as the whole stream at once; the PDUs are the stream's own bytes back to back; and
// every PDU read is written back by the encoder as a PDU that reads the same (command and
// response PDUs byte for byte).

#include "FuzzSupport.h"

#include <aes70/Ocp1Message.h>

using namespace vesk::fuzz;

namespace {

struct Parsed {
    std::vector<std::vector<OcaUint8>> pdus;
    std::vector<Ocp1Pdu> decoded;
    bool failed = false;
    std::string error;
};

// Takes every PDU that is complete; true once the stream went wrong.
bool drain(Ocp1PduParser& parser, Parsed& parsed)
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

std::vector<OcaUint8> encode(const Ocp1Pdu& pdu)
{
    switch (pdu.type) {
    case Ocp1MessageType::Command:
        return EncodeCommandPdu(pdu.commands, false);
    case Ocp1MessageType::CommandResponseRequired:
        return EncodeCommandPdu(pdu.commands, true);
    case Ocp1MessageType::Response:
        return EncodeResponsePdu(pdu.responses);
    case Ocp1MessageType::Notification:
        return EncodeNotificationPdu(pdu.notifications);
    case Ocp1MessageType::KeepAlive:
        break;
    }
    return EncodeKeepAlivePdu(pdu.keepAlive ? pdu.keepAlive->heartbeatSeconds : 0);
}

} // namespace

VESK_FUZZ_TARGET(ocp1_stream)
{
    if (size == 0)
        return 0;
    const OcaUint8* stream = data + 1;
    const std::size_t length = size - 1;

    Parsed whole;
    Ocp1PduParser all;
    all.Feed(stream, length);
    drain(all, whole);

    Parsed chunked;
    Ocp1PduParser parser;
    std::uint32_t state = data[0] * 2654435761u + 1;
    for (std::size_t at = 0; at < length && !chunked.failed;) {
        state = state * 1103515245u + 12345u;
        const std::size_t chunk = std::min<std::size_t>(1 + (state >> 16) % 48, length - at);
        parser.Feed(stream + at, chunk);
        at += chunk;
        drain(parser, chunked);
    }

    VESK_FUZZ_CHECK(chunked.pdus == whole.pdus, "chunks and the whole stream give different PDUs");
    VESK_FUZZ_CHECK(chunked.failed == whole.failed && chunked.error == whole.error,
                    "chunks and the whole stream end differently");
    std::size_t at = 0;
    for (const auto& pdu : whole.pdus) {
        VESK_FUZZ_CHECK(pdu.size() <= length - at && std::equal(pdu.begin(), pdu.end(), stream + at),
                        "a PDU is not the stream's own bytes");
        at += pdu.size();
    }
    for (std::size_t i = 0; i < whole.decoded.size(); ++i) {
        const Ocp1Pdu& pdu = whole.decoded[i];
        const std::vector<OcaUint8> written = encode(pdu);
        if (pdu.type != Ocp1MessageType::Notification && pdu.type != Ocp1MessageType::KeepAlive)
            VESK_FUZZ_CHECK(written == whole.pdus[i], "a PDU is written back with other bytes");
        Ocp1Pdu reread;
        std::string error;
        VESK_FUZZ_CHECK(DecodePdu(written.data(), written.size(), reread, error), "a PDU written back does not read: " + error);
        VESK_FUZZ_CHECK(encode(reread) == written, "a PDU written back reads as another");
    }
    return 0;
}

VESK_FUZZ_SEEDS(ocp1_stream)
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
