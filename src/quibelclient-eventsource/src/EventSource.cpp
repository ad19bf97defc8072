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

EventWrapper::EventWrapper(qint32 sequenceId)
    : m_sequenceId(sequenceId)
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
    HashedKey hashed{key, qHash(key)};
    QMutexLocker locker(&m_mutex);
    m_stored.emplace_back(std::move(hashed), std::move(wrapper));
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
    m_resumePosted = false;
    // What comes while a burst is delivered is delivered with it, before the loop turns again.
    for (;;) {
        {
            QMutexLocker locker(&m_mutex);
            m_wakePosted = false;
            m_taken.swap(m_stored);
        }
        if (m_taken.empty() && m_ready.empty())
            return;
        for (Stored& stored : m_taken) {
            m_newest.insert_or_assign(stored.first, stored.second->getSequenceId());
            m_ready.push_back(std::move(stored));
        }
        // Kept with its room for the next burst.
        m_taken.clear();
        while (!m_ready.empty()) {
            // Out of the list before it runs, so a nested event loop cannot deliver it again.
            const Stored stored = std::move(m_ready.front());
            m_ready.pop_front();
            const auto newest = m_newest.find(stored.first);
            if (newest == m_newest.end() || newest->second != stored.second->getSequenceId())
                continue;
            m_newest.erase(newest);
            // The handler may spin a nested event loop or throw; the next wake-up then carries the rest.
            if (!m_ready.empty() && !m_resumePosted) {
                m_resumePosted = true;
                QMetaObject::invokeMethod(this, "onEventsStored", Qt::QueuedConnection);
            }
            createAction(stored.first.text, stored.second);
        }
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
