#pragma once
// Clipped viewport onto one content item (the container item): dragged with the
// right mouse button, zoomed by the wheel about the point under the cursor.

#include <quibelclient-control/quibelclient-control_export.h>

#include <QPointF>
#include <QPointer>
#include <QQuickItem>

namespace quibel::client {

class QUIBELCLIENT_CONTROL_EXPORT WorkspaceBase : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* containerItem READ containerItem WRITE setContainerItem NOTIFY containerItemChanged)
    Q_PROPERTY(double zoomLevel READ zoomLevel NOTIFY zoomLevelChanged)
public:
    explicit WorkspaceBase(QQuickItem* parent = nullptr);

    QQuickItem* containerItem() const { return m_containerItem; }
    // Every write re-parents the item to the workspace and emits, also the same item
    // again; the previous one stays a child. A null write is stored and emitted.
    void setContainerItem(QQuickItem* item);
    double zoomLevel() const { return m_zoomLevel; }

signals:
    void containerItemChanged();
    void positionChanged(double positionX, double positionY);
    void zoomLevelChanged(double zoomLevel);

protected:
    // Without a container item none of these events is taken.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void zoomTo(double level, const QPointF& centre);

    QPointer<QQuickItem> m_containerItem;
    QPointF m_lastMousePosition;
    bool m_dragging = false;
    double m_zoomLevel = 1.0;
    const double m_minimumZoom = 0.1;
    const double m_maximumZoom = 1.0;
    const double m_zoomStep = 0.1;
};

} // namespace quibel::client
