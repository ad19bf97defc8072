/*
 * An Entity for a single equalizer filter, resetting its settings, display values and error flag
 * together.
 */
#include <pelko-client/entity/EqualizerFilter.h>

namespace pelko::client {

EqualizerFilter::EqualizerFilter(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

EqualizerFilter::~EqualizerFilter() = default;

void EqualizerFilter::reset()
{
    // Type and slope each have a separate key member, reset along with them.
    resetMembers(m_eqFilterServerId, m_loaded, m_index, m_gain, m_freq, m_bypassFilter, m_bypass,
                 m_quality, m_type, m_slope, m_typeKey, m_slopeKey, m_visible, m_label, m_errorFlag);
}

} // namespace pelko::client
