#pragma once
// QML engine for the control tests: the modules of the output folder on QML2_IMPORT_PATH,
// a theme published through QbThemeSelector as "theme", every QML warning recorded,
// and a real window to show items in and grab (needs a display: xcb under Xvfb).

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

namespace quibel::client::testing {

// The QML of a theme component's content, e.g. "QbTheme {}".
inline constexpr const char* kDefaultTheme = "QbTheme {}";

// Publishes the theme through a QbThemeSelector of engine; the selector stays with it.
// Returns the published theme (null when it could not be created).
QObject* publishTheme(QQmlEngine& engine, const QByteArray& theme = kDefaultTheme);

// The exit code of a Quick Test run: a run that saw QML warnings no test expected fails, whatever
// its tests said; the warnings go to standard error.
int failedOnWarnings(int failures, const QStringList& warnings);

// Collects the warnings an engine reports (binding errors, failed assignments ...).
class QmlWarnings : public QObject {
    Q_OBJECT
public:
    explicit QmlWarnings(QQmlEngine& engine);
    QStringList all() const { return m_warnings; }
    void clear() { m_warnings.clear(); }

private:
    QStringList m_warnings;
};

class QmlTestHost {
public:
    explicit QmlTestHost(const QByteArray& theme = kDefaultTheme);
    ~QmlTestHost();

    QQmlEngine& engine() { return *m_engine; }
    QObject* theme() const { return m_theme; }
    QStringList warnings() const { return m_warnings->all(); }
    void clearWarnings() { m_warnings->clear(); }

    // Creates an object from QML text with "import QtQuick 2.9" and
    // "import QuibelClient.Control 1.0" put before it; null and *error on failure.
    std::unique_ptr<QObject> create(const QByteArray& qml, QString* error = nullptr);

    // Shows item (top left) in a window of size; returns once the window is exposed.
    QQuickWindow& show(QQuickItem& item, const QSize& size);
    QQuickWindow& window() { return *m_window; }
    QImage grab();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QmlWarnings> m_warnings;
    std::unique_ptr<QQuickWindow> m_window;
    QObject* m_theme = nullptr;
};

} // namespace quibel::client::testing
