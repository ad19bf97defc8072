/*
 * Describes one discovered device through plain values only, so nothing here is requested or
 * confirmed. The list model beside it refers to entries by uuid and resolves them on reading,
 * which means that it does not keep an entry alive.
 */
#pragma once
// One device the server has discovered, listed beside the rack. The entry's own uuid is the
// server's id of the device, so the screens pass the entry's id where a device id is needed.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT RackScreenDeviceDiscoveryEntry : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QUuid typeId READ typeId NOTIFY typeIdChanged)
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool identificationActive READ identificationActive NOTIFY identificationActiveChanged)
public:
    // The id has to be the server's device id, not a newly made uuid, because screens pass it on
    // as such. It also keeps the list free of doubles: adding a device whose id is already listed
    // gives no second row.
    explicit RackScreenDeviceDiscoveryEntry(const QUuid& id, QObject* parent = nullptr);
    ~RackScreenDeviceDiscoveryEntry() override;
    PELKO_ENTITY_CREATE(RackScreenDeviceDiscoveryEntry)

    PELKO_PLAIN_VALUE(QString, deviceName, DeviceName)
    PELKO_PLAIN_VALUE(QUuid, typeId, TypeId)
    PELKO_PLAIN_VALUE(QString, model, Model)
    PELKO_PLAIN_VALUE(QString, serialNumber, SerialNumber)
    PELKO_PLAIN_VALUE(bool, visible, Visible)
    PELKO_PLAIN_VALUE(bool, identificationActive, IdentificationActive)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void deviceNameChanged(const QString& deviceName);
    void typeIdChanged(const QUuid& typeId);
    void modelChanged(const QString& model);
    void serialNumberChanged(const QString& serialNumber);
    void visibleChanged(bool visible);
    void identificationActiveChanged(bool identificationActive);
    void serverValueDelayTimeout();

private:
    using Self = RackScreenDeviceDiscoveryEntry;
    PlainValue<Self, QString> m_deviceName{this, &Self::deviceNameChanged};
    // Identifies the kind of device and is not the device's own id, which is the entity's uuid.
    PlainValue<Self, QUuid> m_typeId{this, &Self::typeIdChanged};
    PlainValue<Self, QString> m_model{this, &Self::modelChanged};
    PlainValue<Self, QString> m_serialNumber{this, &Self::serialNumberChanged};
    // Does not filter the list model: with three rows and one entry not visible, count stays 3,
    // and the delegate has to hide that row itself.
    PlainValue<Self, bool> m_visible{this, &Self::visibleChanged};
    PlainValue<Self, bool> m_identificationActive{this, &Self::identificationActiveChanged};
};

// A named class is needed because Qt's moc does not support Q_OBJECT in class templates, so
// ProxyListModelOf cannot carry the macro itself.
class PELKO_CLIENT_EXPORT RackScreenDeviceDiscoveryEntryProxyListModel
    : public ProxyListModelOf<RackScreenDeviceDiscoveryEntry> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
