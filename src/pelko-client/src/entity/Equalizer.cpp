/*
 * An Entity for an equalizer with a list of filters, which gets its provider on attach and a null
 * one on detach.
 */
#include <pelko-client/entity/Equalizer.h>

namespace pelko::client {

Equalizer::Equalizer(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

Equalizer::~Equalizer() = default;

void Equalizer::attached(quibel::client::EntityProvider* provider)
{
    setListProviders(provider, m_equalizerFilters);
}

void Equalizer::detached()
{
    setListProviders(nullptr, m_equalizerFilters);
}

void Equalizer::reset()
{
    // Resets the selected filter's id but does not name the filter list itself.
    resetMembers(m_refresh, m_eqBankServerId, m_bypass, m_selectedEqualizerFilterId, m_show);
}

} // namespace pelko::client
