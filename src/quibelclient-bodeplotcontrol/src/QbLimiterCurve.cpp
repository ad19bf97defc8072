/*
 * Draws a limiter's characteristic as a line that rises to the threshold and then runs flat, and
 * keeps a draggable handle on its knee. A change of the threshold, its limits, the bypass or the
 * visibility goes through onThresholdChanged(), which clamps the threshold, places the handle and
 * rebuilds the points. Changes of size or axis range rebuild only the points. updatePaintNode()
 * later copies those points into the scene graph. A drag takes the opposite way, from handle
 * position to threshold. Handle positions are fractions of the item, curve points are pixels.
 */
#include <quibelclient-bodeplotcontrol/QbLimiterCurve.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>

#include "StyleAccess.h"

#include <quibelcommon-math/Conversions.h>

#include <QDebug>
#include <QSGGeometryNode>

#include <cmath>
#include <exception>

namespace quibel::client {

using quibel::common::lin2log;
using quibel::common::log2lin;

QbLimiterCurve::QbLimiterCurve(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode().
    setFlag(ItemHasContents, true);
    // The braced list needs one common type, so a signal with other parameters has to be connected
    // on its own.
    for (auto signal : {&QbLimiterCurve::xMinimumChanged, &QbLimiterCurve::xMaximumChanged,
                        &QbLimiterCurve::yMinimumChanged, &QbLimiterCurve::yMaximumChanged})
        connect(this, signal, this, &QbLimiterCurve::onWidthOrHeightChanged);
    connect(this, &QQuickItem::widthChanged, this, &QbLimiterCurve::onWidthOrHeightChanged);
    connect(this, &QQuickItem::heightChanged, this, &QbLimiterCurve::onWidthOrHeightChanged);
    // Visibility and bypass leave the threshold alone but use its slot, because that ends in a
    // rebuild and a repaint.
    connect(this, &QbLimiterCurve::visibleChanged, this, &QbLimiterCurve::onThresholdChanged);
    connect(this, &QbLimiterCurve::bypassChanged, this, &QbLimiterCurve::onThresholdChanged);
    connect(this, &QbLimiterCurve::thresholdChanged, this, &QbLimiterCurve::onThresholdChanged);
    connect(this, &QbLimiterCurve::thresholdMinimumChanged, this, &QbLimiterCurve::onThresholdChanged);
    connect(this, &QbLimiterCurve::thresholdMaximumChanged, this, &QbLimiterCurve::onThresholdChanged);
}

#define QB_SETTER(setter, Type, member, signal)                                                                 \
    void QbLimiterCurve::setter(Type v)                                                                         \
    {                                                                                                           \
        if (assignIfChanged(member, v))                                                                         \
            emit signal(v);                                                                                     \
    }
QB_SETTER(setStyle, QObject*, style_, styleChanged)
QB_SETTER(setXMinimum, double, xMinimum_, xMinimumChanged)
QB_SETTER(setXMaximum, double, xMaximum_, xMaximumChanged)
QB_SETTER(setYMinimum, double, yMinimum_, yMinimumChanged)
QB_SETTER(setYMaximum, double, yMaximum_, yMaximumChanged)
QB_SETTER(setBypass, bool, bypass_, bypassChanged)
QB_SETTER(setThreshold, double, threshold_, thresholdChanged)
QB_SETTER(setCurveVisible, bool, visible_, visibleChanged)
QB_SETTER(setLabel, const QString&, label_, labelChanged)
QB_SETTER(setThresholdMinimum, double, thresholdMinimum_, thresholdMinimumChanged)
QB_SETTER(setThresholdMaximum, double, thresholdMaximum_, thresholdMaximumChanged)
#undef QB_SETTER

void QbLimiterCurve::setFilterPointPosition(const QPointF& v)
{
    // Positions are fractions of the item's size, so this lies far below a pixel.
    constexpr double kTolerance = 1e-12;
    if (std::fabs(v.x() - filterPointPosition_.x()) <= kTolerance &&
        std::fabs(v.y() - filterPointPosition_.y()) <= kTolerance)
        return;
    filterPointPosition_ = v;
    emit filterPointPositionChanged(v);
}

void QbLimiterCurve::componentComplete()
{
    QQuickItem::componentComplete();
    // Bindings equal to the initial values notify nothing; the first placement runs anyway.
    onThresholdChanged();
}

void QbLimiterCurve::onWidthOrHeightChanged()
{
    // Without an area the former points stay until the item gets a size.
    if (width() > 0 && height() > 0) {
        updateCurve();
        // The new line shows at once rather than with the next unrelated repaint.
        update();
    }
}

void QbLimiterCurve::onThresholdChanged()
{
    // Work is done on every second call. A single change counts to 1 and queues a call, which
    // counts to 2 and runs after the current event. With two changes in a row the second runs at
    // once, and the call queued by the first starts a new pair. While the counter stands at 1 a
    // call is pending, so the last change is still applied. The call is made by name, so a renamed
    // method needs the string changed too.
    if (++thresholdChangeRequests_ != 2) {
        QMetaObject::invokeMethod(this, "onThresholdChanged", Qt::QueuedConnection);
        return;
    }
    thresholdChangeRequests_ = 0;
    // Equal ends leave no range to place the threshold in.
    if (xMinimum_ == xMaximum_ || yMinimum_ == yMaximum_)
        return;
    // A threshold outside its limits is brought inside without a notification.
    threshold_ = std::max(threshold_, thresholdMinimum_);
    // The maximum is applied last and therefore wins if the limits cross: with a minimum of 10 and
    // a maximum of 5 the threshold becomes 5.
    threshold_ = std::min(threshold_, thresholdMaximum_);
    // A logarithmic scale has no place for zero or negative values.
    if (xMinimum_ <= 0 || yMinimum_ <= 0 || threshold_ <= 0)
        return;
    try {
        // The y range runs from 1 to 0 because item coordinates grow downwards: a threshold at
        // yMinimum_ sits at the bottom.
        setFilterPointPosition(QPointF(log2lin(threshold_, xMinimum_, xMaximum_, 0, 1),
                                       log2lin(threshold_, yMinimum_, yMaximum_, 1, 0)));
        // Kept for onUserMoveFilterPoint(), which holds the dragged handle between these two
        // positions.
        thresholdMinimumPosition_ = log2lin(thresholdMinimum_, xMinimum_, xMaximum_, 0, 1);
        thresholdMaximumPosition_ = log2lin(thresholdMaximum_, xMinimum_, xMaximum_, 0, 1);
    } catch (const std::exception& e) {
        qDebug() << "QbLimiterCurve::onThresholdChanged()" << e.what();
        // If the conversion fails, the handle goes to the lower left corner and may be dragged
        // over the full width.
        thresholdMinimumPosition_ = 0;
        thresholdMaximumPosition_ = 1;
        setFilterPointPosition(QPointF(0, 1));
    }
    updateCurve();
    update();
}

void QbLimiterCurve::updateCurve()
{
    // Cleared before the checks, so values that cannot be placed leave no points, and
    // updatePaintNode() then has nothing new to draw.
    curvePoints_.clear();
    // With bypass the knee moves up to the top of the y axis. With equal axis ranges and 200 by
    // 100 pixels the line is then (0,100), (200,0), (200,0): a plain diagonal without a flat part.
    const double knee = bypass_ ? yMaximum_ : threshold_;
    if (xMinimum_ <= 0 || yMinimum_ <= 0 || threshold_ <= 0)
        return;
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    curvePoints_.emplace_back(0, h);
    try {
        const QPointF k(log2lin(knee, xMinimum_, xMaximum_, 0, w), log2lin(knee, yMinimum_, yMaximum_, h, 0));
        curvePoints_.push_back(k);
        curvePoints_.emplace_back(w, k.y());
    } catch (const std::exception& e) {
        qDebug() << "QbLimiterCurve::updateCurve()" << e.what();
        curvePoints_.emplace_back(w / 2, h / 2);
        curvePoints_.emplace_back(w, h / 2);
    }
}

void QbLimiterCurve::onUserMoveFilterPoint(QPointF pt)
{
    // The handle stays on the diagonal between the positions of the two limits.
    const double x = std::min(std::max(pt.x(), thresholdMinimumPosition_), thresholdMaximumPosition_);
    // Only the x of the pointer counts, y follows from it. With limits at 0.2 and 0.8 a pointer at
    // x 0.9 gives x 0.8 and y max(0.1, 0.2) = 0.2, so the point is still on the diagonal.
    const double y = std::min(std::max(1 - pt.x(), 1 - thresholdMaximumPosition_), 1 - thresholdMinimumPosition_);
    setFilterPointPosition(QPointF(x, y));
    try {
        double threshold = lin2log(x, 0, 1, xMinimum_, xMaximum_);
        // Clamped again as a value, since rounding in the conversion can end just outside a limit.
        threshold = std::min(std::max(threshold, thresholdMinimum_), thresholdMaximum_);
        setThreshold(threshold);
    } catch (const std::exception& e) {
        qDebug() << "QbLimiterCurve::onUserMoveFilterPoint()" << e.what();
        setThreshold((xMinimum_ + xMaximum_) / 2);
    }
    // Sent for each move, even when the clamped threshold did not change, while thresholdChanged
    // reports only changes.
    emit userChangedThreshold(static_cast<float>(threshold_));
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the members can
// be read here without a lock.
QSGNode* QbLimiterCurve::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    if (static_cast<int>(width()) <= 0 || static_cast<int>(height()) <= 0 || curvePoints_.empty())
        return oldNode;
    // A hidden curve keeps its node with no vertices, so showing it again only needs new vertex
    // storage.
    const int count = visible_ ? static_cast<int>(curvePoints_.size()) : 0;
    auto* node = static_cast<QSGGeometryNode*>(oldNode);
    if (!node)
        node = style::flatNode(count, QSGGeometry::DrawLineStrip, 1.0f, QColor());
    else
        style::resizeGeometry(node, count);
    // Read from the style at each paint, which also replaces the width and colour given when the
    // node was created.
    node->geometry()->setLineWidth(style::real(style_, "curveLineWidth"));
    static_cast<QSGFlatColorMaterial*>(node->material())->setColor(style::color(style_, "curveColor"));
    node->markDirty(QSGNode::DirtyMaterial);
    QSGGeometry::Point2D* v = node->geometry()->vertexDataAsPoint2D();
    for (int i = 0; i < count; ++i)
        v[i].set(static_cast<float>(curvePoints_[static_cast<std::size_t>(i)].x()),
                 static_cast<float>(curvePoints_[static_cast<std::size_t>(i)].y()));
    // The scene graph does not notice writes through the vertex pointer, so the change has to be
    // announced.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace quibel::client
