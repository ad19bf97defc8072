// The OCP.1 PDU stream parser fed in chunks, as TCP delivers them. The input is a chunking
// byte (which chunk sizes) and the stream. What must hold: the chunked parse gives the same
// PDUs, in the same order, with the same end (an error with the same reason or a wait for
// more) as the whole stream at once; the PDUs are the stream's own bytes back to back; and
// every PDU read is written back by the encoder as a PDU that reads the same (command and
// response PDUs byte for byte).

#include "FuzzSupport.h"
#include "Ocp1FuzzSupport.h"

#include <aes70/Ocp1Message.h>

using namespace vesk::fuzz;

namespace {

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
    Chunks chunks(data[0], length);
    for (std::size_t at = 0, chunk = 0; at < length && !chunked.failed; at += chunk) {
        chunk = chunks.next(at);
        parser.Feed(stream + at, chunk);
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

VESK_FUZZ_SEEDS(ocp1_stream) { return ocp1StreamSeeds(); }
