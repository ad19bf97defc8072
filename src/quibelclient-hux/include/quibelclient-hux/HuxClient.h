#pragma once
// The client's single entry point to the Hux protocol: builds requests and hands them to a transport.

#include <quibelclient-hux/HuxPayload.h>
#include <quibelclient-hux/HuxReceiver.h>

#include <quibelclient-action/ActionDispatcher.h>

#include <QDebug>

#include <chrono>
#include <memory>

namespace quibel::client {

// Nine overloads per method; every fired request has a null uuid, so no response is awaited.
#define QB_HUX_FIRE_FAMILY(name)                                                                   \
    void name(const QString& resource);                                                            \
    void name(const QString& resource, const QByteArray& bytes);                                   \
    void name(const QString& resource, const QSharedPointer<HuxPayload>& payload);                 \
    void name(const QString& resource, const QString& target);                                     \
    void name(const QString& resource, const QString& target, const QByteArray& bytes);            \
    void name(const QString& resource, const QString& target, const QSharedPointer<HuxPayload>& payload); \
    void name(const QString& resource, const QUuid& target);                                       \
    void name(const QString& resource, const QUuid& target, const QByteArray& bytes);              \
    void name(const QString& resource, const QUuid& target, const QSharedPointer<HuxPayload>& payload);

class QUIBELCLIENT_HUX_EXPORT HuxClient : public HuxReceiver {
    Q_OBJECT
public:
    explicit HuxClient(ActionDispatcher* dispatcher, QObject* parent = nullptr);
    ~HuxClient() override;

    // Switches to a new DEALER transport on the server's endpoint.
    void connect(const QString& endpoint);
    // Switches to a new PUSH/REQ/SUB transport (protocol version 1).
    void connect(const QString& pushEndpoint, const QString& requestEndpoint, const QString& subscribeEndpoint);

    QB_HUX_FIRE_FAMILY(fireGet)
    QB_HUX_FIRE_FAMILY(firePut)
    QB_HUX_FIRE_FAMILY(firePost)
    QB_HUX_FIRE_FAMILY(fireDel)
    QB_HUX_FIRE_FAMILY(fireSub)
    QB_HUX_FIRE_FAMILY(fireUnsub)

    // Requests whose answer (or the receiver's 408 after the time-out) is dispatched once as an
    // action A, a message action over the answer's payload. Each returns the request id.
    template <typename A>
    QUuid fireGetWithResponse(const QString& resource, std::chrono::milliseconds timeout)
    {
        auto request = QSharedPointer<HuxRequest>::create();
        configureRequest(request);
        configureTarget(request, common::HuxMethod::GET, resource);
        configureData(request);
        const QUuid id = expectResponseAction<A>(request, timeout);
        send(request);
        return id;
    }

    template <typename A>
    QUuid fireGetWithResponse(const QString& resource, const QUuid& target, std::chrono::milliseconds timeout)
    {
        auto request = QSharedPointer<HuxRequest>::create();
        configureRequest(request);
        configureTarget(request, common::HuxMethod::GET, resource, target);
        configureData(request);
        const QUuid id = expectResponseAction<A>(request, timeout);
        send(request);
        return id;
    }

    template <typename A>
    QUuid firePutWithResponse(const QString& resource, const QString& target, const QSharedPointer<HuxPayload>& payload,
                              std::chrono::milliseconds timeout)
    {
        auto request = QSharedPointer<HuxRequest>::create();
        configureRequest(request);
        configureTarget(request, common::HuxMethod::PUT, resource, target);
        const QUuid id = expectResponseAction<A>(request, timeout);
        send(request, payload);
        return id;
    }

    // Gives the request a fresh id and registers, before anything is sent, the handler that
    // turns the answer into an A. The handler holds only this client, never the caller.
    template <typename A>
    QUuid expectResponseAction(QSharedPointer<HuxRequest>& request, std::chrono::milliseconds timeout)
    {
        request->uuid = QUuid::createUuid();
        HuxClient* client = this;
        addIncomingResponseHandler(request->uuid, timeout, [client](QSharedPointer<HuxResponse> response) {
            A action;
            const bool hasData = response && response->hasData == 1;
            action.setResponse(response);
            // The action still goes out: its handlers read the status and test the payload. A
            // status-only answer repeats the request's data flag with no bytes: nothing is broken.
            if (hasData && !response->payload.isEmpty() && !action.payload())
                qWarning().noquote() << "Hux response payload does not verify, dispatched without it:"
                                     << action.name() << "status" << response->status;
            if (ActionDispatcher* dispatcher = client->dispatcher())
                dispatcher->dispatch(action);
        });
        return request->uuid;
    }

protected:
    // For the response-handling helpers that dispatch an action; never called by the client itself.
    ActionDispatcher* dispatcher() const { return m_dispatcher; }

    static void configureRequest(QSharedPointer<HuxRequest>& request);
    static void configureTarget(QSharedPointer<HuxRequest>& request, common::HuxMethod method, const QString& resource);
    static void configureTarget(QSharedPointer<HuxRequest>& request, common::HuxMethod method, const QString& resource,
                                const QString& target);
    static void configureTarget(QSharedPointer<HuxRequest>& request, common::HuxMethod method, const QString& resource,
                                const QUuid& target);
    static void configureData(QSharedPointer<HuxRequest>& request);
    static void configureData(QSharedPointer<HuxRequest>& request, const QByteArray& bytes);
    static QUuid configureResponse(QSharedPointer<HuxRequest>& request);

    virtual void send(QSharedPointer<HuxRequest> request, QSharedPointer<HuxPayload> payload) const;
    virtual void send(QSharedPointer<HuxRequest> request) const;

private:
    void replaceStrategy(const std::function<std::unique_ptr<IHuxClientStrategy>()>& make);
    void fire(common::HuxMethod method, const QString& resource, const QString* target, const QUuid* uuidTarget,
              const QByteArray* bytes, const QSharedPointer<HuxPayload>* payload);

    std::unique_ptr<IHuxClientStrategy> m_strategy;
    ActionDispatcher* m_dispatcher;
};

#undef QB_HUX_FIRE_FAMILY

class QUIBELCLIENT_HUX_EXPORT HuxClientFactory : public QObject {
    Q_OBJECT
public:
    explicit HuxClientFactory(QObject* parent = nullptr);
    ~HuxClientFactory() override;

    HuxClient* create(ActionDispatcher* dispatcher, QObject* parent) const { return doCreate(dispatcher, parent); }
    QSharedPointer<HuxClient> create(ActionDispatcher* dispatcher) const { return doCreate(dispatcher); }

private:
    virtual QSharedPointer<HuxClient> doCreate(ActionDispatcher* dispatcher) const;
    virtual HuxClient* doCreate(ActionDispatcher* dispatcher, QObject* parent) const;
};

} // namespace quibel::client
