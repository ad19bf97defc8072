/*
 * State of a config group screen, an Entity with three speaker setting children. attachChildren()
 * and detachChildren() pass the same three to the context, so the two lists have to change
 * together. reset() takes in the children as well as the screen's own values.
 */
#include <pelko-client/entity/ConfigGroupScreenState.h>

namespace pelko::client {

const QString ConfigGroupScreenState::ALIAS = QStringLiteral("ConfigGroupScreenState");

ConfigGroupScreenState::ConfigGroupScreenState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ConfigGroupScreenState::~ConfigGroupScreenState() = default;

void ConfigGroupScreenState::attachChildren(quibel::client::EntityContext* context)
{
    attachChildrenTo(context, m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter);
}

void ConfigGroupScreenState::detachChildren(quibel::client::EntityContext* context)
{
    detachChildrenFrom(context, m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter);
}

void ConfigGroupScreenState::reset()
{
    // The load limits, low and high, are reset in the same call, so neither bound is left behind
    // from an earlier group.
    resetMembers(m_speakerSettingPeq, m_speakerSettingXOver, m_speakerSettingPeakLimiter, m_showContent, m_label,
                 m_inputRouting, m_speakerSetting, m_isSpeakerSettingEditable, m_isConfigGroupUsed, m_loadLimitLow,
                 m_loadLimitHigh);
}

} // namespace pelko::client
