/*
 * Turns axis ranges into number labels and grid lines. The tick functions list the values, the
 * axis and grid classes map them to pixels, and the results are cached until the size or range
 * changes. Painting then uses the cached positions: the axis picks labels that do not collide and
 * draws them with QPainter, while the grid writes its lines into scene graph nodes. Vertical
 * positions run from the height down to 0, because item coordinates grow downwards while values
 * grow upwards.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotAxisGrid.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>

#include "StyleAccess.h"

#include <quibelcommon-math/Conversions.h>

#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSGGeometryNode>

#include <cmath>
#include <exception>

namespace quibel::client {

using quibel::common::lin2lin;
using quibel::common::log2lin;

namespace ticks {

namespace {
// A window of a million steps is a mistake, not a plot: it is cut short.
constexpr std::size_t kMaxTicks = 10000;
} // namespace

// Starts at a multiple of delta, truncated towards zero, and stops before the maximum. A range of
// -10..10 with delta 3 gives -9, -6, -3, 0, 3, 6, 9.
std::vector<double> linearAxis(double minimum, double maximum, double delta)
{
    std::vector<double> values;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(delta > 0))
        return values;
    // The count limit also ends the loop when delta is too small to change v in floating point.
    for (double v = std::trunc(minimum / delta) * delta; v < maximum && values.size() < kMaxTicks; v += delta)
        values.push_back(v);
    return values;
}

// Differs from linearAxis in leaving out a value equal to the minimum. A range of -15..15 with
// increment 5 gives -10, -5, 0, 5, 10; the upper border is left out by the loop condition.
std::vector<double> linearGrid(float minimum, float maximum, int increment)
{
    std::vector<double> values;
    if (increment <= 0)
        return values;
    // The arithmetic stays in float, the type of the limits, so the equality test below compares
    // like with like.
    const float step = static_cast<float>(increment);
    float v = std::trunc(minimum / step) * step;
    // No line on the border itself.
    if (v == minimum)
        v += step;
    for (; v < maximum && values.size() < kMaxTicks; v += step)
        values.push_back(v);
    return values;
}

// The step grows with the value, giving the uneven spacing of a logarithmic scale. If
// orderOfMagnitude(20) is 10, the first value is floor(20 / 10) * 10 + 10 = 30; steps of 10 lead
// to 100, from where the step is 100.
std::vector<double> logarithmic(double minimum, double maximum)
{
    std::vector<double> values;
    const double m = quibel::common::orderOfMagnitude(minimum);
    if (!(m > 0))
        return values;
    // Adding m puts the first value above the minimum, so no tick falls on the lower border. The
    // step is worked out anew from v in each round.
    for (double v = std::floor(minimum / m) * m + m; v < maximum && values.size() < kMaxTicks;
         v += quibel::common::orderOfMagnitude(v))
        values.push_back(v);
    return values;
}

} // namespace ticks

// ---- axis ----

QbBodeplotAxis::QbBodeplotAxis(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // Only size and range changes are connected here. Set orientation, delta and scale before the
    // range or size, since a later change to them shows only at the next rebuild.
    connect(this, &QQuickItem::widthChanged, this, &QbBodeplotAxis::onWidthChanged);
    connect(this, &QQuickItem::heightChanged, this, &QbBodeplotAxis::onHeightChanged);
    connect(this, &QbBodeplotAxis::minimumChanged, this, &QbBodeplotAxis::onMaxOrMinChanged);
    connect(this, &QbBodeplotAxis::maximumChanged, this, &QbBodeplotAxis::onMaxOrMinChanged);
}

#define QB_SETTER(Class, setter, Type, member, signal)                                                          \
    void Class::setter(Type v)                                                                                  \
    {                                                                                                           \
        if (assignIfChanged(member, v))                                                                         \
            emit signal(v);                                                                                     \
    }
QB_SETTER(QbBodeplotAxis, setStyle, QObject*, style_, styleChanged)
QB_SETTER(QbBodeplotAxis, setMinimum, double, minimum_, minimumChanged)
QB_SETTER(QbBodeplotAxis, setMaximum, double, maximum_, maximumChanged)
QB_SETTER(QbBodeplotAxis, setOrientation, Qt::Orientation, orientation_, orientationChanged)
QB_SETTER(QbBodeplotAxis, setDelta, double, delta_, deltaChanged)
QB_SETTER(QbBodeplotAxis, setAxisScale, int, scale_, scaleChanged)

void QbBodeplotAxis::setUnit(const QString& v)
{
    // Written out instead of using the macro because it has to ask for a repaint. No rebuild is
    // needed: label positions do not depend on the unit, and collisions with it are settled when
    // painting.
    if (!assignIfChanged(unit_, v))
        return;
    emit unitChanged(v);
    update();
}

// Returns a null rectangle when there is no unit or no area, which callers test with isNull().
// Otherwise the unit sits at the right end of a horizontal axis or at the top of a vertical one.
QRectF QbBodeplotAxis::unitRect() const
{
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    if (unit_.isEmpty() || w <= 0 || h <= 0)
        return {};
    // Measured as the number labels are, one pixel inside the upper end.
    QRectF r = QFontMetricsF{QFont()}.boundingRect(unit_);
    if (orientation_ == Qt::Horizontal) {
        // Centring comes first, as it sets both coordinates; moveRight then corrects only x. In
        // the opposite order the centring would undo the alignment.
        r.moveCenter(QPointF(0, h / 2.0));
        r.moveRight(w - 1);
    } else {
        r.moveCenter(QPointF(w / 2.0, 0));
        r.moveTop(1);
    }
    return r;
}

// Leaves the previous labels in place when there is no area, when a logarithmic minimum is below
// 1, or when a linear delta is not positive. A half-set range therefore does not empty the axis.
void QbBodeplotAxis::rebuild()
{
    if (static_cast<int>(width()) <= 0 || static_cast<int>(height()) <= 0)
        return;
    if (scale_ == 1) {
        if (minimum_ >= 1)
            createAxisItemsLogarithmic();
    } else if (delta_ > 0) {
        createAxisItemsLinear();
    }
}

void QbBodeplotAxis::onWidthChanged()
{
    // Ticks run along the width only on a horizontal axis, so a vertical one keeps its positions.
    if (orientation_ == Qt::Horizontal)
        rebuild();
}

void QbBodeplotAxis::onHeightChanged()
{
    if (orientation_ == Qt::Vertical)
        rebuild();
}

void QbBodeplotAxis::onMaxOrMinChanged()
{
    // A new range moves the labels without changing the item's size, so the repaint has to be
    // requested explicitly.
    rebuild();
    update();
}

void QbBodeplotAxis::createAxisItemsLinear()
{
    place(ticks::linearAxis(minimum_, maximum_, delta_), false, "QbBodeplotAxis::createAxisItemsLinear()");
}

void QbBodeplotAxis::createAxisItemsLogarithmic()
{
    place(ticks::logarithmic(minimum_, maximum_), true, "QbBodeplotAxis::createAxisItemsLogarithmic()");
}

// Replaces the cached labels, keeping the ascending order of values that labelsToPaint depends on.
// The caller's name serves only the debug message.
void QbBodeplotAxis::place(const std::vector<double>& values, bool logarithmic, const char* caller)
{
    axisItems_.clear();
    const QFontMetricsF metrics{QFont()};
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    for (double v : values) {
        // Six significant digits in 'g' format: 20000 reads "20000", while 1000000 becomes
        // "1e+06".
        Label label{v, QRectF(), QString::number(v, 'g', 6)};
        label.rect = metrics.boundingRect(label.text);
        try {
            const bool horizontal = orientation_ == Qt::Horizontal;
            // The ends are swapped for a vertical axis so that larger values lie higher. With a
            // height of 200 and a linear range of -10..10, the value 5 lands at 200 - 200 * 15 /
            // 20 = 50.
            const double from = horizontal ? 0 : h;
            const double to = horizontal ? w : 0;
            const double at = logarithmic ? log2lin(v, minimum_, maximum_, from, to)
                                          : lin2lin(v, minimum_, maximum_, from, to);
            label.rect.moveCenter(horizontal ? QPointF(at, h / 2.0) : QPointF(w / 2.0, at));
        } catch (const std::exception& e) {
            qDebug() << caller << e.what();
        }
        axisItems_.push_back(label);
    }
}

// Chooses labels from the highest value down, so when space is short the upper ones win. The unit
// is placed before them all and has priority.
std::vector<QbBodeplotAxis::Label> QbBodeplotAxis::labelsToPaint() const
{
    std::vector<Label> drawn;
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    if (w <= 0 || h <= 0)
        return drawn;
    const bool horizontal = orientation_ == Qt::Horizontal;
    QRectF last = unitRect();
    if (!last.isNull())
        last = horizontal ? last.adjusted(-1, 0, 1, 0) : last.adjusted(0, -1, 0, 1);
    // Comparing with the last kept label is enough because positions run in one direction along
    // the axis. If a kept label spans 90..110, it blocks 89..111: one at 70..89.5 is skipped, one
    // at 50..65 is kept.
    for (auto it = axisItems_.rbegin(); it != axisItems_.rend(); ++it) {
        const QRectF& r = it->rect;
        if (!last.isNull() && r.intersects(last))
            continue;
        // Labels that would be cut off at either end are dropped whole. A dropped label does not
        // update last, so it takes no space from its neighbours.
        const bool inside = horizontal ? (r.right() < w && r.left() > 0) : (r.bottom() < h && r.top() > 0);
        if (!inside)
            continue;
        drawn.push_back(*it);
        // Keep at least one pixel between neighbours.
        last = horizontal ? r.adjusted(-1, 0, 1, 0) : r.adjusted(0, -1, 0, 1);
    }
    return drawn;
}

void QbBodeplotAxis::paint(QPainter* painter)
{
    const std::vector<Label> drawn = labelsToPaint();
    const QRectF unit = unitRect();
    // A unit without labels is still drawn, so both must be missing to stop here.
    if (drawn.empty() && unit.isNull())
        return;
    QPen pen = painter->pen();
    pen.setWidthF(style::real(style_, "width"));
    pen.setColor(style::color(style_, "color"));
    painter->setPen(pen);
    QFont font;
    // The style may be null; an empty family name then goes to the font.
    font.setFamily(style_ ? style_->property("fontFamily").toString() : QString());
    const double size = style::real(style_, "fontSize");
    // QFont accepts only point sizes above zero; without one the default size stays.
    if (size > 0)
        font.setPointSizeF(size);
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (const Label& label : drawn)
        painter->drawText(label.rect, Qt::AlignCenter, label.text);
    if (!unit.isNull())
        painter->drawText(unit, Qt::AlignCenter, unit_);
}

// ---- grid ----

QbBodeplotGrid::QbBodeplotGrid(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt does not call updatePaintNode for the item.
    setFlag(ItemHasContents, true);
    // A style affects only colours and widths, so a new frame is enough and the line positions
    // stay as they are.
    connect(this, &QbBodeplotGrid::styleChanged, this, &QQuickItem::update);
    connect(this, &QbBodeplotGrid::xMinimumChanged, this, &QbBodeplotGrid::onXMinOrMaxChanged);
    connect(this, &QbBodeplotGrid::xMaximumChanged, this, &QbBodeplotGrid::onXMinOrMaxChanged);
    connect(this, &QbBodeplotGrid::yMinimumChanged, this, &QbBodeplotGrid::onYMinOrMaxChanged);
    connect(this, &QbBodeplotGrid::yMaximumChanged, this, &QbBodeplotGrid::onYMinOrMaxChanged);
    connect(this, &QQuickItem::widthChanged, this, &QbBodeplotGrid::onWidthChanged);
    connect(this, &QQuickItem::heightChanged, this, &QbBodeplotGrid::onHeightChanged);
    // The 0 dB line follows the flag at the next frame.
    connect(this, &QbBodeplotGrid::dedicatedXAxisLineChanged, this, &QQuickItem::update);
}

QB_SETTER(QbBodeplotGrid, setStyle, QObject*, style_, styleChanged)
QB_SETTER(QbBodeplotGrid, setXMinimum, float, xMinimum_, xMinimumChanged)
QB_SETTER(QbBodeplotGrid, setYMinimum, float, yMinimum_, yMinimumChanged)
QB_SETTER(QbBodeplotGrid, setXMaximum, float, xMaximum_, xMaximumChanged)
QB_SETTER(QbBodeplotGrid, setYMaximum, float, yMaximum_, yMaximumChanged)
QB_SETTER(QbBodeplotGrid, setYIncrement, int, yIncrement_, yIncrementChanged)
QB_SETTER(QbBodeplotGrid, setXIncrement, int, xIncrement_, xIncrementChanged)
QB_SETTER(QbBodeplotGrid, setXAxisScale, int, xAxisScale_, xAxisScaleChanged)
QB_SETTER(QbBodeplotGrid, setYAxisScale, int, yAxisScale_, yAxisScaleChanged)
QB_SETTER(QbBodeplotGrid, setDedicatedXAxisLine, bool, dedicatedXAxisLine_, dedicatedXAxisLineChanged)
#undef QB_SETTER

void QbBodeplotGrid::createLinesLogarithmic(std::vector<double>& lines, double minimum, double maximum,
                                            double from, double to)
{
    // The old lines are cleared only after this check, so an unusable range keeps the previous
    // grid. That matters while minimum and maximum are being set one after the other.
    if (!(minimum >= 1 && minimum < maximum))
        return;
    lines.clear();
    for (double v : ticks::logarithmic(minimum, maximum)) {
        // The try block is inside the loop so that a failed conversion loses one line and not the
        // rest.
        try {
            lines.push_back(log2lin(v, minimum, maximum, from, to));
        } catch (const std::exception& e) {
            qDebug() << "QbBodeplotGrid::createLinesLogarithmic()" << e.what();
        }
    }
}

void QbBodeplotGrid::createLinesLinear(std::vector<double>& lines, float minimum, float maximum, int increment,
                                       double from, double to)
{
    // As in the logarithmic case, an unusable range or increment leaves the existing lines
    // untouched.
    if (!(increment > 0 && minimum < maximum))
        return;
    lines.clear();
    for (double v : ticks::linearGrid(minimum, maximum, increment)) {
        try {
            lines.push_back(lin2lin(v, minimum, maximum, from, to));
        } catch (const std::exception& e) {
            qDebug() << "QbBodeplotGrid::createLinesLinear()" << e.what();
        }
    }
}

void QbBodeplotGrid::rebuildVertical()
{
    // Truncated to whole pixels, matching the size that updatePaintNode uses.
    const double w = static_cast<int>(width());
    if (xAxisScale_ == 1)
        createLinesLogarithmic(verticalLines_, xMinimum_, xMaximum_, 0, w);
    else
        createLinesLinear(verticalLines_, xMinimum_, xMaximum_, xIncrement_, 0, w);
}

void QbBodeplotGrid::rebuildHorizontal()
{
    const double h = static_cast<int>(height());
    if (yAxisScale_ == 1) {
        // From h to 0, so the minimum lies at the bottom edge.
        createLinesLogarithmic(horizontalLines_, yMinimum_, yMaximum_, h, 0);
        // A logarithmic axis has no position for 0.
        xAxisLineY_ = 0;
        return;
    }
    createLinesLinear(horizontalLines_, yMinimum_, yMaximum_, yIncrement_, h, 0);
    if (!dedicatedXAxisLine_)
        return;
    if (yMinimum_ <= 0 && 0 <= yMaximum_) {
        try {
            // With a height of 200 and a range of -15..5, zero lies at 200 - 200 * 15 / 20 = 50.
            xAxisLineY_ = lin2lin(0, yMinimum_, yMaximum_, h, 0);
        } catch (const std::exception& e) {
            qDebug() << "QbBodeplotGrid::onHeightChanged()" << e.what();
        }
    } else {
        qDebug() << "QbBodeplotGrid::onHeightChanged() dedicated x axis line enabled but 0 is not between yMin and "
                    "yMax";
        dedicatedXAxisLine_ = false;
        xAxisLineY_ = 0;
    }
}

void QbBodeplotGrid::onWidthChanged()
{
    // A width below one pixel would collapse the lines onto one spot, so the old positions are
    // kept until there is room.
    if (static_cast<int>(width()) > 0)
        rebuildVertical();
}

void QbBodeplotGrid::onXMinOrMaxChanged()
{
    rebuildVertical();
    update();
}

void QbBodeplotGrid::onHeightChanged()
{
    if (static_cast<int>(height()) >= 1)
        rebuildHorizontal();
}

void QbBodeplotGrid::onYMinOrMaxChanged()
{
    rebuildHorizontal();
    update();
}

// Builds or updates a small tree: the root node holds the vertical lines, its first child the
// horizontal ones, and an optional second child the 0 dB line. Nodes are reused between frames;
// vertex counts, style and coordinates are refreshed on each full pass.
QSGNode* QbBodeplotGrid::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    // Returning the old node keeps the last picture on screen, or nothing if none was built yet.
    if (w <= 0 || h <= 0 || (verticalLines_.empty() && horizontalLines_.empty()))
        return oldNode;
    // DrawLines takes two vertices for a line, so ten lines need twenty.
    const int vertical = static_cast<int>(2 * verticalLines_.size());
    const int horizontal = static_cast<int>(2 * horizontalLines_.size());
    // The cast relies on this method having created the node in an earlier call.
    auto* root = static_cast<QSGGeometryNode*>(oldNode);
    if (!root) {
        root = style::flatNode(vertical, QSGGeometry::DrawLines, style::real(style_, "lineWidthVertical"),
                               style::color(style_, "lineColorVertical"));
        root->appendChildNode(style::flatNode(horizontal, QSGGeometry::DrawLines,
                                              style::real(style_, "lineWidthHorizontal"),
                                              style::color(style_, "lineColorHorizontal")));
    } else {
        style::resizeGeometry(root, vertical);
        style::resizeGeometry(static_cast<QSGGeometryNode*>(root->firstChild()), horizontal);
    }
    auto* rows = static_cast<QSGGeometryNode*>(root->firstChild());
    // The horizontal node is always present, so a count above 1 means that the 0 dB line exists.
    // It is also why that line must stay the last child.
    QSGGeometryNode* zeroLine = root->childCount() > 1 ? static_cast<QSGGeometryNode*>(root->lastChild()) : nullptr;
    if (dedicatedXAxisLine_ && !zeroLine) {
        zeroLine = style::flatNode(2, QSGGeometry::DrawLineStrip, style::real(style_, "lineWidthXAchsis"),
                                   style::color(style_, "lineColorXAchsis"));
        // Appended after the horizontal lines, which keeps it where lastChild() finds it at the
        // next frame.
        root->appendChildNode(zeroLine);
    } else if (!dedicatedXAxisLine_ && zeroLine) {
        // removeChildNode only detaches the node, so it has to be deleted separately. Clearing the
        // pointer keeps the code below from using it.
        root->removeChildNode(zeroLine);
        delete zeroLine;
        zeroLine = nullptr;
    }

    // A new style object shows at the next frame.
    style::restyle(root, style::real(style_, "lineWidthVertical"), style::color(style_, "lineColorVertical"));
    style::restyle(rows, style::real(style_, "lineWidthHorizontal"), style::color(style_, "lineColorHorizontal"));
    if (zeroLine)
        style::restyle(zeroLine, style::real(style_, "lineWidthXAchsis"), style::color(style_, "lineColorXAchsis"));

    // The vertex pointer is fetched only after the geometry has its final size, as resizing can
    // replace the buffer. Line i uses entries 2i and 2i + 1, which must match the counts worked
    // out above.
    QSGGeometry::Point2D* v = root->geometry()->vertexDataAsPoint2D();
    for (std::size_t i = 0; i < verticalLines_.size(); ++i) {
        const auto x = static_cast<float>(verticalLines_[i]);
        v[2 * i].set(x, static_cast<float>(h));
        v[2 * i + 1].set(x, 0.0f);
    }
    // The renderer is not told of direct writes to vertex data; without this mark the old lines
    // could stay on screen.
    root->markDirty(QSGNode::DirtyGeometry);
    QSGGeometry::Point2D* r = rows->geometry()->vertexDataAsPoint2D();
    for (std::size_t i = 0; i < horizontalLines_.size(); ++i) {
        const auto y = static_cast<float>(horizontalLines_[i]);
        r[2 * i].set(0.0f, y);
        r[2 * i + 1].set(static_cast<float>(w), y);
    }
    rows->markDirty(QSGNode::DirtyGeometry);
    if (zeroLine) {
        // A line strip with two points is a single line across the full width.
        QSGGeometry::Point2D* z = zeroLine->geometry()->vertexDataAsPoint2D();
        z[0].set(0.0f, static_cast<float>(xAxisLineY_));
        z[1].set(static_cast<float>(w), static_cast<float>(xAxisLineY_));
        zeroLine->markDirty(QSGNode::DirtyGeometry);
    }
    return root;
}

} // namespace quibel::client
