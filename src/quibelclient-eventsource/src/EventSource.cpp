#include <quibelclient-eventsource/ThrottledEventSource.h>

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
    auto it = m_pending.find(key);
    if (it == m_pending.end() || !it.value() || it.value()->getSequenceId() != sequenceId)
        return {};
    QSharedPointer<EventWrapper> wrapper = it.value();
    m_pending.erase(it);
    return wrapper;
}

void ThrottledEventSource::onEventStored(QString id, int sequenceId)
{
    // A superseded call finds a newer sequence id and leaves delivery to that event's own call.
    const QSharedPointer<EventWrapper> wrapper = retrieveEvent(id, sequenceId);
    if (wrapper)
        createAction(id, wrapper);
}

} // namespace quibel::client
