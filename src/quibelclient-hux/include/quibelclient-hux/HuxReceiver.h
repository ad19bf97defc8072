#pragma once
// Moves what the transport thread reads to the GUI thread and hands it to the waiting handler.

#include <quibelclient-hux/HuxMessages.h>

#include <quibelclient-eventsource/ThrottledEventSource.h>

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace quibel::client {

class QUIBELCLIENT_HUX_EXPORT HuxReceiverEventWrapper : public EventWrapper {
public:
    HuxReceiverEventWrapper(qint32 sequenceId, QSharedPointer<HuxResponse> response);
    HuxReceiverEventWrapper(qint32 sequenceId, QSharedPointer<HuxEvent> event);
    ~HuxReceiverEventWrapper() override;

    const QSharedPointer<HuxResponse> response; // exactly one of the two is set
    const QSharedPointer<HuxEvent> event;
};

class QUIBELCLIENT_HUX_EXPORT HuxReceiver : public ThrottledEventSource {
    Q_OBJECT
public:
    using ResponseHandler = std::function<void(QSharedPointer<HuxResponse>)>;
    using EventHandler = std::function<void(QSharedPointer<HuxEvent>)>;

    explicit HuxReceiver(QObject* parent = nullptr);
    ~HuxReceiver() override;

    // Not owned; neither starts nor stops anything.
    void setStrategy(IHuxClientStrategy* strategy) { m_strategy = strategy; }
    bool isRunning() const { return m_running; }

    // GUI thread. The handler runs once: with the response, or with a made-up 408 after the time-out.
    virtual void addIncomingResponseHandler(const QUuid& uuid, std::chrono::milliseconds timeout,
                                            ResponseHandler handler);
    // GUI thread. One handler per key ("<event type>#<resource>"); the last registration wins.
    void addIncomingEventHandler(common::HuxEventType type, const QString& resource, EventHandler handler);
    void addIncomingEventHandler(const QString& key, EventHandler handler);

    static QString responseKey(const QUuid& uuid);
    static QString eventKey(const HuxEvent& event);
    static QString handlerKey(int eventType, const QString& resource);

protected:
    void doStart() override;
    void doStop() override;

private:
    struct Anchor;

    void createAction(const QString& key, const QSharedPointer<EventWrapper>& wrapper) override;
    void onResponseTimeout(const QUuid& uuid);

    IHuxClientStrategy* m_strategy = nullptr;
    std::atomic<qint32> m_sequenceId{0};
    bool m_running = false;
    QHash<QUuid, ResponseHandler> m_responseHandlers;
    QHash<QString, EventHandler> m_eventHandlers;
    // The handler key of the last event delivered, and what it was made of.
    int m_lastEventType = -1;
    QString m_lastResource;
    QString m_lastHandlerKey;
    // Tells the transport threads whether this receiver still exists.
    std::shared_ptr<Anchor> m_anchor;
};

} // namespace quibel::client
