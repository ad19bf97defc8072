#pragma once
// Event source that keeps only the newest undelivered event per key and delivers it on the GUI thread.

#include <quibelclient-eventsource/EventSource.h>

#include <QHash>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

#include <cstddef>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quibel::client {

class QUIBELCLIENT_EVENTSOURCE_EXPORT ThrottledEventSource : public EventSource {
    Q_OBJECT
public:
    explicit ThrottledEventSource(QObject* parent = nullptr);
    ~ThrottledEventSource() override;

    // Any thread. Makes the wrapper the key's pending event; the argument then holds the one it
    // replaced, or null.
    void storeEvent(const QString& key, QSharedPointer<EventWrapper>& wrapper);
    // Takes the key's pending event out only if it still carries this sequence id.
    QSharedPointer<EventWrapper> retrieveEvent(const QString& key, int sequenceId);
    // Any thread. Stores like storeEvent and wakes this object's thread only when no wake-up is on
    // its way, so a burst costs one posted call rather than one per event.
    void storeAndWake(const QString& key, QSharedPointer<EventWrapper> wrapper);

protected slots:
    // Invoked queued by the producer after storeEvent; runs on this object's thread.
    void onEventStored(QString id, int sequenceId);
    // Posted by storeAndWake: delivers what it stored, oldest first, each as onEventStored would.
    void onEventsStored();

private:
    void doStart() override;
    void doStop() override;
    // Processes one delivered event on the GUI thread.
    virtual void createAction(const QString& key, const QSharedPointer<EventWrapper>& wrapper) = 0;
    // A key with its hash, worked out once by the producer's thread.
    struct HashedKey {
        QString text;
        std::size_t hash;
        bool operator==(const HashedKey& other) const { return hash == other.hash && text == other.text; }
    };
    struct KeyHash {
        std::size_t operator()(const HashedKey& key) const { return key.hash; }
    };
    using Stored = std::pair<HashedKey, QSharedPointer<EventWrapper>>;

    QSharedPointer<EventWrapper> takeLocked(const QString& key, int sequenceId);
    void wakeLocked();

    QHash<QString, QSharedPointer<EventWrapper>> m_pending;
    // What storeAndWake stored since the last wake-up, in order. The producer only appends, so
    // it holds the lock for no more than that.
    std::vector<Stored> m_stored;
    bool m_wakePosted = false;
    QMutex m_mutex;
    // This object's thread only: what the wake-ups took and have not delivered yet, in order, and
    // the sequence id of each key's newest event among them; an older one of its key is skipped.
    std::vector<Stored> m_taken;
    std::deque<Stored> m_ready;
    std::unordered_map<HashedKey, int, KeyHash> m_newest;
    bool m_resumePosted = false;
};

} // namespace quibel::client
