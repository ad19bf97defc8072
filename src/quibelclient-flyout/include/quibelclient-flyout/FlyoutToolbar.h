#pragma once
// The flyout toolbar: a column of items shown left of an anchor point, and the tags
// handed back with every item click.

#include <quibelclient-flyout/FlyoutToolbarItem.h>

#include <QList>
#include <QQmlListProperty>
#include <QVariant>

namespace quibel::client {

class QUIBELCLIENT_FLYOUT_EXPORT FlyoutToolbar : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal x READ x WRITE setX NOTIFY xChanged)
    Q_PROPERTY(qreal y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(QQmlListProperty<quibel::client::FlyoutToolbarItem> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QVariant tags READ tags WRITE setTags NOTIFY tagsChanged)
public:
    explicit FlyoutToolbar(QObject* parent = nullptr);
    ~FlyoutToolbar() override;

    qreal x() const { return m_x; }
    void setX(qreal x);
    qreal y() const { return m_y; }
    void setY(qreal y);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QVariant tags() const { return m_tags; }
    void setTags(const QVariant& tags);

    QQmlListProperty<FlyoutToolbarItem> items();
    // The toolbar does not own its items; one that is destroyed leaves the list.
    const QList<FlyoutToolbarItem*>& itemList() const { return m_items; }
    void appendItem(FlyoutToolbarItem* item);
    void clearItems();

Q_SIGNALS:
    void xChanged();
    void yChanged();
    void visibleChanged();
    void itemsChanged();
    void tagsChanged();

private:
    void removeItem(QObject* item);

    static void appendItem(QQmlListProperty<FlyoutToolbarItem>* list, FlyoutToolbarItem* item);
    static int itemCount(QQmlListProperty<FlyoutToolbarItem>* list);
    static FlyoutToolbarItem* itemAt(QQmlListProperty<FlyoutToolbarItem>* list, int index);
    static void clearItems(QQmlListProperty<FlyoutToolbarItem>* list);

    qreal m_x = 0;
    qreal m_y = 0;
    bool m_visible = true;
    QList<FlyoutToolbarItem*> m_items;
    QVariant m_tags;
};

} // namespace quibel::client
