// The fault journal in the main window: protect and a clip on channel B of a simulated amplifier
// are counted on the Supervision tab, listed newest first once the journal is opened by a real
// click, and the count is gone.

#include "WindowStack.h"

#include <quibeldevices-pelko/PelkoData.h>

#include <QTest>

#include <cstring>

using namespace integration;
using namespace integration::window;

namespace {

constexpr std::uint32_t kDeviceFlags = 64;
constexpr std::uint32_t kMeter = 10;

std::vector<std::uint8_t> meter(bool clipOnB)
{
    quibel::devices::pelko::SUPERMETER block{};
    if (clipOnB)
        block.channel[1].statusWord = 0x0001;
    std::vector<std::uint8_t> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);
    return bytes;
}

// The journal's shown rows from the top down, without the project's own entries.
QStringList shownRows(WindowStack& s)
{
    QStringList texts;
    for (const QString& row : textsTopDown(s.item(QStringLiteral("journalList")), QStringLiteral("journalRow")))
        if (!row.contains(QLatin1String("project")))
            texts << row;
    return texts;
}

QString badgeOf(WindowStack& s, const QString& key)
{
    QQuickItem* badge = byName(s.item(key), QStringLiteral("badge"));
    return badge && badge->isVisible() ? badge->property("test_text").toString() : QString();
}

} // namespace

TEST(FaultJournalWindow, FaultsAreCountedOnTheTabAndListedNewestFirst)
{
    WindowStack s({"JRNW0001"});
    s.amplifiers[0]->setParameter(kDeviceFlags, 0, {0x00, 0x00});
    s.amplifiers[0]->setParameter(kMeter, 0, meter(false));
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(s.placeFound(1));
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
        ASSERT_TRUE(until([&] { return slotOnline(s, 1); }));
        const QString before = badgeOf(s, QStringLiteral("supervision"));

        s.amplifiers[0]->setParameter(kDeviceFlags, 0, {0x01, 0x00});
        s.amplifiers[0]->setParameter(kMeter, 0, meter(true));
        testsupport::processFor(1500);
        s.amplifiers[0]->setParameter(kDeviceFlags, 0, {0x00, 0x00});
        s.amplifiers[0]->setParameter(kMeter, 0, meter(false));
        // Two rises and two falls, counted on the tab while the journal is not shown.
        ASSERT_TRUE(until([&] {
            return badgeOf(s, QStringLiteral("supervision")).toInt() >= before.toInt() + 4;
        })) << badgeOf(s, QStringLiteral("supervision")).toStdString();

        ASSERT_TRUE(s.ask("switchToSupervisionScreen"));
        QQuickItem* open = nullptr;
        ASSERT_TRUE(until([&] { return (open = s.item(QStringLiteral("journalOpen"))) != nullptr; }));
        // The table keeps its place beside the button.
        const QRectF table = WindowStack::sceneRect(s.item(QStringLiteral("supervisiontable")));
        click(s.window, open);
        ASSERT_TRUE(until([&] { return s.item(QStringLiteral("journalList")) != nullptr; })) << "the journal stays shut";
        EXPECT_TRUE(until([&] { return badgeOf(s, QStringLiteral("supervision")).isEmpty(); })) << "still unseen";
        QStringList rows;
        ASSERT_TRUE(until([&] { return (rows = shownRows(s)).size() == 4; })) << rows.join(QLatin1Char('|')).toStdString();
        // Newest first: protect falls last (held 3 s), the clip falls after 1 s.
        EXPECT_TRUE(rows[0].endsWith(QStringLiteral("JRNW0001  protect  fell"))) << rows[0].toStdString();
        EXPECT_TRUE(rows[1].endsWith(QStringLiteral("JRNW0001  B  clip  fell"))) << rows[1].toStdString();
        EXPECT_TRUE(rows[2].contains(QStringLiteral("rose"))) << rows[2].toStdString();
        EXPECT_TRUE(rows[3].contains(QStringLiteral("rose"))) << rows[3].toStdString();
        EXPECT_EQ(WindowStack::sceneRect(s.item(QStringLiteral("supervisiontable"))), table);
        // A short list starts right under the header.
        QQuickItem* list = s.item(QStringLiteral("journalList"));
        double top = 1e9;
        findItem(list, [&](QQuickItem* i) {
            if (i->isVisible() && i->property("test_key").toString() == QLatin1String("journalRow"))
                top = std::min(top, i->mapToScene(QPointF(0, 0)).y());
            return false;
        });
        EXPECT_NEAR(top, list->mapToScene(QPointF(0, 0)).y(), 1.0);

        // The filter is drawn in the dark theme as the rest of the panel.
        QQuickItem* filter = s.item(QStringLiteral("journalFilter"));
        ASSERT_NE(filter, nullptr);
        EXPECT_LT(s.pixel(filter, QPointF(filter->width() / 3, 3)).lightness(), 128);
        EXPECT_EQ(s.item(QStringLiteral("journalEmpty")), nullptr);

        // Filtered to another amplifier, nothing is listed, and the panel says so.
        ASSERT_TRUE(s.ask("setFaultJournalFilter", Q_ARG(QString, QStringLiteral("OTHER"))));
        EXPECT_TRUE(until([&] { return shownRows(s).isEmpty(); }));
        QQuickItem* empty = nullptr;
        ASSERT_TRUE(until([&] { return (empty = s.item(QStringLiteral("journalEmpty"))) != nullptr; }));
        EXPECT_EQ(empty->property("text").toString(), QStringLiteral("No entries"));
        ASSERT_TRUE(s.ask("setFaultJournalFilter", Q_ARG(QString, QString())));
        EXPECT_TRUE(until([&] { return shownRows(s).size() == 4; }));

        // Closed with Escape, as any popup.
        QTest::keyClick(s.window, Qt::Key_Escape);
        EXPECT_TRUE(until([&] { return s.item(QStringLiteral("journalList")) == nullptr; }));
    });
}
