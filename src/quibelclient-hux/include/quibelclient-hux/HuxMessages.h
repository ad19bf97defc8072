#pragma once
// The client's Hux message model, its protocol error and the transport interface.

#include <quibelclient-hux/quibelclient-hux_export.h>

#include <quibelcommon-common/HuxTypes.h>

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace quibel::client {

struct QUIBELCLIENT_HUX_EXPORT HuxMessage {
    virtual ~HuxMessage();

    QString identity; // only filled when a header is read with its identity frame
    std::uint8_t version = 0;
    std::uint8_t type = 0; // 1 request, 2 response, 3 event, 4 control
};

struct QUIBELCLIENT_HUX_EXPORT HuxRequest : HuxMessage {
    ~HuxRequest() override;

    bool isResponseRequired() const { return !uuid.isNull(); }

    std::uint8_t method = 0;
    QUuid uuid; // null: no response wanted
    QString resource;
    QString target; // empty addresses the whole collection
    std::uint8_t hasData = 0;
    QByteArray payload;
};

struct QUIBELCLIENT_HUX_EXPORT HuxResponse : HuxMessage {
    ~HuxResponse() override;

    QUuid uuid;
    std::uint16_t status = 0;
    std::uint8_t hasData = 0;
    QByteArray payload;
};

struct QUIBELCLIENT_HUX_EXPORT HuxEvent : HuxMessage {
    ~HuxEvent() override;

    std::uint8_t eventType = 0;
    QString resource;
    QString id; // protocol version 1 only
    QUuid uuid; // protocol version 2 only
    std::uint8_t hasData = 0;
    QByteArray payload;
};

struct QUIBELCLIENT_HUX_EXPORT HuxControlMessage : HuxMessage {
    ~HuxControlMessage() override;

    std::uint8_t kind = 0; // 1 ping, 2 version query
    QString text;
};

class QUIBELCLIENT_HUX_EXPORT HuxNetworkException : public std::exception {
public:
    HuxNetworkException() = default;
    explicit HuxNetworkException(const char* text);
    explicit HuxNetworkException(common::HuxStatus status);
    HuxNetworkException(common::HuxStatus status, const char* text);
    HuxNetworkException(const HuxNetworkException&) = default;
    HuxNetworkException& operator=(const HuxNetworkException&) = default;
    ~HuxNetworkException() override;

    const char* what() const noexcept override { return m_message.c_str(); }
    common::HuxStatus status() const { return static_cast<common::HuxStatus>(m_status); }

private:
    std::string m_message;
    std::uint16_t m_status = 0;
};

// A transport. The callbacks run on the transport's own thread, never on the caller's.
class QUIBELCLIENT_HUX_EXPORT IHuxClientStrategy {
public:
    using ResponseCallback = std::function<void(QSharedPointer<HuxResponse>)>;
    using EventCallback = std::function<void(QSharedPointer<HuxEvent>)>;

    virtual ~IHuxClientStrategy();
    // Queues the request and returns at once.
    virtual void send(QSharedPointer<HuxRequest> request) = 0;
    virtual void onReceiveResponse(ResponseCallback callback) = 0;
    virtual void onReceiveEvent(EventCallback callback) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace quibel::client
