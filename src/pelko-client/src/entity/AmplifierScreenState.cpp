/*
 * Builds the amplifier screen's state as an Entity on a given id and resets its device, preset and
 * firmware update values together.
 */
#include <pelko-client/entity/AmplifierScreenState.h>

namespace pelko::client {

const QString AmplifierScreenState::ALIAS = QStringLiteral("AmplifierScreenState");

AmplifierScreenState::AmplifierScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

AmplifierScreenState::~AmplifierScreenState() = default;

void AmplifierScreenState::reset()
{
    // A member left out of this list is not touched by reset(), so a new one has to be added here
    // too.
    resetMembers(m_showContent, m_deviceName, m_bridged, m_typeId, m_serialNumber, m_firmware, m_presetTitle,
                 m_presetSlot, m_firmwareUpdateServerId, m_firmwareUpdatePossible, m_firmwareUpdateActive,
                 m_firmwareUpdateMessage, m_firmwareUpdateMessageLog);
}

} // namespace pelko::client
