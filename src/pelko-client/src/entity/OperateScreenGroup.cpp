/*
 * One group on the operate screen, an Entity with two children that are attached and detached
 * through it. reset() takes in both children and the group's own values.
 */
#include <pelko-client/entity/OperateScreenGroup.h>

namespace pelko::client {

OperateScreenGroup::OperateScreenGroup(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

OperateScreenGroup::~OperateScreenGroup() = default;

void OperateScreenGroup::attachChildren(quibel::client::EntityContext* context)
{
    attachChildrenTo(context, m_vU, m_relativeFader);
}

void OperateScreenGroup::detachChildren(quibel::client::EntityContext* context)
{
    // Both children attached above are named here too; the two lists must match.
    detachChildrenFrom(context, m_vU, m_relativeFader);
}

void OperateScreenGroup::reset()
{
    resetMembers(m_vU, m_relativeFader, m_controlGroupServerId, m_show, m_index, m_label, m_colorKey,
                 m_channelCount, m_peqActive, m_geqActive, m_delayActive, m_channelIds);
}

} // namespace pelko::client
