/*
 * Stores a toolbar's values and an ordered list of item pointers, which C++ fills through the
 * member functions and QML through a list property whose static callbacks forward to the same
 * toolbar. Each entry is watched through its destroyed signal, so an item leaves the list by
 * itself when it dies. The list owns none of its items.
 */
#include <quibelclient-flyout/FlyoutToolbar.h>

#include "Assign.h"

#include <algorithm>

namespace quibel::client {

using flyout::assign;

FlyoutToolbar::FlyoutToolbar(QObject* parent)
    : QObject(parent)
{
}

FlyoutToolbar::~FlyoutToolbar() = default;

void FlyoutToolbar::setX(qreal x) { assign(this, m_x, x, &FlyoutToolbar::xChanged); }
void FlyoutToolbar::setY(qreal y) { assign(this, m_y, y, &FlyoutToolbar::yChanged); }
void FlyoutToolbar::setVisible(bool visible) { assign(this, m_visible, visible, &FlyoutToolbar::visibleChanged); }
void FlyoutToolbar::setTags(const QVariant& tags) { assign(this, m_tags, tags, &FlyoutToolbar::tagsChanged); }

QQmlListProperty<FlyoutToolbarItem> FlyoutToolbar::items()
{
    // The toolbar travels as list->object, from which the static callbacks get it back. With
    // append, count, at and clear all given, QML can also replace the list: two new items in place
    // of an old list give one signal from the clear and one per append, three in all.
    return QQmlListProperty<FlyoutToolbarItem>(this, nullptr, &FlyoutToolbar::appendItem, &FlyoutToolbar::itemCount,
                                               &FlyoutToolbar::itemAt, &FlyoutToolbar::clearItems);
}

void FlyoutToolbar::appendItem(FlyoutToolbarItem* item)
{
    // A null entry would reach the delegates as an item without members.
    if (!item)
        return;
    m_items.append(item);
    connect(item, &QObject::destroyed, this, &FlyoutToolbar::removeItem);
    Q_EMIT itemsChanged();
}

void FlyoutToolbar::clearItems()
{
    if (m_items.isEmpty())
        return;
    // Done while the entries are still listed: a cleared item that dies later calls nothing here,
    // and one appended again has a single connection.
    for (FlyoutToolbarItem* item : qAsConst(m_items))
        disconnect(item, &QObject::destroyed, this, &FlyoutToolbar::removeItem);
    m_items.clear();
    Q_EMIT itemsChanged();
}

void FlyoutToolbar::removeItem(QObject* item)
{
    // Compared as a QObject: the item is no longer a FlyoutToolbarItem while it is destroyed.
    const auto before = m_items.size();
    // Takes out every entry for the item: [a, b, a] becomes [b] with one signal, and the call from
    // the second connection of a finds nothing and stays silent.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [item](FlyoutToolbarItem* entry) { return static_cast<QObject*>(entry) == item; }),
                  m_items.end());
    if (m_items.size() != before)
        Q_EMIT itemsChanged();
}

void FlyoutToolbar::appendItem(QQmlListProperty<FlyoutToolbarItem>* list, FlyoutToolbarItem* item)
{
    static_cast<FlyoutToolbar*>(list->object)->appendItem(item);
}

int FlyoutToolbar::itemCount(QQmlListProperty<FlyoutToolbarItem>* list)
{
    return static_cast<FlyoutToolbar*>(list->object)->m_items.size();
}

FlyoutToolbarItem* FlyoutToolbar::itemAt(QQmlListProperty<FlyoutToolbarItem>* list, int index)
{
    const auto& items = static_cast<FlyoutToolbar*>(list->object)->m_items;
    // An index outside the list, such as 2 of two items, gives null.
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void FlyoutToolbar::clearItems(QQmlListProperty<FlyoutToolbarItem>* list)
{
    static_cast<FlyoutToolbar*>(list->object)->clearItems();
}

} // namespace quibel::client
