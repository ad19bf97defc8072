/*
 * State of the operate screen, an Entity that holds the active system preset as its one child. The
 * child is attached and detached through this parent and reset along with it.
 */
#include <pelko-client/entity/OperateScreenState.h>

namespace pelko::client {

const QString OperateScreenState::ALIAS = QStringLiteral("OperateScreenState");

OperateScreenState::OperateScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

OperateScreenState::~OperateScreenState() = default;

void OperateScreenState::attachChildren(quibel::client::EntityContext* context)
{
    attachChildrenTo(context, m_activeSystemPreset);
}

void OperateScreenState::detachChildren(quibel::client::EntityContext* context)
{
    detachChildrenFrom(context, m_activeSystemPreset);
}

void OperateScreenState::reset()
{
    // The child is reset in the same call as the screen's values, so the active preset does not
    // outlast them.
    resetMembers(m_activeSystemPreset, m_expectedGroupCount, m_showContent, m_showPresets, m_gpi1PresetServerId,
                 m_gpi2PresetServerId);
}

} // namespace pelko::client
