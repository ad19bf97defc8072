// The curve drawn in a real window (xcb under Xvfb): colours and places read from the grab.
#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>
#include <quibelclient-control/QmlTestHost.h>

#include "ObjectList.h"

#include <quibelcommon-math/Conversions.h>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <memory>

using namespace quibel::client;
using quibel::common::log2lin;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 400;

struct Band {
    double freq;
    double gain;
    bool bypass = false;
    bool visible = true;
};

// A curve over 20 Hz .. 20 kHz and -18 .. 18 dB filling an 800 x 400 window, markers hidden.
class Render : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        object = host.create("import QuibelClient.BodeplotControl 1.0\n"
                             "QbBodeplotCurve { xMinimum: 20; xMaximum: 20000; yMinimum: -18; yMaximum: 18; "
                             "hidePoints: true }",
                             &error);
        // A fatal failure in SetUp() keeps the test body from running, so the tests may use curve
        // without checking it.
        ASSERT_TRUE(object) << error.toStdString();
        curve = qobject_cast<QbBodeplotCurve*>(object.get());
        ASSERT_TRUE(curve);
        host.show(*curve, QSize(kWidth, kHeight));
    }

    void setBands(const std::vector<Band>& bands)
    {
        // The list holds bare pointers into filters, so it is emptied before the filters are
        // destroyed.
        list.list.clear();
        filters.clear();
        for (const Band& b : bands) {
            auto eq = std::make_unique<QbBodeplotEqFilter>();
            eq->setFreq(b.freq);
            eq->setGain(b.gain);
            eq->setQuality(2);
            eq->setBypass(b.bypass);
            eq->setFilterVisible(b.visible);
            list.list << eq.get();
            filters.push_back(std::move(eq));
        }
        curve->setCalculationItemsReference(QQmlListReference(&list, "bands", &host.engine()));
        // Gives the event loop time for the deferred recalculation.
        QTest::qWait(30);
    }

    QImage grab()
    {
        QTest::qWait(30);
        return host.grab();
    }

    // For example 1 kHz is column 453 of 800, and +6 dB is row 133 of 400.
    static int column(double freq) { return static_cast<int>(std::lround(kWidth * log2lin(freq, 20, 20000, 0, 1))); }
    static int row(double gain) { return static_cast<int>(std::lround(kHeight * (18 - gain) / 36.0)); }

    // Whether `color` appears within `reach` pixels of the point, up and down.
    static bool near(const QImage& image, int x, int y, QColor color, int reach = 3)
    {
        // The colour must match exactly, so blended pixels at the edge of a line do not count. The
        // reach allows for line width and rounding of the row.
        for (int dy = -reach; dy <= reach; ++dy)
            if (image.pixelColor(x, y + dy).rgb() == color.rgb())
                return true;
        return false;
    }

    static int countOf(const QImage& image, QColor color)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y).rgb() == color.rgb();
        return n;
    }

    // Members are destroyed in reverse order: the curve in object goes before the host with its
    // engine, and both go before the filters and the list that the curve refers to.
    test::ObjectList list;
    std::vector<std::unique_ptr<QbBodeplotEqFilter>> filters;
    quibel::client::testing::QmlTestHost host;
    std::unique_ptr<QObject> object;
    QbBodeplotCurve* curve = nullptr;
};

// The sum line and a selected filter line share this colour, so a test that looks for a selection
// has to keep the sum line away from the row it checks.
const QColor kSum("#085cb9");
const QColor kFilter("#a0a0a0");
const QColor kBypassed("#323232");

} // namespace

TEST_F(Render, SumLineSitsOnTheGainRowOfItsFrequency)
{
    setBands({{1000, 6}});
    const QImage image = grab();
    ASSERT_EQ(image.width(), kWidth);
    EXPECT_TRUE(near(image, column(1000), row(6), kSum)) << image.pixelColor(column(1000), row(6)).name().toStdString();
    // The 0 dB row is 200 and the peak row 133, so a reach of 10 cannot touch the line at the
    // peak.
    EXPECT_FALSE(near(image, column(1000), row(0), kSum, 10)) << "nothing on the 0 dB row at the peak";
    // column(20000) is 800, one past the last column of the image, hence the step back.
    EXPECT_TRUE(near(image, column(20000) - 2, row(0), kSum)) << "flat far away";
}

