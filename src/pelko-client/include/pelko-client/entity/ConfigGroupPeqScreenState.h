/*
 * Holds what a speaker-setting detail screen shows, as an entity that C++ code fills and QML binds
 * to read-only. A group is asked for with requestConfigGroupServerId, which sends no signal;
 * confirmConfigGroupServerId then accepts only the id last asked for and signals when the
 * confirmed id changes. The texts, the edit flag and the type names go through setters that signal
 * only on a real change. The four processing blocks are entities of their own, made together with
 * this one and passed to its context through the children hooks.
 */
#pragma once
// The state of a configuration group's speaker-setting detail screen: the group shown, its
// names and edit flag, the mode the screen opens in, the crossover type names for the type
// selector, and the four processing blocks the screen edits.

#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/XOverFilter.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT ConfigGroupPeqScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid configGroupServerId READ configGroupServerId NOTIFY configGroupServerIdChanged)
    Q_PROPERTY(bool isConfigGroupServerIdConfirmPending READ isConfigGroupServerIdConfirmPending NOTIFY configGroupServerIdChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString modeHint READ modeHint NOTIFY modeHintChanged)
    Q_PROPERTY(QVariantList xOverFilterTypes READ xOverFilterTypes NOTIFY xOverFilterTypesChanged)
    Q_PROPERTY(QString speakerSetting READ speakerSetting NOTIFY speakerSettingChanged)
    Q_PROPERTY(bool isSpeakerSettingEditable READ isSpeakerSettingEditable NOTIFY isSpeakerSettingEditableChanged)
    Q_PROPERTY(pelko::client::Equalizer* speakerSettingPeq READ speakerSettingPeq NOTIFY speakerSettingPeqChanged)
    Q_PROPERTY(pelko::client::XOverFilter* speakerSettingXOver READ speakerSettingXOver NOTIFY speakerSettingXOverChanged)
    Q_PROPERTY(pelko::client::PeakLimiter* speakerSettingPeakLimiter READ speakerSettingPeakLimiter NOTIFY speakerSettingPeakLimiterChanged)
    Q_PROPERTY(pelko::client::Delay* speakerSettingXOverDelay READ speakerSettingXOverDelay NOTIFY speakerSettingXOverDelayChanged)
public:
    static const QString ALIAS;

    // Instances come from create(), which passes a null parent: the shared pointer owns the
    // object, and a QObject parent would delete it a second time. The id is the entity's own, not
    // that of the group shown.
    explicit ConfigGroupPeqScreenState(const QUuid& id, QObject* parent = nullptr);
    ~ConfigGroupPeqScreenState() override;
    PELKO_ENTITY_CREATE(ConfigGroupPeqScreenState)

    PELKO_SERVER_ID(configGroup, ConfigGroup)
    PELKO_PLAIN_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(QString, modeHint, ModeHint)
    PELKO_OPTION_LIST(xOverFilterTypes, XOverFilterTypes)
    PELKO_PLAIN_VALUE(QString, speakerSetting, SpeakerSetting)
    PELKO_PLAIN_VALUE(bool, isSpeakerSettingEditable, IsSpeakerSettingEditable)
    PELKO_OWNED_CHILD(Equalizer, speakerSettingPeq, SpeakerSettingPeq)
    PELKO_OWNED_CHILD(XOverFilter, speakerSettingXOver, SpeakerSettingXOver)
    PELKO_OWNED_CHILD(PeakLimiter, speakerSettingPeakLimiter, SpeakerSettingPeakLimiter)
    PELKO_OWNED_CHILD(Delay, speakerSettingXOverDelay, SpeakerSettingXOverDelay)

    PELKO_NO_LISTS
    void attachChildren(quibel::client::EntityContext* context) override;
    // An owned child added to this class also needs a place in the attach, detach and reset
    // bodies. Its member line creates the child but does not attach it to a context.
    void detachChildren(quibel::client::EntityContext* context) override;
    // Resets the children first; keeps the group id and the child objects.
    virtual void reset();

Q_SIGNALS:
    void configGroupServerIdChanged(const QUuid& configGroupServerId);
    void labelChanged(const QString& label);
    void modeHintChanged(const QString& modeHint);
    void xOverFilterTypesChanged(const QStringList& xOverFilterTypes);
    void speakerSettingChanged(const QString& speakerSetting);
    void isSpeakerSettingEditableChanged(bool isSpeakerSettingEditable);
    // OwnedChild fires this on attach and on detach. The pointer behind the property is the same
    // before and after, so a handler must not take the signal to mean a new block.
    void speakerSettingPeqChanged();
    void speakerSettingXOverChanged();
    void speakerSettingPeakLimiterChanged();
    void speakerSettingXOverDelayChanged();
    void serverValueDelayTimeout();

private:
    using Self = ConfigGroupPeqScreenState;
    ServerId<Self> m_configGroupServerId{this, &Self::configGroupServerIdChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
    PlainValue<Self, QString> m_modeHint{this, &Self::modeHintChanged};
    // Compared as a whole list, so the same names in another order count as a change. QML reads
    // variants through xOverFilterTypes(), C++ the plain strings through getXOverFilterTypes().
    OptionList<Self> m_xOverFilterTypes{this, &Self::xOverFilterTypesChanged};
    PlainValue<Self, QString> m_speakerSetting{this, &Self::speakerSettingChanged};
    PlainValue<Self, bool> m_isSpeakerSettingEditable{this, &Self::isSpeakerSettingEditableChanged};
    OwnedChild<Self, Equalizer> m_speakerSettingPeq{this, &Self::speakerSettingPeqChanged};
    OwnedChild<Self, XOverFilter> m_speakerSettingXOver{this, &Self::speakerSettingXOverChanged};
    OwnedChild<Self, PeakLimiter> m_speakerSettingPeakLimiter{this, &Self::speakerSettingPeakLimiterChanged};
    OwnedChild<Self, Delay> m_speakerSettingXOverDelay{this, &Self::speakerSettingXOverDelayChanged};
};

class PELKO_CLIENT_EXPORT ConfigGroupPeqScreenStateProxyListModel : public ProxyListModelOf<ConfigGroupPeqScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
