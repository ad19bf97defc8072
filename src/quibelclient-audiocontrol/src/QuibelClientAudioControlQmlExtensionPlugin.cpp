#include "QuibelClientAudioControlQmlExtensionPlugin.h"

#include <QQmlEngine>
#include <QUrl>

static void initAudioControlResources()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(quibelclient_audiocontrol);
}

namespace {

// In registration order; each type lives in qrc:/qml/<name>/<name>.qml.
const char* const kTypes[] = {
    "QbMuteButton",
    "QbMuteAppBarStateButton",
    "QbPowerAppBarStateButton",
    "QbOnlineOfflineAppBarStateButton",
    "QbMuteWorkspaceItemOverlayButton",
};

} // namespace

QuibelClientAudioControlQmlExtensionPlugin::QuibelClientAudioControlQmlExtensionPlugin(QObject* parent)
    : QQmlExtensionPlugin(parent)
{
}

void QuibelClientAudioControlQmlExtensionPlugin::registerTypes(const char* uri)
{
    // The documents must resolve before they are registered by URL.
    initAudioControlResources();
    for (const char* name : kTypes) {
        const QString type = QLatin1String(name);
        qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/%1/%1.qml").arg(type)), uri, 1, 0, name);
    }
}

void QuibelClientAudioControlQmlExtensionPlugin::initializeEngine(QQmlEngine* engine, const char*)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImportPath(QStringLiteral("qrc:/qml/"));
}
