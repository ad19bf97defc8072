#include <quibelclient-bodeplotcontrol/QbBodeplotAxisGrid.h>

#include "MessageLog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

using namespace quibel::client;

namespace {
std::vector<double> v(std::initializer_list<double> values)
{
    return values;
}
} // namespace

TEST(Ticks, LinearLogarithmicAndTheGridsBorderRule)
{
    EXPECT_EQ(ticks::linearAxis(-18, 12, 6), v({-18, -12, -6, 0, 6}));
    EXPECT_EQ(ticks::linearGrid(-18, 12, 6), v({-12, -6, 0, 6}));
    EXPECT_EQ(ticks::linearAxis(5, 20, 10), v({0, 10})) << "first value below a positive minimum";
    EXPECT_TRUE(ticks::linearAxis(0, 10, 0).empty());
    EXPECT_TRUE(ticks::linearGrid(0, 10, -1).empty());
    const std::vector<double> log = ticks::logarithmic(20, 20000);
    ASSERT_EQ(log.size(), 7u + 9u + 9u + 1u);
    EXPECT_EQ(log.front(), 30);
    EXPECT_EQ(log[7], 100);
    EXPECT_EQ(log.back(), 10000);
    EXPECT_TRUE(ticks::logarithmic(0, 100).empty());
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
    ASSERT_EQ(axis.labels().size(), 26u);
    EXPECT_EQ(axis.labels().front().text, "30");
    EXPECT_EQ(axis.labels().back().text, "10000");
    const auto drawn = axis.labelsToPaint();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_LT(drawn.size(), 26u);
    EXPECT_EQ(drawn.front().text, "10000");
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_LT(drawn[i].rect.right() + 1, drawn[i - 1].rect.left()) << drawn[i].text.toStdString();
        EXPECT_GT(drawn[i].rect.left(), 0);
    }
    // Below 1 a logarithmic axis keeps what it had.
    axis.setMinimum(0.5);
    EXPECT_EQ(axis.labels().size(), 26u);
}

TEST(Grid, LinesAndTheZeroLine)
{
    QbBodeplotGrid grid;
    grid.setSize(QSizeF(600, 300));
    grid.setYIncrement(6);
    grid.setYMinimum(-18);
    grid.setYMaximum(12);
    ASSERT_EQ(grid.horizontalLines().size(), 4u);
    EXPECT_DOUBLE_EQ(grid.horizontalLines()[0], 300 * 24 / 30.0); // -12 dB
    EXPECT_DOUBLE_EQ(grid.xAxisLineY(), 300 * 12 / 30.0);

    grid.setXMinimum(20);
    grid.setXMaximum(20000);
    ASSERT_EQ(grid.verticalLines().size(), 26u);
    EXPECT_NEAR(grid.verticalLines()[7], 600 * std::log10(5.0) / 3, 1e-3) << "100 Hz";

    test::MessageLog log;
    QSignalSpy flag(&grid, &QbBodeplotGrid::dedicatedXAxisLineChanged);
    grid.setYMinimum(3);
    grid.setYMaximum(9);
    EXPECT_EQ(log.count("QbBodeplotGrid::onHeightChanged() dedicated x axis line enabled but 0 is not between yMin "
                        "and yMax"),
              1);
    EXPECT_FALSE(grid.dedicatedXAxisLine());
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(grid.xAxisLineY(), 0);
}
