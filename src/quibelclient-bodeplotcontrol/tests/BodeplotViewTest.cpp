/*
 * Checks how the view turns zoom steps and mouse drags into new axis limits. Each test builds a
 * fresh Plot, calls the zoom or mouse methods directly and reads the limits back at once, without
 * running events in between. Every call acts on the limits and the press position left by the
 * earlier ones, so the order within a test matters. The zoom loops run well past the steps needed,
 * to show that the limits hold.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplot.h>
#include <quibelclient-bodeplotcontrol/QbBodeplotEnums.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quibel::client;

namespace {

// The limits the QML component sets at completion, over 20 Hz .. 20 kHz and a 1000 px wide area.
struct Plot {
    Plot()
    {
        view.setXMinimum(20);
        view.setXMaximum(20000);
        view.setYMinimum(-40);
        view.setYMaximum(40);
        view.setZoomAreaWidth(1000);
        view.setDefaultXMinimum(20);
        view.setDefaultXMaximum(20000);
        view.setDeltaX(1.15);
        view.setMinLogDistance(1.5);
        view.setDeltaY(2.5);
        view.setMinYAxis(12.5);
        view.setMaxYAxis(40);
    }
    QbBodeplot view;
};

constexpr int kIn = QbBodeplotZoomEnum::ZOOM_IN;
constexpr int kOut = QbBodeplotZoomEnum::ZOOM_OUT;

} // namespace

TEST(BodeplotView, GainZoomStopsAtBothLimits)
{
    Plot p;
    // One step moves both ends by deltaY: 40 - 2.5 = 37.5. Eleven steps in all reach minYAxis
    // 12.5, so the 30 that follow must stop there.
    p.view.zoomYAxis(kIn);
    EXPECT_EQ(p.view.yMaximum(), 37.5);
    EXPECT_EQ(p.view.yMinimum(), -37.5);
    for (int i = 0; i < 30; ++i)
        p.view.zoomYAxis(kIn);
    EXPECT_EQ(p.view.yMaximum(), 12.5);
    EXPECT_EQ(p.view.yMinimum(), -12.5);
    for (int i = 0; i < 30; ++i)
        p.view.zoomYAxis(kOut);
    EXPECT_EQ(p.view.yMaximum(), 40);
    EXPECT_EQ(p.view.yMinimum(), -40);
    // A value that is neither kIn nor kOut leaves the range alone.
    p.view.zoomYAxis(7);
    EXPECT_EQ(p.view.yMaximum(), 40);
}

TEST(BodeplotView, FirstFrequencyZoomInOnlyRecordsTheWidth)
{
    Plot p;
    p.view.zoomXAxis(kIn);
    EXPECT_EQ(p.view.xMinimum(), 20);
    EXPECT_EQ(p.view.xMaximum(), 20000);
    p.view.zoomXAxis(kIn);
    EXPECT_DOUBLE_EQ(p.view.xMinimum(), 23);
    EXPECT_DOUBLE_EQ(p.view.xMaximum(), 20000 / 1.15);
    // Zoomed in as far as allowed, another step is refused.
    for (int i = 0; i < 40; ++i)
        p.view.zoomXAxis(kIn);
    // A step takes 2 * log10(1.15), about 0.121 decades, off the width. From 3 decades the 13th
    // step is the first to end below 1.5, at about 1.42.
    const double narrow = std::log10(p.view.xMaximum() / p.view.xMinimum());
    EXPECT_LT(narrow, 1.5);
    EXPECT_GT(narrow, 1.5 - 2 * std::log10(1.15) - 1e-9);
    for (int i = 0; i < 40; ++i)
        p.view.zoomXAxis(kOut);
    EXPECT_EQ(p.view.xMinimum(), 20);
    EXPECT_EQ(p.view.xMaximum(), 20000);
}

TEST(BodeplotView, PanOnlyInsideANarrowerWindowAndReanchorsAtTheEdge)
{
    Plot p;
    p.view.onMousePressed(500);
    p.view.onMousePositionChanged(700);
    EXPECT_EQ(p.view.xMinimum(), 20) << "no pan at full range";

    p.view.setXMinimum(200);
    p.view.setXMaximum(2000);
    p.view.onMousePressed(500);
    p.view.onMousePositionChanged(600); // right: towards lower frequencies
    EXPECT_LT(p.view.xMinimum(), 200);
    EXPECT_NEAR(p.view.xMaximum() / p.view.xMinimum(), 10, 1e-9) << "the width in decades stays";
    p.view.onMousePressed(0);
    p.view.onMousePositionChanged(1000);
    EXPECT_EQ(p.view.xMinimum(), 20);
    EXPECT_NEAR(p.view.xMaximum(), 200, 1e-9);
    // 900 is still far to the right of the press at 0, so a rising minimum shows that the drag is
    // now measured from where the window hit the edge.
    p.view.onMousePositionChanged(900); // back left from the re-anchored edge
    EXPECT_GT(p.view.xMinimum(), 20);
}

TEST(BodeplotView, DisabledZoomingBlocksZoomAndPan)
{
    Plot p;
    p.view.setXMinimum(200);
    p.view.setXMaximum(2000);
    p.view.setEnableZooming(false);
    p.view.zoomYAxis(kIn);
    p.view.zoomXAxis(kOut);
    p.view.onMousePressed(500);
    p.view.onMousePositionChanged(700);
    EXPECT_EQ(p.view.yMaximum(), 40);
    EXPECT_EQ(p.view.xMinimum(), 200);
    EXPECT_EQ(p.view.xMaximum(), 2000);
}
