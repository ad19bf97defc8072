#include <quibelclient-control/ThemeSelector.h>

#include <QQmlContext>
#include <QQmlEngine>

namespace quibel::client {

ThemeSelector::ThemeSelector(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void ThemeSelector::setThemeComponent(QQmlComponent* component)
{
    m_themeComponent = component;
    // Nothing to publish: keep whatever theme the engine has.
    if (!component || !component->isReady())
        return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) {
        qWarning("QbThemeSelector: no QML engine, the theme is not published");
        return;
    }
    QObject* theme = component->create();
    if (theme) {
        // Earlier themes stay alive with the engine: bindings may still hold them.
        QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
        theme->setParent(engine);
    } else {
        qWarning("QbThemeSelector: the theme could not be created: %s", qPrintable(component->errorString()));
    }
    engine->rootContext()->setContextProperty(QStringLiteral("theme"), theme);
}

} // namespace quibel::client
