#pragma once
// The rack screen's state: the devices the server has discovered, listed beside the rack.

#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT RackScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(pelko::client::RackScreenDeviceDiscoveryEntryProxyListModel* rackScreenDeviceDiscoveryEntrys READ rackScreenDeviceDiscoveryEntrys CONSTANT)
public:
    static const QString ALIAS;

    explicit RackScreenState(const QUuid& id, QObject* parent = nullptr);
    ~RackScreenState() override;
    PELKO_ENTITY_CREATE(RackScreenState)

    PELKO_OWNED_MODEL(RackScreenDeviceDiscoveryEntryProxyListModel, rackScreenDeviceDiscoveryEntrys)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Nothing to reset: whoever leaves the screen clears the list itself.
    virtual void reset();

Q_SIGNALS:
    void serverValueDelayTimeout();

private:
    OwnedModel<RackScreenDeviceDiscoveryEntryProxyListModel> m_rackScreenDeviceDiscoveryEntrys{this};
};

class PELKO_CLIENT_EXPORT RackScreenStateProxyListModel : public ProxyListModelOf<RackScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
