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

// Carries one event from its producer to the GUI thread; subclasses add the event itself.
class QUIBELCLIENT_EVENTSOURCE_EXPORT EventWrapper : public QObject {
    Q_OBJECT
public:
    explicit EventWrapper(qint32 sequenceId, QObject* parent = nullptr);
    ~EventWrapper() override;

    qint32 getSequenceId() const { return m_sequenceId; }

private:
    const qint32 m_sequenceId;
};

} // namespace quibel::client
