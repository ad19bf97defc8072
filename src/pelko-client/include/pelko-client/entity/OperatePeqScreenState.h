/*
 * Gathers what one detail screen binds to in a single entity: plain values of its own for the
 * group, and four child entities for the live controls. QML reads the values directly and reaches
 * the controls through the pointer properties, such as equalizer and then its bypass. The children
 * join and leave the entity context together with this entity, through attachChildren and
 * detachChildren. A reset runs through the children before the entity's own values, and the group
 * id survives it.
 */
#pragma once
// The state of a control group's detail screen opened from the operate screen: the group
// shown, its label and colour, which blocks are on and which detail is open, and the meter,
// equaliser, fader and delay the screen binds to.

#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/VU.h>

namespace pelko::client {

// The pointer properties spell out the namespace because moc records the type name as written, and
// QML looks the type up by that name.
class PELKO_CLIENT_EXPORT OperatePeqScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid controlGroupServerId READ controlGroupServerId NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(bool isControlGroupServerIdConfirmPending READ isControlGroupServerIdConfirmPending NOTIFY controlGroupServerIdChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString colorKey READ colorKey NOTIFY colorKeyChanged)
    Q_PROPERTY(bool peqActive READ peqActive NOTIFY peqActiveChanged)
    Q_PROPERTY(bool geqActive READ geqActive NOTIFY geqActiveChanged)
    Q_PROPERTY(bool delayActive READ delayActive NOTIFY delayActiveChanged)
    Q_PROPERTY(bool peqSelected READ peqSelected NOTIFY peqSelectedChanged)
    Q_PROPERTY(bool geqSelected READ geqSelected NOTIFY geqSelectedChanged)
    Q_PROPERTY(bool delaySelected READ delaySelected NOTIFY delaySelectedChanged)
    Q_PROPERTY(QUuid eqBankServerId READ eqBankServerId NOTIFY eqBankServerIdChanged)
    Q_PROPERTY(bool isEqBankServerIdConfirmPending READ isEqBankServerIdConfirmPending NOTIFY eqBankServerIdChanged)
    Q_PROPERTY(bool showContent READ showContent NOTIFY showContentChanged)
    Q_PROPERTY(pelko::client::VU* vU READ vU NOTIFY vUChanged)
    Q_PROPERTY(pelko::client::Equalizer* equalizer READ equalizer NOTIFY equalizerChanged)
    Q_PROPERTY(pelko::client::RelativeFader* relativeFader READ relativeFader NOTIFY relativeFaderChanged)
    Q_PROPERTY(pelko::client::Delay* delay READ delay NOTIFY delayChanged)
public:
    // Defined in a source file, so the initialiser of a static object in another source file must
    // not read it: the order between the two is not fixed.
    static const QString ALIAS;

    // With a null parent no QObject parent deletes the entity, and its lifetime is left to whoever
    // creates it.
    explicit OperatePeqScreenState(const QUuid& id, QObject* parent = nullptr);
    ~OperatePeqScreenState() override;
    PELKO_ENTITY_CREATE(OperatePeqScreenState)

    PELKO_SERVER_ID(controlGroup, ControlGroup)
    PELKO_PLAIN_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(QString, colorKey, ColorKey)
    PELKO_PLAIN_VALUE(bool, peqActive, PeqActive)
    PELKO_PLAIN_VALUE(bool, geqActive, GeqActive)
    PELKO_PLAIN_VALUE(bool, delayActive, DelayActive)
    PELKO_PLAIN_VALUE(bool, peqSelected, PeqSelected)
    PELKO_PLAIN_VALUE(bool, geqSelected, GeqSelected)
    PELKO_PLAIN_VALUE(bool, delaySelected, DelaySelected)
    // Unused: the bank shown is the equaliser child's.
    PELKO_SERVER_ID(eqBank, EqBank)
    PELKO_PLAIN_VALUE(bool, showContent, ShowContent)
    PELKO_OWNED_CHILD(VU, vU, VU)
    PELKO_OWNED_CHILD(Equalizer, equalizer, Equalizer)
    PELKO_OWNED_CHILD(RelativeFader, relativeFader, RelativeFader)
    PELKO_OWNED_CHILD(Delay, delay, Delay)

