#pragma once
// Readers and writers of the version-2 Hux frame layout, one ZeroMQ multipart message each.
//
// Readers throw HuxNetworkException("Couldn't read data") for a frame of the wrong size, for a
// message that ends before its last field and for one that goes on after it; writers throw
// HuxNetworkException("Couldn't send data") for a frame that did not go out. Other ZeroMQ
// failures surface as zmq::error_t.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <zmq.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace quibel::server {

// Message type bytes.
enum : std::uint8_t { HuxTypeRequest = 1, HuxTypeResponse = 2, HuxTypeEvent = 3, HuxTypeControl = 4 };

QUIBELSERVER_HUX_EXPORT std::shared_ptr<HuxMessage> readHeader(zmq::socket_t& socket, bool withIdentity);
QUIBELSERVER_HUX_EXPORT std::shared_ptr<HuxRequest> readRequest(zmq::socket_t& socket);
QUIBELSERVER_HUX_EXPORT std::shared_ptr<HuxResponse> readResponse(zmq::socket_t& socket);
QUIBELSERVER_HUX_EXPORT std::shared_ptr<HuxEvent> readEvent(zmq::socket_t& socket);
QUIBELSERVER_HUX_EXPORT std::shared_ptr<HuxControlMessage> readControlMessage(zmq::socket_t& socket);

// For a client-side socket: no identity frame.
QUIBELSERVER_HUX_EXPORT void sendRequest(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request);
QUIBELSERVER_HUX_EXPORT void sendResponse(zmq::socket_t& socket, const std::shared_ptr<HuxResponse>& response);
QUIBELSERVER_HUX_EXPORT void sendEvent(zmq::socket_t& socket, const std::shared_ptr<HuxEvent>& event,
                                       const std::string& identity);
QUIBELSERVER_HUX_EXPORT void sendControlMessage(zmq::socket_t& socket,
                                                const std::shared_ptr<HuxControlMessage>& message);

// Error responses; nothing is sent for a request with the nil uuid.
QUIBELSERVER_HUX_EXPORT void sendException(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request,
                                           const HuxNetworkException& exception);
QUIBELSERVER_HUX_EXPORT void sendException(zmq::socket_t& socket, const std::shared_ptr<HuxRequest>& request,
                                           const std::exception& exception);

// Receives and drops what is left of the message being read, so the next read starts on a
// message boundary. Returns the number of frames dropped.
QUIBELSERVER_HUX_EXPORT std::size_t discardRemainingFrames(zmq::socket_t& socket);

} // namespace quibel::server
