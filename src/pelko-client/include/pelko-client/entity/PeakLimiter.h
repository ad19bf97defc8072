/*
 * Mirrors one server limiter for the screen, using three kinds of value. The limiter id is
 * requested and then confirmed, the four settings are delayed values that hold a user's change
 * against server reports for a short time, and the error flag is a plain value with no hold. Each
 * setting has its own delay, so holding the threshold does not hold the attack.
 */
#pragma once
// The client's view of a speaker setting's peak limiter: which server limiter it shows, its
// threshold, attack, release and bypass, and whether the server reports it inconsistent.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT PeakLimiter : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid peakLimiterServerId READ peakLimiterServerId NOTIFY peakLimiterServerIdChanged)
    Q_PROPERTY(bool isPeakLimiterServerIdConfirmPending READ isPeakLimiterServerIdConfirmPending NOTIFY peakLimiterServerIdChanged)
    Q_PROPERTY(double threshold READ threshold NOTIFY thresholdChanged)
    Q_PROPERTY(double attack READ attack NOTIFY attackChanged)
    Q_PROPERTY(double release READ release NOTIFY releaseChanged)
    Q_PROPERTY(bool bypass READ bypass NOTIFY bypassChanged)
    Q_PROPERTY(bool errorFlag READ errorFlag NOTIFY errorFlagChanged)
public:
    // The hold time given to all four settings. After a change at 0 ms, a server report at 5 ms
    // falls inside the hold and one at 15 ms falls after it.
    static constexpr int ServerValueDelayMs = 10;

    explicit PeakLimiter(const QUuid& id, QObject* parent = nullptr);
    ~PeakLimiter() override;
    PELKO_ENTITY_CREATE(PeakLimiter)

    PELKO_REFRESH_THROTTLE
    PELKO_SERVER_ID(peakLimiter, PeakLimiter)
    PELKO_DELAYED_VALUE(double, threshold, Threshold)
    PELKO_DELAYED_VALUE(double, attack, Attack)
    PELKO_DELAYED_VALUE(double, release, Release)
    PELKO_DELAYED_VALUE(bool, bypass, Bypass)
    PELKO_PLAIN_VALUE(bool, errorFlag, ErrorFlag)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Clears the throttle and the limiter id silently.
    virtual void reset();

Q_SIGNALS:
    // Carries no value and is no property's NOTIFY signal, so QML bindings do not react to it;
    // code has to connect to it.
    void refresh();
    // Notifies both the id and its pending state, so a receiver should check both. A reset does
    // not send it, and bindings keep the old id until the next emission.
    void peakLimiterServerIdChanged(const QUuid& peakLimiterServerId);
    void thresholdChanged(double threshold);
    void attackChanged(double attack);
    void releaseChanged(double release);
    void bypassChanged(bool bypass);
    void errorFlagChanged(bool errorFlag);
    void serverValueDelayTimeout();

private:
    using Self = PeakLimiter;
    RefreshThrottle<Self> m_refresh{this};
    ServerId<Self> m_peakLimiterServerId{this, &Self::peakLimiterServerIdChanged};
    DelayedValue<Self, double> m_threshold{this, &Self::thresholdChanged, ServerValueDelayMs};
    DelayedValue<Self, double> m_attack{this, &Self::attackChanged, ServerValueDelayMs};
    DelayedValue<Self, double> m_release{this, &Self::releaseChanged, ServerValueDelayMs};
    DelayedValue<Self, bool> m_bypass{this, &Self::bypassChanged, ServerValueDelayMs};
    PlainValue<Self, bool> m_errorFlag{this, &Self::errorFlagChanged};
};

class PELKO_CLIENT_EXPORT PeakLimiterProxyListModel : public ProxyListModelOf<PeakLimiter> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
