/*
 * Mirrors a delay block of the server for QML. The delay and its bypass are edited by the user, so
 * each holds server values back briefly after an edit; unit, maximum and unit texts are plain and
 * show at once. The block id is requested first and signalled once confirmed.
 */
#pragma once
// The client's view of one delay block: which server block it shows, the delay value with
// its unit and maximum, the bypass, and the texts of all delay units for the unit selector.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT Delay : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid delayServerId READ delayServerId NOTIFY delayServerIdChanged)
    Q_PROPERTY(bool isDelayServerIdConfirmPending READ isDelayServerIdConfirmPending NOTIFY delayServerIdChanged)
    Q_PROPERTY(double delay READ delay NOTIFY delayChanged)
    Q_PROPERTY(QString delayUnit READ delayUnit NOTIFY delayUnitChanged)
    Q_PROPERTY(double delayMaxValue READ delayMaxValue NOTIFY delayMaxValueChanged)
    Q_PROPERTY(bool delayBypass READ delayBypass NOTIFY delayBypassChanged)
    Q_PROPERTY(QVariantList delayUnits READ delayUnits NOTIFY delayUnitsChanged)
public:
    // Short, so a slower echo is visible: switch the bypass on and let the echo take 12 ms, and it
    // shows off again at 10 ms, then on at 12 ms.
    static constexpr int ServerValueDelayMs = 10;

    explicit Delay(const QUuid& id, QObject* parent = nullptr);
    ~Delay() override;
    PELKO_ENTITY_CREATE(Delay)

    PELKO_SERVER_ID(delay, Delay)
    PELKO_DELAYED_VALUE(double, delay, Delay)
    PELKO_PLAIN_VALUE(QString, delayUnit, DelayUnit)
    PELKO_PLAIN_VALUE(double, delayMaxValue, DelayMaxValue)
    PELKO_DELAYED_VALUE(bool, delayBypass, DelayBypass)
    PELKO_OPTION_LIST(delayUnits, DelayUnits)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the block id without a signal.
    virtual void reset();

Q_SIGNALS:
    void delayServerIdChanged(const QUuid& delayServerId);
    void delayChanged(double delay);
    void delayUnitChanged(const QString& delayUnit);
    void delayMaxValueChanged(double delayMaxValue);
    void delayBypassChanged(bool delayBypass);
    void delayUnitsChanged(const QStringList& delayUnits);
    void serverValueDelayTimeout();

private:
    using Self = Delay;
    // Because a reset of this member is silent, QML can go on showing the old id until the next
    // confirmation, which signals even for the same block as before.
    ServerId<Self> m_delayServerId{this, &Self::delayServerIdChanged};
    DelayedValue<Self, double> m_delay{this, &Self::delayChanged, ServerValueDelayMs};
    PlainValue<Self, QString> m_delayUnit{this, &Self::delayUnitChanged};
    // Not applied to the delay: with a maximum of 100, setDelay(500) still stores 500, so the
    // caller keeps the value in range.
    PlainValue<Self, double> m_delayMaxValue{this, &Self::delayMaxValueChanged};
    DelayedValue<Self, bool> m_delayBypass{this, &Self::delayBypassChanged, ServerValueDelayMs};
    OptionList<Self> m_delayUnits{this, &Self::delayUnitsChanged};
};

class PELKO_CLIENT_EXPORT DelayProxyListModel : public ProxyListModelOf<Delay> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