TEST_F(Render, FilterLinesTakeTheStyleOfTheirState)
{
    // One band for each state: active, bypassed but visible, and bypassed and hidden. The hidden
    // one is checked against both line colours, so it cannot pass by being drawn in the other
    // style.
    setBands({{100, 6}, {5000, 9, true}, {300, -9, true, false}});
    const QImage image = grab();
    EXPECT_TRUE(near(image, column(100), row(6), kFilter));
    EXPECT_TRUE(near(image, column(5000), row(9), kBypassed));
    EXPECT_FALSE(near(image, column(300), row(-9), kBypassed, 6)) << "a hidden filter draws no line";
    EXPECT_FALSE(near(image, column(300), row(-9), kFilter, 6));
}

TEST_F(Render, SelectionRestylesTheNewAndThePreviousLine)
{
    // Both bypassed, so the sum stays on the 0 dB row; the selected colour is the accent colour.
    setBands({{100, -9, true}, {3000, -9, true}});
    curve->selectFilterPoint(0);
    QImage image = grab();
    EXPECT_TRUE(near(image, column(100), row(-9), kSum));
    EXPECT_TRUE(near(image, column(3000), row(-9), kBypassed));
    // Moving the selection has to touch two lines: the new one gains the accent colour and the old
    // one returns to the bypassed style.
    curve->selectFilterPoint(1);
    image = grab();
    EXPECT_TRUE(near(image, column(100), row(-9), kBypassed));
    EXPECT_FALSE(near(image, column(100), row(-9), kSum));
    EXPECT_TRUE(near(image, column(3000), row(-9), kSum));
}

TEST_F(Render, AreaFadesFromTheZeroLineToTheCurve)
{
    setBands({{100, 12}});
    const QImage image = grab();
    const int x = column(100);
    // Over a background without blue, a pixel's blue divided by the full blue of the colour is the
    // opacity of the fill. It is expected to fall from about 0.8 at the curve to about 0.1 at the
    // 0 dB line.
    const double blue = kSum.blueF();
    // Just below the curve and just above the 0 dB line.
    const double atCurve = image.pixelColor(x, row(12) + 4).blueF() / blue;
    // Row 198 lies just inside the fill, which ends at row 200; the sample at the curve is row 71,
    // far enough below row 67 to miss the line itself.
    const double atZero = image.pixelColor(x, row(0) - 2).blueF() / blue;
    EXPECT_NEAR(atCurve, 0.8, 0.07);
    EXPECT_NEAR(atZero, 0.1, 0.05);
}

// Checked in the sanitizer build as well: no frame reads past the computed columns.
TEST_F(Render, EmptyingThenWideningDrawsNothing)
{
    setBands({{1000, 6}, {200, -6}});
    // Makes sure that lines were drawn at all; otherwise the zero counts at the end would prove
    // nothing.
    ASSERT_GT(countOf(grab(), kSum), 100);
    list.list.clear();
    curve->refresh();
    QTest::qWait(30);
    // The window grows after the set is empty, so the wider frame is drawn with no columns to
    // read.
    host.window().resize(kWidth + 400, kHeight);
    const QImage image = grab();
    EXPECT_EQ(image.width(), kWidth + 400);
    EXPECT_EQ(countOf(image, kSum), 0);
    EXPECT_EQ(countOf(image, kFilter), 0);
}

TEST_F(Render, GrowingTheFilterSetDrawsEveryLine)
{
    setBands({{100, 6}, {1000, 6}});
    // Draws the two-band picture first, so that the larger set meets a scene already built for
    // fewer lines.
    grab();
    const std::vector<Band> five = {{50, 9}, {200, -9}, {1000, 9}, {4000, -9}, {12000, 9}};
    setBands(five);
    // Stops here if the curve has not taken over all five bands, as missing lines would then say
    // nothing about the drawing.
    ASSERT_EQ(curve->filterPointModels().size(), 5);
    const QImage image = grab();
    for (const Band& b : five)
        EXPECT_TRUE(near(image, column(b.freq), row(b.gain), kFilter)) << b.freq;
}
