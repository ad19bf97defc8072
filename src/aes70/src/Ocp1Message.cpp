/*
 * Builds and parses OCP.1 PDUs, each a fixed header followed by a counted list of messages or a
 * heartbeat. Encoders write the header with an empty size field, append the messages and patch the
 * size last. For input, Feed collects stream bytes in arbitrary pieces, and Next cuts out one
 * complete PDU at a time and gives it to DecodePdu. Call Next repeatedly after feeding until it
 * asks for more, because one piece may hold several PDUs.
 */
#include <aes70/Ocp1Message.h>

namespace {
// Writes 10 bytes: sync 1, version 2, size 4, type 1 and count 2. finish, DecodePdu and the parser
// rely on these offsets.
std::vector<OcaUint8> header(Ocp1MessageType type, std::size_t count)
{
    std::vector<OcaUint8> out;
    Ocp1Writer w(out);
    w.WriteUint8(OCP1_SYNC_BYTE);
    w.WriteUint16(OCP1_PROTOCOL_VERSION);
    w.WriteUint32(0); // PDU size, patched in finish()
    w.WriteUint8(static_cast<OcaUint8>(type));
    w.WriteUint16(static_cast<OcaUint16>(count));
    return out;
}

void finish(std::vector<OcaUint8>& pdu)
{
    // The size leaves out the sync byte. A keep-alive of 10 header bytes and 2 heartbeat bytes
    // stores 11, as 00 00 00 0B at offsets 3 to 6. This must run after the last append.
    const auto size = static_cast<OcaUint32>(pdu.size() - 1);
    for (int i = 0; i < 4; ++i)
        pdu[3 + i] = static_cast<OcaUint8>(size >> (24 - 8 * i));
}
} // namespace

std::vector<OcaUint8> EncodeCommandPdu(const std::vector<Ocp1Command>& commands, bool responseRequired)
{
    auto out = header(responseRequired ? Ocp1MessageType::CommandResponseRequired : Ocp1MessageType::Command,
                      commands.size());
    // A new writer on the same vector continues after the header, because writing only appends.
    Ocp1Writer w(out);
    for (const auto& c : commands) {
        // The message size includes its own field: size 4, handle 4, target 4, method ID 4 and
        // parameter count 1 make 17. Three parameter bytes give 20.
        w.WriteUint32(static_cast<OcaUint32>(17 + c.parameters.bytes.size()));
        w.WriteUint32(c.handle);
        w.WriteUint32(c.targetONo);
        c.methodId.Marshal(w);
        w.WriteUint8(c.parameters.count);
        w.WriteBytes(c.parameters.bytes.data(), static_cast<OcaUint32>(c.parameters.bytes.size()));
    }
    finish(out);
    return out;
}

std::vector<OcaUint8> EncodeResponsePdu(const std::vector<Ocp1Response>& responses)
{
    auto out = header(Ocp1MessageType::Response, responses.size());
    Ocp1Writer w(out);
    for (const auto& r : responses) {
        // Size 4, handle 4, status 1 and parameter count 1 make 10.
        w.WriteUint32(static_cast<OcaUint32>(10 + r.parameters.bytes.size()));
        w.WriteUint32(r.handle);
        w.WriteUint8(static_cast<OcaUint8>(r.status));
        w.WriteUint8(r.parameters.count);
        w.WriteBytes(r.parameters.bytes.data(), static_cast<OcaUint32>(r.parameters.bytes.size()));
    }
    finish(out);
    return out;
}

std::vector<OcaUint8> EncodeNotificationPdu(const std::vector<Ocp1Notification>& notifications)
{
    auto out = header(Ocp1MessageType::Notification, notifications.size());
    Ocp1Writer w(out);
    for (const auto& n : notifications) {
        // The fixed part is size 4, target 4, method ID 4, parameter count 1, context length 2 and
        // event 8, together 23. The context data and the event parameters vary.
        w.WriteUint32(static_cast<OcaUint32>(23 + n.context.GetDataSize() + n.eventParameters.size()));
        w.WriteUint32(n.targetONo);
        n.methodId.Marshal(w);
        w.WriteUint8(2); // context and event data
        n.context.Marshal(w);
        n.event.Marshal(w);
        w.WriteBytes(n.eventParameters.data(), static_cast<OcaUint32>(n.eventParameters.size()));
    }
    finish(out);
    return out;
}

