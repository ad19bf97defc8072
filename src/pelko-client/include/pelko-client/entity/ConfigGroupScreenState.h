/*
 * Feeds the configuration-group screen and settles conflicts between what the user is typing and
 * what the server reports. Label, input routing and the two load limits are delayed values: an
 * edit shows at once and starts a hold, server values arriving meanwhile are only stored, and the
 * stored one is shown when the hold ends. The other scalar values take each change directly. The
 * group id follows request then confirm, while the processing blocks and the tab model are created
 * with the state and live as long as it does.
 */
#pragma once
// The configuration-group screen's state: the group shown with its label, input routing,
// load limits and speaker setting, the speaker setting's processing blocks, and the tabs.

#include <pelko-client/entity/ConfigGroupTab.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/XOverFilter.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT ConfigGroupScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid configGroupServerId READ configGroupServerId NOTIFY configGroupServerIdChanged)
    Q_PROPERTY(bool isConfigGroupServerIdConfirmPending READ isConfigGroupServerIdConfirmPending NOTIFY configGroupServerIdChanged)
    Q_PROPERTY(bool showContent READ showContent NOTIFY showContentChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString inputRouting READ inputRouting NOTIFY inputRoutingChanged)
    Q_PROPERTY(QString speakerSetting READ speakerSetting NOTIFY speakerSettingChanged)
    Q_PROPERTY(QString speakerSettingDirectory READ speakerSettingDirectory NOTIFY speakerSettingDirectoryChanged)
    Q_PROPERTY(bool isSpeakerSettingEditable READ isSpeakerSettingEditable NOTIFY isSpeakerSettingEditableChanged)
    Q_PROPERTY(bool isConfigGroupUsed READ isConfigGroupUsed NOTIFY isConfigGroupUsedChanged)
    Q_PROPERTY(double loadLimitLow READ loadLimitLow NOTIFY loadLimitLowChanged)
    Q_PROPERTY(double loadLimitHigh READ loadLimitHigh NOTIFY loadLimitHighChanged)
    Q_PROPERTY(pelko::client::Equalizer* speakerSettingPeq READ speakerSettingPeq NOTIFY speakerSettingPeqChanged)
    Q_PROPERTY(pelko::client::XOverFilter* speakerSettingXOver READ speakerSettingXOver NOTIFY speakerSettingXOverChanged)
    Q_PROPERTY(pelko::client::PeakLimiter* speakerSettingPeakLimiter READ speakerSettingPeakLimiter NOTIFY speakerSettingPeakLimiterChanged)
    Q_PROPERTY(pelko::client::ConfigGroupTabProxyListModel* configGroupTabs READ configGroupTabs CONSTANT)
public:
    static const QString ALIAS;
    // The hold restarts with each edit that changes the text. Edits at 0 ms and 1000 ms keep
    // server labels back until 3500 ms; labels received at 1200 and 3000 ms are stored, and only
    // the later one can appear.
    static constexpr int LabelDelayMs = 2500;
    // Also the time the server has to echo an edit. If the limit was 10, the user sets 12 and no
    // echo comes within 100 ms, the shown value returns to 10.
    static constexpr int ServerValueDelayMs = 100;

    explicit ConfigGroupScreenState(const QUuid& id, QObject* parent = nullptr);
    ~ConfigGroupScreenState() override;
    PELKO_ENTITY_CREATE(ConfigGroupScreenState)

    PELKO_SERVER_ID(configGroup, ConfigGroup)
    PELKO_PLAIN_VALUE(bool, showContent, ShowContent)
    PELKO_DELAYED_VALUE(QString, label, Label)
    PELKO_DELAYED_VALUE(QString, inputRouting, InputRouting)
    PELKO_PLAIN_VALUE(QString, speakerSetting, SpeakerSetting)
    PELKO_PLAIN_VALUE(QString, speakerSettingDirectory, SpeakerSettingDirectory)
    PELKO_PLAIN_VALUE(bool, isSpeakerSettingEditable, IsSpeakerSettingEditable)
    PELKO_PLAIN_VALUE(bool, isConfigGroupUsed, IsConfigGroupUsed)
    PELKO_DELAYED_VALUE(double, loadLimitLow, LoadLimitLow)
    PELKO_DELAYED_VALUE(double, loadLimitHigh, LoadLimitHigh)
    PELKO_OWNED_CHILD(Equalizer, speakerSettingPeq, SpeakerSettingPeq)
    PELKO_OWNED_CHILD(XOverFilter, speakerSettingXOver, SpeakerSettingXOver)
    PELKO_OWNED_CHILD(PeakLimiter, speakerSettingPeakLimiter, SpeakerSettingPeakLimiter)
    PELKO_OWNED_MODEL(ConfigGroupTabProxyListModel, configGroupTabs)

    PELKO_NO_LISTS
    void attachChildren(quibel::client::EntityContext* context) override;
    void detachChildren(quibel::client::EntityContext* context) override;
    // Resets the children first; keeps the group id, the speaker-setting folder and the tabs.
    virtual void reset();

