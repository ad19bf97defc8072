/*
 * Gathers what the operate screen shows in one entity that QML can read but not write, since no
 * property has a WRITE accessor. Scene code assigns the plain values, and each of them is built
 * with the signal that tells QML to read its property again. The active preset is a child entity
 * owned here, while the two lists are owned models whose rows only refer to entities by uuid.
 */
#pragma once
// The operate screen's state: how many group tiles are expected, whether tiles and presets
// show, the presets on the two GPI inputs, the active system preset, and the tile and
// preset-slot lists.

#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/OperateScreenSystemPreset.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT OperateScreenState : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(int expectedGroupCount READ expectedGroupCount NOTIFY expectedGroupCountChanged)
    Q_PROPERTY(bool showContent READ showContent NOTIFY showContentChanged)
    Q_PROPERTY(bool showPresets READ showPresets NOTIFY showPresetsChanged)
    Q_PROPERTY(QUuid gpi1PresetServerId READ gpi1PresetServerId NOTIFY gpi1PresetServerIdChanged)
    Q_PROPERTY(QUuid gpi2PresetServerId READ gpi2PresetServerId NOTIFY gpi2PresetServerIdChanged)
    Q_PROPERTY(pelko::client::OperateScreenSystemPreset* activeSystemPreset READ activeSystemPreset NOTIFY activeSystemPresetChanged)
    Q_PROPERTY(pelko::client::OperateScreenGroupProxyListModel* operateScreenGroups READ operateScreenGroups CONSTANT)
    Q_PROPERTY(pelko::client::OperateScreenSystemPresetProxyListModel* operateScreenSystemPresets READ operateScreenSystemPresets CONSTANT)
public:
    // Only declared here and built during static initialisation, so a static object in another
    // source file cannot rely on it being constructed yet.
    static const QString ALIAS;

    explicit OperateScreenState(const QUuid& id, QObject* parent = nullptr);
    ~OperateScreenState() override;
    PELKO_ENTITY_CREATE(OperateScreenState)

    PELKO_PLAIN_VALUE(int, expectedGroupCount, ExpectedGroupCount)
    PELKO_PLAIN_VALUE(bool, showContent, ShowContent)
    PELKO_PLAIN_VALUE(bool, showPresets, ShowPresets)
    // Plain values: the scene assigns them, nothing is requested.
    PELKO_PLAIN_VALUE(QUuid, gpi1PresetServerId, Gpi1PresetServerId)
    PELKO_PLAIN_VALUE(QUuid, gpi2PresetServerId, Gpi2PresetServerId)
    PELKO_OWNED_CHILD(OperateScreenSystemPreset, activeSystemPreset, ActiveSystemPreset)
    PELKO_OWNED_MODEL(OperateScreenGroupProxyListModel, operateScreenGroups)
    PELKO_OWNED_MODEL(OperateScreenSystemPresetProxyListModel, operateScreenSystemPresets)

    PELKO_NO_LISTS
    void attachChildren(quibel::client::EntityContext* context) override;
    // Declared with attachChildren as a pair, where entities without a child use
    // PELKO_NO_CHILDREN. The active preset is what makes the pair necessary here; the tiles and
    // slots are model rows, not children.
    void detachChildren(quibel::client::EntityContext* context) override;
    // Resets the active preset first; both models keep their rows.
    virtual void reset();

Q_SIGNALS:
    void expectedGroupCountChanged(int expectedGroupCount);
    void showContentChanged(bool showContent);
    void showPresetsChanged(bool showPresets);
    void gpi1PresetServerIdChanged(const QUuid& gpi1PresetServerId);
    void gpi2PresetServerIdChanged(const QUuid& gpi2PresetServerId);
    void activeSystemPresetChanged();
    void serverValueDelayTimeout();

private:
    using Self = OperateScreenState;
    // Independent of the tile model's count: with 8 expected and 5 rows added, three tiles are
    // still to come.
    PlainValue<Self, int> m_expectedGroupCount{this, &Self::expectedGroupCountChanged};
    PlainValue<Self, bool> m_showContent{this, &Self::showContentChanged};
    PlainValue<Self, bool> m_showPresets{this, &Self::showPresetsChanged};
    PlainValue<Self, QUuid> m_gpi1PresetServerId{this, &Self::gpi1PresetServerIdChanged};
    PlainValue<Self, QUuid> m_gpi2PresetServerId{this, &Self::gpi2PresetServerIdChanged};
    // Its signal carries no argument, so a receiver reads activeSystemPreset() again to get the
    // object.
    OwnedChild<Self, OperateScreenSystemPreset> m_activeSystemPreset{this, &Self::activeSystemPresetChanged};
    // Exposed as CONSTANT and built without a signal, so QML keeps the pointer it first read.
    // Changes must go through the model's rows, never through a replaced model.
    OwnedModel<OperateScreenGroupProxyListModel> m_operateScreenGroups{this};
    OwnedModel<OperateScreenSystemPresetProxyListModel> m_operateScreenSystemPresets{this};
};

class PELKO_CLIENT_EXPORT OperateScreenStateProxyListModel : public ProxyListModelOf<OperateScreenState> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
