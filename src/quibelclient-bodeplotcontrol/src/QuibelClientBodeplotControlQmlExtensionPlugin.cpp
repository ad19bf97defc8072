/*
 * Makes the native classes, QML documents and enumeration holders of the control known to the QML
 * engine under version 1.0. One table lists them, and registerTypes() walks it after loading the
 * resources, choosing the kind of registration by whether an entry names a document.
 * initializeEngine() then lets imports be found inside the resources.
 */
#include "QuibelClientBodeplotControlQmlExtensionPlugin.h"

#include <quibelclient-bodeplotcontrol/QbBodeplot.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotAxisGrid.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotEnums.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>
#include <quibelclient-bodeplotcontrol/QbLimiterCurve.h>

#include <QQmlEngine>
#include <QUrl>

// Initialising explicitly keeps the resources available when the library is linked statically,
// where the linker may otherwise drop them.
static void initBodeplotResources()
{
    // Outside any namespace, as the resource macro requires.
    Q_INIT_RESOURCE(quibelclient_bodeplotcontrol);
}

namespace {

using namespace quibel::client;

// Exactly one of document and registerNative is set; registerTypes() tests the document and calls
// the function when there is none.
struct Registration {
    const char* name;
    // A document below qrc:/qml/, or null for a native class.
    const char* document;
    void (*registerNative)(const char* uri, const char* name);
};

// Each instance is a plain function with the same signature, so different classes fit into one
// table.
template <class T>
void native(const char* uri, const char* name)
{
    qmlRegisterType<T>(uri, 1, 0, name);
}

// QML can use the enumeration values of such a type but cannot create an object of it.
template <class T>
void uncreatable(const char* uri, const char* name)
{
    qmlRegisterUncreatableType<T>(uri, 1, 0, name, QString());
}

// The QML name may differ from the class: QbBodeplotTemplate stands for the class QbBodeplot,
// which leaves the plain name to the document built on it.
#define QB_NATIVE(name, cls) {#name, nullptr, &native<cls>}
// QB_DOC(QbBodeplotGrid, QbBodeplotGridStyle) gives the path
// "QbBodeplotGrid/QbBodeplotGridStyle.qml", so the file must be named exactly like the type.
#define QB_DOC(dir, name) {#name, #dir "/" #name ".qml", nullptr}
#define QB_ENUM(cls) {#cls, nullptr, &uncreatable<cls>}

// In the order the module lists them; the enumeration holders come last.
const Registration kRegistrations[] = {
    QB_NATIVE(QbBodeplotTemplate, QbBodeplot),
    QB_DOC(QbBodeplot, QbBodeplot),
    QB_NATIVE(QbBodeplotGridTemplate, QbBodeplotGrid),
    QB_DOC(QbBodeplotGrid, QbBodeplotGrid),
    QB_DOC(QbBodeplotGrid, QbBodeplotGridStyle),
    QB_NATIVE(QbBodeplotAxisTemplate, QbBodeplotAxis),
    QB_DOC(QbBodeplotAxis, QbBodeplotAxis),
    QB_DOC(QbBodeplotAxis, QbBodeplotAxisStyle),
    QB_NATIVE(QbBodeplotCurveTemplate, QbBodeplotCurve),
    QB_DOC(QbBodeplotCurve, QbBodeplotCurve),
    QB_DOC(QbBodeplotCurve, QbBodeplotCurveStyle),
    QB_DOC(QbBodeplotFilterPoint, QbBodeplotFilterPoint),
    QB_DOC(QbBodeplotFilterPoint, QbBodeplotFilterPointSelectedStyle),
    QB_DOC(QbBodeplotFilterPoint, QbBodeplotFilterPointErrorStyle),
    QB_DOC(QbBodeplotFilterPoint, QbBodeplotFilterPointStyle),
    QB_NATIVE(QbBodeplotCalculationItem, QbBodeplotCalculationItem),
    QB_NATIVE(QbBodeplotEqFilter, QbBodeplotEqFilter),
    QB_NATIVE(QbBodeplotXOverFilter, QbBodeplotXOverFilter),
    QB_NATIVE(QbLimiterCurveTemplate, QbLimiterCurve),
    QB_DOC(QbLimiterCurve, QbLimiterCurve),
    QB_DOC(QbLimiterCurve, QbLimiterCurveStyle),
    QB_DOC(QbLimiterCurve, QbLimiterFilterPoint),
    QB_DOC(QbLimiterCurve, QbLimiterFilterPointStyle),
    QB_ENUM(QbBodeplotEqTypeEnum),
    QB_ENUM(QbBodeplotXOverTypeEnum),
    QB_ENUM(QbBodeplotXOverCategoryEnum),
    QB_ENUM(QbBodeplotSlopeTypeEnum),
    QB_ENUM(QbBodeplotFIRTypeEnum),
    QB_ENUM(QbBodeplotDelayUnitEnum),
    QB_ENUM(QbBodeplotAxisScaleEnum),
    QB_ENUM(QbBodeplotZoomEnum),
};

#undef QB_NATIVE
#undef QB_DOC
#undef QB_ENUM

} // namespace

QuibelClientBodeplotControlQmlExtensionPlugin::QuibelClientBodeplotControlQmlExtensionPlugin(QObject* parent)
    : QQmlExtensionPlugin(parent)
{
}

void QuibelClientBodeplotControlQmlExtensionPlugin::registerTypes(const char* uri)
{
    // The documents must resolve before they are registered by URL.
    initBodeplotResources();
    // Lets the pointer travel in a QVariant and through queued signals.
    qRegisterMetaType<quibel::common::CalculationItem*>();
    for (const Registration& r : kRegistrations) {
        if (r.document)
            qmlRegisterType(QUrl(QStringLiteral("qrc:/qml/") + QLatin1String(r.document)), uri, 1, 0, r.name);
        else
            r.registerNative(uri, r.name);
    }
}

void QuibelClientBodeplotControlQmlExtensionPlugin::initializeEngine(QQmlEngine* engine, const char*)
{
    // A newly added path goes to the front of the list, so qrc:/qml/ is searched before qrc:/.
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImportPath(QStringLiteral("qrc:/qml/"));
}
