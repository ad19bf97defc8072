/*
 * Zooms and pans the visible window of a Bode plot by changing its axis limits. Zoom steps shift
 * the y limits by addition and the x limits by multiplication, since equal ratios are equal
 * distances on a logarithmic axis. A pan starts with a press that records the mouse position and
 * the x window; later moves are calculated from that record, so the press must come first. Results
 * are clamped and then go through the setters, whose signals announce the new limits.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplot.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotEnums.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>

#include <quibelcommon-math/Conversions.h>

#include <QDebug>

#include <cmath>
#include <exception>

namespace quibel::client {

QbBodeplot::QbBodeplot(QQuickItem* parent) : QQuickItem(parent) {}

// Stores before emitting, so a slot that reads the property back gets the new value. The setters
// do not check ranges; the zoom and pan code clamps before calling them.
#define QB_SETTER(setter, Type, member, signal)                                                                 \
    void QbBodeplot::setter(Type v)                                                                             \
    {                                                                                                           \
        if (assignIfChanged(member, v))                                                                         \
            emit signal(v);                                                                                     \
    }
QB_SETTER(setYMaximum, double, yMaximum_, yMaximumChanged)
QB_SETTER(setYMinimum, double, yMinimum_, yMinimumChanged)
QB_SETTER(setXMinimum, double, xMinimum_, xMinimumChanged)
QB_SETTER(setXMaximum, double, xMaximum_, xMaximumChanged)
QB_SETTER(setXIncrement, double, xIncrement_, xIncrementChanged)
QB_SETTER(setYIncrement, double, yIncrement_, yIncrementChanged)
QB_SETTER(setZoomAreaWidth, double, zoomAreaWidth_, zoomAreaWidthChanged)
QB_SETTER(setEnableZooming, bool, enableZooming_, enableZoomingChanged)
QB_SETTER(setXAxisScale, int, xAxisScale_, xAxisScaleChanged)
QB_SETTER(setYAxisScale, int, yAxisScale_, yAxisScaleChanged)
#undef QB_SETTER

namespace {
double clamp(double v, double low, double high)
{
    // With low above high the result is high: v = 5, low = 10, high = 3 gives max 10, then min 3.
    return std::min(std::max(v, low), high);
}
} // namespace

double QbBodeplot::clampX(double v) const
{
    return clamp(v, defaultXMinimum_, defaultXMaximum_);
}

// Both limits move by the same amount in opposite directions, so the middle of the range stays put
// until a clamp takes hold. With deltaY_ = 3, zooming in turns -15..15 into -12..12. The lower
// limit is clamped to the mirrored bounds, which assumes a range around 0 dB.
void QbBodeplot::zoomYAxis(int direction)
{
    if (!enableZooming_)
        return;
    double step = 0.0;
    if (direction == QbBodeplotZoomEnum::ZOOM_IN)
        step = -deltaY_;
    else if (direction == QbBodeplotZoomEnum::ZOOM_OUT)
        step = deltaY_;
    else
        return;
    setYMaximum(clamp(yMaximum_ + step, minYAxis_, maxYAxis_));
    setYMinimum(clamp(yMinimum_ - step, -maxYAxis_, -minYAxis_));
}

void QbBodeplot::zoomXAxis(int direction)
{
    if (!enableZooming_)
        return;
    if (direction == QbBodeplotZoomEnum::ZOOM_IN) {
        // The width is the one recorded at the last step, so the very first zoom-in only records it.
        if (logDistance_ > minLogDistance_) {
            // Within the bounds and with deltaX_ = 2, a window of 20..20000 becomes 40..10000.
            setXMaximum(clampX(xMaximum_ / deltaX_));
            setXMinimum(clampX(xMinimum_ * deltaX_));
        }
    } else if (direction == QbBodeplotZoomEnum::ZOOM_OUT) {
        setXMaximum(clampX(xMaximum_ * deltaX_));
        setXMinimum(clampX(xMinimum_ / deltaX_));
    } else {
        return;
    }
    logDistance_ = std::log10(xMaximum_) - std::log10(xMinimum_);
}

// Moves are measured from this snapshot rather than from the previous event, so rounding does not
// add up during a drag.
void QbBodeplot::onMousePressed(double mouseXPosition)
{
    pressX_ = mouseXPosition;
    pressXMinimum_ = xMinimum_;
    pressXMaximum_ = xMaximum_;
}

void QbBodeplot::onMousePositionChanged(double x)
{
    if (x < 0 || x > zoomAreaWidth_)
        return;
    // With the full default window showing there is nothing to pan to.
    if ((xMinimum_ == defaultXMinimum_ && xMaximum_ == defaultXMaximum_) || !enableZooming_)
        return;
    try {
        const double v = quibel::common::lin2log(std::fabs(x - pressX_), 0, zoomAreaWidth_, pressXMinimum_,
                                                 pressXMaximum_);
        // Example for a press at 100..1000 and v = 200. Dragging right gives 100 / (200 / 100) =
        // 50, and the maximum follows as 50 / 100 * 1000 = 500. Dragging left gives 200 and 2000.
        // If the maximum is already at its default, a left drag keeps the current minimum.
        double minimum = xMinimum_;
        if (x > pressX_)
            minimum = pressXMinimum_ / (v / pressXMinimum_);
        else if (xMaximum_ != defaultXMaximum_)
            minimum = v;
        // The minimum goes first because the next line derives the maximum from the clamped
        // result. At the lower bound this keeps the window's ratio.
        setXMinimum(clampX(minimum));
        setXMaximum(clampX(xMinimum_ / pressXMinimum_ * pressXMaximum_));
        // Exact comparison works here because clampX returns the bound itself when it limits a
        // value.
        if (xMinimum_ == defaultXMinimum_ || xMaximum_ == defaultXMaximum_) {
            // At an edge the drag starts afresh, so turning back moves the window at once.
            pressX_ = x;
            pressXMinimum_ = xMinimum_;
            pressXMaximum_ = xMaximum_;
        }
    } catch (const std::exception& e) {
        qDebug() << "QbBodeplot::onMousePositionChanged()" << e.what();
    }
}

} // namespace quibel::client
