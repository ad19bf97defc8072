#pragma once
// A vertical value scale: turns a range, a tick count and the item's height into
// tick objects (position and label) for its QML subtype to draw.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QQuickItem>

namespace quibel::client {

// One tick of an axis: its y in the axis and its label.
class QUIBELCLIENT_CONTROL_EXPORT QbAxisItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(double y READ y WRITE setY NOTIFY yChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
public:
    QbAxisItem(double y, const QString& label, QObject* parent = nullptr);

    double y() const { return m_y; }
    void setY(double y);
    QString label() const { return m_label; }
    void setLabel(const QString& label);

signals:
    void yChanged();
    void labelChanged();

private:
    double m_y;
    QString m_label;
};

class QUIBELCLIENT_CONTROL_EXPORT QbAxis : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int tickCount READ tickCount WRITE setTickCount NOTIFY tickCountChanged)
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue NOTIFY minValueChanged)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue NOTIFY maxValueChanged)
    Q_PROPERTY(QQmlListProperty<QObject> ticks READ ticksProperty NOTIFY ticksChanged)
public:
    explicit QbAxis(QQuickItem* parent = nullptr);

    // The stored doubles, truncated towards zero.
    int tickCount() const { return int(m_tickCount); }
    int minValue() const { return int(m_minValue); }
    int maxValue() const { return int(m_maxValue); }
    void setTickCount(int count);
    void setMinValue(int value);
    void setMaxValue(int value);

    QList<QbAxisItem*> ticks() const { return m_ticks; }
    // Read only, as plain objects: QML needs no type of its own for the ticks.
    QQmlListProperty<QObject> ticksProperty();

signals:
    void tickCountChanged();
    void minValueChanged();
    void maxValueChanged();
    void ticksChanged();

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    static double calculateStep(double min, double max, double count);
    void recalculate();

    double m_tickCount = -1;
    double m_minValue = 0;
    double m_maxValue = 1;
    QList<QbAxisItem*> m_ticks;
};

} // namespace quibel::client
