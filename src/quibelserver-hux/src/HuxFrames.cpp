/*
 * Converts messages to ZeroMQ multipart messages and back, one field per frame. A version byte and
 * a type byte come first, behind an identity frame on the ROUTER side, and the fields of that type
 * follow in fixed order, so a reader and its sender must change together. Callers use readHeader
 * first and choose the body reader by the type. A frame of the wrong size or in the wrong place
 * throws HuxNetworkException; discardRemainingFrames then brings the socket back to a message
 * boundary.
 */
#include <quibelserver-hux/HuxFrames.h>

#include "HuxReceive.h"

#include <cstring>

namespace quibel::server {

namespace {

const char* const ReadError = "Couldn't read data";
const char* const SendError = "Couldn't send data";
constexpr std::uint8_t WireVersion = 2;

// One frame of the message being read. A frame that should be followed by more but ends the
// message, or the last field followed by more frames, means the message is malformed.
zmq::message_t receiveFrame(zmq::socket_t& socket, bool last)
{
    zmq::message_t frame;
    if (!receiveRetrying(socket, frame, zmq::recv_flags::none))
        throw HuxNetworkException(ReadError);
    // Both flags equal is the error case: with last = false and no more frames the message is too
    // short, with last = true and more frames it is too long.
    if (frame.more() == last)
        throw HuxNetworkException(ReadError);
    return frame;
}

std::uint8_t receiveByte(zmq::socket_t& socket, bool last = false)
{
    const zmq::message_t frame = receiveFrame(socket, last);
    // Checked before the data is touched, as an empty frame has no byte to read.
    if (frame.size() != 1)
        throw HuxNetworkException(ReadError);
    return *frame.data<std::uint8_t>();
}

boost::uuids::uuid receiveUuid(zmq::socket_t& socket)
{
    const zmq::message_t frame = receiveFrame(socket, false);
    boost::uuids::uuid uuid{};
    if (frame.size() != uuid.size())
        throw HuxNetworkException(ReadError);
    // The bytes are copied in the order in which the uuid stores them, so no byte order conversion
    // is involved.
    std::memcpy(uuid.data, frame.data(), uuid.size());
    return uuid;
}

std::uint16_t receiveStatus(zmq::socket_t& socket)
{
    const zmq::message_t frame = receiveFrame(socket, false);
    if (frame.size() != 2)
        throw HuxNetworkException(ReadError);
    const auto* bytes = frame.data<std::uint8_t>();
    // Low byte first: the frame 0x94 0x01 gives 0x0194, which is 404.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::string receiveText(zmq::socket_t& socket, bool last = false)
{
    // The frame's size gives the length: there is no terminator, and an empty frame gives an empty
    // string.
    const zmq::message_t frame = receiveFrame(socket, last);
    return frame.to_string();
}

// The payload closes its message, so this frame must be the last one; an empty frame gives an
// empty payload.
HuxBytes receiveBytes(zmq::socket_t& socket)
{
    const zmq::message_t frame = receiveFrame(socket, true);
    const auto* bytes = frame.data<std::uint8_t>();
    return HuxBytes(bytes, bytes + frame.size());
}

// ZeroMQ transmits a multipart message as a whole, so a sequence of calls must end with one that
// passes last = true. Otherwise the next message's frames would join this one.
void sendFrame(zmq::socket_t& socket, const void* data, std::size_t size, bool last = false)
{
    const auto sent =
        socket.send(zmq::const_buffer(data, size), last ? zmq::send_flags::none : zmq::send_flags::sndmore);
    // An EAGAIN result counts as nothing sent, even for an empty frame.
    if (!sent || *sent != size)
        throw HuxNetworkException(SendError);
}

void sendByte(zmq::socket_t& socket, std::uint8_t value)
{
    sendFrame(socket, &value, 1);
}

void sendText(zmq::socket_t& socket, const std::string& text, bool last = false)
{
    sendFrame(socket, text.data(), text.size(), last);
}

void sendUuid(zmq::socket_t& socket, const boost::uuids::uuid& uuid)
{
    sendFrame(socket, uuid.data, uuid.size());
}

void sendBytes(zmq::socket_t& socket, const HuxBytes& bytes)
{
    sendFrame(socket, bytes.data(), bytes.size(), true);
}

// A ROUTER takes the first frame as the destination and does not transmit it, so the server passes
// an identity. A DEALER has no such frame and passes null. With router_mandatory set, an
// unreachable peer makes this first send throw, before any other frame has been handed over.
void sendHeader(zmq::socket_t& socket, const std::string* identity, std::uint8_t type)
{
    if (identity)
        sendText(socket, *identity);
    sendByte(socket, WireVersion);
    sendByte(socket, type);
}

} // namespace

// `withIdentity` is for a ROUTER, which puts the sender's identity in front of what it receives.
// Afterwards the socket stands at the first field of the body, where the body readers expect it.
std::shared_ptr<HuxMessage> readHeader(zmq::socket_t& socket, bool withIdentity)
{
    auto header = std::make_shared<HuxMessage>();
    if (withIdentity)
        header->identity = receiveText(socket);
    header->version = receiveByte(socket);
    header->type = receiveByte(socket);
    return header;
}

// Fills the body fields only; the caller copies identity, version and type from the header.
std::shared_ptr<HuxRequest> readRequest(zmq::socket_t& socket)
{
    auto request = std::make_shared<HuxRequest>();
    request->method = receiveByte(socket);
    request->uuid = receiveUuid(socket);
    request->resource = receiveText(socket);
    request->target = receiveText(socket);
    request->hasData = receiveByte(socket);
    request->payload = receiveBytes(socket);
    return request;
}

std::shared_ptr<HuxResponse> readResponse(zmq::socket_t& socket)
{
    auto response = std::make_shared<HuxResponse>();
    response->uuid = receiveUuid(socket);
    response->status = receiveStatus(socket);
    response->hasData = receiveByte(socket);
    response->payload = receiveBytes(socket);
    return response;
}

std::shared_ptr<HuxEvent> readEvent(zmq::socket_t& socket)
{
    auto event = std::make_shared<HuxEvent>();
    event->eventType = receiveByte(socket);
    event->resource = receiveText(socket);
    event->uuid = receiveUuid(socket);
    event->hasData = receiveByte(socket);
    event->payload = receiveBytes(socket);
    return event;
}

std::shared_ptr<HuxControlMessage> readControlMessage(zmq::socket_t& socket)
{
    auto message = std::make_shared<HuxControlMessage>();
    message->kind = receiveByte(socket);
    // The text is the last frame here, since control messages have no payload.
    message->text = receiveText(socket, true);
    return message;
}

void sendRequest(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request)
{
    sendHeader(socket, nullptr, HuxTypeRequest);
    sendByte(socket, request->method);
    sendUuid(socket, request->uuid);
    sendText(socket, request->resource);
    sendText(socket, request->target);
    sendByte(socket, request->hasData);
    sendBytes(socket, request->payload);
}

void sendResponse(zmq::socket_t& socket, const std::shared_ptr<HuxResponse>& response)
{
    sendHeader(socket, &response->identity, HuxTypeResponse);
    sendUuid(socket, response->uuid);
    // Low byte first, as receiveStatus expects: 503 is 0x01f7 and goes out as 0xf7 0x01.
    const std::uint8_t status[2] = {static_cast<std::uint8_t>(response->status & 0xff),
                                    static_cast<std::uint8_t>(response->status >> 8)};
    sendFrame(socket, status, sizeof status);
    sendByte(socket, response->hasData);
    sendBytes(socket, response->payload);
}

// Addresses a single peer; the server calls it once for each peer it knows.
void sendEvent(zmq::socket_t& socket, const std::shared_ptr<HuxEvent>& event, const std::string& identity)
{
    sendHeader(socket, &identity, HuxTypeEvent);
    sendByte(socket, event->eventType);
    sendText(socket, event->resource);
    sendUuid(socket, event->uuid);
    sendByte(socket, event->hasData);
    sendBytes(socket, event->payload);
}

void sendControlMessage(zmq::socket_t& socket, const std::shared_ptr<HuxControlMessage>& message)
{
    sendHeader(socket, &message->identity, HuxTypeControl);
    sendByte(socket, message->kind);
    sendText(socket, message->text, true);
}

namespace {

// Answers only a request that has a uuid, as without one the client could not match the response
// to a handler. The text travels as the payload, without a terminator and with hasData at 0.
void sendError(zmq::socket_t& socket, const HuxRequest& request, std::uint16_t status, const char* text)
{
    if (!request.isResponseRequired())
        return;
    auto response = std::make_shared<HuxResponse>();
    response->identity = request.identity;
    response->uuid = request.uuid;
    response->status = status;
    response->hasData = 0;
    // A null text counts as length 0 and gives an empty payload.
    const std::size_t length = text ? std::strlen(text) : 0;
    response->payload.assign(text, text + length);
    sendResponse(socket, response);
}

} // namespace

// The overload follows the static type at the call, so a HuxNetworkException must be caught as
// such to keep its own status; caught as std::exception it would go out as an internal server
// error.
void sendException(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request,
                   const HuxNetworkException& exception)
{
    sendError(socket, *request, static_cast<std::uint16_t>(exception.status()), exception.what());
}

void sendException(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request,
                   const std::exception& exception)
{
    sendError(socket, *request, static_cast<std::uint16_t>(common::HuxStatus::INTERNAL_SERVER_ERROR),
              exception.what());
}

// Returns how many frames were thrown away. A request reaches the server as nine frames; if the
// fifth, the uuid, has the wrong size, the four behind it are dropped and the result is 4. At a
// message boundary nothing is read and the result is 0.
std::size_t discardRemainingFrames(zmq::socket_t& socket)
{
    std::size_t dropped = 0;
    while (socket.get(zmq::sockopt::rcvmore)) {
        zmq::message_t frame;
        // The rest of a multipart message is delivered with its first frame.
        if (!receiveRetrying(socket, frame, zmq::recv_flags::dontwait))
            break;
        ++dropped;
    }
    return dropped;
}

} // namespace quibel::server
