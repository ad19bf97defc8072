#pragma once
// Writes and reads Hux messages as ZeroMQ multipart messages, one field per frame.

#include <quibelclient-hux/HuxMessages.h>

#include <zmq.hpp>

namespace quibel::client {

// Frame errors throw HuxNetworkException ("Couldn't send data" / "Couldn't read data"); other
// ZeroMQ failures throw zmq::error_t. A failure leaves the rest of the message unsent or unread.
QUIBELCLIENT_HUX_EXPORT void sendRequest(common::HuxProtocolVersion version, zmq::socket_t& socket,
                                         const QSharedPointer<HuxRequest>& request);
QUIBELCLIENT_HUX_EXPORT void sendControlMessage(common::HuxProtocolVersion version, zmq::socket_t& socket,
                                                const QSharedPointer<HuxControlMessage>& message);
QUIBELCLIENT_HUX_EXPORT QSharedPointer<HuxMessage> readHeader(common::HuxProtocolVersion version,
                                                              zmq::socket_t& socket, bool withIdentity);
// A version 2 header whose first frame, the version, the caller has already received.
QUIBELCLIENT_HUX_EXPORT QSharedPointer<HuxMessage> readHeaderAfter(const zmq::message_t& versionFrame,
                                                                   zmq::socket_t& socket);
QUIBELCLIENT_HUX_EXPORT QSharedPointer<HuxResponse> readResponse(common::HuxProtocolVersion version,
                                                                 zmq::socket_t& socket);
QUIBELCLIENT_HUX_EXPORT QSharedPointer<HuxEvent> readEvent(common::HuxProtocolVersion version,
                                                           zmq::socket_t& socket);

} // namespace quibel::client
