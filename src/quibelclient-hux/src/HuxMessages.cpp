/*
 * Gives the message types their destructors and HuxNetworkException its three ways of
 * construction: from a text, a status, or both.
 */
#include <quibelclient-hux/HuxMessages.h>

namespace quibel::client {

HuxMessage::~HuxMessage() = default;
HuxRequest::~HuxRequest() = default;
HuxResponse::~HuxResponse() = default;
HuxEvent::~HuxEvent() = default;
HuxControlMessage::~HuxControlMessage() = default;
IHuxClientStrategy::~IHuxClientStrategy() = default;

// A null text is stored as an empty message, here and in the constructor taking both.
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

} // namespace quibel::client
