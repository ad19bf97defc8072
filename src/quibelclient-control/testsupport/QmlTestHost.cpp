/*
 * Turns QML text into live objects for tests, in an engine whose root context carries the theme,
 * and gathers the warnings that engine reports. The host connects its warning collector before it
 * publishes the theme, so errors raised while the theme is built are recorded too. Objects from
 * create belong to the caller, and show puts them in a window that is made on first use and then
 * reused by later calls and by grab. failedOnWarnings turns collected warnings into a failing exit
 * code.
 */
#include <quibelclient-control/QmlTestHost.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

namespace quibel::client::testing {

namespace {
const QByteArray kImports = "import QtQuick 2.9\nimport QuibelClient.Control 1.0\n";
}

// The "theme" context property is not set here: creating the selector has to set it, and the last
// line reads it back. The result is therefore null as well when the property is absent or holds no
// QObject.
QObject* publishTheme(QQmlEngine& engine, const QByteArray& theme)
{
    QQmlComponent component(&engine);
    component.setData(kImports + "QbThemeSelector { themeComponent: Component { " + theme + " } }",
                      QUrl(QStringLiteral("qrc:/test/ThemeHost.qml")));
    QObject* selector = component.create();
    if (!selector) {
        qWarning("publishTheme: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // Without a parent the selector would leak; with this one it is deleted along with the engine.
    selector->setParent(&engine);
    return engine.rootContext()->contextProperty(QStringLiteral("theme")).value<QObject*>();
}

QmlWarnings::QmlWarnings(QQmlEngine& engine)
{
    connect(&engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& w : warnings)
            m_warnings << w.toString();
    });
}

QmlTestHost::QmlTestHost(const QByteArray& theme)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_warnings(std::make_unique<QmlWarnings>(*m_engine))
{
    m_theme = publishTheme(*m_engine, theme);
}

QmlTestHost::~QmlTestHost()
{
    // Items shown in the window go before it, the window before the engine.
    m_window.reset();
}

std::unique_ptr<QObject> QmlTestHost::create(const QByteArray& qml, QString* error)
{
    QQmlComponent component(m_engine.get());
    component.setData(kImports + qml, QUrl(QStringLiteral("qrc:/test/Host.qml")));
    if (!component.isReady()) {
        if (error)
            *error = component.errorString();
        return nullptr;
    }
    std::unique_ptr<QObject> object(component.create());
    if (!object && error)
        *error = component.errorString();
    // The returned unique_ptr deletes the object, so the QML garbage collector must not do so as
    // well.
    if (object)
        QQmlEngine::setObjectOwnership(object.get(), QQmlEngine::CppOwnership);
    return object;
}

QQuickWindow& QmlTestHost::show(QQuickItem& item, const QSize& size)
{
    if (!m_window) {
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::black);
    }
    m_window->resize(size);
    // This sets the visual parent only; the caller still owns the item.
    item.setParentItem(m_window->contentItem());
    m_window->show();
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("QmlTestHost: the window was not exposed");
    // Keys go to the active window; without one only pointer input works.
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qWarning("QmlTestHost: the window did not become active");
    return *m_window;
}

QImage QmlTestHost::grab()
{
    // Before the first show there is no window, and the result is a null image.
    return m_window ? m_window->grabWindow() : QImage();
}

// Warnings raise a clean result to 1 but keep an existing count: 0 failures with two warnings
// gives 1, 3 failures with two warnings stays 3.
int failedOnWarnings(int failures, const QStringList& warnings)
{
    if (warnings.isEmpty())
        return failures;
    std::fprintf(stderr, "FAIL! %d QML warning(s) during the run:\n", int(warnings.size()));
    for (const QString& w : warnings)
        std::fprintf(stderr, "  %s\n", qPrintable(w));
    return failures == 0 ? 1 : failures;
}

} // namespace quibel::client::testing
