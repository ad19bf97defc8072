/*
 * Holds what the client knows of one rack position as an observable entity that handlers fill and
 * QML reads. Each value runs through the same chain: a field bound to its change signal, an
 * accessor made by PELKO_PLAIN_VALUE, and a Q_PROPERTY that names both. The properties have no
 * WRITE part, so QML cannot assign them, and a user's change has to go through an action handler.
 * Amplifiers, channels and supervision details are referred to by id only. The list model at the
 * end carries slots to the views.
 */
#pragma once
// One of the eight positions of the amplifier rack: whether and which amplifier occupies
// it, and the amplifier and channel facts the rack, supervision and group screens show.

#include <pelko-client/entity/Enums.h>
#include <pelko-client/entity/ProxyListModel.h>

#include <array>

namespace pelko::client {

// A value is declared in four places that must agree: the Q_PROPERTY, the PELKO_PLAIN_VALUE line,
// the signal and the bound field. When adding one, also decide whether reset() has to clear it, or
// the next amplifier in the slot starts with the old one's value.
class PELKO_CLIENT_EXPORT AmplifierRackSlot : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(pelko::client::AmplifierRackSlotState::Type state READ state NOTIFY stateChanged)
    Q_PROPERTY(QUuid amplifierId READ amplifierId NOTIFY amplifierIdChanged)
    Q_PROPERTY(QUuid typeId READ typeId NOTIFY typeIdChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(bool discovered READ discovered NOTIFY discoveredChanged)
    Q_PROPERTY(bool standby READ standby NOTIFY standbyChanged)
    Q_PROPERTY(bool identificationActive READ identificationActive NOTIFY identificationActiveChanged)
    Q_PROPERTY(bool bridged READ bridged NOTIFY bridgedChanged)
    Q_PROPERTY(QString serialnumber READ serialnumber NOTIFY serialnumberChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool lost READ lost NOTIFY lostChanged)
    Q_PROPERTY(QUuid channelAId READ channelAId NOTIFY channelAIdChanged)
    Q_PROPERTY(QUuid channelBId READ channelBId NOTIFY channelBIdChanged)
    Q_PROPERTY(QString channelAAcronym READ channelAAcronym NOTIFY channelAAcronymChanged)
    Q_PROPERTY(QString channelBAcronym READ channelBAcronym NOTIFY channelBAcronymChanged)
    Q_PROPERTY(pelko::client::AmplifierRackSlotChannelGroupState::Type channelAGroupState READ channelAGroupState NOTIFY channelAGroupStateChanged)
    Q_PROPERTY(pelko::client::AmplifierRackSlotChannelGroupState::Type channelBGroupState READ channelBGroupState NOTIFY channelBGroupStateChanged)
    Q_PROPERTY(bool channelAErrorFlag READ channelAErrorFlag NOTIFY channelAErrorFlagChanged)
    Q_PROPERTY(bool channelBErrorFlag READ channelBErrorFlag NOTIFY channelBErrorFlagChanged)
    Q_PROPERTY(QUuid supervisionDetailsId READ supervisionDetailsId NOTIFY supervisionDetailsIdChanged)
    Q_PROPERTY(QUuid supervisionChannelADetailsId READ supervisionChannelADetailsId NOTIFY supervisionChannelADetailsIdChanged)
    Q_PROPERTY(QUuid supervisionChannelBDetailsId READ supervisionChannelBDetailsId NOTIFY supervisionChannelBDetailsIdChanged)
public:
    // Sizes the array of fixed ids, so both change together: an initialiser list left too short
    // still compiles and fills the rest with null ids, which several slots would then share. Slot
    // indexes start at 1 and array positions at 0, so slot 1 has element 0 and slot 8 element 7.
    static constexpr int SlotCount = 8;
    // The slots' fixed ids, in the order of their indexes 1 to 8.
    static const std::array<QUuid, SlotCount>& fixedIds();

    // Leave parent null for a slot held by a QSharedPointer: a QObject parent deletes its children
    // too, and the slot would be destroyed twice.
    explicit AmplifierRackSlot(const QUuid& id, QObject* parent = nullptr);
    ~AmplifierRackSlot() override;
    // The get-or-create templates of BaseActionHandler build entities through T::create and hold
    // the result in a QSharedPointer. Asking there with a fixed id finds the slot already attached
    // instead of making a second one.
    PELKO_ENTITY_CREATE(AmplifierRackSlot)

    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_PLAIN_VALUE(AmplifierRackSlotState::Type, state, State)
    PELKO_PLAIN_VALUE(QUuid, amplifierId, AmplifierId)
    PELKO_PLAIN_VALUE(QUuid, typeId, TypeId)
    PELKO_PLAIN_VALUE(QString, deviceName, DeviceName)
    PELKO_PLAIN_VALUE(bool, discovered, Discovered)
    PELKO_PLAIN_VALUE(bool, standby, Standby)
    PELKO_PLAIN_VALUE(bool, identificationActive, IdentificationActive)
    PELKO_PLAIN_VALUE(bool, bridged, Bridged)
    PELKO_PLAIN_VALUE(QString, serialnumber, Serialnumber)
    PELKO_PLAIN_VALUE(bool, online, Online)
    // The project is online and this device's driver is not.
    PELKO_PLAIN_VALUE(bool, lost, Lost)
    PELKO_PLAIN_VALUE(QUuid, channelAId, ChannelAId)
    PELKO_PLAIN_VALUE(QUuid, channelBId, ChannelBId)
    PELKO_PLAIN_VALUE(QString, channelAAcronym, ChannelAAcronym)
    PELKO_PLAIN_VALUE(QString, channelBAcronym, ChannelBAcronym)
    PELKO_PLAIN_VALUE(AmplifierRackSlotChannelGroupState::Type, channelAGroupState, ChannelAGroupState)
    PELKO_PLAIN_VALUE(AmplifierRackSlotChannelGroupState::Type, channelBGroupState, ChannelBGroupState)
    PELKO_PLAIN_VALUE(bool, channelAErrorFlag, ChannelAErrorFlag)
    PELKO_PLAIN_VALUE(bool, channelBErrorFlag, ChannelBErrorFlag)
    PELKO_PLAIN_VALUE(QUuid, supervisionDetailsId, SupervisionDetailsId)
    PELKO_PLAIN_VALUE(QUuid, supervisionChannelADetailsId, SupervisionChannelADetailsId)
    PELKO_PLAIN_VALUE(QUuid, supervisionChannelBDetailsId, SupervisionChannelBDetailsId)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    // Leaves state and both channel group states: whoever frees a slot sets state itself.
    virtual void reset();

Q_SIGNALS:
    // QML handlers can use a signal's parameter by its name, so renaming one can break a handler
    // even though the C++ still compiles.
    void indexChanged(int index);
    // The enumeration is spelled with its namespaces because moc records parameter types as text;
    // a shortened name would not match the fully qualified one in a string-based connection.
    void stateChanged(pelko::client::AmplifierRackSlotState::Type state);
    void amplifierIdChanged(const QUuid& amplifierId);
    void typeIdChanged(const QUuid& typeId);
    void deviceNameChanged(const QString& deviceName);
    void discoveredChanged(bool discovered);
    void standbyChanged(bool standby);
    void identificationActiveChanged(bool identificationActive);
    void bridgedChanged(bool bridged);
    void serialnumberChanged(const QString& serialnumber);
    void onlineChanged(bool online);
    void lostChanged(bool lost);
    void channelAIdChanged(const QUuid& channelAId);
    void channelBIdChanged(const QUuid& channelBId);
    void channelAAcronymChanged(const QString& channelAAcronym);
    void channelBAcronymChanged(const QString& channelBAcronym);
    void channelAGroupStateChanged(pelko::client::AmplifierRackSlotChannelGroupState::Type channelAGroupState);
    void channelBGroupStateChanged(pelko::client::AmplifierRackSlotChannelGroupState::Type channelBGroupState);
    void channelAErrorFlagChanged(bool channelAErrorFlag);
    void channelBErrorFlagChanged(bool channelBErrorFlag);
    void supervisionDetailsIdChanged(const QUuid& supervisionDetailsId);
    void supervisionChannelADetailsIdChanged(const QUuid& supervisionChannelADetailsId);
    void supervisionChannelBDetailsIdChanged(const QUuid& supervisionChannelBDetailsId);
    // Unlike the signals above, it carries no value and is no property's NOTIFY signal.
    void serverValueDelayTimeout();

private:
    using Self = AmplifierRackSlot;
    // Each field is tied to this object and to one signal. Two signals with the same parameter
    // type can be swapped without a compile error: m_channelAId bound to channelBIdChanged would
    // build, yet bindings to channelAId would go stale.
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    PlainValue<Self, AmplifierRackSlotState::Type> m_state{this, &Self::stateChanged};
    PlainValue<Self, QUuid> m_amplifierId{this, &Self::amplifierIdChanged};
    PlainValue<Self, QUuid> m_typeId{this, &Self::typeIdChanged};
    PlainValue<Self, QString> m_deviceName{this, &Self::deviceNameChanged};
    PlainValue<Self, bool> m_discovered{this, &Self::discoveredChanged};
    PlainValue<Self, bool> m_standby{this, &Self::standbyChanged};
    PlainValue<Self, bool> m_identificationActive{this, &Self::identificationActiveChanged};
    PlainValue<Self, bool> m_bridged{this, &Self::bridgedChanged};
    // Discovery entries are matched to slots by this text, exactly: "A1" and "a1" are different
    // devices. A serial number left in a freed slot would keep that device hidden from the
    // discovery list.
    PlainValue<Self, QString> m_serialnumber{this, &Self::serialnumberChanged};
    PlainValue<Self, bool> m_online{this, &Self::onlineChanged};
    // Not simply the opposite of online: with the project offline both are false, and only once
    // the project is online does a device that is not become lost. It therefore has to be worked
    // out again when either side changes.
    PlainValue<Self, bool> m_lost{this, &Self::lostChanged};
    PlainValue<Self, QUuid> m_channelAId{this, &Self::channelAIdChanged};
    PlainValue<Self, QUuid> m_channelBId{this, &Self::channelBIdChanged};
    PlainValue<Self, QString> m_channelAAcronym{this, &Self::channelAAcronymChanged};
    PlainValue<Self, QString> m_channelBAcronym{this, &Self::channelBAcronymChanged};
    // As reset() leaves the two group states alone, they outlast the amplifier they were set for
    // until a handler writes them again.
    PlainValue<Self, AmplifierRackSlotChannelGroupState::Type> m_channelAGroupState{this, &Self::channelAGroupStateChanged};
    PlainValue<Self, AmplifierRackSlotChannelGroupState::Type> m_channelBGroupState{this, &Self::channelBGroupStateChanged};
    PlainValue<Self, bool> m_channelAErrorFlag{this, &Self::channelAErrorFlagChanged};
    PlainValue<Self, bool> m_channelBErrorFlag{this, &Self::channelBErrorFlagChanged};
    // These three are ids, not pointers: they keep no detail entity alive, so look the entity up
    // and allow for its absence.
    PlainValue<Self, QUuid> m_supervisionDetailsId{this, &Self::supervisionDetailsIdChanged};
    PlainValue<Self, QUuid> m_supervisionChannelADetailsId{this, &Self::supervisionChannelADetailsIdChanged};
    PlainValue<Self, QUuid> m_supervisionChannelBDetailsId{this, &Self::supervisionChannelBDetailsIdChanged};
};

// moc does not accept Q_OBJECT in a class template, so this concrete subclass gives the slot model
// its own meta-object; the constructors are inherited unchanged.
class PELKO_CLIENT_EXPORT AmplifierRackSlotProxyListModel : public ProxyListModelOf<AmplifierRackSlot> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
