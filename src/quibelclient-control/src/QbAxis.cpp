#include <quibelclient-control/QbAxis.h>

#include <cmath>

namespace quibel::client {

QbAxisItem::QbAxisItem(double y, const QString& label, QObject* parent)
    : QObject(parent)
    , m_y(y)
    , m_label(label)
{
}

void QbAxisItem::setY(double y)
{
    if (y == m_y)
        return;
    m_y = y;
    emit yChanged();
}

void QbAxisItem::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit labelChanged();
}

QbAxis::QbAxis(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void QbAxis::setTickCount(int count)
{
    if (double(count) == m_tickCount)
        return;
    m_tickCount = count;
    emit tickCountChanged();
    recalculate();
}

void QbAxis::setMinValue(int value)
{
    if (double(value) == m_minValue)
        return;
    m_minValue = value;
    emit minValueChanged();
    recalculate();
}

void QbAxis::setMaxValue(int value)
{
    if (double(value) == m_maxValue)
        return;
    m_maxValue = value;
    emit maxValueChanged();
    recalculate();
}

QQmlListProperty<QObject> QbAxis::ticksProperty()
{
    return QQmlListProperty<QObject>(
        this, &m_ticks,
        [](QQmlListProperty<QObject>* p) { return static_cast<QList<QbAxisItem*>*>(p->data)->size(); },
        [](QQmlListProperty<QObject>* p, int i) -> QObject* { return static_cast<QList<QbAxisItem*>*>(p->data)->at(i); });
}

void QbAxis::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    recalculate();
}

double QbAxis::calculateStep(double min, double max, double count)
{
    const double range = max - min;
    const double raw = range / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = count / range * magnitude;
    if (ratio <= 0.35)
        return 10 * magnitude;
    if (ratio <= 0.75)
        return 5 * magnitude;
    if (ratio <= 1)
        return 2 * magnitude;
    return magnitude;
}

void QbAxis::recalculate()
{
    const double h = height();
    const double count = m_tickCount >= 0 ? m_tickCount : h / 10;
    const QList<QbAxisItem*> dropped = m_ticks;
    m_ticks.clear();
    // Without a positive range and height the step is undefined: no ticks then.
    if (m_maxValue > m_minValue && h > 0 && count > 0) {
        const double step = calculateStep(m_minValue, m_maxValue, count);
        if (std::isfinite(step) && step > 0) {
            const double first = std::ceil(m_minValue / step);
            const double scale = h / (m_maxValue - m_minValue);
            for (int i = 0; count > i; ++i) {
                // + 0.0 turns a negative zero into "0".
                const double value = (first + i) * step + 0.0;
                if (value > m_maxValue)
                    break;
                const double y = h - (value - m_minValue) * scale;
                m_ticks.append(new QbAxisItem(y, QString::number(value, 'g', 6), this));
            }
        }
    }
    emit ticksChanged();
    // Dropped ticks go once their users have seen the new list: a pure move
    // rebuilds the list, and keeping them all would grow with every move.
    for (QbAxisItem* tick : dropped)
        tick->deleteLater();
}

} // namespace quibel::client
