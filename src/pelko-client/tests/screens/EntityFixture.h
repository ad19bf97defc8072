#pragma once
// "entities" of the screen tests: makes block view entities, the screens' states, their tabs,
// rack slots, amplifier types, found devices and supervision details in the fixture's entity
// context, writes their members by QML name (values the server reports, ids it confirms),
// fires refresh and removes them again.

#include <quibelclient-model/EntityContext.h>

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace pelko::client::testing {

class EntityFixture : public QObject {
    Q_OBJECT
public:
    EntityFixture(QQmlEngine& engine, quibel::client::EntityContext& context);
    ~EntityFixture() override;

    // A new entity of that class ("Equalizer", "EqualizerFilter", "PeakLimiter",
    // "XOverFilter", "Delay", "SupervisionAmplifierDetail", "SupervisionAmplifierChannelDetail",
    // "VU", "RelativeFader") with the given members set; its id in braces form, "" on an
    // unknown class.
    Q_INVOKABLE QString create(const QString& className, const QVariantMap& members = {});
    // An equaliser listing one new filter per map, in order; the equaliser's id.
    Q_INVOKABLE QString equalizer(const QVariantList& filters, const QVariantMap& members = {});
    // Appends one new filter per map to an equaliser ("index" defaults to the position + 1);
    // the new filters' ids.
    Q_INVOKABLE QStringList addFilters(const QString& equalizerId, const QVariantList& filters);
    // The ids of an equaliser's filters, in list order.
    Q_INVOKABLE QStringList filterIds(const QString& equalizerId) const;
    // "ConfigGroupScreenState", "ConfigGroupPeqScreenState", "ControlGroupScreenState",
    // "OperateScreenState", "OperatePeqScreenState", "AmplifierScreenState" or
    // "RackScreenState", attached under its alias with its owned blocks; a second call
    // replaces it. Its id.
    Q_INVOKABLE QString screenState(const QString& className, const QVariantMap& members = {});
    // The id of an entity's owned child by its property name ("speakerSettingPeq").
    Q_INVOKABLE QString child(const QString& id, const QString& name) const;
    // One ConfigGroupTab or ControlGroupTab per map in that group screen state's tabs.
    Q_INVOKABLE QStringList tabs(const QString& screenStateId, const QVariantList& members);
    // One AmplifierRackSlot per map listed in the ApplicationState ("index" defaults to the
    // position + 1); the slots' ids.
    Q_INVOKABLE QStringList rackSlots(const QVariantList& members);
    // One OperateScreenGroup or OperateScreenSystemPreset per map in the operate screen
    // state's "operateScreenGroups" or "operateScreenSystemPresets"; the new rows' ids.
    Q_INVOKABLE QStringList operateRows(const QString& screenStateId, const QString& list,
                                        const QVariantList& members);
    // An AmplifierType of that model listed in the ApplicationState; its id.
    Q_INVOKABLE QString amplifierType(const QString& model);
    // A RackScreenDeviceDiscoveryEntry listed in the attached RackScreenState; its id.
    Q_INVOKABLE QString foundDevice(const QVariantMap& members);
    // Writes one member; an unknown id or name warns and gives false.
    Q_INVOKABLE bool set(const QString& id, const QString& name, const QVariant& value);
    // Emits refresh() of the entity at once.
    Q_INVOKABLE void refresh(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void removeAll();

private:
    QString attachNew(const QSharedPointer<quibel::client::Entity>& entity, const QVariantMap& members);
    // One new T per map ("index" defaults to the position + 1), each handed to list; the ids.
    template <typename T, typename List>
    QStringList listNew(const QVariantList& members, List list);

    quibel::client::EntityContext& m_context;
    QList<QUuid> m_made;
    QStringList m_aliases;
};

} // namespace pelko::client::testing
