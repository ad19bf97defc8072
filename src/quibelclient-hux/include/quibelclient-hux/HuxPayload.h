#pragma once
// Base of every payload object that can be sent, and of the actions that carry a response or an event.

#include <quibelclient-hux/HuxMessages.h>

#include <quibelclient-action/Action.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QUuid>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace quibel::client {

class QUIBELCLIENT_HUX_EXPORT HuxPayload {
public:
    HuxPayload() = default;
    HuxPayload(const HuxPayload&) = default;
    HuxPayload& operator=(const HuxPayload&) = default;
    virtual ~HuxPayload();
    virtual QByteArray toByteArray() const = 0;
};

class QUIBELCLIENT_HUX_EXPORT IHuxMessageAction : public Action {
public:
    virtual void setEvent(QSharedPointer<HuxEvent> event) = 0;
    virtual void setResponse(QSharedPointer<HuxResponse> response) = 0;
    // The event when one is held, else the response; null when neither.
    virtual HuxMessage* message() const = 0;
};

namespace detail {
template <typename P, typename = void>
struct CreatesFromBytes : std::false_type {};
template <typename P>
struct CreatesFromBytes<P, std::void_t<decltype(P::create(std::declval<const std::uint8_t*>()))>>
    : std::true_type {};
} // namespace detail

// An action over one payload type P, which offers `static bool verify(const QByteArray&)` and
// `static QSharedPointer<P> create(const std::uint8_t*)` (or `const char*`).
template <typename P>
class HuxMessageAction : public IHuxMessageAction {
public:
    void setEvent(QSharedPointer<HuxEvent> event) override
    {
        m_response.reset();
        m_event = std::move(event);
        if (m_event && m_event->hasData == 1)
            decodePayload(m_event->payload);
    }

    void setResponse(QSharedPointer<HuxResponse> response) override
    {
        m_event.reset();
        m_response = std::move(response);
        if (m_response && m_response->hasData == 1)
            decodePayload(m_response->payload);
    }

    HuxMessage* message() const override
    {
        if (m_event)
            return m_event.data();
        return m_response.data();
    }

    virtual void setEvent(QSharedPointer<HuxEvent> event, QSharedPointer<P> payload)
    {
        m_response.reset();
        m_event = std::move(event);
        m_payload = std::move(payload);
    }

    virtual void setResponse(QSharedPointer<HuxResponse> response, QSharedPointer<P> payload)
    {
        m_event.reset();
        m_response = std::move(response);
        m_payload = std::move(payload);
    }

    virtual P* payload() const { return m_payload.data(); }

    // The event's uuid, or the uuid in its id text (protocol version 1); null without an event.
    virtual QUuid entityId() const
    {
        if (!m_event)
            return {};
        if (!m_event->uuid.isNull())
            return m_event->uuid;
        return QUuid::fromString(m_event->id);
    }

    virtual void setPayload(QSharedPointer<P> payload) { m_payload = std::move(payload); }

    virtual ~HuxMessageAction() = default;

private:
    void decodePayload(const QByteArray& bytes)
    {
        // Bad bytes leave the payload as it was; the action handlers test it for null.
        try {
            if (!P::verify(bytes))
                return;
            if constexpr (detail::CreatesFromBytes<P>::value)
                m_payload = P::create(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
            else
                m_payload = P::create(bytes.constData());
        } catch (...) {
        }
    }

    QSharedPointer<P> m_payload;
    QSharedPointer<HuxResponse> m_response;
    QSharedPointer<HuxEvent> m_event;
};

} // namespace quibel::client
