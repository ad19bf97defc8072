#pragma once
// Something that feeds the client from outside the GUI thread; started before and stopped after the event loop.

#include <quibelclient-eventsource/quibelclient-eventsource_export.h>

#include <QObject>

namespace quibel::client {

class QUIBELCLIENT_EVENTSOURCE_EXPORT EventSource : public QObject {
    Q_OBJECT
public:
    explicit EventSource(QObject* parent = nullptr);
    ~EventSource() override;

    void start() { doStart(); }
    void stop() { doStop(); }

private:
    virtual void doStart();
    virtual void doStop();
};

// Carries one event from its producer to the GUI thread; subclasses add the event itself. A
// plain object: a burst makes thousands of them on one thread and drops them on another.
class QUIBELCLIENT_EVENTSOURCE_EXPORT EventWrapper {
public:
    explicit EventWrapper(qint32 sequenceId);
    virtual ~EventWrapper();
    Q_DISABLE_COPY(EventWrapper)

    qint32 getSequenceId() const { return m_sequenceId; }

private:
    const qint32 m_sequenceId;
};

} // namespace quibel::client
