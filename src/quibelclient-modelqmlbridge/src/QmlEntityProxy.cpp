/*
 * Resolves an entity for QML and tells bindings when it may have changed. Uuid and alias are only
 * stored until componentComplete() has fetched the provider from the engine's root context; from
 * then on each new value, and each attach or detach of the uuid, goes through loadDataForId(). The
 * shared cache keeps the shown entity alive until a reload or a new provider clears it.
 */
#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

namespace quibel::client {

namespace {
const char* const kProviderProperty = "QUIBEL_ENTITYPROVIDER";
}

QmlEntityProxy::QmlEntityProxy(QObject* parent)
    : QObject(parent)
{
}

QmlEntityProxy::~QmlEntityProxy() = default;

void QmlEntityProxy::registerEntityProvider(QQmlContext* context, EntityProvider* provider)
{
    if (!context) {
        qWarning("registerEntityProvider without a QML context: ignored");
        return;
    }
    context->setContextProperty(kProviderProperty, QVariant::fromValue<EntityProvider*>(provider));
}

QString QmlEntityProxy::entityId() const
{
    return m_id.toString();
}

void QmlEntityProxy::entityId(const QString& id)
{
    const QUuid parsed(id);
    // Compares parsed values: another spelling of the same uuid changes nothing, and text that is
    // no uuid counts as the null uuid.
    if (parsed == m_id)
        return;
    m_id = parsed;
    Q_EMIT entityIdChanged(m_id.toString());
    if (m_completed)
        loadDataForId();
}

QString QmlEntityProxy::entityAlias() const
{
    return m_alias;
}

void QmlEntityProxy::entityAlias(const QString& alias)
{
    if (alias == m_alias)
        return;
    m_alias = alias;
    Q_EMIT entityAliasChanged(m_alias);
    if (m_completed)
        loadDataForId();
}

QObject* QmlEntityProxy::data()
{
    if (m_proxy.isNull())
        return nullptr;
    return m_proxy.entity().data();
}

bool QmlEntityProxy::loaded()
{
    return !m_proxy.isNull();
}

void QmlEntityProxy::classBegin() {}

void QmlEntityProxy::componentComplete()
{
    m_completed = true;
    EntityProvider* provider = nullptr;
    // An object made outside QML has no engine and goes on without a provider.
    if (QQmlEngine* engine = qmlEngine(this)) {
        const QVariant value = engine->rootContext()->contextProperty(kProviderProperty);
        if (QObject* object = value.value<QObject*>())
            provider = qobject_cast<EntityProvider*>(object);
    }
    m_proxy.setProvider(provider);
    if (provider) {
        connect(provider, &EntityProvider::entityAttached, this, &QmlEntityProxy::onEntityEvent);
        connect(provider, &EntityProvider::entityDetached, this, &QmlEntityProxy::onEntityEvent);
    }
    loadDataForId();
}

void QmlEntityProxy::onEntityEvent(const EntityId& id)
{
    if (id == m_id)
        loadDataForId();
}

void QmlEntityProxy::loadDataForId()
{
    if (!m_completed)
        return;
    // The uuid wins over the alias. Either call empties the cache, which lets go of an entity just
    // detached.
    if (!m_id.isNull())
        m_proxy.setId(m_id);
    else if (!m_alias.isEmpty())
        m_proxy.setAlias(m_alias);
    Q_EMIT dataChanged(data());
    Q_EMIT loadedChanged(loaded());
}

} // namespace quibel::client
