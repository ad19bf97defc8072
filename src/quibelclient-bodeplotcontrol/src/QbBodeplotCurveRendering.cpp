// The scene-graph side of QbBodeplotCurve: the shaded area, the summed line and a line per filter.
#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>

#include "QbBodeplotCurveShader.h"
#include "StyleAccess.h"

#include <quibelcommon-math/Conversions.h>

#include <QDebug>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <exception>

namespace quibel::client {

namespace {

// A value on the window's top or bottom border is drawn one line width outside the item.
float edge(double v, float lineWidth, int height)
{
    // The exact comparisons work because updateScaledCurve clamps to exactly 0 and the height.
    // With a line width of 2 and a height of 300, 0 becomes -2 and 300 becomes 302, so a clipped
    // curve does not show as a line along the border.
    if (v == 0.0)
        return -lineWidth;
    if (v == height)
        return static_cast<float>(height) + lineWidth;
    return static_cast<float>(v);
}

void writeLine(QSGGeometryNode* node, const std::vector<double>& columns, float lineWidth, int height)
{
    QSGGeometry::Point2D* v = node->geometry()->vertexDataAsPoint2D();
    // The loop runs over the vertices, so the geometry must have been sized from the same vector
    // first; a longer one would read past its end.
    const int count = node->geometry()->vertexCount();
    for (int i = 0; i < count; ++i)
        v[i].set(static_cast<float>(i), edge(columns[static_cast<std::size_t>(i)], lineWidth, height));
    node->markDirty(QSGNode::DirtyGeometry);
}

QSGGeometryNode* filterNode(int vertices)
{
    // The colour is set later in the same updatePaintNode pass, because lines are created only
    // after a change of the filter count, which turns on a full refresh.
    return style::flatNode(vertices, QSGGeometry::DrawLineStrip, 1.0f, QColor());
}

} // namespace

// Qt blocks the GUI thread during this call, so the curve's members can be read without a lock.
// The tree has the area at its root, the summed line as its child and the filter lines below that;
// later passes find the nodes by this order and reuse them.
QSGNode* QbBodeplotCurve::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const int w = static_cast<int>(width());
    const int h = static_cast<int>(height());
    if (w <= 0 || h <= 0)
        return oldNode;
    if (scaledAggregatedCurve_.empty()) {
        // Nothing to show any more (the filter set was emptied): the old lines go.
        delete oldNode;
        // Null tells Qt that the item has no node any more, so the deleted one is not used again.
        return nullptr;
    }
    const double sc = style::real(style_, "areaSaturationNearAggregatedCurve");
    const double sx = style::real(style_, "areaSaturationNearxAchsis");
    double zeroY = h / 2.0;
    try {
        zeroY = quibel::common::lin2lin(0.0, yMinimum_, yMaximum_, h, 0);
    } catch (const std::exception& e) {
        qDebug() << "QbBodeplotCurve::updatePaintNode()" << e.what();
        zeroY = h / 2.0;
    }

