/*
 * State of a control group screen, an Entity with no children to attach and no lists to connect.
 */
#include <pelko-client/entity/ControlGroupScreenState.h>

namespace pelko::client {

const QString ControlGroupScreenState::ALIAS = QStringLiteral("ControlGroupScreenState");

ControlGroupScreenState::ControlGroupScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ControlGroupScreenState::~ControlGroupScreenState() = default;

void ControlGroupScreenState::reset()
{
    // GEQ, PEQ and delay each have a selectable and a selected flag; both halves of a pair belong
    // in this list.
    resetMembers(m_showContent, m_isControlGroupUsed, m_label, m_index, m_geqSelectable, m_geqSelected,
                 m_peqSelectable, m_peqSelected, m_delaySelectable, m_delaySelected, m_colorKey, m_minTabIndex,
                 m_maxTabIndex);
}

} // namespace pelko::client
