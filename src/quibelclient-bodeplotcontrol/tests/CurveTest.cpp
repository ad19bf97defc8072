/*
 * Drives the curve item without a window: bands go in as filter items, settle() lets the deferred
 * recalculation run, and the tests read back point models, curves and pixel columns. Drags and
 * quality gestures take effect within the call, so their results are read without settling. Two
 * tests look at the deferral itself and at a filter set that becomes empty. Point positions are
 * fractions of the plot, with x on a logarithmic frequency axis and y running from 0 at the top to
 * 1 at the bottom.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotCurve.h>

#include "MessageLog.h"
#include "ObjectList.h"

#include <quibelcommon-math/Conversions.h>
#include <quibelcommon-math/FilterAlgorithm.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>

#include <cmath>
#include <memory>

using namespace quibel::client;

namespace {

// The defaults let a case name only what it varies; type 3 is the high-pass.
struct Band {
    int type;
    double freq;
    double gain;
    double quality = 1.0;
    int slope = 0;
    bool visible = true;
};

// A curve of 1000 x 300 pixels over 20 Hz .. 20 kHz and -18 .. 18 dB.
class Curve : public ::testing::Test {
protected:
    void SetUp() override
    {
        curve.setSize(QSizeF(1000, 300));
        curve.setXMinimum(20);
        curve.setXMaximum(20000);
        curve.setYMinimum(-18);
        curve.setYMaximum(18);
    }

    // The curve gets the bare pointer while filters keeps ownership. The order of calls fixes the
    // index by which models and drag methods address the band.
    QbBodeplotEqFilter* add(const Band& b)
    {
        auto* eq = new QbBodeplotEqFilter;
        eq->setType(b.type);
        eq->setFreq(b.freq);
        eq->setGain(b.gain);
        eq->setQuality(b.quality);
        eq->setSlope(b.slope);
        eq->setFilterVisible(b.visible);
        filters.emplace_back(eq);
        curve.appendCalculationItem(eq);
        return eq;
    }

    // Runs every deferred recalculation.
    static void settle()
    {
        // Handling one event may post another, so a single pass might leave work waiting.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    QbBodeplotPointModel* model(int i) const
    {
        return qobject_cast<QbBodeplotPointModel*>(curve.filterPointModels().value(i));
    }

    QbBodeplotCurve curve;
    std::vector<std::unique_ptr<QbBodeplotEqFilter>> filters;
};

} // namespace

TEST_F(Curve, PointsAreOffThePlotWhenHiddenOrOutsideTheWindow)
{
    struct Case {
        Band band;
        double x;
        double y;
    };
    // A coordinate outside the window is not clamped to the edge but parked beyond it: -1 before
    // the start, 2 past the end. At 6 dB y is (18 - 6) / 36 = 1/3; 24 dB lies above the top and
    // gives -1. A hidden band gets -1 for both.
    const Case cases[] = {
        {{0, 1000, 6}, quibel::common::log2lin(1000, 20, 20000, 0, 1), (18 - 6) / 36.0},
        {{0, 10, 0}, -1, 0.5},
        {{0, 30000, 0}, 2, 0.5},
        {{0, 1000, 24}, quibel::common::log2lin(1000, 20, 20000, 0, 1), -1},
        {{0, 1000, -24}, quibel::common::log2lin(1000, 20, 20000, 0, 1), 2},
        {{0, 1000, 3, 1.0, 0, false}, -1, -1},
    };
    for (const Case& k : cases)
        add(k.band);
    settle();
    ASSERT_EQ(curve.filterPointModels().size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(model(i)->point().x(), cases[i].x, 1e-12) << i;
        EXPECT_NEAR(model(i)->point().y(), cases[i].y, 1e-12) << i;
    }
    // A window change places x by frequency alone, so the hidden band comes back on the plot.
    curve.setXMinimum(100);
    // Over 100 Hz .. 20 kHz, 1 kHz lies at 1 / log10(200), about 0.435. No settle() comes before
    // this, so the models must follow the window at once.
    EXPECT_NEAR(model(5)->point().x(), quibel::common::log2lin(1000, 100, 20000, 0, 1), 1e-12);
    EXPECT_EQ(model(1)->point().x(), -1);
}

TEST_F(Curve, OneRequestComputesNextTurnTwoInOneTurnAtOnceAndAgainLater)
{
    add({0, 1000, 6});
    settle();
    QSignalSpy computed(&curve, &QbBodeplotCurve::filterPointModelsChanged);
    curve.refresh();
    EXPECT_EQ(computed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(computed.count(), 1);

    computed.clear();
    curve.refresh();
    // The second request in the same turn calculates inside the call, hence a count of 1 before
    // any event has run. One more calculation stays queued and brings it to 2.
    curve.refresh();
    EXPECT_EQ(computed.count(), 1);
    settle();
    EXPECT_EQ(computed.count(), 2);
}

TEST_F(Curve, PassFiltersMoveSidewaysOnlyAndDragsStopAtTheGainLimits)
{
    add({0, 1000, 0});
    add({3, 100, 9, 0.7, 2});
    settle();
    QSignalSpy changed(&curve, &QbBodeplotCurve::userChangedFilterPoint);
    // The signal carries frequency, gain and quality as arguments 1 to 3. x = 0.5 is the middle of
    // three decades, 20 * 10^1.5 or about 632 Hz.
    curve.onUserMoveFilterPoint(1, QPointF(0.5, 0.0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(2).toFloat(), 0.0f) << "high-pass gain";
    EXPECT_NEAR(changed.last().at(1).toFloat(), quibel::common::lin2log(0.5, 0, 1, 20, 20000), 0.01);

    curve.onUserMoveFilterPoint(0, QPointF(0.5, 0.0));
    // The top of the plot stands for 18 dB, but a drag stops at 12. Downwards the axis end of -18
    // dB is reached in full.
    EXPECT_NEAR(changed.last().at(2).toFloat(), 12.0, 1e-4);
    curve.onUserMoveFilterPoint(0, QPointF(0.5, 1.0));
    EXPECT_NEAR(changed.last().at(2).toFloat(), -18.0, 1e-4);
    EXPECT_NEAR(model(0)->point().y(), 1.0, 1e-12);

    test::MessageLog log;
    // With two filters the valid indices are 0 and 1, so 2 is the first one refused.
    curve.onUserMoveFilterPoint(2, QPointF(0.5, 0.5));
    EXPECT_EQ(log.count("QbBodeplotCurve::onUserMoveFilterPoint() index out of range (calculationItemsStdVector_); "
                        "value 2 not between 0 and 2"),
              1);
}

// A drag recalculates only the moved filter and sums the kept curves: after any series of moves
// and quality gestures the curves are those a full calculation of the same filters gives.
TEST_F(Curve, AfterDragsTheCurveEqualsTheFullCalculation)
{
    for (int i = 0; i < 10; ++i)
        add({0, 31.5 * std::pow(2.0, i), -6.0 + 1.5 * (i % 9), 1.4});
    add({1, 80, 4, 0.7, 2});
    add({3, 40, 0, 0.7, 2});
    settle();
    for (int step = 0; step < 60; ++step) {
        // 7 and 12 share no factor, so every 12 steps visit all twelve filters. Each fifth step is
        // a quality gesture, and the twelve of them also land on each filter once.
        const int index = (step * 7) % 12;
        if (step % 5 == 4)
            curve.onUserChangeFilterPointQuality(index, 1.0, (step % 3) * 40.0 - 30.0);
        else
            curve.onUserMoveFilterPoint(index, QPointF(0.05 + 0.015 * step, 0.2 + 0.01 * (step % 40)));

        // The reference calculation takes over the frequency range, sample rate and resolution, so
        // both results share one grid and can be compared point by point. The comparison runs
        // after each step, which shows an error at the move that brings it in.
        quibel::common::BodePlotCalculation full;
        const quibel::common::BodePlotCalculation& kept = curve.calculation();
        full.minFrequency = kept.minFrequency;
        full.maxFrequency = kept.maxFrequency;
        full.sampleRate = kept.sampleRate;
        full.resolution = kept.resolution;
        for (const auto& copy : curve.workingCopies())
            full.items.emplace_back(copy.get());
        quibel::common::FilterAlgorithm::calculateBodePlotLogarithmic(full);

        ASSERT_EQ(kept.items.size(), full.items.size());
        ASSERT_EQ(kept.sum.magnitude.size(), full.sum.magnitude.size());
        for (std::size_t k = 0; k < full.sum.magnitude.size(); ++k) {
            ASSERT_NEAR(kept.sum.magnitude[k], full.sum.magnitude[k], 1e-9) << "step " << step << " point " << k;
            ASSERT_NEAR(kept.sum.phase[k], full.sum.phase[k], 1e-9) << "step " << step << " point " << k;
            for (std::size_t n = 0; n < full.items.size(); ++n)
                ASSERT_NEAR(kept.items[n].magnitude[k], full.items[n].magnitude[k], 1e-9) << "filter " << n;
        }
    }
}

TEST_F(Curve, QualityGestureReachesItsLimits)
{
    struct Case {
        Band band;
        double base;
        double change;
        bool reported;
        double quality;
    };
    // The gesture runs linearly from the base quality to the limit, reached at a change of 200:
    // from 1.0, a change of 100 gives 1 + 39 / 2 = 20.5, and 400 stays at 40. The lower limit is
    // 0.4. A high-pass of slope 2 stops at 2.0, while slope 1 and the type 1 band report nothing.
    const Case cases[] = {
        {{0, 1000, 6}, 1.0, 200, true, 40.0},  {{0, 1000, 6}, 1.0, 400, true, 40.0},
        {{0, 1000, 6}, 1.0, -200, true, 0.4},  {{0, 1000, 6}, 1.0, 100, true, 20.5},
        {{3, 100, 0, 0.7, 2}, 0.7, 300, true, 2.0}, {{3, 100, 0, 0.7, 1}, 0.7, 300, false, 0.0},
        {{1, 100, 3, 0.7, 2}, 0.7, 300, false, 0.0},
    };
    for (const Case& k : cases)
        add(k.band);
    settle();
    QSignalSpy changed(&curve, &QbBodeplotCurve::userChangedFilterPoint);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        changed.clear();
        curve.onUserChangeFilterPointQuality(i, cases[i].base, cases[i].change);
        ASSERT_EQ(changed.count(), cases[i].reported ? 1 : 0) << i;
        if (cases[i].reported) {
            EXPECT_NEAR(changed.first().at(3).toFloat(), cases[i].quality, 1e-5) << i;
            EXPECT_NEAR(model(i)->quality(), cases[i].quality, 1e-9) << i;
        }
    }
}

TEST_F(Curve, EmptyingTheSetClearsResultsColumnsAndModels)
{
    test::MessageLog log;
    curve.refresh();
    settle();
    EXPECT_EQ(log.count("QbBodeplotCurve::onCalculationItemsChanged() no filterPoints set"), 1);

    QQmlEngine engine;
    test::ObjectList list;
    QbBodeplotEqFilter a, b;
    list.list = {&a, &b};
    curve.setCalculationItemsReference(QQmlListReference(&list, "bands", &engine));
    settle();
    ASSERT_EQ(curve.filterPointModels().size(), 2);
    ASSERT_EQ(curve.scaledItemCurves().size(), 2u);
    QPointer<QObject> old = curve.filterPointModels().first();

    QSignalSpy models(&curve, &QbBodeplotCurve::filterPointModelsChanged);
    // ObjectList has no change signal, so the curve learns of the emptied list only through
    // refresh().
    list.list.clear();
    curve.refresh();
    settle();
    EXPECT_EQ(models.count(), 1);
    EXPECT_TRUE(curve.filterPointModels().isEmpty());
    EXPECT_TRUE(curve.scaledAggregatedCurve().empty());
    EXPECT_TRUE(curve.scaledItemCurves().empty());
    EXPECT_TRUE(curve.calculation().items.empty());
    // processEvents() does not carry out deleteLater() when no event loop is running, so the
    // deletion is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "replaced point models are deleted";

    // Widening afterwards computes nothing new.
    curve.setSize(QSizeF(2000, 300));
    EXPECT_TRUE(curve.scaledAggregatedCurve().empty());
}

TEST_F(Curve, ColumnsSampleTheWholeGridAtAnyWidth)
{
    add({0, 1000, 6, 1.0});
    settle();
    // 1 kHz column: +6 dB row.
    const auto& columns = curve.scaledAggregatedCurve();
    // 1 kHz falls on column 566 of 1000, and +6 dB on row 100 of 300.
    const int at1k = static_cast<int>(std::lround(1000 * quibel::common::log2lin(1000, 20, 20000, 0, 1)));
    EXPECT_NEAR(columns[static_cast<std::size_t>(at1k)], 300 * (18 - 6) / 36.0, 1.0);

    test::MessageLog log;
    curve.setSize(QSizeF(9000, 300));
    ASSERT_EQ(curve.scaledAggregatedCurve().size(), 9000u);
    EXPECT_EQ(log.lines().size(), 0) << log.lines().join('\n').toStdString();
    const double last = curve.calculation().sum.magnitude.back();
    // The last column must show the last grid point, even with 9000 columns. The target range is
    // 300 to 0 because pixel rows count downwards.
    EXPECT_NEAR(curve.scaledAggregatedCurve().back(), quibel::common::lin2lin(last, -18, 18, 300, 0), 1e-3);
}
