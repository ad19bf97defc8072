/*
 * Keeps application-wide state in one Entity: single values plus two lists of amplifier types and
 * rack slots. The lists follow the entity's attachment, as attached() hands them the provider and
 * detached() replaces it with null. reset() deals with the single values and does not name the
 * lists.
 */
#include <pelko-client/entity/ApplicationState.h>

namespace pelko::client {

const QString ApplicationState::ALIAS = QStringLiteral("ApplicationState");

ApplicationState::ApplicationState(const QUuid& id, QObject* parent)
    : Entity(id, parent)
{
}

ApplicationState::~ApplicationState() = default;

void ApplicationState::attached(quibel::client::EntityProvider* provider)
{
    setListProviders(provider, m_amplifierTypes, m_amplifierRackSlots);
}

void ApplicationState::detached()
{
    // Names the same lists as attached(). A list added there but not here would never be given the
    // null provider when the entity is detached.
    setListProviders(nullptr, m_amplifierTypes, m_amplifierRackSlots);
}

void ApplicationState::reset()
{
    resetMembers(m_version, m_blockInteraction, m_modelLoadingMessage, m_serverApplicationId,
                 m_projectTitle, m_projectFileUriPending, m_projectFileUri, m_projectDirtyFlag,
                 m_amplifierRackId, m_selectedAmplifierSerialNumber, m_selectedAmplifierId,
                 m_selectedAmplifierChannelId, m_notificationText, m_online, m_lostAmplifierCount, m_unseenFaultCount,
                 m_standbyVisible,
                 m_standby, m_standbyConsistent, m_gpiSupported, m_closeApplicationAfterSave,
                 m_scenesConfigured, m_systemSettingServerId, m_tempUnit, m_temp, m_tempMinValue,
                 m_tempMaxValue, m_defaultDelayUnit);
}

} // namespace pelko::client
