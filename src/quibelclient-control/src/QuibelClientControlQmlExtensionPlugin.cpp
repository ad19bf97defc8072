#include "QuibelClientControlQmlExtensionPlugin.h"

#include <quibelclient-control/ControlImageProvider.h>
#include <quibelclient-control/ControlTypes.h>

#include <QQmlEngine>

static void initControlResources()
{
    // Documents and fonts; outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(quibelclient_control);
}

QuibelClientControlQmlExtensionPlugin::QuibelClientControlQmlExtensionPlugin(QObject* parent)
    : QQmlExtensionPlugin(parent)
{
}

void QuibelClientControlQmlExtensionPlugin::registerTypes(const char* uri)
{
    initControlResources();
    quibel::client::registerControlTypes(uri);
}

void QuibelClientControlQmlExtensionPlugin::initializeEngine(QQmlEngine* engine, const char*)
{
    engine->addImageProvider(QStringLiteral("quibel"), new quibel::client::ControlImageProvider(baseUrl()));
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImportPath(QStringLiteral("qrc:/qml/"));
}
