/*
 * Translates message objects to and from ZeroMQ multipart messages, one field per frame, for
 * protocol versions 1 and 2. Writers flag every frame except the last as having a successor, and
 * readers take the frames in a fixed order, throwing when one is absent or a fixed-size field has
 * another length. In version 2 the header is read first, and its type tells the caller which
 * reader fits the remaining frames. Version 1 has no such header, so its readers begin at the
 * first frame.
 */
#include <quibelclient-hux/HuxCodec.h>

#include "HuxTransport.h"

namespace quibel::client {

using common::HuxProtocolVersion;

namespace {

constexpr std::uint8_t requestType = 1;
constexpr std::uint8_t controlType = 4;

void writeFrame(zmq::socket_t& socket, const void* data, std::size_t size, bool more)
{
    // EAGAIN comes back as an empty result and counts as nothing sent.
    const auto sent = socket.send(zmq::const_buffer(data, size),
                                  more ? zmq::send_flags::sndmore : zmq::send_flags::none);
    // A zero-length frame passes this test: the result then holds 0, which equals the size, and is
    // not empty.
    if (!sent || *sent != size)
        throw HuxNetworkException("Couldn't send data");
}

void writeByte(zmq::socket_t& socket, std::uint8_t value)
{
    writeFrame(socket, &value, 1, true);
}

void writeUuid(zmq::socket_t& socket, const QUuid& uuid)
{
    // Always 16 bytes. A null uuid travels as 16 zero bytes, so the number of frames does not
    // depend on it.
    const QByteArray bytes = uuid.toRfc4122();
    writeFrame(socket, bytes.constData(), static_cast<std::size_t>(bytes.size()), true);
}

void writeString(zmq::socket_t& socket, const QString& text, bool more = true)
{
    const QByteArray bytes = text.toUtf8();
    writeFrame(socket, bytes.constData(), static_cast<std::size_t>(bytes.size()), more);
}

void writePayload(zmq::socket_t& socket, const QByteArray& payload)
{
    // Sent even when empty, because this frame is the one that ends the message.
    writeFrame(socket, payload.constData(), static_cast<std::size_t>(payload.size()), false);
}

// The message object closes its frame on every path out, exceptions included. A frame that
// continues a message must really be there: a blocking receive would take the next message's.
zmq::message_t readFrame(zmq::socket_t& socket, bool continuation)
{
    if (continuation && !socket.get(zmq::sockopt::rcvmore))
        throw HuxNetworkException("Couldn't read data");
    zmq::message_t frame;
    if (!receiveRetrying(socket, frame, zmq::recv_flags::none))
        throw HuxNetworkException("Couldn't read data");
    return frame;
}

zmq::message_t readSized(zmq::socket_t& socket, std::size_t size, bool continuation)
{
    zmq::message_t frame = readFrame(socket, continuation);
    // Callers read the bytes by position without further checks, so the exact size must be settled
    // here.
    if (frame.size() != size)
        throw HuxNetworkException("Couldn't read data");
    return frame;
}

std::uint8_t readByte(zmq::socket_t& socket, bool continuation = true)
{
    return *readSized(socket, 1, continuation).data<std::uint8_t>();
}

std::uint16_t readStatus(zmq::socket_t& socket, bool continuation = true)
{
    const zmq::message_t frame = readSized(socket, 2, continuation);
    const auto* bytes = frame.data<std::uint8_t>();
    // The low byte comes first, whatever the host's byte order: 0x94 0x01 gives 0x0194, which is
    // status 404.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

QUuid readUuid(zmq::socket_t& socket)
{
    const zmq::message_t frame = readSized(socket, 16, true);
    // The raw view copies nothing, which is enough because the uuid takes its own copy before the
    // frame is closed.
    return QUuid::fromRfc4122(QByteArray::fromRawData(frame.data<char>(), 16));
}

QString readString(zmq::socket_t& socket, bool continuation = true)
{
    const zmq::message_t frame = readFrame(socket, continuation);
    return QString::fromUtf8(frame.data<char>(), static_cast<int>(frame.size()));
}

// An event's resource: a burst names the same few again and again, and each thread keeps the last
// one it read, so that the text is decoded and allocated once for the lot.
QString readResource(zmq::socket_t& socket, bool continuation)
{
    // Per-thread storage needs no lock. Both start out empty, so an empty first frame already
    // matches and yields empty text.
    thread_local QByteArray lastBytes;
    thread_local QString lastText;
    const zmq::message_t frame = readFrame(socket, continuation);
    const QByteArray bytes = QByteArray::fromRawData(frame.data<char>(), static_cast<int>(frame.size()));
    if (bytes != lastBytes) {
        lastText = QString::fromUtf8(bytes);
        // Needs a real copy: bytes only points into the frame, whose memory is gone once this
        // function returns.
        lastBytes = QByteArray(bytes.constData(), bytes.size());
    }
    return lastText;
}

QByteArray readPayload(zmq::socket_t& socket)
{
    const zmq::message_t frame = readFrame(socket, true);
    // Copied because the payload outlives the frame. The frame must be there even when hasData is
    // 0.
    return QByteArray(frame.data<char>(), static_cast<int>(frame.size()));
}

} // namespace

void sendRequest(HuxProtocolVersion version, zmq::socket_t& socket, const QSharedPointer<HuxRequest>& request)
{
    switch (version) {
    // Eight frames, against six in version 1.
    case HuxProtocolVersion::V2:
        writeByte(socket, static_cast<std::uint8_t>(HuxProtocolVersion::V2));
        writeByte(socket, requestType);
        writeByte(socket, request->method);
        writeUuid(socket, request->uuid);
        writeString(socket, request->resource);
        writeString(socket, request->target);
        writeByte(socket, request->hasData);
        writePayload(socket, request->payload);
        break;
    case HuxProtocolVersion::V1:
        // No message type and no request id travel in this layout.
        writeByte(socket, static_cast<std::uint8_t>(HuxProtocolVersion::V1));
        writeByte(socket, request->method);
        writeString(socket, request->resource);
        writeString(socket, request->target);
        writeByte(socket, request->hasData);
        writePayload(socket, request->payload);
        break;
    }
}

void sendControlMessage(HuxProtocolVersion version, zmq::socket_t& socket,
                        const QSharedPointer<HuxControlMessage>& message)
{
    // Nothing is sent and nothing is thrown for other versions, so the caller must not wait for an
    // answer.
    if (version != HuxProtocolVersion::V2)
        return;
    writeByte(socket, static_cast<std::uint8_t>(HuxProtocolVersion::V2));
    writeByte(socket, controlType);
    writeByte(socket, message->kind);
    writeString(socket, message->text, false);
}

QSharedPointer<HuxMessage> readHeaderAfter(const zmq::message_t& versionFrame, zmq::socket_t& socket)
{
    if (versionFrame.size() != 1)
        throw HuxNetworkException("Couldn't read data");
    auto message = QSharedPointer<HuxMessage>::create();
    message->version = *versionFrame.data<std::uint8_t>();
    message->type = readByte(socket);
    return message;
}

QSharedPointer<HuxMessage> readHeader(HuxProtocolVersion version, zmq::socket_t& socket, bool withIdentity)
{
    auto message = QSharedPointer<HuxMessage>::create();
    // Returns type 0 and leaves the socket untouched, so the first frame is still there for
    // readResponse or readEvent.
    if (version != HuxProtocolVersion::V2)
        return message;
    if (withIdentity)
        message->identity = readString(socket, false);
    // With an identity read before it, the version must be a continuation. Without one it opens
    // the message, and demanding a continuation would throw.
    message->version = readByte(socket, withIdentity);
    message->type = readByte(socket);
    return message;
}

QSharedPointer<HuxResponse> readResponse(HuxProtocolVersion version, zmq::socket_t& socket)
{
    auto response = QSharedPointer<HuxResponse>::create();
    switch (version) {
    case HuxProtocolVersion::V2:
        response->uuid = readUuid(socket);
        response->status = readStatus(socket);
        response->hasData = readByte(socket);
        response->payload = readPayload(socket);
        break;
    case HuxProtocolVersion::V1:
        // The status opens the message here. The uuid stays null, so the caller has to know which
        // request this answers.
        response->status = readStatus(socket, false);
        response->hasData = readByte(socket);
        response->payload = readPayload(socket);
        break;
    }
    return response;
}

QSharedPointer<HuxEvent> readEvent(HuxProtocolVersion version, zmq::socket_t& socket)
{
    auto event = QSharedPointer<HuxEvent>::create();
    switch (version) {
    case HuxProtocolVersion::V2:
        event->eventType = readByte(socket);
        event->resource = readResource(socket, true);
        event->uuid = readUuid(socket);
        event->hasData = readByte(socket);
        event->payload = readPayload(socket);
        break;
    case HuxProtocolVersion::V1:
        // The resource leads in this layout, and a SUB socket filters on the leading bytes of the
        // first frame.
        event->resource = readResource(socket, false);
        // The id stays text and the uuid stays null; HuxMessageAction::entityId parses the text in
        // that case.
        event->id = readString(socket);
        event->eventType = readByte(socket);
        event->hasData = readByte(socket);
        event->payload = readPayload(socket);
        break;
    }
    return event;
}

} // namespace quibel::client
