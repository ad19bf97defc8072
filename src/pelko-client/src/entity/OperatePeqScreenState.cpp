/*
 * State of the operate screen's PEQ view, an Entity with four child entities. The children join
 * and leave the entity context through this parent, and reset() covers them together with the
 * view's own values.
 */
#include <pelko-client/entity/OperatePeqScreenState.h>

namespace pelko::client {

const QString OperatePeqScreenState::ALIAS = QStringLiteral("OperatePeqScreenState");

OperatePeqScreenState::OperatePeqScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

OperatePeqScreenState::~OperatePeqScreenState() = default;

void OperatePeqScreenState::attachChildren(quibel::client::EntityContext* context)
{
    attachChildrenTo(context, m_vU, m_equalizer, m_relativeFader, m_delay);
}

void OperatePeqScreenState::detachChildren(quibel::client::EntityContext* context)
{
    // Keep in step with attachChildren(), so that each child attached there is detached here.
    detachChildrenFrom(context, m_vU, m_equalizer, m_relativeFader, m_delay);
}

void OperatePeqScreenState::reset()
{
    resetMembers(m_vU, m_equalizer, m_relativeFader, m_delay, m_label, m_colorKey, m_peqActive, m_geqActive,
                 m_delayActive, m_peqSelected, m_geqSelected, m_delaySelected, m_eqBankServerId, m_showContent);
}

} // namespace pelko::client
