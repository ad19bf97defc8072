#pragma once
// The client's view of one parametric or graphic filter bank: which server bank it shows, its
// bypass, the selected point, whether it may be drawn, and its points in display order. The
// points are listed by uuid, not owned: they live in the entity context.

#include <pelko-client/entity/EqualizerFilter.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT Equalizer : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid eqBankServerId READ eqBankServerId NOTIFY eqBankServerIdChanged)
    Q_PROPERTY(bool isEqBankServerIdConfirmPending READ isEqBankServerIdConfirmPending NOTIFY eqBankServerIdChanged)
    Q_PROPERTY(bool bypass READ bypass NOTIFY bypassChanged)
    Q_PROPERTY(QUuid selectedEqualizerFilterId READ selectedEqualizerFilterId NOTIFY selectedEqualizerFilterIdChanged)
    Q_PROPERTY(bool show READ show NOTIFY showChanged)
    Q_PROPERTY(QQmlListProperty<pelko::client::EqualizerFilter> equalizerFilters READ equalizerFilters NOTIFY equalizerFiltersChanged)
public:
    static constexpr int ServerValueDelayMs = 10;

    explicit Equalizer(const QUuid& id, QObject* parent = nullptr);
    ~Equalizer() override;
    PELKO_ENTITY_CREATE(Equalizer)

    PELKO_REFRESH_THROTTLE
    PELKO_SERVER_ID(eqBank, EqBank)
    PELKO_DELAYED_VALUE(bool, bypass, Bypass)
    // The entity uuid of the selected point's EqualizerFilter, not its server id.
    PELKO_PLAIN_VALUE(QUuid, selectedEqualizerFilterId, SelectedEqualizerFilterId)
    PELKO_PLAIN_VALUE(bool, show, Show)
    PELKO_ENTITY_LIST(EqualizerFilter, equalizerFilters, EqualizerFilters, EqualizerFilter)

    void attached(quibel::client::EntityProvider* provider) override;
    void detached() override;
    PELKO_NO_CHILDREN
    // Clears the throttle and the bank id silently and keeps the rows.
    virtual void reset();

Q_SIGNALS:
    void refresh();
    void eqBankServerIdChanged(const QUuid& eqBankServerId);
    void bypassChanged(bool bypass);
    void selectedEqualizerFilterIdChanged(const QUuid& selectedEqualizerFilterId);
    void showChanged(bool show);
    void equalizerFiltersChanged();
    void serverValueDelayTimeout();

private:
    using Self = Equalizer;
    RefreshThrottle<Self> m_refresh{this};
    ServerId<Self> m_eqBankServerId{this, &Self::eqBankServerIdChanged};
    DelayedValue<Self, bool> m_bypass{this, &Self::bypassChanged, ServerValueDelayMs};
    PlainValue<Self, QUuid> m_selectedEqualizerFilterId{this, &Self::selectedEqualizerFilterIdChanged};
    PlainValue<Self, bool> m_show{this, &Self::showChanged};
    EntityList<Self, EqualizerFilter> m_equalizerFilters{this, &Self::equalizerFiltersChanged};
};

class PELKO_CLIENT_EXPORT EqualizerProxyListModel : public ProxyListModelOf<Equalizer> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
