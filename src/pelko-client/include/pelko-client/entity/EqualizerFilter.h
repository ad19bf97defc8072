/*
 * Holds the state of a single filter point for QML to bind to while C++ fills it. The properties
 * have no WRITE accessor, so a screen cannot change a point by assigning to them. Behind each
 * property sits a holder that is given its owner and the signal to raise: a delayed holder for the
 * settings gain, freq, bypassFilter, quality, type and slope, a plain one for the rest. An
 * Equalizer lists such points by uuid and does not own them, and the model type at the end is the
 * concrete list model for them.
 */
#pragma once
// One filter point of an equaliser bank. The key texts are set beside the numbers from one
// option row by whoever fills the point; the entity does not derive one from the other, nor
// the effective bypass from the point's own and the bank's.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT EqualizerFilter : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid eqFilterServerId READ eqFilterServerId NOTIFY eqFilterServerIdChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(double gain READ gain NOTIFY gainChanged)
    Q_PROPERTY(double freq READ freq NOTIFY freqChanged)
    Q_PROPERTY(bool bypassFilter READ bypassFilter NOTIFY bypassFilterChanged)
    Q_PROPERTY(bool bypass READ bypass NOTIFY bypassChanged)
    Q_PROPERTY(double quality READ quality NOTIFY qualityChanged)
    Q_PROPERTY(int type READ type NOTIFY typeChanged)
    Q_PROPERTY(int slope READ slope NOTIFY slopeChanged)
    Q_PROPERTY(QString typeKey READ typeKey NOTIFY typeKeyChanged)
    Q_PROPERTY(QString slopeKey READ slopeKey NOTIFY slopeKeyChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(bool errorFlag READ errorFlag NOTIFY errorFlagChanged)
public:
    // Handed to the six delayed holders below. Equalizer has a constant of its own for the bank's
    // bypass, so a change here does not reach the bank.
    static constexpr int ServerValueDelayMs = 10;

    explicit EqualizerFilter(const QUuid& id, QObject* parent = nullptr);
    ~EqualizerFilter() override;
    PELKO_ENTITY_CREATE(EqualizerFilter)

    PELKO_PLAIN_VALUE(QUuid, eqFilterServerId, EqFilterServerId)
    PELKO_PLAIN_VALUE(bool, loaded, Loaded)
    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_DELAYED_VALUE(double, gain, Gain)
    PELKO_DELAYED_VALUE(double, freq, Freq)
    PELKO_DELAYED_VALUE(bool, bypassFilter, BypassFilter)
    PELKO_PLAIN_VALUE(bool, bypass, Bypass)
    PELKO_DELAYED_VALUE(double, quality, Quality)
    PELKO_DELAYED_VALUE(int, type, Type)
    PELKO_DELAYED_VALUE(int, slope, Slope)
    PELKO_PLAIN_VALUE(QString, typeKey, TypeKey)
    PELKO_PLAIN_VALUE(QString, slopeKey, SlopeKey)
    PELKO_PLAIN_VALUE(bool, visible, Visible)
    PELKO_PLAIN_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(bool, errorFlag, ErrorFlag)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void eqFilterServerIdChanged(const QUuid& eqFilterServerId);
    void loadedChanged(bool loaded);
    void indexChanged(int index);
    void gainChanged(double gain);
    void freqChanged(double freq);
    void bypassFilterChanged(bool bypassFilter);
    void bypassChanged(bool bypass);
    void qualityChanged(double quality);
    void typeChanged(int type);
    void slopeChanged(int slope);
    void typeKeyChanged(const QString& typeKey);
    void slopeKeyChanged(const QString& slopeKey);
    void visibleChanged(bool visible);
    void labelChanged(const QString& label);
    void errorFlagChanged(bool errorFlag);
    // Carries no value and is no property's NOTIFY signal, so bindings do not re-evaluate on it.
    void serverValueDelayTimeout();

private:
    using Self = EqualizerFilter;
    // A plain uuid, not a ServerId as for the bank, so a point has no confirm-pending state. It
    // also differs from the id given to the constructor: Equalizer's selectedEqualizerFilterId
    // holds the entity uuid and must not be compared with this one.
    PlainValue<Self, QUuid> m_eqFilterServerId{this, &Self::eqFilterServerIdChanged};
    PlainValue<Self, bool> m_loaded{this, &Self::loadedChanged};
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    DelayedValue<Self, double> m_gain{this, &Self::gainChanged, ServerValueDelayMs};
    DelayedValue<Self, double> m_freq{this, &Self::freqChanged, ServerValueDelayMs};
    DelayedValue<Self, bool> m_bypassFilter{this, &Self::bypassFilterChanged, ServerValueDelayMs};
    // The effective bypass, beside the point's own switch in m_bypassFilter. With the point's
    // switch off and the bank bypassed, this one has to be set to true by the code that fills the
    // point, while bypassFilter stays false.
    PlainValue<Self, bool> m_bypass{this, &Self::bypassChanged};
    DelayedValue<Self, double> m_quality{this, &Self::qualityChanged, ServerValueDelayMs};
    DelayedValue<Self, int> m_type{this, &Self::typeChanged, ServerValueDelayMs};
    DelayedValue<Self, int> m_slope{this, &Self::slopeChanged, ServerValueDelayMs};
    // Plain, while m_type is delayed, and each has its own signal. A binding that reads both the
    // number and the key can therefore run when only one of them has changed; the same goes for
    // slope and slopeKey.
    PlainValue<Self, QString> m_typeKey{this, &Self::typeKeyChanged};
    PlainValue<Self, QString> m_slopeKey{this, &Self::slopeKeyChanged};
    PlainValue<Self, bool> m_visible{this, &Self::visibleChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
    PlainValue<Self, bool> m_errorFlag{this, &Self::errorFlagChanged};
};

// A named class is needed because moc does not accept Q_OBJECT in a class template; the
// constructors come unchanged from the base.
class PELKO_CLIENT_EXPORT EqualizerFilterProxyListModel : public ProxyListModelOf<EqualizerFilter> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