Q_SIGNALS:
    void configGroupServerIdChanged(const QUuid& configGroupServerId);
    void showContentChanged(bool showContent);
    void labelChanged(const QString& label);
    void inputRoutingChanged(const QString& inputRouting);
    void speakerSettingChanged(const QString& speakerSetting);
    void speakerSettingDirectoryChanged(const QString& speakerSettingDirectory);
    void isSpeakerSettingEditableChanged(bool isSpeakerSettingEditable);
    void isConfigGroupUsedChanged(bool isConfigGroupUsed);
    void loadLimitLowChanged(double loadLimitLow);
    void loadLimitHighChanged(double loadLimitHigh);
    void speakerSettingPeqChanged();
    void speakerSettingXOverChanged();
    void speakerSettingPeakLimiterChanged();
    // Sent by a delayed value after its own changed signal, and only if the end of the hold
    // replaced what was shown. It does not say which of the four values it was. DelayedValue calls
    // it by this name, so renaming it breaks the build.
    void serverValueDelayTimeout();

private:
    using Self = ConfigGroupScreenState;
    // With A confirmed, requesting B leaves configGroupServerId() at A and makes the id pending. A
    // late confirm(A) now returns false, so the caller can drop that data; confirm(B) returns true
    // and signals, with pending already false when handlers run.
    ServerId<Self> m_configGroupServerId{this, &Self::configGroupServerIdChanged};
    PlainValue<Self, bool> m_showContent{this, &Self::showContentChanged};
    DelayedValue<Self, QString> m_label{this, &Self::labelChanged, LabelDelayMs};
    DelayedValue<Self, QString> m_inputRouting{this, &Self::inputRoutingChanged, ServerValueDelayMs};
    PlainValue<Self, QString> m_speakerSetting{this, &Self::speakerSettingChanged};
    PlainValue<Self, QString> m_speakerSettingDirectory{this, &Self::speakerSettingDirectoryChanged};
    PlainValue<Self, bool> m_isSpeakerSettingEditable{this, &Self::isSpeakerSettingEditableChanged};
    PlainValue<Self, bool> m_isConfigGroupUsed{this, &Self::isConfigGroupUsedChanged};
    // Doubles are compared exactly: an echo of 0.30000000000000004 for an edit of 0.3 counts as
    // different and replaces it after the hold. Each limit has its own timer, and nothing here
    // keeps low below high.
    DelayedValue<Self, double> m_loadLimitLow{this, &Self::loadLimitLowChanged, ServerValueDelayMs};
    DelayedValue<Self, double> m_loadLimitHigh{this, &Self::loadLimitHighChanged, ServerValueDelayMs};
    // A separate entity with its own id, not the one ConfigGroupPeqScreenState holds, even when
    // both screens show the same group.
    OwnedChild<Self, Equalizer> m_speakerSettingPeq{this, &Self::speakerSettingPeqChanged};
    OwnedChild<Self, XOverFilter> m_speakerSettingXOver{this, &Self::speakerSettingXOverChanged};
    OwnedChild<Self, PeakLimiter> m_speakerSettingPeakLimiter{this, &Self::speakerSettingPeakLimiterChanged};
    // The model is a QObject child of this state, so it must not be deleted by hand. Its property
    // is CONSTANT: change the rows, never the model.
    OwnedModel<ConfigGroupTabProxyListModel> m_configGroupTabs{this};
};

class PELKO_CLIENT_EXPORT ConfigGroupScreenStateProxyListModel : public ProxyListModelOf<ConfigGroupScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
