/*
 * Checks the limiter's characteristic line and its drag handle. The curve is drawn in pixels, the
 * handle is placed in fractions of the area, and both follow from the threshold on logarithmic
 * axes. A changed threshold or bypass takes effect after settle(), while drags and axis changes
 * are read back at once.
 */
#include <quibelclient-bodeplotcontrol/QbLimiterCurve.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

using namespace quibel::client;

namespace {

// 0.01 .. 100 on both axes, 400 x 400 pixels, threshold 1 between 0.1 and 10.
struct Limiter {
    Limiter()
    {
        curve.setSize(QSizeF(400, 400));
        curve.setXMinimum(0.01);
        curve.setXMaximum(100);
        curve.setYMinimum(0.01);
        curve.setYMaximum(100);
        curve.setThresholdMinimum(0.1);
        curve.setThresholdMaximum(10);
        curve.setThreshold(1);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    QbLimiterCurve curve;
};

} // namespace

TEST(LimiterCurve, KneeAtTheThresholdOrAtTheTopWhenBypassed)
{
    Limiter l;
    // Four decades on 400 pixels make 100 pixels per decade. Threshold 1 lies two decades above
    // 0.01, so the knee is at x = 200 and y = 400 - 200.
    EXPECT_EQ(l.curve.curvePoints(), (std::vector<QPointF>{{0, 400}, {200, 200}, {400, 200}}));
    EXPECT_EQ(l.curve.filterPointPosition(), QPointF(0.5, 0.5));
    l.curve.setBypass(true);
    Limiter::settle();
    EXPECT_EQ(l.curve.curvePoints(), (std::vector<QPointF>{{0, 400}, {400, 0}, {400, 0}}));
}

TEST(LimiterCurve, DragFollowsTheDiagonalAndStopsAtTheLimits)
{
    Limiter l;
    QSignalSpy reported(&l.curve, &QbLimiterCurve::userChangedThreshold);
    // Only x counts: 0.625 of four decades is 2.5, giving 0.01 * 10^2.5 = 3.162, and y becomes 1 -
    // 0.625 whatever was passed.
    l.curve.onUserMoveFilterPoint(QPointF(0.625, 0.1));
    EXPECT_NEAR(l.curve.threshold(), 3.16227766, 1e-6);
    EXPECT_NEAR(l.curve.filterPointPosition().y(), 0.375, 1e-12);
    l.curve.onUserMoveFilterPoint(QPointF(1.0, 0.0));
    EXPECT_NEAR(l.curve.filterPointPosition().x(), 0.75, 1e-12);
    EXPECT_NEAR(l.curve.filterPointPosition().y(), 0.25, 1e-12);
    ASSERT_EQ(reported.count(), 2);
    EXPECT_FLOAT_EQ(reported.last().at(0).toFloat(), 10.0f);
}

TEST(LimiterCurve, LowThresholdRisesSilentlyAndABadMinimumFreesTheHandle)
{
    Limiter l;
    l.curve.setThreshold(0.001);
    QSignalSpy notified(&l.curve, &QbLimiterCurve::thresholdChanged);
    Limiter::settle();
    EXPECT_DOUBLE_EQ(l.curve.threshold(), 0.1);
    EXPECT_EQ(notified.count(), 0);

    l.curve.setThresholdMinimum(0);
    Limiter::settle();
    // Zero has no place on a logarithmic axis, so the handle goes to the lower left corner.
    EXPECT_EQ(l.curve.filterPointPosition(), QPointF(0, 1));
    l.curve.onUserMoveFilterPoint(QPointF(0.05, 0.5));
    EXPECT_NEAR(l.curve.filterPointPosition().x(), 0.05, 1e-12) << "the whole width is open";
}

TEST(LimiterCurve, RangeChangeRedrawsAtOnce)
{
    Limiter l;
    l.curve.setYMaximum(1000);
    ASSERT_EQ(l.curve.curvePoints().size(), 3u);
    // The y axis now spans five decades, with threshold 1 three below the top.
    EXPECT_NEAR(l.curve.curvePoints()[1].y(), 400 * 3 / 5.0, 1e-9);
}
