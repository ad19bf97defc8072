/*
 * An Entity for one system preset on the operate screen, resetting its texts and its recall flag
 * together.
 */
#include <pelko-client/entity/OperateScreenSystemPreset.h>

namespace pelko::client {

OperateScreenSystemPreset::OperateScreenSystemPreset(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

OperateScreenSystemPreset::~OperateScreenSystemPreset() = default;

void OperateScreenSystemPreset::reset()
{
    resetMembers(m_systemPresetServerId, m_index, m_label, m_description, m_warning, m_canRecall);
}

} // namespace pelko::client