std::vector<OcaUint8> EncodeKeepAlivePdu(OcaUint16 heartbeatSeconds)
{
    auto out = header(Ocp1MessageType::KeepAlive, 1);
    Ocp1Writer w(out);
    w.WriteUint16(heartbeatSeconds);
    finish(out);
    return out;
}

// Expects exactly one PDU, sync byte included. On failure it sets the error text and leaves pdu
// untouched, since decoding goes into a local result.
bool DecodePdu(const OcaUint8* data, std::size_t size, Ocp1Pdu& pdu, std::string& error)
{
    Ocp1Reader r(data, size);
    OcaUint8 sync = 0;
    OcaUint16 version = 0, count = 0;
    OcaUint32 pduSize = 0;
    OcaUint8 type = 0;
    if (!r.ReadUint8(sync) || !r.ReadUint16(version) || !r.ReadUint32(pduSize) || !r.ReadUint8(type) ||
        !r.ReadUint16(count)) {
        error = "truncated header";
        return false;
    }
    if (sync != OCP1_SYNC_BYTE) {
        error = "bad sync byte";
        return false;
    }
    if (version != OCP1_PROTOCOL_VERSION) {
        error = "unsupported protocol version " + std::to_string(version);
        return false;
    }
    if (pduSize + 1 != size) {
        error = "PDU size does not match";
        return false;
    }
    // The range is checked before the cast, so the switch below meets only known types.
    if (type > static_cast<OcaUint8>(Ocp1MessageType::KeepAlive)) {
        error = "unknown message type " + std::to_string(type);
        return false;
    }
    Ocp1Pdu result;
    result.type = static_cast<Ocp1MessageType>(type);
    // Each message starts with its own size; the reader for it covers exactly that size.
    auto messageReader = [&](OcaUint32 minimum, Ocp1Reader& out) -> bool {
        const OcaUint8* start = r.Position();
        OcaUint32 messageSize = 0;
        // Each minimum passed in is at least 10, so subtracting 4 cannot wrap once the second test
        // has passed.
        if (!r.ReadUint32(messageSize) || messageSize < minimum || messageSize - 4 > r.Remaining()) {
            error = "bad message size";
            return false;
        }
        out = Ocp1Reader(start + 4, messageSize - 4);
        // The outer reader jumps by the declared size, however much of the message the field
        // decoding uses. For a size of 20, the message reader covers 16 bytes and the next message
        // starts 20 after this one.
        r = Ocp1Reader(start + messageSize, static_cast<std::size_t>(data + size - (start + messageSize)));
        return true;
    };
    auto readParameters = [](Ocp1Reader& m, Ocp1Parameters& p) {
        if (!m.ReadUint8(p.count))
            return false;
        // The rest of the message is kept as raw bytes, because their types depend on the method
        // called.
        p.bytes.assign(m.Position(), m.Position() + m.Remaining());
        return true;
    };
    switch (result.type) {
    case Ocp1MessageType::Command:
    case Ocp1MessageType::CommandResponseRequired:
        for (OcaUint16 i = 0; i < count; ++i) {
            Ocp1Reader m(nullptr, 0);
            if (!messageReader(17, m))
                return false;
            Ocp1Command c;
            if (!m.ReadUint32(c.handle) || !m.ReadUint32(c.targetONo) || !c.methodId.Unmarshal(m) ||
                !readParameters(m, c.parameters)) {
                error = "truncated command";
                return false;
            }
            result.commands.push_back(std::move(c));
        }
        break;
    case Ocp1MessageType::Response:
        for (OcaUint16 i = 0; i < count; ++i) {
            Ocp1Reader m(nullptr, 0);
            if (!messageReader(10, m))
                return false;
            Ocp1Response resp;
            OcaUint8 status = 0;
            if (!m.ReadUint32(resp.handle) || !m.ReadUint8(status) || !readParameters(m, resp.parameters)) {
                error = "truncated response";
                return false;
            }
            resp.status = static_cast<OcaStatus>(status);
            result.responses.push_back(std::move(resp));
        }
        break;
    case Ocp1MessageType::Notification:
        for (OcaUint16 i = 0; i < count; ++i) {
            Ocp1Reader m(nullptr, 0);
            if (!messageReader(23, m))
                return false;
            Ocp1Notification n;
            OcaUint8 parameterCount = 0;
            // The parameter count is read only to step past it.
            if (!m.ReadUint32(n.targetONo) || !n.methodId.Unmarshal(m) || !m.ReadUint8(parameterCount) ||
                !n.context.Unmarshal(m) || !n.event.Unmarshal(m)) {
                error = "truncated notification";
                return false;
            }
            // What follows the event is left undecoded for the event handler, which knows the
            // layout for its event ID.
            n.eventParameters.assign(m.Position(), m.Position() + m.Remaining());
            result.notifications.push_back(std::move(n));
        }
        break;
    case Ocp1MessageType::KeepAlive: {
        // The heartbeat is u16 seconds or, in the newer form, u32 milliseconds.
        Ocp1KeepAlive k;
        if (r.Remaining() == 2) {
            r.ReadUint16(k.heartbeatSeconds);
        } else if (r.Remaining() == 4) {
            OcaUint32 ms = 0;
            r.ReadUint32(ms);
            // Rounds up, so 1500 ms becomes 2 seconds and 1 ms becomes 1 rather than 0.
            k.heartbeatSeconds = static_cast<OcaUint16>((ms + 999) / 1000);
        } else {
            error = "bad keep-alive size";
            return false;
        }
        result.keepAlive = k;
        break;
    }
    }
    // With list types, leftover bytes mean that the count and the contents disagree. Keep-alive
    // has already checked its exact length.
    if (result.type != Ocp1MessageType::KeepAlive && r.Remaining() != 0) {
        error = "bytes after the last message";
        return false;
    }
    pdu = std::move(result);
    return true;
}

