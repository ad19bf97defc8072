/*
 * An Entity for a peak limiter that resets its settings, refresh member and error flag together.
 */
#include <pelko-client/entity/PeakLimiter.h>

namespace pelko::client {

PeakLimiter::PeakLimiter(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

PeakLimiter::~PeakLimiter() = default;

void PeakLimiter::reset()
{
    resetMembers(m_refresh, m_peakLimiterServerId, m_threshold, m_attack, m_release, m_bypass, m_errorFlag);
}

} // namespace pelko::client