    // The columns drawn are those computed; never more than the vectors hold.
    const int columns = static_cast<int>(scaledAggregatedCurve_.size());
    auto* area = static_cast<QSGGeometryNode*>(oldNode);
    QSGGeometryNode* sum = nullptr;
    if (!area) {
        area = new QSGGeometryNode;
        // Two vertices per column, one on the 0 dB line and one on the curve, let the triangle
        // strip fill the space between them.
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 2 * columns);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        area->setGeometry(geometry);
        // The node now owns its geometry, and its material likewise below; child nodes go with
        // their parent, so deleting the root frees the whole tree.
        area->setFlag(QSGNode::OwnsGeometry);
        auto* material = new QbBodeplotCurveMaterial;
        material->state.color = style::color(style_, "aggregatedAreaColor");
        area->setMaterial(material);
        area->setFlag(QSGNode::OwnsMaterial);
        sum = style::flatNode(columns, QSGGeometry::DrawLineStrip, style::real(style_, "aggregatedCurveLineWidth"),
                              style::color(style_, "aggregatedCurveColor"));
        area->appendChildNode(sum);
    } else {
        sum = static_cast<QSGGeometryNode*>(area->firstChild());
        style::resizeGeometry(area, 2 * columns);
        style::resizeGeometry(sum, columns);
    }

    QSGGeometry::TexturedPoint2D* a = area->geometry()->vertexDataAsTexturedPoint2D();
    for (int i = 0; i < columns; ++i) {
        const double y = scaledAggregatedCurve_[static_cast<std::size_t>(i)];
        // The second texture coordinate carries a saturation from the style, not a place in a
        // texture: one value at the 0 dB line and another at the curve.
        a[2 * i].set(static_cast<float>(i), static_cast<float>(zeroY), 1.0f, static_cast<float>(sx));
        a[2 * i + 1].set(static_cast<float>(i), static_cast<float>(y), 1.0f, static_cast<float>(sc));
    }
    area->markDirty(QSGNode::DirtyGeometry);
    writeLine(sum, scaledAggregatedCurve_, sum->geometry()->lineWidth(), h);

    // One child per filter; a changed filter count rebuilds them all.
    const int filters = static_cast<int>(std::min(calculationItemsStdVector_.size(), scaledItemCurves_.size()));
    bool refreshAll = refreshAllCurves_;
    if (sum->childCount() != filters) {
        while (QSGNode* child = sum->firstChild()) {
            sum->removeChildNode(child);
            delete child;
        }
        refreshAll = true;
    }
    if (sum->childCount() == 0)
        for (int j = 0; j < filters; ++j)
            sum->appendChildNode(filterNode(static_cast<int>(scaledItemCurves_[static_cast<std::size_t>(j)].size())));

    QSGNode* child = sum->firstChild();
    for (int j = 0; j < filters && child; ++j, child = child->nextSibling()) {
        auto* line = static_cast<QSGGeometryNode*>(child);
        auto* material = static_cast<QSGFlatColorMaterial*>(line->material());
        const quibel::common::CalculationItem* copy = calculationItemsStdVector_[static_cast<std::size_t>(j)].get();
        const auto* eq = dynamic_cast<const EqFilterExtended*>(copy);
        const auto* xover = dynamic_cast<const XOverFilterExtended*>(copy);
        const bool visible = eq ? eq->visible : (xover ? xover->visible : true);
        const std::vector<double>& curve = scaledItemCurves_[static_cast<std::size_t>(j)];
        const bool resized = style::resizeGeometry(line, static_cast<int>(curve.size()));
        // A drag or quality gesture does not ask for a full refresh, so the selected line is
        // rewritten on each pass to follow it.
        const bool rewrite = j == selectedIndex_ || refreshAll || resized;

        if (!visible) {
            material->setColor(Qt::transparent);
            line->markDirty(QSGNode::DirtyMaterial);
        } else if (j == selectedIndex_) {
            // Tested before previousSelectedIndex_, since both hold the same index after a first
            // selection.
            line->geometry()->setLineWidth(style::real(style_, "selectedCurveLineWidth"));
            material->setColor(style::color(style_, "selectedCurveColor"));
            line->markDirty(QSGNode::DirtyMaterial);
        } else if (j == previousSelectedIndex_ || refreshAll) {
            // Crossovers never take the bypass style.
            const bool bypassed = eq && eq->bypass;
            line->geometry()->setLineWidth(
                style::real(style_, bypassed ? "bypassCurveLineWidth" : "individualCurveLineWidth"));
            material->setColor(style::color(style_, bypassed ? "bypassCurveColor" : "individualCurveColor"));
            line->markDirty(QSGNode::DirtyMaterial);
        }
        // Comes after the styling so that edge() moves border values out by the width just set.
        if (rewrite)
            writeLine(line, curve, line->geometry()->lineWidth(), h);
    }

    // Lowered only here, so a pass that returned early keeps the request for the next one.
    refreshAllCurves_ = false;
    return area;
}

} // namespace quibel::client
