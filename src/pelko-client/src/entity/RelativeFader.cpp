/*
 * Leaves identity to the Entity base and resets the server id before the mute, gain and tick
 * members.
 */
#include <pelko-client/entity/RelativeFader.h>

namespace pelko::client {

RelativeFader::RelativeFader(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

RelativeFader::~RelativeFader() = default;

void RelativeFader::reset()
{
    resetMembers(m_relativeFaderServerId, m_mute, m_muteConsistent, m_gain, m_gainConsistent, m_gainTicks);
}

} // namespace pelko::client
