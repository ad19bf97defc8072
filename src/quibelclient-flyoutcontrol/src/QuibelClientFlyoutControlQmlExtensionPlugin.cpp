/*
 * Registers the flyout module's QML types from one table, each row naming a C++ class, a QML
 * document or a singleton document. registerTypes loads the resources and walks the table in
 * order; initializeEngine then adds the resource paths to the engine that imports the module. A
 * new type needs a row here and, for a document, its file in the resources.
 */
#include "QuibelClientFlyoutControlQmlExtensionPlugin.h"

#include <quibelclient-flyout/FlyoutToolbar.h>
#include <quibelclient-flyout/FlyoutToolbarItem.h>
#include <quibelclient-flyout/FlyoutWindow.h>

#include <QQmlEngine>
#include <QUrl>

static void initFlyoutControlResources()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(quibelclient_flyoutcontrol);
}

namespace {

using namespace quibel::client;

enum class Kind { Native, Document, Singleton };

struct Registration {
    Kind kind;
    const char* name;
    // Documents: the file below qrc:/qml/.
    const char* document;
    // Set for native rows alone, as document is for the other two; kind decides which one is used.
    void (*registerNative)(const char* uri, const char* name);
};

// Turns the template argument into a plain function, so that the table can hold each class as a
// pointer.
template <class T>
void native(const char* uri, const char* name)
{
    qmlRegisterType<T>(uri, 1, 0, name);
}

#define QB_NATIVE(name, cls) {Kind::Native, #name, nullptr, &native<cls>}
// The directory is given apart from the type because documents may share one:
// QB_DOC(QbFlyoutToolbarItem, QbFlyoutToolbarItemStyle) leads to
// qrc:/qml/QbFlyoutToolbarItem/QbFlyoutToolbarItemStyle.qml.
#define QB_DOC(dir, name) {Kind::Document, #name, #dir "/" #name ".qml", nullptr}
#define QB_SINGLETON(dir, name) {Kind::Singleton, #name, #dir "/" #name ".qml", nullptr}

// In the order the module lists them.
const Registration kRegistrations[] = {
    QB_NATIVE(QbFlyoutToolbarState, FlyoutToolbar),
    QB_NATIVE(QbFlyoutToolbarItemState, FlyoutToolbarItem),
    QB_NATIVE(QbFlyoutWindowState, FlyoutWindow),
    QB_DOC(QbFlyoutLayer, QbFlyoutLayer),
    QB_DOC(QbFlyoutToolbar, QbFlyoutToolbar),
    QB_DOC(QbFlyoutToolbarItem, QbFlyoutToolbarItem),
    QB_DOC(QbFlyoutToolbarItem, QbFlyoutToolbarItemStyle),
    QB_SINGLETON(QbFlyoutToolbarItem, QbFlyoutToolbarItemDefaultStyles),
    QB_DOC(QbFlyoutWindow, QbFlyoutWindow),
};

#undef QB_NATIVE
#undef QB_DOC
#undef QB_SINGLETON

} // namespace

QuibelClientFlyoutControlQmlExtensionPlugin::QuibelClientFlyoutControlQmlExtensionPlugin(QObject* parent)
    : QQmlExtensionPlugin(parent)
{
}

void QuibelClientFlyoutControlQmlExtensionPlugin::registerTypes(const char* uri)
{
    // The documents must resolve before they are registered by URL.
    initFlyoutControlResources();
    for (const Registration& r : kRegistrations) {
        // A native row has a null document; its URL is the bare prefix and goes unused.
        const QUrl url(QStringLiteral("qrc:/qml/") + QLatin1String(r.document ? r.document : ""));
        switch (r.kind) {
        case Kind::Native:
            r.registerNative(uri, r.name);
            break;
        case Kind::Document:
            qmlRegisterType(url, uri, 1, 0, r.name);
            break;
        case Kind::Singleton:
            qmlRegisterSingletonType(url, uri, 1, 0, r.name);
            break;
        }
    }
}

void QuibelClientFlyoutControlQmlExtensionPlugin::initializeEngine(QQmlEngine* engine, const char*)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImportPath(QStringLiteral("qrc:/qml/"));
}
