#pragma once
// One entry of the server's fault journal as the supervision screen lists it. The entry's own
// uuid is the server's id of the entry.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT FaultJournalEntry : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(quint64 time READ time NOTIFY timeChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(QString amplifierName READ amplifierName NOTIFY amplifierNameChanged)
    Q_PROPERTY(QString amplifierText READ amplifierText NOTIFY amplifierTextChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(QString channel READ channel NOTIFY channelChanged)
    Q_PROPERTY(QString event READ event NOTIFY eventChanged)
    Q_PROPERTY(QString change READ change NOTIFY changeChanged)
public:
    explicit FaultJournalEntry(const QUuid& id, QObject* parent = nullptr);
    ~FaultJournalEntry() override;
    PELKO_ENTITY_CREATE(FaultJournalEntry)

    // Milliseconds since 1970, and as local time with milliseconds and the zone's offset. The
    // text is written out when first read: most entries of a long journal are never shown.
    quint64 time() const { return m_time.get(); }
    void setTime(quint64 time);
    QString timeText() const;
    // The journal's one time base, on the screen and in the CSV: local time with its offset
    // from UTC ("2026-12-28 14:05:09.120 UTC+01:00"; ISO 8601: "...T14:05:09.120+01:00").
    static QString localTimeText(quint64 ms, bool iso);
    PELKO_PLAIN_VALUE(QString, amplifierName, AmplifierName)
    // The amplifier as the rows and the filter name it: its name on one line, else its serial.
    PELKO_PLAIN_VALUE(QString, amplifierText, AmplifierText)
    PELKO_PLAIN_VALUE(QString, serialNumber, SerialNumber)
    PELKO_PLAIN_VALUE(QString, channel, Channel)
    PELKO_PLAIN_VALUE(QString, event, Event)
    PELKO_PLAIN_VALUE(QString, change, Change)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void timeChanged(quint64 time);
    void timeTextChanged(const QString& timeText);
    void amplifierNameChanged(const QString& amplifierName);
    void amplifierTextChanged(const QString& amplifierText);
    void serialNumberChanged(const QString& serialNumber);
    void channelChanged(const QString& channel);
    void eventChanged(const QString& event);
    void changeChanged(const QString& change);
    void serverValueDelayTimeout();

private:
    using Self = FaultJournalEntry;
    PlainValue<Self, quint64> m_time{this, &Self::timeChanged};
    mutable QString m_timeText = initialValue<QString>();
    // The time changed since the text was written out; and whether anyone has read the text.
    mutable bool m_timeTextDue = false;
    mutable bool m_timeTextRead = false;
    PlainValue<Self, QString> m_amplifierName{this, &Self::amplifierNameChanged};
    PlainValue<Self, QString> m_amplifierText{this, &Self::amplifierTextChanged};
    PlainValue<Self, QString> m_serialNumber{this, &Self::serialNumberChanged};
    PlainValue<Self, QString> m_channel{this, &Self::channelChanged};
    PlainValue<Self, QString> m_event{this, &Self::eventChanged};
    PlainValue<Self, QString> m_change{this, &Self::changeChanged};
};

class PELKO_CLIENT_EXPORT FaultJournalEntryProxyListModel : public ProxyListModelOf<FaultJournalEntry> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
