/*
 * Resets server id, levels and clip flags, but leaves range limits such as inputMin alone.
 */
#include <pelko-client/entity/VU.h>

namespace pelko::client {

VU::VU(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

VU::~VU() = default;

void VU::reset()
{
    resetMembers(m_vuServerId, m_input, m_inputClip, m_output, m_outputClip);
}

} // namespace pelko::client
