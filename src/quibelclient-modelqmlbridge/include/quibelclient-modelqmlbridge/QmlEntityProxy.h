#pragma once
// How a QML screen names one client entity (by uuid or alias) and binds to it.

#include <quibelclient-modelqmlbridge/quibelclient-modelqmlbridge_export.h>

#include <quibelclient-model/EntityContext.h>

#include <QQmlParserStatus>

class QQmlContext;

namespace quibel::client {

class QUIBELCLIENT_MODELQMLBRIDGE_EXPORT QmlEntityProxy : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString entityId READ entityId WRITE entityId NOTIFY entityIdChanged)
    Q_PROPERTY(QString entityAlias READ entityAlias WRITE entityAlias NOTIFY entityAliasChanged)
    Q_PROPERTY(QObject* data READ data NOTIFY dataChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    explicit QmlEntityProxy(QObject* parent = nullptr);
    ~QmlEntityProxy() override;

    // Publishes the provider to QML as the root-context property "QUIBEL_ENTITYPROVIDER"; without
    // a context it warns and does nothing.
    static void registerEntityProvider(QQmlContext* context, EntityProvider* provider);

    QString entityId() const;
    void entityId(const QString& id);
    QString entityAlias() const;
    void entityAlias(const QString& alias);
    QObject* data();
    bool loaded();

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void entityIdChanged(const QString& id);
    void entityAliasChanged(const QString& alias);
    void dataChanged(const QObject* data);
    void loadedChanged(bool loaded);

private:
    void loadDataForId();
    void onEntityEvent(const quibel::client::EntityId& id);

    QUuid m_id;
    QString m_alias;
    bool m_completed = false;
    EntityProxyContainer<Entity, QSharedPointer<Entity>> m_proxy;
};

} // namespace quibel::client

