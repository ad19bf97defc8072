/*
 * One fault journal entry, an Entity whose time is also offered as local text. Formatting is put
 * off until the text is first read; from then on setTime() formats at once and signals changes.
 */
#include <pelko-client/entity/FaultJournalEntry.h>

#include <QDateTime>

#include <cstdlib>

namespace pelko::client {

FaultJournalEntry::FaultJournalEntry(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

FaultJournalEntry::~FaultJournalEntry() = default;

void FaultJournalEntry::setTime(quint64 time)
{
    m_time.set(time);
    // Nobody has read the text yet, so no change signal is needed; timeText() formats it on
    // demand.
    if (!m_timeTextRead) {
        m_timeTextDue = true;
        return;
    }
    const QString text = localTimeText(time, false);
    if (text == m_timeText)
        return;
    m_timeText = text;
    Q_EMIT timeTextChanged(m_timeText);
}

QString FaultJournalEntry::timeText() const
{
    if (m_timeTextDue) {
        m_timeText = localTimeText(time(), false);
        m_timeTextDue = false;
    }
    // Set even when nothing was due, so that later times reach the reader through timeTextChanged.
    m_timeTextRead = true;
    return m_timeText;
}

QString FaultJournalEntry::localTimeText(quint64 ms, bool iso)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    // The sign is written apart from the digits, since -1800 / 3600 is 0 and would lose it. An
    // offset of -12600 seconds gives "-", 03 and 30, so "-03:30".
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    return iso ? local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + zone
               : local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'")) + zone;
}

void FaultJournalEntry::reset()
{
    m_time.reset();
    // Drops pending formatting, or the next read would format the reset time.
    m_timeTextDue = false;
    if (!m_timeText.isEmpty()) {
        m_timeText = initialValue<QString>();
        Q_EMIT timeTextChanged(m_timeText);
    }
    resetMembers(m_amplifierName, m_amplifierText, m_serialNumber, m_channel, m_event, m_change);
}

} // namespace pelko::client
