/*
 * Keeps one crossover's settings as notifying properties that QML can read but not write.
 * Frequencies, type numbers, bypass, trim and polarity sit in holders that are given a delay for
 * server values, while the two type texts sit in plain holders without one. The server id says
 * which crossover the values belong to and may be awaiting confirmation. A throttle works beside
 * the values, and each holder reports through the signal its property names as NOTIFY.
 */
#pragma once
// The client's view of a speaker setting's crossover: which server crossover it shows, the
// high-pass and low-pass filters, bypass, trim and polarity. Each type text is set beside its
// type number from one option row; the entity does not derive one from the other.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT XOverFilter : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid xOverFilterServerId READ xOverFilterServerId NOTIFY xOverFilterServerIdChanged)
    Q_PROPERTY(bool isXOverFilterServerIdConfirmPending READ isXOverFilterServerIdConfirmPending NOTIFY xOverFilterServerIdChanged)
    Q_PROPERTY(double hpFrequency READ hpFrequency NOTIFY hpFrequencyChanged)
    Q_PROPERTY(int hpType READ hpType NOTIFY hpTypeChanged)
    Q_PROPERTY(QString hpTypeText READ hpTypeText NOTIFY hpTypeTextChanged)
    Q_PROPERTY(double lpFrequency READ lpFrequency NOTIFY lpFrequencyChanged)
    Q_PROPERTY(int lpType READ lpType NOTIFY lpTypeChanged)
    Q_PROPERTY(QString lpTypeText READ lpTypeText NOTIFY lpTypeTextChanged)
    Q_PROPERTY(bool bypass READ bypass NOTIFY bypassChanged)
    Q_PROPERTY(double trim READ trim NOTIFY trimChanged)
    Q_PROPERTY(bool polarityInverted READ polarityInverted NOTIFY polarityInvertedChanged)
public:
    // One delay in milliseconds for all seven delayed holders, so that no setting of the crossover
    // lags behind the others by a different amount.
    static constexpr int ServerValueDelayMs = 10;

    explicit XOverFilter(const QUuid& id, QObject* parent = nullptr);
    ~XOverFilter() override;
    PELKO_ENTITY_CREATE(XOverFilter)

    PELKO_REFRESH_THROTTLE
    PELKO_SERVER_ID(xOverFilter, XOverFilter)
    PELKO_DELAYED_VALUE(double, hpFrequency, HpFrequency)
    PELKO_DELAYED_VALUE(int, hpType, HpType)
    PELKO_PLAIN_VALUE(QString, hpTypeText, HpTypeText)
    PELKO_DELAYED_VALUE(double, lpFrequency, LpFrequency)
    PELKO_DELAYED_VALUE(int, lpType, LpType)
    PELKO_PLAIN_VALUE(QString, lpTypeText, LpTypeText)
    PELKO_DELAYED_VALUE(bool, bypass, Bypass)
    PELKO_DELAYED_VALUE(double, trim, Trim)
    PELKO_DELAYED_VALUE(bool, polarityInverted, PolarityInverted)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the throttle and the crossover id silently.
    virtual void reset();

Q_SIGNALS:
    // No property uses this as its NOTIFY and it carries no value, so a listener has to read what
    // it needs from the entity.
    void refresh();
    // Serves both the id and its pending flag; a binding on the flag is evaluated again only when
    // this is emitted.
    void xOverFilterServerIdChanged(const QUuid& xOverFilterServerId);
    void hpFrequencyChanged(double hpFrequency);
    void hpTypeChanged(int hpType);
    // Separate from hpTypeChanged: the number and the text are set one after the other, so a
    // listener to either signal may still read the old value of the other. The low-pass pair
    // behaves the same way.
    void hpTypeTextChanged(const QString& hpTypeText);
    void lpFrequencyChanged(double lpFrequency);
    void lpTypeChanged(int lpType);
    void lpTypeTextChanged(const QString& lpTypeText);
    void bypassChanged(bool bypass);
    void trimChanged(double trim);
    void polarityInvertedChanged(bool polarityInverted);
    void serverValueDelayTimeout();

private:
    using Self = XOverFilter;
    RefreshThrottle<Self> m_refresh{this};
    ServerId<Self> m_xOverFilterServerId{this, &Self::xOverFilterServerIdChanged};
    DelayedValue<Self, double> m_hpFrequency{this, &Self::hpFrequencyChanged, ServerValueDelayMs};
    DelayedValue<Self, int> m_hpType{this, &Self::hpTypeChanged, ServerValueDelayMs};
    // Plain, unlike the type number above it: the text gets no delay, so whoever sets the number
    // must set the text as well.
    PlainValue<Self, QString> m_hpTypeText{this, &Self::hpTypeTextChanged};
    DelayedValue<Self, double> m_lpFrequency{this, &Self::lpFrequencyChanged, ServerValueDelayMs};
    DelayedValue<Self, int> m_lpType{this, &Self::lpTypeChanged, ServerValueDelayMs};
    PlainValue<Self, QString> m_lpTypeText{this, &Self::lpTypeTextChanged};
    DelayedValue<Self, bool> m_bypass{this, &Self::bypassChanged, ServerValueDelayMs};
    DelayedValue<Self, double> m_trim{this, &Self::trimChanged, ServerValueDelayMs};
    DelayedValue<Self, bool> m_polarityInverted{this, &Self::polarityInvertedChanged, ServerValueDelayMs};
};

// Q_OBJECT needs an ordinary class, not a template, hence this thin subclass with inherited
// constructors.
class PELKO_CLIENT_EXPORT XOverFilterProxyListModel : public ProxyListModelOf<XOverFilter> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
