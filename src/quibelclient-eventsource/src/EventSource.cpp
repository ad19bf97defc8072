#include <quibelclient-eventsource/ThrottledEventSource.h>

#include <QMetaObject>
#include <QMutexLocker>

namespace quibel::client {

EventSource::EventSource(QObject* parent)
    : QObject(parent)
{
}

EventSource::~EventSource() = default;

void EventSource::doStart() {}

void EventSource::doStop() {}

EventWrapper::EventWrapper(qint32 sequenceId, QObject* parent)
    : QObject(parent)
    , m_sequenceId(sequenceId)
{
}

EventWrapper::~EventWrapper() = default;

ThrottledEventSource::ThrottledEventSource(QObject* parent)
    : EventSource(parent)
{
}

ThrottledEventSource::~ThrottledEventSource() = default;

void ThrottledEventSource::doStart() {}

void ThrottledEventSource::doStop() {}

void ThrottledEventSource::storeEvent(const QString& key, QSharedPointer<EventWrapper>& wrapper)
{
    QMutexLocker locker(&m_mutex);
    m_pending[key].swap(wrapper);
}

QSharedPointer<EventWrapper> ThrottledEventSource::retrieveEvent(const QString& key, int sequenceId)
{
    QMutexLocker locker(&m_mutex);
    return takeLocked(key, sequenceId);
}

QSharedPointer<EventWrapper> ThrottledEventSource::takeLocked(const QString& key, int sequenceId)
{
    auto it = m_pending.find(key);
    if (it == m_pending.end() || !it.value() || it.value()->getSequenceId() != sequenceId)
        return {};
    QSharedPointer<EventWrapper> wrapper = std::move(it.value());
    m_pending.erase(it);
    return wrapper;
}

void ThrottledEventSource::storeAndWake(const QString& key, QSharedPointer<EventWrapper> wrapper)
{
    QMutexLocker locker(&m_mutex);
    const int id = wrapper->getSequenceId();
    m_pending[key].swap(wrapper);
    m_stored.emplace_back(id, key);
    wakeLocked();
}

void ThrottledEventSource::wakeLocked()
{
    if (m_wakePosted)
        return;
    m_wakePosted = true;
    QMetaObject::invokeMethod(this, "onEventsStored", Qt::QueuedConnection);
}

void ThrottledEventSource::onEventsStored()
{
    QMutexLocker locker(&m_mutex);
    m_wakePosted = false;
    while (!m_stored.empty()) {
        const auto [id, key] = std::move(m_stored.front());
        m_stored.pop_front();
        // Out of the store before it runs, so a nested event loop cannot deliver it again.
        const QSharedPointer<EventWrapper> wrapper = takeLocked(key, id);
        if (!wrapper)
            continue;
        // The handler may spin a nested event loop or throw; the next wake-up then carries the rest.
        if (!m_stored.empty())
            wakeLocked();
        locker.unlock();
        createAction(key, wrapper);
        locker.relock();
    }
}

void ThrottledEventSource::onEventStored(QString id, int sequenceId)
{
    // A superseded call finds a newer sequence id and leaves delivery to that event's own call.
    const QSharedPointer<EventWrapper> wrapper = retrieveEvent(id, sequenceId);
    if (wrapper)
        createAction(id, wrapper);
}

} // namespace quibel::client
