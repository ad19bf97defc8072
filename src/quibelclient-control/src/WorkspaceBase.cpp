#include <quibelclient-control/WorkspaceBase.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace quibel::client {

WorkspaceBase::WorkspaceBase(QQuickItem* parent)
    : QQuickItem(parent)
{
    setClip(true);
    setAcceptedMouseButtons(Qt::RightButton);
}

void WorkspaceBase::setContainerItem(QQuickItem* item)
{
    m_containerItem = item;
    if (item) {
        item->setParent(this);
        item->setParentItem(this);
    }
    emit containerItemChanged();
}

void WorkspaceBase::mousePressEvent(QMouseEvent* event)
{
    if (!m_containerItem) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_lastMousePosition = event->localPos();
    event->accept();
}

void WorkspaceBase::mouseMoveEvent(QMouseEvent* event)
{
    // A drag that started exactly at the origin never moves (kept as the item always did).
    if (!m_containerItem || !m_dragging || m_lastMousePosition == QPointF(0, 0)) {
        event->ignore();
        return;
    }
    const QPointF pos = event->localPos();
    m_containerItem->setX(m_containerItem->x() - (m_lastMousePosition.x() - pos.x()));
    m_containerItem->setY(m_containerItem->y() - (m_lastMousePosition.y() - pos.y()));
    m_lastMousePosition = pos;
    event->accept();
}

void WorkspaceBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_containerItem)
        m_dragging = false;
    if (!m_containerItem || !m_dragging || m_lastMousePosition == QPointF(0, 0)) {
        event->ignore();
        return;
    }
    m_dragging = false;
    event->accept();
    emit positionChanged(m_containerItem->x(), m_containerItem->y());
}

void WorkspaceBase::wheelEvent(QWheelEvent* event)
{
    // Not taken in any case, so the items beneath see the wheel too.
    event->ignore();
    if (!m_containerItem)
        return;
    const double level = event->angleDelta().y() > 0 ? m_zoomLevel + m_zoomStep : m_zoomLevel - m_zoomStep;
    const QPointF pos = event->position();
    zoomTo(level, QPointF(int(pos.x()), int(pos.y())));
}

void WorkspaceBase::zoomTo(double level, const QPointF& centre)
{
    m_zoomLevel = std::min(m_maximumZoom, std::max(m_minimumZoom, level));
    QQuickItem* item = m_containerItem;
    const QRectF own(0, 0, item->width(), item->height());
    const QRectF before = item->mapRectToItem(this, own);
    item->setTransformOrigin(QQuickItem::TopLeft);
    item->setScale(m_zoomLevel);
    const QRectF after = item->mapRectToItem(this, own);
    // A container without area has no point under the cursor: dividing by its size
    // would move it to NaN, from where no drag brings it back.
    if (before.width() != 0 && before.height() != 0) {
        const double dx = (centre.x() - before.x()) / before.width() * after.width() + after.x() - centre.x();
        const double dy = (centre.y() - before.y()) / before.height() * after.height() + after.y() - centre.y();
        item->setPosition(item->position() - QPointF(dx, dy));
    }
    emit zoomLevelChanged(m_zoomLevel);
}

} // namespace quibel::client
