/*
 * Holds the state of one amplifier rack slot as an Entity and supplies the table of fixed slot
 * ids. The ids are constants in the code, so they are the same in every run.
 */
#include <pelko-client/entity/AmplifierRackSlot.h>

namespace pelko::client {

const std::array<QUuid, AmplifierRackSlot::SlotCount>& AmplifierRackSlot::fixedIds()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for callers. More ids than SlotCount would not compile; fewer would leave null
    // QUuids at the end of the array.
    static const std::array<QUuid, SlotCount> ids{
        QUuid("898ADE45-39F8-4B7F-B29A-8FB875CF96BD"), QUuid("A510B969-D5B3-46F6-B198-29FF73505A5D"),
        QUuid("3CFD2DEE-8063-406B-BE7C-4E4EB6F7D045"), QUuid("3C6AF260-0A07-4BD3-9BC1-D15BDE98D192"),
        QUuid("3488BFDC-DD8E-4C69-A8D0-0627AAE9C894"), QUuid("1F60747B-E525-46FD-809D-4C6FEE56A0F5"),
        QUuid("222161FF-8D3F-44A6-B030-0EB4D8C0B0C9"), QUuid("AB154B8C-C41E-4D13-9BB6-4457E4A70930"),
    };
    return ids;
}

AmplifierRackSlot::AmplifierRackSlot(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

AmplifierRackSlot::~AmplifierRackSlot() = default;

void AmplifierRackSlot::reset()
{
    // The entity's id is not in this list, so a reset slot keeps its identity.
    resetMembers(m_index, m_amplifierId, m_typeId, m_deviceName, m_discovered, m_standby,
                 m_identificationActive, m_bridged, m_serialnumber, m_online, m_lost, m_channelAId,
                 m_channelBId, m_channelAAcronym, m_channelBAcronym, m_channelAErrorFlag,
                 m_channelBErrorFlag, m_supervisionDetailsId, m_supervisionChannelADetailsId,
                 m_supervisionChannelBDetailsId);
}

} // namespace pelko::client
