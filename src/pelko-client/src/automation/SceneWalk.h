#pragma once
// Depth first through everything a scene holds, for the tools that look for items by their
// test keys: the object tree, the visual item tree, a window's root item with its overlay, and
// popup content, which lives outside its owner's item tree.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QVariant>

#include <functional>

namespace pelko::client::automation {

inline void walkScene(QObject* object, QSet<QObject*>& seen, const std::function<void(QObject*)>& visit)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    visit(object);
    for (QObject* child : object->children())
        walkScene(child, seen, visit);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems())
            walkScene(child, seen, visit);
    }
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        walkScene(window->contentItem(), seen, visit);
    for (const char* name : {"contentItem", "popupItem"}) {
        const QVariant content = object->property(name);
        if (content.isValid())
            walkScene(content.value<QObject*>(), seen, visit);
    }
}

} // namespace pelko::client::automation
