/*
 * Checks where the axis and the grid put their ticks, labels and lines. The tick functions are
 * tested first as plain number lists, because the label and line counts expected later follow from
 * them. The axis tests then separate the full set of labels from the smaller set that is painted,
 * and the grid test covers line positions and a range without zero. Positions are calculated from
 * the size and the range, while the tests that depend on text width check only gaps and order.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotAxisGrid.h>

#include "MessageLog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>

using namespace quibel::client;

namespace {
// A braced list cannot be passed to the macros directly, as the preprocessor splits it at its
// commas.
std::vector<double> v(std::initializer_list<double> values)
{
    return values;
}
} // namespace

TEST(Ticks, LinearLogarithmicAndTheGridsBorderRule)
{
    // The axis keeps the lower end, -18, but not the upper end, 12. The grid leaves out both,
    // since its border lies there.
    EXPECT_EQ(ticks::linearAxis(-18, 12, 6), v({-18, -12, -6, 0, 6}));
    EXPECT_EQ(ticks::linearGrid(-18, 12, 6), v({-12, -6, 0, 6}));
    // Ticks are multiples of the step, so 0 comes first although the range starts at 5, and 20 is
    // left out as the upper end.
    EXPECT_EQ(ticks::linearAxis(5, 20, 10), v({0, 10})) << "first value below a positive minimum";
    EXPECT_TRUE(ticks::linearAxis(0, 10, 0).empty());
    EXPECT_TRUE(ticks::linearGrid(0, 10, -1).empty());
    const std::vector<double> log = ticks::logarithmic(20, 20000);
    // 30 to 90 gives 7 values, 100 to 900 and 1000 to 9000 give 9 each, and 10000 is the last: 26,
    // without the ends 20 and 20000. Index 7 is therefore 100.
    ASSERT_EQ(log.size(), 7u + 9u + 9u + 1u);
    EXPECT_EQ(log.front(), 30);
    EXPECT_EQ(log[7], 100);
    EXPECT_EQ(log.back(), 10000);
    EXPECT_TRUE(ticks::logarithmic(0, 100).empty());
    // The full range would need 1e12 values.
    EXPECT_EQ(ticks::linearAxis(0, 1e9, 1e-3).size(), 10000u) << "a silly step is cut short";
}

TEST(Axis, LinearLabelsSitOnTheirValuesAlongTheHeight)
{
    QbBodeplotAxis axis;
    axis.setOrientation(Qt::Vertical);
    axis.setDelta(6);
    axis.setMinimum(-18);
    axis.setMaximum(12);
    axis.setSize(QSizeF(20, 300));
    ASSERT_EQ(axis.labels().size(), 5u);
    QStringList texts;
    for (const auto& label : axis.labels())
        texts << label.text;
    EXPECT_EQ(texts, QStringList({"-18", "-12", "-6", "0", "6"}));
    // Label 3 is "0", which lies 12 below the top of a range of 30, so its centre is 120 pixels
    // down.
    EXPECT_DOUBLE_EQ(axis.labels()[3].rect.center().y(), 300 * 12 / 30.0);
    EXPECT_DOUBLE_EQ(axis.labels()[3].rect.center().x(), 10);
}

TEST(Axis, CrowdedLogarithmicLabelsThinOutFromTheTop)
{
    QbBodeplotAxis axis;
    axis.setAxisScale(1);
    axis.setMinimum(20);
    axis.setMaximum(20000);
    axis.setSize(QSizeF(300, 20));
    // labels() holds every tick; only labelsToPaint() thins them out.
    ASSERT_EQ(axis.labels().size(), 26u);
    EXPECT_EQ(axis.labels().front().text, "30");
    EXPECT_EQ(axis.labels().back().text, "10000");
    const auto drawn = axis.labelsToPaint();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_LT(drawn.size(), 26u);
    // Thinning starts at the highest value, so that one stays and lower ones give way.
    EXPECT_EQ(drawn.front().text, "10000");
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        // The painted list runs from right to left, and neighbours keep more than one pixel
        // between them.
        EXPECT_LT(drawn[i].rect.right() + 1, drawn[i - 1].rect.left()) << drawn[i].text.toStdString();
        EXPECT_GT(drawn[i].rect.left(), 0);
    }
    // Below 1 a logarithmic axis keeps what it had.
    axis.setMinimum(0.5);
    EXPECT_EQ(axis.labels().size(), 26u);
}

// The unit stands one pixel inside the upper end; a label it would touch yields to it as crowded
// labels yield to each other, and every other label keeps its place.
TEST(Axis, UnitAtTheUpperEndTakesThePlaceOfALabelItTouches)
{
    struct Case {
        Qt::Orientation orientation;
        double minimum, maximum, delta;
        QSizeF size;
        QString unit;
    };
    // In the first case 20 sits at 300 * 39 / 41, about 285 pixels, close to the unit at the right
    // end. In the second the highest label, 10, is about 67 pixels below the top. The third has no
    // unit and must change nothing.
    const Case cases[] = {
        {Qt::Horizontal, -19, 22, 5, QSizeF(300, 20), "dB"},
        {Qt::Vertical, -18, 18, 10, QSizeF(20, 300), "dB"},
        {Qt::Horizontal, -19, 22, 5, QSizeF(300, 20), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + (c.orientation == Qt::Horizontal ? " horizontal" : " vertical"));
        QbBodeplotAxis axis;
        axis.setOrientation(c.orientation);
        axis.setDelta(c.delta);
        axis.setMinimum(c.minimum);
        axis.setMaximum(c.maximum);
        axis.setSize(c.size);
        // Taken before the unit is set, as the reference for what may remain.
        const auto without = axis.labelsToPaint();
        QSignalSpy changed(&axis, &QbBodeplotAxis::unitChanged);
        axis.setUnit(c.unit);
        // The unit is empty from the start, so setting an empty one is no change.
        EXPECT_EQ(changed.count(), c.unit.isEmpty() ? 0 : 1);
        const QRectF unit = axis.unitRect();
        const auto with = axis.labelsToPaint();
        if (c.unit.isEmpty()) {
            EXPECT_TRUE(unit.isNull());
            EXPECT_EQ(with.size(), without.size());
            continue;
        }
        if (c.orientation == Qt::Horizontal) {
            EXPECT_DOUBLE_EQ(unit.right(), c.size.width() - 1);
            EXPECT_DOUBLE_EQ(unit.center().y(), c.size.height() / 2);
        } else {
            EXPECT_DOUBLE_EQ(unit.top(), 1);
            EXPECT_DOUBLE_EQ(unit.center().x(), c.size.width() / 2);
        }
        // What is still drawn was drawn without the unit too, at the same place, clear of it.
        for (const auto& label : with) {
            EXPECT_FALSE(label.rect.intersects(unit)) << label.text.toStdString();
            const bool before = std::any_of(without.begin(), without.end(), [&](const auto& l) {
                return l.text == label.text && l.rect == label.rect;
            });
            EXPECT_TRUE(before) << label.text.toStdString();
        }
        for (const auto& label : without) {
            // Matching by text is enough here, since the loop above has already compared the
            // places.
            const bool kept = std::any_of(with.begin(), with.end(), [&](const auto& l) { return l.text == label.text; });
            // The label is widened by one pixel on each side, so one that comes that close to the
            // unit counts as touching it and must be gone.
            EXPECT_EQ(kept, !label.rect.adjusted(-1, -1, 1, 1).intersects(unit)) << label.text.toStdString();
        }
    }
}

TEST(Grid, LinesAndTheZeroLine)
{
    QbBodeplotGrid grid;
    grid.setSize(QSizeF(600, 300));
    grid.setYIncrement(6);
    grid.setYMinimum(-18);
    grid.setYMaximum(12);
    // These are -12, -6, 0 and 6; the borders at -18 and 12 get no line.
    ASSERT_EQ(grid.horizontalLines().size(), 4u);
    EXPECT_DOUBLE_EQ(grid.horizontalLines()[0], 300 * 24 / 30.0); // -12 dB
    EXPECT_DOUBLE_EQ(grid.xAxisLineY(), 300 * 12 / 30.0);

    grid.setXMinimum(20);
    grid.setXMaximum(20000);
    ASSERT_EQ(grid.verticalLines().size(), 26u);
    // 100 lies log10(100 / 20) into a range of log10(20000 / 20) = 3 decades, about 0.233 of the
    // width or 139.8 pixels.
    EXPECT_NEAR(grid.verticalLines()[7], 600 * std::log10(5.0) / 3, 1e-3) << "100 Hz";

    test::MessageLog log;
    QSignalSpy flag(&grid, &QbBodeplotGrid::dedicatedXAxisLineChanged);
    // Zero is outside the range after this call already, and the next one keeps it outside, yet
    // the message is expected once for both.
    grid.setYMinimum(3);
    grid.setYMaximum(9);
    EXPECT_EQ(log.count("QbBodeplotGrid::onHeightChanged() dedicated x axis line enabled but 0 is not between yMin "
                        "and yMax"),
              1);
    // The flag reads false while zero is out of range, but no change signal is sent and the line
    // position falls back to 0.
    EXPECT_FALSE(grid.dedicatedXAxisLine());
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(grid.xAxisLineY(), 0);
}
