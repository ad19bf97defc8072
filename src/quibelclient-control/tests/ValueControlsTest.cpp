// The axis item's ticks, and what the meter, fader and axis draw in a real window.
#include <quibelclient-control/QbAxis.h>
#include <quibelclient-control/QmlTestHost.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QQuickItem>

#include <string>
#include <vector>

using quibel::client::QbAxis;
using quibel::client::QbAxisItem;
using quibel::client::testing::QmlTestHost;

namespace {

// A count of -1 leaves the number of ticks to the axis. The labels are listed from the lowest
// value upwards.
struct TickCase {
    const char* name;
    int min, max, count;
    double height;
    std::vector<std::string> labels;
};

// The count is a target, not a promise: 0..100 with 10 gives six ticks at steps of 20, while
// -60..0 with 7 gives exactly seven. Ticks fall on multiples of the step, so -80..6 ends at 0,
// because 20 would lie above the range. A count of 0, an empty or reversed range and a missing
// height give no ticks.
const TickCase kTickCases[] = {
    {"0..1 at 280 px, automatic", 0, 1, -1, 280, {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
    {"-60..0 with 7", -60, 0, 7, 280, {"-60", "-50", "-40", "-30", "-20", "-10", "0"}},
    {"0..100 with 10", 0, 100, 10, 280, {"0", "20", "40", "60", "80", "100"}},
    {"-80..6 at 80 px, automatic", -80, 6, -1, 80, {"-80", "-60", "-40", "-20", "0"}},
    {"count 0", 0, 100, 0, 280, {}},
    {"no range", 5, 5, 10, 280, {}},
    {"reversed range", 10, 0, 10, 280, {}},
    {"no height", 0, 100, 10, 0, {}},
    {"no height, automatic", 0, 100, -1, 0, {}},
};

// Keeps the order of ticks() and compares text, so the number format counts too: "1" would not
// match "1.0".
std::vector<std::string> labels(const QbAxis& axis)
{
    std::vector<std::string> all;
    for (const QbAxisItem* tick : axis.ticks())
        all.push_back(tick->label().toStdString());
    return all;
}

TEST(AxisItem, TicksFollowRangeCountAndHeight)
{
    for (const TickCase& c : kTickCases) {
        SCOPED_TRACE(c.name);
        QbAxis axis;
        // Connected before the setters run, so that even rows ending without ticks must report a
        // change. How many signals arrive is left open.
        QSignalSpy ticksChanged(&axis, &QbAxis::ticksChanged);
        // The axis starts at 0..1, so the range can be reversed in passing: for 5..5 it is 5..1
        // until the maximum is written. The checks look at the state after the last setter.
        axis.setMinValue(c.min);
        axis.setMaxValue(c.max);
        axis.setTickCount(c.count);
        axis.setHeight(c.height);
        EXPECT_EQ(labels(axis), c.labels);
        EXPECT_GE(ticksChanged.count(), 1);
        // Values grow upwards: y = height - (value - min) * scale.
        for (const QbAxisItem* tick : axis.ticks()) {
            // The label is read back as the tick's value. For -30 in -60..0 at 280 px, y is 280 -
            // 30 * 280 / 60 = 140. Rows without a range expect no ticks, so their zero divisor is
            // not reached.
            const double value = tick->label().toDouble();
            EXPECT_NEAR(tick->y(), c.height - (value - c.min) * c.height / (c.max - c.min), 1e-9);
            EXPECT_EQ(tick->parent(), &axis);
        }
    }
}

TEST(AxisItem, InitialStateAndEqualWrites)
{
    QbAxis axis;
    EXPECT_EQ(axis.tickCount(), -1);
    EXPECT_EQ(axis.minValue(), 0);
    EXPECT_EQ(axis.maxValue(), 1);
    // The range 0..1 is valid, but without a height there is nothing to place ticks on.
    EXPECT_TRUE(axis.ticks().isEmpty());
    EXPECT_TRUE(axis.flags() & QQuickItem::ItemHasContents);
    axis.setHeight(280);
    // A copy of the pointers. Comparing it with ticks() later proves that the objects are the same
    // ones, not equal replacements.
    const QList<QbAxisItem*> before = axis.ticks();
    ASSERT_EQ(before.size(), 11);
    QSignalSpy maxChanged(&axis, &QbAxis::maxValueChanged);
    QSignalSpy ticksChanged(&axis, &QbAxis::ticksChanged);
    // 1 is already the maximum, so the write must neither signal nor rebuild.
    axis.setMaxValue(1);
    EXPECT_EQ(maxChanged.count(), 0);
    EXPECT_EQ(ticksChanged.count(), 0);
    EXPECT_EQ(axis.ticks(), before);
    axis.setTickCount(0);
    EXPECT_EQ(ticksChanged.count(), 1);
    EXPECT_TRUE(axis.ticks().isEmpty());
}

// A move rebuilds the same ticks; the dropped ones go, so moves do not pile up objects.
TEST(AxisItem, MovesRebuildWithoutGrowing)
{
    QbAxis axis;
    axis.setMinValue(-60);
    axis.setMaxValue(0);
    axis.setTickCount(7);
    axis.setHeight(280);
    const std::vector<std::string> first = labels(axis);
    const double firstY = axis.ticks().front()->y();
    for (int i = 0; i < 1000; ++i) {
        // Consecutive values differ, so from the second pass on each write is a real move; writing
        // the current x would change nothing.
        axis.setX(i % 7);
        // No event loop runs in this test, so objects waiting for deferred deletion go only when
        // these events are sent by hand.
        if (i % 100 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clears what the last 99 moves left behind, before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(labels(axis), first);
    EXPECT_EQ(axis.ticks().front()->y(), firstY);
    // Counts child objects rather than entries of ticks(), so dropped ticks that were not deleted
    // would show up here.
    EXPECT_EQ(axis.findChildren<QbAxisItem*>().size(), 7);
}

// Two steps per channel are allowed: #54ab24 passes for #52ad22, #55ad22 does not.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Window pixels, used without scaling, since this suite runs with the host's default theme.
struct Probe {
    int x, y;
    const char* colour;
};

struct RenderCase {
    const char* name;
    const char* qml;
    int width, height; // expected item size
    std::vector<Probe> probes;
};

// Meter: the bar is y 24..56; at 6 dB red reaches 3.35 px down, yellow 6.7 px, green the rest.
const std::vector<RenderCase> kRenderCases = {
    {"full meter", "QbMeter { value: 6 }", 12, 80,
     {{6, 25, "#cb2008"}, {6, 29, "#f0ce32"}, {6, 40, "#52ad22"}, {6, 55, "#52ad22"}, {6, 10, "#000000"}}},
    {"meter at -30 dB", "QbMeter { value: -30 }", 12, 80, {{6, 25, "#191919"}, {6, 36, "#191919"}, {6, 39, "#52ad22"}, {6, 55, "#52ad22"}}},
    {"dark meter", "QbMeter {}", 12, 80, {{6, 24, "#191919"}, {6, 55, "#191919"}, {6, 57, "#000000"}}},
    {"meter without red", "QbMeter { value: 6; valueMinRed: 6 }", 12, 80, {{6, 25, "#f0ce32"}}},
    {"clip indicator", "QbMeter { clipIndicatorSupported: true; clipIndicatorActive: true }", 12, 80,
     {{6, 13, "#cb2008"}, {6, 23, "#cb2008"}, {6, 11, "#000000"}}},
    {"horizontal meter", "QbMeter { horizontal: true; value: 6 }", 80, 12, {{2, 6, "#52ad22"}, {78, 6, "#cb2008"}}},
    // Fader 100 x 100, handle 16 x 40 centred at the top end for 0 dB.
    {"fader handle", "QbFader {}", 100, 100, {{44, 20, "#505050"}, {50, 20, "#efefef"}, {50, 50, "#191919"}, {10, 50, "#000000"}}},
    {"audio fader handle", "QbFader { audioColor: true }", 100, 100, {{44, 20, "#efefef"}, {50, 20, "#191919"}}},
    {"axis", "QbAxis { minValue: 0; maxValue: 100; tickCount: 10 }", 32, 280, {{1, 0, "#a0a0a0"}, {1, 56, "#a0a0a0"}, {1, 28, "#000000"}}},
};

TEST(ValueControlsRender, ControlsShowTheirLook)
{
    // One host serves the whole table, which is why the loop clears the warnings at its start and
    // detaches the item at its end.
    QmlTestHost host;
    for (const RenderCase& c : kRenderCases) {
        SCOPED_TRACE(c.name);
        host.clearWarnings();
        auto object = host.create(c.qml);
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->width(), c.width);
        EXPECT_EQ(item->height(), c.height);
        host.show(*item, {300, 300});
        const QImage image = host.grab();
        ASSERT_FALSE(image.isNull());
        // Probes sit on both sides of an edge where they can. On the axis, steps of 20 over 0..100
        // and 280 px put a tick every 56 px: y 0 and 56 show a line, y 28 halfway between shows
        // the background. The fader handle covers x 42..58 and y 0..40, so x 44 hits its body and
        // x 50 its centre line.
        for (const Probe& p : c.probes) {
            const QColor actual = image.pixelColor(p.x, p.y);
            EXPECT_TRUE(near(actual, QColor(p.colour))) << "at " << p.x << "," << p.y << ": " << actual.name().toStdString()
                                                        << " instead of " << p.colour;
        }
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
        // Takes the item out of the window's scene so that the next case is drawn alone; the
        // object itself is freed right after, at the end of the pass.
        item->setParentItem(nullptr);
    }
}

} // namespace
