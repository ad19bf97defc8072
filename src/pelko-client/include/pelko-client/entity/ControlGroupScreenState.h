/*
 * Keeps what the control-group screen displays and signals QML value by value. The group id is
 * requested silently and signalled on confirmation. Only the label is protected against server
 * echoes during typing; the flags, index, colour key and tab range are plain values that the
 * latest set overwrites. The tab model is made with the state and belongs to it, and since there
 * are no child entities the children hooks do nothing.
 */
#pragma once
// The control-group screen's state: the group shown with its label, index and colour, which
// shared processing features can be and are on for it, the index range seen so far, and the
// tabs.

#include <pelko-client/entity/ControlGroupTab.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT ControlGroupScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid controlGroupServerId READ controlGroupServerId NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(bool isControlGroupServerIdConfirmPending READ isControlGroupServerIdConfirmPending NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(bool showContent READ showContent NOTIFY showContentChanged)
    Q_PROPERTY(bool isControlGroupUsed READ isControlGroupUsed NOTIFY isControlGroupUsedChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(bool geqSelectable READ geqSelectable NOTIFY geqSelectableChanged)
    Q_PROPERTY(bool geqSelected READ geqSelected NOTIFY geqSelectedChanged)
    Q_PROPERTY(bool peqSelectable READ peqSelectable NOTIFY peqSelectableChanged)
    Q_PROPERTY(bool peqSelected READ peqSelected NOTIFY peqSelectedChanged)
    Q_PROPERTY(bool delaySelectable READ delaySelectable NOTIFY delaySelectableChanged)
    Q_PROPERTY(bool delaySelected READ delaySelected NOTIFY delaySelectedChanged)
    Q_PROPERTY(QString colorKey READ colorKey NOTIFY colorKeyChanged)
    Q_PROPERTY(int minTabIndex READ minTabIndex NOTIFY minTabIndexChanged)
    Q_PROPERTY(int maxTabIndex READ maxTabIndex NOTIFY maxTabIndexChanged)
    Q_PROPERTY(pelko::client::ControlGroupTabProxyListModel* controlGroupTabs READ controlGroupTabs CONSTANT)
public:
    static const QString ALIAS;
    static constexpr int LabelDelayMs = 2500;
    // The range starts inverted so that the first reported index sets both ends.
    static constexpr int InitialMinTabIndex = 16;
    // Minimum above maximum, 16 over 0, thus means that no index has been seen. If a caller takes
    // the lower and the higher of old and new, index 5 gives 5 and 5, then 2 gives 2 and 5. This
    // start suits indexes from 0 to 16 only: a first index of 20 would leave the minimum at 16.
    static constexpr int InitialMaxTabIndex = 0;

    explicit ControlGroupScreenState(const QUuid& id, QObject* parent = nullptr);
    ~ControlGroupScreenState() override;
    PELKO_ENTITY_CREATE(ControlGroupScreenState)

    PELKO_SERVER_ID(controlGroup, ControlGroup)
    PELKO_PLAIN_VALUE(bool, showContent, ShowContent)
    PELKO_PLAIN_VALUE(bool, isControlGroupUsed, IsControlGroupUsed)
    PELKO_DELAYED_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_PLAIN_VALUE(bool, geqSelectable, GeqSelectable)
    PELKO_PLAIN_VALUE(bool, geqSelected, GeqSelected)
    PELKO_PLAIN_VALUE(bool, peqSelectable, PeqSelectable)
    PELKO_PLAIN_VALUE(bool, peqSelected, PeqSelected)
    PELKO_PLAIN_VALUE(bool, delaySelectable, DelaySelectable)
    PELKO_PLAIN_VALUE(bool, delaySelected, DelaySelected)
    PELKO_PLAIN_VALUE(QString, colorKey, ColorKey)
    PELKO_PLAIN_VALUE(int, minTabIndex, MinTabIndex)
    PELKO_PLAIN_VALUE(int, maxTabIndex, MaxTabIndex)
    PELKO_OWNED_MODEL(ControlGroupTabProxyListModel, controlGroupTabs)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Keeps the group id and the tabs.
    virtual void reset();

Q_SIGNALS:
    void controlGroupServerIdChanged(const QUuid& controlGroupServerId);
    void showContentChanged(bool showContent);
    void isControlGroupUsedChanged(bool isControlGroupUsed);
    void labelChanged(const QString& label);
    void indexChanged(int index);
    void geqSelectableChanged(bool geqSelectable);
    void geqSelectedChanged(bool geqSelected);
    void peqSelectableChanged(bool peqSelectable);
    void peqSelectedChanged(bool peqSelected);
    void delaySelectableChanged(bool delaySelectable);
    void delaySelectedChanged(bool delaySelected);
    void colorKeyChanged(const QString& colorKey);
    void minTabIndexChanged(int minTabIndex);
    void maxTabIndexChanged(int maxTabIndex);
    // Comes from the label alone, the one delayed value here, when its hold ends with a server
    // text that differs from the typed one.
    void serverValueDelayTimeout();

private:
    using Self = ControlGroupScreenState;
    // Going back to the confirmed group before an answer has come ends the pending state at once:
    // with A confirmed, request B and then A, and confirm(A) returns true without a signal.
    ServerId<Self> m_controlGroupServerId{this, &Self::controlGroupServerIdChanged};
    PlainValue<Self, bool> m_showContent{this, &Self::showContentChanged};
    PlainValue<Self, bool> m_isControlGroupUsed{this, &Self::isControlGroupUsedChanged};
    // Typing shows at once through setLabel. Server texts belong in setLabelFromServer; with force
    // they end the hold and replace the typed text immediately, and signal even if the text is the
    // same.
    DelayedValue<Self, QString> m_label{this, &Self::labelChanged, LabelDelayMs};
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    PlainValue<Self, bool> m_geqSelectable{this, &Self::geqSelectableChanged};
    // Independent of geqSelectable: this class does not clear the selection when the feature stops
    // being selectable, so the caller sets both. The other two pairs work the same way.
    PlainValue<Self, bool> m_geqSelected{this, &Self::geqSelectedChanged};
    PlainValue<Self, bool> m_peqSelectable{this, &Self::peqSelectableChanged};
    PlainValue<Self, bool> m_peqSelected{this, &Self::peqSelectedChanged};
    PlainValue<Self, bool> m_delaySelectable{this, &Self::delaySelectableChanged};
    PlainValue<Self, bool> m_delaySelected{this, &Self::delaySelectedChanged};
    PlainValue<Self, QString> m_colorKey{this, &Self::colorKeyChanged};
    // Passing the start value here makes it the one a reset of this member returns to; without it
    // the value would start at 0. The two ends signal separately, so a handler can run while only
    // one of them is updated.
    PlainValue<Self, int> m_minTabIndex{this, &Self::minTabIndexChanged, InitialMinTabIndex};
    PlainValue<Self, int> m_maxTabIndex{this, &Self::maxTabIndexChanged, InitialMaxTabIndex};
    // Holds the tabs apart from the values above, and its property has no changed signal: QML
    // keeps the one model it first read.
    OwnedModel<ControlGroupTabProxyListModel> m_controlGroupTabs{this};
};

class PELKO_CLIENT_EXPORT ControlGroupScreenStateProxyListModel : public ProxyListModelOf<ControlGroupScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