void Ocp1PduParser::Feed(const OcaUint8* data, std::size_t size) { m_buffer.insert(m_buffer.end(), data, data + size); }

Ocp1PduParser::Result Ocp1PduParser::Next(Ocp1Pdu& pdu)
{
    if (m_buffer.empty())
        return Result::NeedMore;
    // Tested before the header is complete, so a stream out of step is noticed at its first byte.
    // Nothing is removed here, and further calls return the same error.
    if (m_buffer[0] != OCP1_SYNC_BYTE) {
        m_error = "bad sync byte";
        return Result::Error;
    }
    if (m_buffer.size() < OCP1_HEADER_SIZE)
        return Result::NeedMore;
    // The size sits behind the sync byte and the two version bytes, hence offsets 3 to 6.
    const std::size_t pduSize = (std::size_t(m_buffer[3]) << 24) | (std::size_t(m_buffer[4]) << 16) |
                                (std::size_t(m_buffer[5]) << 8) | std::size_t(m_buffer[6]);
    // The lower bound guarantees a full header; the upper one limits how much is buffered while
    // waiting for the rest.
    if (pduSize + 1 < OCP1_HEADER_SIZE || pduSize + 1 > m_maxPduSize) {
        m_error = "PDU size " + std::to_string(pduSize) + " out of range";
        return Result::Error;
    }
    if (m_buffer.size() < pduSize + 1)
        return Result::NeedMore;
    // The order matters: decoding and the copy to m_last both read the front of the buffer, so
    // erasing comes last. A PDU that fails to decode is removed too, and the next call starts at
    // the one behind it.
    const bool ok = DecodePdu(m_buffer.data(), pduSize + 1, pdu, m_error);
    m_last.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(pduSize + 1));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(pduSize + 1));
    return ok ? Result::Pdu : Result::Error;
}
