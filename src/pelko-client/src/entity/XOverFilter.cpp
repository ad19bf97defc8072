/*
 * Resets the refresh throttle ahead of the server id and filter values, so no pending refresh is
 * left over from before the reset.
 */
#include <pelko-client/entity/XOverFilter.h>

namespace pelko::client {

XOverFilter::XOverFilter(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

XOverFilter::~XOverFilter() = default;

void XOverFilter::reset()
{
    resetMembers(m_refresh, m_xOverFilterServerId, m_hpFrequency, m_hpType, m_hpTypeText, m_lpFrequency,
                 m_lpType, m_lpTypeText, m_bypass, m_trim, m_polarityInverted);
}

} // namespace pelko::client
