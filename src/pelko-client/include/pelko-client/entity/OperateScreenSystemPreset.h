/*
 * Holds the values one preset button displays, all of them plain, so code assigns them directly
 * and each has its own change signal. The same class serves two places: rows of the preset list,
 * and the single active preset owned by the operate screen's state. The index tells the two uses
 * apart, so one object cannot fill both at once.
 */
#pragma once
// One system-preset button of the operate screen: a slot of the preset row (index 0 to 49)
// or the active system preset (index -1).

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT OperateScreenSystemPreset : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid systemPresetServerId READ systemPresetServerId NOTIFY systemPresetServerIdChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(bool warning READ warning NOTIFY warningChanged)
    Q_PROPERTY(bool canRecall READ canRecall NOTIFY canRecallChanged)
public:
    explicit OperateScreenSystemPreset(const QUuid& id, QObject* parent = nullptr);
    ~OperateScreenSystemPreset() override;
    PELKO_ENTITY_CREATE(OperateScreenSystemPreset)

    // A plain value: the preset is bound by index, with no request to confirm.
    PELKO_PLAIN_VALUE(QUuid, systemPresetServerId, SystemPresetServerId)
    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_PLAIN_VALUE(QString, label, Label)
    PELKO_PLAIN_VALUE(QString, description, Description)
    PELKO_PLAIN_VALUE(bool, warning, Warning)
    PELKO_PLAIN_VALUE(bool, canRecall, CanRecall)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void systemPresetServerIdChanged(const QUuid& systemPresetServerId);
    void indexChanged(int index);
    void labelChanged(const QString& label);
    void descriptionChanged(const QString& description);
    void warningChanged(bool warning);
    void canRecallChanged(bool canRecall);
    void serverValueDelayTimeout();

private:
    using Self = OperateScreenSystemPreset;
    PlainValue<Self, QUuid> m_systemPresetServerId{this, &Self::systemPresetServerIdChanged};
    // The slot number, not the row in the list model. Rows are appended in the order they are
    // added, so slot 7 added first sits at row 0 until the model is sorted by index.
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
    PlainValue<Self, QString> m_description{this, &Self::descriptionChanged};
    PlainValue<Self, bool> m_warning{this, &Self::warningChanged};
    // Stored apart from the warning flag, and neither is derived from the other here; code that
    // changes both sends two signals.
    PlainValue<Self, bool> m_canRecall{this, &Self::canRecallChanged};
};

class PELKO_CLIENT_EXPORT OperateScreenSystemPresetProxyListModel : public ProxyListModelOf<OperateScreenSystemPreset> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
