/*
 * State of a config group's PEQ screen, an Entity that also owns four speaker setting children as
 * members. The children are attached to and detached from an entity context through this parent,
 * and reset() covers them together with the screen's own values.
 */
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>

namespace pelko::client {

const QString ConfigGroupPeqScreenState::ALIAS = QStringLiteral("ConfigGroupPeqScreenState");

ConfigGroupPeqScreenState::ConfigGroupPeqScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ConfigGroupPeqScreenState::~ConfigGroupPeqScreenState() = default;

void ConfigGroupPeqScreenState::attachChildren(quibel::client::EntityContext* context)
{
    attachChildrenTo(context, m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter,
                     m_speakerSettingXOverDelay);
}

void ConfigGroupPeqScreenState::detachChildren(quibel::client::EntityContext* context)
{
    // Must name the same children as attachChildren(); one missing here would not be detached from
    // the context along with its parent.
    detachChildrenFrom(context, m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter,
                       m_speakerSettingXOverDelay);
}

void ConfigGroupPeqScreenState::reset()
{
    // The children come first in the list, ahead of the screen's own values.
    resetMembers(m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter, m_speakerSettingXOverDelay,
                 m_label, m_modeHint, m_xOverFilterTypes, m_speakerSetting, m_isSpeakerSettingEditable);
}

} // namespace pelko::client
