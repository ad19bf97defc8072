/*
 * An Entity for one config group tab that resets its tab id, index and label together.
 */
#include <pelko-client/entity/ConfigGroupTab.h>

namespace pelko::client {

ConfigGroupTab::ConfigGroupTab(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ConfigGroupTab::~ConfigGroupTab() = default;

void ConfigGroupTab::reset()
{
    resetMembers(m_tabId, m_index, m_label);
}

} // namespace pelko::client
