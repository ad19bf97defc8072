#pragma once
// A client that sends nothing and records every request, so client code runs without a transport.

#include <quibelclient-hux/HuxClient.h>

#include <QList>

namespace quibel::client {

class QUIBELCLIENT_HUX_EXPORT HuxMockClient : public HuxClient {
    Q_OBJECT
public:
    explicit HuxMockClient(ActionDispatcher* dispatcher, QObject* parent = nullptr);
    ~HuxMockClient() override;

    // Discarded: no timer is started and the handler is never called.
    void addIncomingResponseHandler(const QUuid& uuid, std::chrono::milliseconds timeout,
                                    ResponseHandler handler) override;

    // Oldest first.
    QList<QSharedPointer<HuxRequest>> requests() const { return m_requests; }
    void reset() { m_requests.clear(); }

protected:
    // Records the request as handed over; the payload object is neither serialised nor kept.
    void send(QSharedPointer<HuxRequest> request, QSharedPointer<HuxPayload> payload) const override;
    void send(QSharedPointer<HuxRequest> request) const override;

private:
    // send is const in the client's interface; recording is the mock's only state.
    mutable QList<QSharedPointer<HuxRequest>> m_requests;
};

} // namespace quibel::client
