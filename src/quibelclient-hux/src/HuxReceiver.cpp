/*
 * Carries messages from the transport's threads to the handlers registered for them. The callbacks
 * set in doStart() wrap each response or event with a sequence number and pass it to
 * storeAndWake() under a text key; createAction() later unwraps it and calls the matching handler.
 * A response handler serves one answer or its time-out, whichever comes first, while an event
 * handler stays registered. The handler tables have no lock, so registration, time-outs and
 * createAction() must share one thread.
 */
#include <quibelclient-hux/HuxReceiver.h>

#include <quibelcommon-log/Log.h>

#include <QStringBuilder>
#include <QTimer>

#include <mutex>

namespace quibel::client {

// Held by the transport callbacks; cleared (under its lock) when the receiver goes away.
struct HuxReceiver::Anchor {
    // Held during a whole delivery, so the destructor can't finish while a callback is still using
    // the receiver.
    std::mutex mutex;
    HuxReceiver* receiver = nullptr;
};

HuxReceiverEventWrapper::HuxReceiverEventWrapper(qint32 sequenceId, QSharedPointer<HuxResponse> response)
    : EventWrapper(sequenceId)
    , response(std::move(response))
{
}

HuxReceiverEventWrapper::HuxReceiverEventWrapper(qint32 sequenceId, QSharedPointer<HuxEvent> event)
    : EventWrapper(sequenceId)
    , event(std::move(event))
{
}

HuxReceiverEventWrapper::~HuxReceiverEventWrapper() = default;

HuxReceiver::HuxReceiver(QObject* parent)
    : ThrottledEventSource(parent)
    , m_anchor(std::make_shared<Anchor>())
{
    m_anchor->receiver = this;
}

HuxReceiver::~HuxReceiver()
{
    // Waits for a delivery in progress; later callbacks find either a null receiver or no anchor
    // at all.
    std::lock_guard<std::mutex> guard(m_anchor->mutex);
    m_anchor->receiver = nullptr;
}

QString HuxReceiver::responseKey(const QUuid& uuid)
{
    return uuid.toString();
}

// Type 1 and resource "r" give "1#r", the key under which an event handler is registered and
// looked up.
QString HuxReceiver::handlerKey(int eventType, const QString& resource)
{
    return QString::number(eventType) % QLatin1Char('#') % resource;
}

// Adds the uuid to the handler key, as in "1#r/{uuid}", so events about two entities of one
// resource keep separate keys although one handler serves both.
QString HuxReceiver::eventKey(const HuxEvent& event)
{
    return handlerKey(event.eventType, event.resource) % QLatin1Char('/') % event.uuid.toString();
}

void HuxReceiver::doStart()
{
    if (m_running || !m_strategy)
        return;
    // Set before the transport starts, because createAction() drops whatever reaches it while this
    // is false.
    m_running = true;
    // Weak, so the callbacks left in the strategy don't keep the anchor alive after the receiver
    // is gone.
    const std::weak_ptr<Anchor> anchor = m_anchor;
    m_strategy->onReceiveResponse([anchor](QSharedPointer<HuxResponse> response) {
        const auto strong = anchor.lock();
        if (!strong || !response)
            return;
        std::lock_guard<std::mutex> guard(strong->mutex);
        if (HuxReceiver* self = strong->receiver) {
            // Taken under the anchor's lock, so numbers rise in the order of storing, across
            // responses and events alike.
            const qint32 id = self->m_sequenceId.fetch_add(1);
            self->storeAndWake(responseKey(response->uuid), QSharedPointer<HuxReceiverEventWrapper>::create(id, response));
        }
    });
    m_strategy->onReceiveEvent([anchor](QSharedPointer<HuxEvent> event) {
        const auto strong = anchor.lock();
        if (!strong || !event)
            return;
        std::lock_guard<std::mutex> guard(strong->mutex);
        if (HuxReceiver* self = strong->receiver) {
            const qint32 id = self->m_sequenceId.fetch_add(1);
            self->storeAndWake(eventKey(*event), QSharedPointer<HuxReceiverEventWrapper>::create(id, event));
        }
    });
    try {
        m_strategy->start();
    } catch (...) {
        // Lets a later doStart() try again instead of returning at the check above.
        m_running = false;
        throw;
    }
}

void HuxReceiver::doStop()
{
    if (!m_running)
        return;
    m_running = false;
    m_strategy->stop();
}

void HuxReceiver::createAction(const QString&, const QSharedPointer<EventWrapper>& wrapper)
{
    if (!m_running)
        return;
    const auto* message = dynamic_cast<const HuxReceiverEventWrapper*>(wrapper.data());
    if (!message)
        return;
    // Handlers run inside Qt's event loop, which must not see an exception.
    if (message->response) {
        // Taken out first, so neither a nested event loop nor the time-out can call it again.
        const ResponseHandler handler = m_responseHandlers.take(message->response->uuid);
        // Empty when the uuid was never registered or its time-out has already used the handler.
        if (!handler)
            return;
        try {
            handler(message->response);
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "Response handler failed: " << e.what();
        } catch (...) {
            QB_LOG_WARNING << "Response handler failed";
        }
    } else if (message->event) {
        // A burst mostly carries one resource: its key is made once for the lot.
        if (message->event->eventType != m_lastEventType || message->event->resource != m_lastResource) {
            m_lastEventType = message->event->eventType;
            m_lastResource = message->event->resource;
            m_lastHandlerKey = handlerKey(m_lastEventType, m_lastResource);
        }
        const auto it = m_eventHandlers.constFind(m_lastHandlerKey);
        if (it == m_eventHandlers.cend() || !it.value())
            return;
        // A copy, since the handler may register another one and so change the table the iterator
        // points into.
        const EventHandler handler = it.value();
        try {
            handler(message->event);
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "Event handler failed: " << e.what();
        } catch (...) {
            QB_LOG_WARNING << "Event handler failed";
        }
    }
}

// A second handler for the same uuid replaces the first. The timer isn't cancelled by an answer:
// it still fires and finds the entry gone. With the receiver as its context, it doesn't fire once
// the receiver is destroyed.
void HuxReceiver::addIncomingResponseHandler(const QUuid& uuid, std::chrono::milliseconds timeout,
                                             ResponseHandler handler)
{
    m_responseHandlers.insert(uuid, std::move(handler));
    QTimer::singleShot(static_cast<int>(timeout.count()), this, [this, uuid] { onResponseTimeout(uuid); });
}

void HuxReceiver::onResponseTimeout(const QUuid& uuid)
{
    // The answer came first when the entry is gone.
    const ResponseHandler handler = m_responseHandlers.take(uuid);
    if (!handler)
        return;
    // The handler gets an ordinary response carrying its own uuid, so it tells a time-out from an
    // answer by the status alone.
    auto response = QSharedPointer<HuxResponse>::create();
    response->uuid = uuid;
    response->status = static_cast<std::uint16_t>(common::HuxStatus::REQUEST_TIMEOUT);
    try {
        handler(response);
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "Response handler failed: " << e.what();
    } catch (...) {
        QB_LOG_WARNING << "Response handler failed";
    }
}

void HuxReceiver::addIncomingEventHandler(common::HuxEventType type, const QString& resource, EventHandler handler)
{
    addIncomingEventHandler(handlerKey(static_cast<int>(type), resource), std::move(handler));
}

// Keeps one handler for a key; registering again replaces it.
void HuxReceiver::addIncomingEventHandler(const QString& key, EventHandler handler)
{
    m_eventHandlers.insert(key, std::move(handler));
}

} // namespace quibel::client
