/*
 * Holds error-flag id, state flags and preset on top of the Entity base; reset puts them back in
 * the order in which they are listed.
 */
#include <pelko-client/entity/SupervisionAmplifierDetail.h>

namespace pelko::client {

SupervisionAmplifierDetail::SupervisionAmplifierDetail(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

SupervisionAmplifierDetail::~SupervisionAmplifierDetail() = default;

void SupervisionAmplifierDetail::reset()
{
    resetMembers(m_amplifierErrorFlagsServerId, m_protectFlag, m_gpi1StateFlag, m_gpi2StateFlag, m_uCWatchdogFlag,
                 m_preset);
}

} // namespace pelko::client
