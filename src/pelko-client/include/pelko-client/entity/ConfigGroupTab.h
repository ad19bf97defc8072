/*
 * Carries one tab's data as three plain values, each signalling only when a set really changes it.
 * The tab's uuid is set directly, with no request and confirm steps, and is separate from the
 * entity's own id.
 */
#pragma once
// One tab of the config-group screen: the group it opens, its position and its label.

#include <pelko-client/entity/ProxyListModel.h>

namespace pelko::client {

class PELKO_CLIENT_EXPORT ConfigGroupTab : public quibel::client::Entity {
    Q_OBJECT
    Q_PROPERTY(QUuid tabId READ tabId NOTIFY tabIdChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
public:
    explicit ConfigGroupTab(const QUuid& id, QObject* parent = nullptr);
    ~ConfigGroupTab() override;
    PELKO_ENTITY_CREATE(ConfigGroupTab)

    PELKO_PLAIN_VALUE(QUuid, tabId, TabId)
    PELKO_PLAIN_VALUE(int, index, Index)
    PELKO_PLAIN_VALUE(QString, label, Label)

    PELKO_NO_LISTS
    PELKO_NO_CHILDREN
    virtual void reset();

Q_SIGNALS:
    void tabIdChanged(const QUuid& tabId);
    void indexChanged(int index);
    void labelChanged(const QString& label);
    void serverValueDelayTimeout();

private:
    using Self = ConfigGroupTab;
    PlainValue<Self, QUuid> m_tabId{this, &Self::tabIdChanged};
    PlainValue<Self, int> m_index{this, &Self::indexChanged};
    PlainValue<Self, QString> m_label{this, &Self::labelChanged};
};

// A concrete class with its own Q_OBJECT, since moc cannot process templates;
// ConfigGroupScreenState needs this name for the type of its configGroupTabs property.
class PELKO_CLIENT_EXPORT ConfigGroupTabProxyListModel : public ProxyListModelOf<ConfigGroupTab> {
    Q_OBJECT
public:
    using ProxyListModelOf::ProxyListModelOf;
};

} // namespace pelko::client
