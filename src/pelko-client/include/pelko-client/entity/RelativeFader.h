#pragma once
// The client's copy of one group fader: gain and mute with whether the member channels agree,
// and the members' own gains as marks. A user's move is shown at once and held against the
// server's reports for a second.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT RelativeFader : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid relativeFaderServerId READ relativeFaderServerId NOTIFY relativeFaderServerIdChanged)
    Q_PROPERTY(bool isRelativeFaderServerIdConfirmPending READ isRelativeFaderServerIdConfirmPending NOTIFY relativeFaderServerIdChanged)
    Q_PROPERTY(bool mute READ mute NOTIFY muteChanged)
    Q_PROPERTY(bool muteConsistent READ muteConsistent NOTIFY muteConsistentChanged)
    Q_PROPERTY(double gain READ gain NOTIFY gainChanged)
    Q_PROPERTY(bool gainConsistent READ gainConsistent NOTIFY gainConsistentChanged)
    Q_PROPERTY(QVariantList gainTicks READ gainTicks NOTIFY gainTicksChanged)
public:
    static constexpr int ServerValueDelayMs = 1000;
    // The bottom of the group fader's range: a new or reset fader sits there, muted.
    static constexpr double InitialGain = -80.0;

    explicit RelativeFader(const QUuid& id, QObject* parent = nullptr);
    ~RelativeFader() override;
    PELKO_ENTITY_CREATE(RelativeFader)

    PELKO_SERVER_ID(relativeFader, RelativeFader)
    PELKO_DELAYED_VALUE(bool, mute, Mute)
    PELKO_PLAIN_VALUE(bool, muteConsistent, MuteConsistent)
    PELKO_DELAYED_VALUE(double, gain, Gain)
    PELKO_PLAIN_VALUE(bool, gainConsistent, GainConsistent)
    PELKO_NUMBER_LIST(gainTicks, GainTicks)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the fader id without a signal.
    virtual void reset();

Q_SIGNALS:
    void relativeFaderServerIdChanged(const QUuid& relativeFaderServerId);
    void muteChanged(bool mute);
    void muteConsistentChanged(bool muteConsistent);
    void gainChanged(double gain);
    void gainConsistentChanged(bool gainConsistent);
    void gainTicksChanged(const QList<double>& gainTicks);
    void serverValueDelayTimeout();

private:
    using Self = RelativeFader;
    ServerId<Self> m_relativeFaderServerId{this, &Self::relativeFaderServerIdChanged};
    DelayedValue<Self, bool> m_mute{this, &Self::muteChanged, ServerValueDelayMs, true};
    PlainValue<Self, bool> m_muteConsistent{this, &Self::muteConsistentChanged, true};
    DelayedValue<Self, double> m_gain{this, &Self::gainChanged, ServerValueDelayMs, InitialGain};
    PlainValue<Self, bool> m_gainConsistent{this, &Self::gainConsistentChanged, true};
    NumberList<Self> m_gainTicks{this, &Self::gainTicksChanged};
};

class PELKO_CLIENT_EXPORT RelativeFaderProxyListModel : public ProxyListModelOf<RelativeFader> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
