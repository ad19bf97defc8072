#pragma once
// Server-side Hux message classes and the protocol exception.

#include <quibelserver-hux/quibelserver-hux_export.h>

#include <quibelcommon-common/HuxTypes.h>

#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace quibel::server {

using HuxBytes = std::vector<std::uint8_t>;

class HuxResponse;

// Fields every message kind shares: who sent it (or is to get it) and its header bytes.
class QUIBELSERVER_HUX_EXPORT HuxMessage {
public:
    HuxMessage() = default;
    HuxMessage(const HuxMessage&) = default;
    HuxMessage(HuxMessage&&) = default;
    HuxMessage& operator=(const HuxMessage&) = default;
    HuxMessage& operator=(HuxMessage&&) = default;
    virtual ~HuxMessage();

    std::string identity;
    std::uint8_t version = 0;
    std::uint8_t type = 0;
};

// What the server knows of the peer of requests being served: whether a send to it has failed
// (it has gone), and how many of its requests are still being served.
struct HuxPeerState {
    std::atomic<bool> gone{false};
    std::atomic<std::size_t> inFlight{0};
};

class QUIBELSERVER_HUX_EXPORT HuxRequest : public HuxMessage {
public:
    std::uint8_t method = 0;
    boost::uuids::uuid uuid{}; // nil: no response wanted
    std::string resource;
    std::string target;
    std::uint8_t hasData = 0;
    HuxBytes payload;

    bool isResponseRequired() const;
    // A 200 response to this request, addressed to its peer and carrying its id and data flag.
    std::shared_ptr<HuxResponse> respond() const;
    // Whether its peer can no longer be reached: work done for it would be for no one.
    bool isPeerGone() const;

    // Set by the server that read it; the last copy of the request to go ends its time in flight.
    std::shared_ptr<const HuxPeerState> peerState;
    std::shared_ptr<const void> inFlight;
};

class QUIBELSERVER_HUX_EXPORT HuxResponse : public HuxMessage {
public:
    boost::uuids::uuid uuid{};
    std::uint16_t status = 0;
    std::uint8_t hasData = 0;
    HuxBytes payload;
};

class QUIBELSERVER_HUX_EXPORT HuxEvent : public HuxMessage {
public:
    HuxEvent();

    std::uint8_t eventType = 0;
    std::string resource;
    std::string id; // not sent by the version-2 writer
    boost::uuids::uuid uuid{};
    std::uint8_t hasData = 0;
    HuxBytes payload; // 400 zero bytes until a sender replaces it
};

class QUIBELSERVER_HUX_EXPORT HuxControlMessage : public HuxMessage {
public:
    std::uint8_t kind = 0; // 1 ping, 2 version query
    std::string text;
};

// Control message kinds.
enum : std::uint8_t { HuxControlPing = 1, HuxControlVersion = 2 };

// A protocol error that becomes an error response carrying its status and text.
class QUIBELSERVER_HUX_EXPORT HuxNetworkException : public std::exception {
public:
    HuxNetworkException() = default;
    explicit HuxNetworkException(const char* text);
    explicit HuxNetworkException(common::HuxStatus status);
    HuxNetworkException(common::HuxStatus status, const char* text);
    HuxNetworkException(const HuxNetworkException&) = default;
    HuxNetworkException& operator=(const HuxNetworkException&) = default;
    ~HuxNetworkException() override;

    const char* what() const noexcept override;
    common::HuxStatus status() const;

private:
    std::string m_message;
    std::uint16_t m_status = 0;
};

} // namespace quibel::server
