#pragma once
// The product client's main window as a test finds it: the shown window, its items by their
// identification key, and a real click on one.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace clientwindow {

// The arguments the launcher hands the client.
struct ClientArguments {
    std::string name = "vesk";
    std::vector<char*> argv{name.data(), nullptr};
    int argc = 1;
};

inline QQuickWindow* mainWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && window->isVisible())
            return quick;
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
{
    if (!item)
        return nullptr;
    if (match(item))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, match))
            return found;
    }
    return nullptr;
}

inline QQuickItem* byKey(QQuickItem* root, const QString& key)
{
    return findItem(root, [&](QQuickItem* i) { return i->isVisible() && i->property("test_key").toString() == key; });
}

inline void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace clientwindow
