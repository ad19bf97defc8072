/*
 * Groups the levels, routing, processing-block ids and flags of one channel in a single entity
 * whose id is kept by the Entity base.
 */
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>

namespace pelko::client {

SupervisionAmplifierChannelDetail::SupervisionAmplifierChannelDetail(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

SupervisionAmplifierChannelDetail::~SupervisionAmplifierChannelDetail() = default;

void SupervisionAmplifierChannelDetail::reset()
{
    // Members are reset in argument order, so moving one also moves its change signal. A member
    // left out of this list would keep its old value after a reset.
    resetMembers(m_vuServerId, m_inputVU, m_outputVU, m_impedance, m_impedanceValid,
                 m_amplifierChannelServerId, m_inputRouting, m_speakerSettingName, m_peqBankServerId,
                 m_peqActive, m_geqBankServerId, m_geqActive, m_delayServerId, m_delayActive,
                 m_relativeFaderServerId, m_gain, m_mute, m_amplifierChannelErrorFlagsServerId, m_clipFlag,
                 m_openFlag, m_shortFlag, m_inputPilotFlag, m_limitAmpFlag, m_limitPeakFlag, m_limitPowerFlag,
                 m_limitSpeakerFlag, m_limitVoltageFlag, m_limitSummaryFlag);
}

} // namespace pelko::client
