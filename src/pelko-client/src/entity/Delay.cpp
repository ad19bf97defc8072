/*
 * An Entity for a delay setting that resets the value with its unit, maximum and bypass.
 */
#include <pelko-client/entity/Delay.h>

namespace pelko::client {

Delay::Delay(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

Delay::~Delay() = default;

void Delay::reset()
{
    resetMembers(m_delayServerId, m_delay, m_delayUnit, m_delayMaxValue, m_delayBypass, m_delayUnits);
}

} // namespace pelko::client
