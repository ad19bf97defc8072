/*
 * Supplies the behaviour of the message types: a request's uuid decides whether it is answered,
 * and respond() copies the identity and uuid that lead the answer back to its peer and handler.
 * HuxNetworkException carries the status and text of an error response.
 */
#include <quibelserver-hux/HuxMessage.h>

namespace quibel::server {

HuxMessage::~HuxMessage() = default;

bool HuxRequest::isResponseRequired() const
{
    return !uuid.is_nil();
}

std::shared_ptr<HuxResponse> HuxRequest::respond() const
{
    auto response = std::make_shared<HuxResponse>();
    response->identity = identity;
    response->uuid = uuid;
    response->status = static_cast<std::uint16_t>(common::HuxStatus::OK);
    response->hasData = hasData;
    return response;
}

bool HuxRequest::isPeerGone() const
{
    // A request without a peer state counts as having its peer.
    return peerState && peerState->gone.load();
}

HuxEvent::HuxEvent()
    : payload(400, 0)
{
}

HuxNetworkException::HuxNetworkException(const char* text)
    : m_message(text ? text : "")
{
}

HuxNetworkException::HuxNetworkException(common::HuxStatus status)
    : m_status(static_cast<std::uint16_t>(status))
{
}

HuxNetworkException::HuxNetworkException(common::HuxStatus status, const char* text)
    : m_message(text ? text : "")
    , m_status(static_cast<std::uint16_t>(status))
{
}

HuxNetworkException::~HuxNetworkException() = default;

const char* HuxNetworkException::what() const noexcept
{
    // The pointer is valid only as long as this exception object.
    return m_message.c_str();
}

common::HuxStatus HuxNetworkException::status() const
{
    return static_cast<common::HuxStatus>(m_status);
}

} // namespace quibel::server
