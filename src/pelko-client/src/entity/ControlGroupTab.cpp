/*
 * An Entity for one control group tab that resets its tab id, index and label together.
 */
#include <pelko-client/entity/ControlGroupTab.h>

namespace pelko::client {

ControlGroupTab::ControlGroupTab(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ControlGroupTab::~ControlGroupTab() = default;

void ControlGroupTab::reset()
{
    resetMembers(m_tabId, m_index, m_label);
}

} // namespace pelko::client
