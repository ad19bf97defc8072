/*
 * Holds the state of a whole amplifier, while the values of its single channels live in
 * SupervisionAmplifierChannelDetail. One server id with a pending state names the source of the
 * error flags, and the flags and the preset text are plain values assigned directly. Each has its
 * own signal, so a display can bind to one flag without being woken by the others.
 */
#pragma once
// What the supervision screen shows of one amplifier in the rack: its protect and GPI state,
// watchdog and preset. A rack slot names it by uuid.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT SupervisionAmplifierDetail : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid amplifierErrorFlagsServerId READ amplifierErrorFlagsServerId NOTIFY amplifierErrorFlagsServerIdChanged)
    Q_PROPERTY(bool isAmplifierErrorFlagsServerIdConfirmPending READ isAmplifierErrorFlagsServerIdConfirmPending NOTIFY amplifierErrorFlagsServerIdChanged)
    Q_PROPERTY(bool protectFlag READ protectFlag NOTIFY protectFlagChanged)
    Q_PROPERTY(bool gpi1StateFlag READ gpi1StateFlag NOTIFY gpi1StateFlagChanged)
    Q_PROPERTY(bool gpi2StateFlag READ gpi2StateFlag NOTIFY gpi2StateFlagChanged)
    Q_PROPERTY(bool uCWatchdogFlag READ uCWatchdogFlag NOTIFY uCWatchdogFlagChanged)
    Q_PROPERTY(QString preset READ preset NOTIFY presetChanged)
public:
    // Rack slots refer to the detail by this id, so it has to be the same uuid that the slot
    // names.
    explicit SupervisionAmplifierDetail(const QUuid& id, QObject* parent = nullptr);
    ~SupervisionAmplifierDetail() override;
    PELKO_ENTITY_CREATE(SupervisionAmplifierDetail)

    PELKO_SERVER_ID(amplifierErrorFlags, AmplifierErrorFlags)
    PELKO_PLAIN_VALUE(bool, protectFlag, ProtectFlag)
    PELKO_PLAIN_VALUE(bool, gpi1StateFlag, Gpi1StateFlag)
    PELKO_PLAIN_VALUE(bool, gpi2StateFlag, Gpi2StateFlag)
    PELKO_PLAIN_VALUE(bool, uCWatchdogFlag, UCWatchdogFlag)
    PELKO_PLAIN_VALUE(QString, preset, Preset)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the error-flags id without a signal.
    virtual void reset();

Q_SIGNALS:
    // Covers the id and its pending state. As a reset does not send it, a binding on either goes
    // on showing the earlier state until the next emission.
    void amplifierErrorFlagsServerIdChanged(const QUuid& amplifierErrorFlagsServerId);
    void protectFlagChanged(bool protectFlag);
    void gpi1StateFlagChanged(bool gpi1StateFlag);
    void gpi2StateFlagChanged(bool gpi2StateFlag);
    void uCWatchdogFlagChanged(bool uCWatchdogFlag);
    void presetChanged(const QString& preset);
    void serverValueDelayTimeout();

private:
    using Self = SupervisionAmplifierDetail;
    ServerId<Self> m_amplifierErrorFlagsServerId{this, &Self::amplifierErrorFlagsServerIdChanged};
    PlainValue<Self, bool> m_protectFlag{this, &Self::protectFlagChanged};
    // The state of the input itself; which preset belongs to that input is kept in
    // OperateScreenState.
    PlainValue<Self, bool> m_gpi1StateFlag{this, &Self::gpi1StateFlagChanged};
    PlainValue<Self, bool> m_gpi2StateFlag{this, &Self::gpi2StateFlagChanged};
    PlainValue<Self, bool> m_uCWatchdogFlag{this, &Self::uCWatchdogFlagChanged};
    // Text for display and not an id, so it cannot be used to look up a preset.
    PlainValue<Self, QString> m_preset{this, &Self::presetChanged};
};

class PELKO_CLIENT_EXPORT SupervisionAmplifierDetailProxyListModel : public ProxyListModelOf<SupervisionAmplifierDetail> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
