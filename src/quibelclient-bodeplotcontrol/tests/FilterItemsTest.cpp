/*
 * Checks how filter objects become the plain descriptions that the calculation works on, and when
 * the items notify. Two conversions are covered: one reads any QObject by property name through a
 * QML list reference, the other copies the known item classes from a list. Both return owned
 * copies behind a base pointer, so the tests cast to the concrete type before reading fields. The
 * remaining tests count signals to tell real changes from repeated or negligible ones.
 */
#include <quibelclient-bodeplotcontrol/QbBodeplotFilters.h>

#include "MessageLog.h"
#include "ObjectList.h"

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QSignalSpy>

using namespace quibel::client;

namespace {

// A plain object with some of the equaliser names, as the client's entities offer them.
class Band : public QObject {
    Q_OBJECT
    Q_PROPERTY(double freq MEMBER freq)
    Q_PROPERTY(double gain MEMBER gain)
public:
    // Only these two names exist on the object; whatever else the conversion asks for has to come
    // from its defaults.
    double freq = 20.0;
    double gain = 0.0;
};

} // namespace

TEST(FilterItems, ListReferenceReadsByNameWithDefaultsAndSinglePrecision)
{
    QQmlEngine engine;
    test::ObjectList holder;
    Band a, b, c;
    b.freq = 1000.1;
    b.gain = -3.3;
    holder.list = {&a, &b, &c};
    const CalculationItems copies =
        calculationItemsQmlListReferenceToStdVector(QQmlListReference(&holder, "bands", &engine));
    ASSERT_EQ(copies.size(), 3u);
    const auto* third = dynamic_cast<const EqFilterExtended*>(copies[2].get());
    ASSERT_NE(third, nullptr);
    // The band has no label of its own, so it is given its position counted from 1.
    EXPECT_EQ(third->label, "3");
    EXPECT_FALSE(third->bypass);
    EXPECT_EQ(third->quality, 1.0);
    EXPECT_TRUE(third->visible);
    const auto* second = dynamic_cast<const EqFilterExtended*>(copies[1].get());
    // Values pass through float on the way: 1000.1 arrives as about 1000.09998. The inequality
    // below would fail if the double came through unrounded.
    EXPECT_EQ(second->freq, static_cast<double>(1000.1f));
    EXPECT_NE(second->freq, 1000.1);
    EXPECT_EQ(second->gain, static_cast<double>(-3.3f));
}

TEST(FilterItems, ItemListCopiesBothKindsAndSkipsOthers)
{
    QbBodeplotEqFilter eq;
    eq.setType(3);
    eq.setFreq(80);
    eq.setLabel("HP");
    eq.setFilterVisible(false);
    QbBodeplotXOverFilter xover;
    xover.setCategory(1);
    xover.setBypass(true);
    QbBodeplotCalculationItem plain;
    test::MessageLog log;
    // The unsuitable item is logged with its place in the input and left out, not replaced by a
    // null entry. Later items move up: xover is third in the list but second in the result, so the
    // two indices need not match.
    const CalculationItems copies = calculationItemsQListToStdVector({&eq, &plain, &xover});
    ASSERT_EQ(copies.size(), 2u);
    const auto* e = dynamic_cast<const EqFilterExtended*>(copies[0].get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, quibel::common::EQ_HIPASS);
    EXPECT_EQ(e->label, "HP");
    EXPECT_FALSE(e->visible);
    const auto* x = dynamic_cast<const XOverFilterExtended*>(copies[1].get());
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->bypass);
    EXPECT_EQ(x->category, 1);
    EXPECT_EQ(log.count("calculationItemsQListToStdVector() calculationItem at index 1 is not an QbBodeplotEqFilter / "
                        "QbBodeplotXOverFilter"),
              1);
}

TEST(FilterItems, PointModelIgnoresRoundingNoiseAndNotifiesRealChanges)
{
    QbBodeplotPointModel model(4, nullptr);
    EXPECT_EQ(model.index(), 4);
    EXPECT_EQ(model.point(), QPointF(0, 0));
    EXPECT_EQ(model.dragMode(), 0);
    QSignalSpy spy(&model, &QbBodeplotPointModel::pointChanged);
    // A shift of 1e-13 counts as no change. Of the three calls that follow, setX(0.5) repeats the
    // current value, so only two signals are due.
    model.setPoint(QPointF(1e-13, 1e-13));
    EXPECT_EQ(spy.count(), 0);
    model.setPoint(QPointF(0.5, 0.25));
    model.setX(0.5);
    model.setY(0.75);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last().at(0).toPointF(), QPointF(0.5, 0.75));

    QSignalSpy selected(&model, &QbBodeplotPointModel::selectedChanged);
    model.setSelected(false);
    model.setSelected(true);
    model.setSelected(true);
    EXPECT_EQ(selected.count(), 1);
}

TEST(FilterItems, SameItemTwiceEmitsTwiceButSettersOnlyOnChange)
{
    QbBodeplotEqFilter eq;
    quibel::common::EqFilter description;
    QSignalSpy items(&eq, &QbBodeplotCalculationItem::itemChanged);
    // setItem() does not compare pointers: handing over the same description again still announces
    // it, unlike the value setters below.
    eq.setItem(&description);
    eq.setItem(&description);
    EXPECT_EQ(items.count(), 2);

    QSignalSpy gain(&eq, &QbBodeplotEqFilter::gainChanged);
    QSignalSpy label(&eq, &QbBodeplotEqFilter::labelChanged);
    QSignalSpy visible(&eq, &QbBodeplotEqFilter::visibleChanged);
    eq.setGain(3);
    eq.setGain(3);
    eq.setLabel("1");
    eq.setLabel("1");
    // Filter visibility is separate from the visible property that each Qt Quick item has, which
    // is why isVisible() is checked too.
    eq.setFilterVisible(true); // already true
    EXPECT_EQ(gain.count(), 1);
    EXPECT_EQ(gain.first().at(0).toDouble(), 3.0);
    EXPECT_EQ(label.count(), 1);
    EXPECT_EQ(visible.count(), 0);
    EXPECT_TRUE(eq.isVisible()) << "the item's own visibility is untouched";
}

#include "FilterItemsTest.moc"