    PELKO_NO_LISTS
    void attachChildren(quibel::client::EntityContext* context) override;
    // The counterpart of attachChildren. A child added to this class belongs in both, and in
    // reset, besides its property, signal and holder.
    void detachChildren(quibel::client::EntityContext* context) override;
    // Resets the children first; keeps the group id, clears the bank id silently.
    virtual void reset();

Q_SIGNALS:
    // Also the NOTIFY signal of isControlGroupServerIdConfirmPending. It passes only the id, so a
    // listener that needs the pending state must read it from the getter, and may find that the id
    // itself is the same as before.
    void controlGroupServerIdChanged(const QUuid& controlGroupServerId);
    void labelChanged(const QString& label);
    void colorKeyChanged(const QString& colorKey);
    void peqActiveChanged(bool peqActive);
    void geqActiveChanged(bool geqActive);
    void delayActiveChanged(bool delayActive);
    void peqSelectedChanged(bool peqSelected);
    void geqSelectedChanged(bool geqSelected);
    void delaySelectedChanged(bool delaySelected);
    void eqBankServerIdChanged(const QUuid& eqBankServerId);
    void showContentChanged(bool showContent);
    // The child signals pass no pointer, so a listener fetches the current child from the getter.
    void vUChanged();
    void equalizerChanged();
    void relativeFaderChanged();
    void delayChanged();
    void serverValueDelayTimeout();

private:
    using Self = OperatePeqScreenState;
    // Kept by reset, unlike the group id of an OperateScreenGroup, so after a reset the screen
    // still knows which group it is to show.
    ServerId<Self> m_controlGroupServerId{this, &Self::controlGroupServerIdChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
    PlainValue<Self, QString> m_colorKey{this, &Self::colorKeyChanged};
    PlainValue<Self, bool> m_peqActive{this, &Self::peqActiveChanged};
    PlainValue<Self, bool> m_geqActive{this, &Self::geqActiveChanged};
    PlainValue<Self, bool> m_delayActive{this, &Self::delayActiveChanged};
    // Three separate flags and not one enumeration, so the type allows none or several to be true
    // at once. If only one detail may be open, the code that sets one has to clear the other two,
    // and each change raises its own signal.
    PlainValue<Self, bool> m_peqSelected{this, &Self::peqSelectedChanged};
    PlainValue<Self, bool> m_geqSelected{this, &Self::geqSelectedChanged};
    PlainValue<Self, bool> m_delaySelected{this, &Self::delaySelectedChanged};
    ServerId<Self> m_eqBankServerId{this, &Self::eqBankServerIdChanged};
    PlainValue<Self, bool> m_showContent{this, &Self::showContentChanged};
    OwnedChild<Self, VU> m_vU{this, &Self::vUChanged};
    // The only equaliser child, though there are separate flags for peq and geq: its
    // eqBankServerId decides which bank is shown. Its filter points live in the entity context and
    // are not children of this entity.
    OwnedChild<Self, Equalizer> m_equalizer{this, &Self::equalizerChanged};
    OwnedChild<Self, RelativeFader> m_relativeFader{this, &Self::relativeFaderChanged};
    // Members are destroyed in reverse order of declaration, so this holder goes first and the
    // group id last, all of them before the Entity base.
    OwnedChild<Self, Delay> m_delay{this, &Self::delayChanged};
};

// Inherits the constructors of the template base; the class itself exists so that moc has a
// non-template type to process.
class PELKO_CLIENT_EXPORT OperatePeqScreenStateProxyListModel : public ProxyListModelOf<OperatePeqScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
