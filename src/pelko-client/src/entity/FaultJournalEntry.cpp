#include <pelko-client/entity/FaultJournalEntry.h>

namespace pelko::client {

FaultJournalEntry::FaultJournalEntry(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

FaultJournalEntry::~FaultJournalEntry() = default;

void FaultJournalEntry::reset()
{
    resetMembers(m_time, m_timeText, m_amplifierName, m_amplifierText, m_serialNumber, m_channel, m_event, m_change);
}

} // namespace pelko::client
