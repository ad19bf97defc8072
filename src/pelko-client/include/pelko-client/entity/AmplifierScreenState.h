/*
 * Holds what the amplifier screen displays and offers it as read-only Qt properties. Each value
 * sits in a holder member that is built with its owner and with the change signal of its property,
 * and the macros in the public part supply the accessors. Two values are server ids with a
 * confirm-pending flag, one is a delayed value and the rest are plain. A proxy list model over the
 * same entity type closes the header.
 */
#pragma once
// The amplifier screen's state: which amplifier it shows, that amplifier's name, mode, type,
// serial number, firmware and preset, and the state of a firmware update of it.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

// A value needs four entries that agree: the property, the accessor macro, the change signal and
// the holder. For the firmware text these are the firmware property, PELKO_PLAIN_VALUE with
// firmware and Firmware, firmwareChanged and m_firmware. No property has a WRITE accessor, so QML
// can bind to the values but not assign them.
class PELKO_CLIENT_EXPORT AmplifierScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid amplifierServerId READ amplifierServerId NOTIFY amplifierServerIdChanged)
    Q_PROPERTY(bool isAmplifierServerIdConfirmPending READ isAmplifierServerIdConfirmPending NOTIFY amplifierServerIdChanged)
    Q_PROPERTY(bool showContent READ showContent NOTIFY showContentChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(bool bridged READ bridged NOTIFY bridgedChanged)
    Q_PROPERTY(QUuid typeId READ typeId NOTIFY typeIdChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(QString firmware READ firmware NOTIFY firmwareChanged)
    Q_PROPERTY(QString presetTitle READ presetTitle NOTIFY presetTitleChanged)
    Q_PROPERTY(QString presetSlot READ presetSlot NOTIFY presetSlotChanged)
    Q_PROPERTY(QUuid firmwareUpdateServerId READ firmwareUpdateServerId NOTIFY firmwareUpdateServerIdChanged)
    Q_PROPERTY(bool isFirmwareUpdateServerIdConfirmPending READ isFirmwareUpdateServerIdConfirmPending NOTIFY firmwareUpdateServerIdChanged)
    Q_PROPERTY(bool firmwareUpdatePossible READ firmwareUpdatePossible NOTIFY firmwareUpdatePossibleChanged)
    Q_PROPERTY(bool firmwareUpdateActive READ firmwareUpdateActive NOTIFY firmwareUpdateActiveChanged)
    Q_PROPERTY(QString firmwareUpdateMessage READ firmwareUpdateMessage NOTIFY firmwareUpdateMessageChanged)
    Q_PROPERTY(QString firmwareUpdateMessageLog READ firmwareUpdateMessageLog NOTIFY firmwareUpdateMessageLogChanged)
    Q_PROPERTY(QString firmwareDirectory READ firmwareDirectory NOTIFY firmwareDirectoryChanged)
public:
    static const QString ALIAS;
    // In milliseconds, so 2.5 seconds. It is handed to m_deviceName alone; the other holders take
    // no time.
    static constexpr int ServerValueDelayMs = 2500;

    // The holders are built before this constructor's body runs, so the body can already use them.
    explicit AmplifierScreenState(const QUuid& id, QObject* parent = nullptr);
    ~AmplifierScreenState() override;
    PELKO_ENTITY_CREATE(AmplifierScreenState)

    PELKO_SERVER_ID(amplifier, Amplifier)
    PELKO_PLAIN_VALUE(bool, showContent, ShowContent)
    PELKO_DELAYED_VALUE(QString, deviceName, DeviceName)
    PELKO_PLAIN_VALUE(bool, bridged, Bridged)
    PELKO_PLAIN_VALUE(QUuid, typeId, TypeId)
    PELKO_PLAIN_VALUE(QString, serialNumber, SerialNumber)
    PELKO_PLAIN_VALUE(QString, firmware, Firmware)
    PELKO_PLAIN_VALUE(QString, presetTitle, PresetTitle)
    PELKO_PLAIN_VALUE(QString, presetSlot, PresetSlot)
    PELKO_SERVER_ID(firmwareUpdate, FirmwareUpdate)
    PELKO_PLAIN_VALUE(bool, firmwareUpdatePossible, FirmwareUpdatePossible)
    PELKO_PLAIN_VALUE(bool, firmwareUpdateActive, FirmwareUpdateActive)
    PELKO_PLAIN_VALUE(QString, firmwareUpdateMessage, FirmwareUpdateMessage)
    PELKO_PLAIN_VALUE(QString, firmwareUpdateMessageLog, FirmwareUpdateMessageLog)
    PELKO_PLAIN_VALUE(QString, firmwareDirectory, FirmwareDirectory)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Keeps the amplifier selection and the firmware folder; clears the update id silently.
    virtual void reset();

Q_SIGNALS:
    // Also the NOTIFY signal of isAmplifierServerIdConfirmPending. The argument carries only the
    // id, so a listener that wants the flag has to read it from the entity.
    void amplifierServerIdChanged(const QUuid& amplifierServerId);
    void showContentChanged(bool showContent);
    void deviceNameChanged(const QString& deviceName);
    void bridgedChanged(bool bridged);
    void typeIdChanged(const QUuid& typeId);
    void serialNumberChanged(const QString& serialNumber);
    void firmwareChanged(const QString& firmware);
    void presetTitleChanged(const QString& presetTitle);
    void presetSlotChanged(const QString& presetSlot);
    // Stands for the update id and for its confirm-pending flag, in the same way as
    // amplifierServerIdChanged does for the amplifier.
    void firmwareUpdateServerIdChanged(const QUuid& firmwareUpdateServerId);
    void firmwareUpdatePossibleChanged(bool firmwareUpdatePossible);
    void firmwareUpdateActiveChanged(bool firmwareUpdateActive);
    void firmwareUpdateMessageChanged(const QString& firmwareUpdateMessage);
    void firmwareUpdateMessageLogChanged(const QString& firmwareUpdateMessageLog);
    void firmwareDirectoryChanged(const QString& firmwareDirectory);
    void serverValueDelayTimeout();

private:
    using Self = AmplifierScreenState;
    // The signal given here is what ties a holder to its property. m_presetTitle and m_presetSlot
    // both hold a QString, so swapping their two signals would still compile, and bindings would
    // then follow the wrong value.
    ServerId<Self> m_amplifierServerId{this, &Self::amplifierServerIdChanged};
    PlainValue<Self, bool> m_showContent{this, &Self::showContentChanged};
    DelayedValue<Self, QString> m_deviceName{this, &Self::deviceNameChanged, ServerValueDelayMs};
    PlainValue<Self, bool> m_bridged{this, &Self::bridgedChanged};
    PlainValue<Self, QUuid> m_typeId{this, &Self::typeIdChanged};
    PlainValue<Self, QString> m_serialNumber{this, &Self::serialNumberChanged};
    PlainValue<Self, QString> m_firmware{this, &Self::firmwareChanged};
    PlainValue<Self, QString> m_presetTitle{this, &Self::presetTitleChanged};
    PlainValue<Self, QString> m_presetSlot{this, &Self::presetSlotChanged};
    ServerId<Self> m_firmwareUpdateServerId{this, &Self::firmwareUpdateServerIdChanged};
    PlainValue<Self, bool> m_firmwareUpdatePossible{this, &Self::firmwareUpdatePossibleChanged};
    PlainValue<Self, bool> m_firmwareUpdateActive{this, &Self::firmwareUpdateActiveChanged};
    PlainValue<Self, QString> m_firmwareUpdateMessage{this, &Self::firmwareUpdateMessageChanged};
    PlainValue<Self, QString> m_firmwareUpdateMessageLog{this, &Self::firmwareUpdateMessageLogChanged};
    PlainValue<Self, QString> m_firmwareDirectory{this, &Self::firmwareDirectoryChanged};
};

// A class template cannot carry Q_OBJECT, so this plain class gives the model a meta-object of its
// own and takes over the template's constructors.
class PELKO_CLIENT_EXPORT AmplifierScreenStateProxyListModel : public ProxyListModelOf<AmplifierScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
