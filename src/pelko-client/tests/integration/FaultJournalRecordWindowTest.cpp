// The fault journal read as a record, over the real stack: a project the product saved, its
// journal then written with 300 entries by the test. The view stays where the user scrolled when
// an entry comes, has a scroll bar, keeps every entry on its line, filters by every amplifier the
// journal names, shows and exports one time base with its zone, and exports names from devices
// as plain text where the user is told.

#include "JournalShow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <ctime>

using namespace integration;
using namespace integration::window;

namespace {

// 2026-01-15 12:00:00 UTC, the first entry's time; one entry a second after it.
constexpr qint64 kFirstMs = 1768478400000;
constexpr int kEntries = 300;

struct Named {
    const char* serial;
    const char* name;
};
// Two amplifiers no longer in the rack (the rack is empty): one whose name holds a line break,
// and one whose name a spreadsheet would take for a formula.
const Named kAmplifiers[] = {{"GONE0001", "Old rack amp"}, {"LINE0001", "Stage\nLeft"}, {"@SUM0001", "=1+2"}};

// A fixed zone an hour east of UTC, with no summer time, whatever the machine's.
class EastOfUtc {
public:
    EastOfUtc()
    {
        if (const char* tz = std::getenv("TZ"))
            m_before = tz;
        ::setenv("TZ", "XST-1", 1);
        ::tzset();
    }
    ~EastOfUtc()
    {
        if (m_before.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_before.c_str(), 1);
        ::tzset();
    }

private:
    std::string m_before;
};

// The test's entries: one a second, the three amplifiers in turn, clip rising and falling.
JournalLine entry(int i)
{
    const Named& amplifier = kAmplifiers[i % 3];
    return {kFirstMs + 1000 * i, amplifier.name, amplifier.serial, "A", "clip", i % 2 ? "fell" : "rose"};
}

// The journal's rows in view, top down, each as its text.
QStringList shownRows(WindowStack& s)
{
    QQuickItem* list = s.item(QStringLiteral("journalList"));
    return textsTopDown(list, QStringLiteral("journalRow"), list);
}

QString rowTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
           + QStringLiteral(" UTC+01:00");
}

} // namespace

TEST(FaultJournalRecordWindow, TheViewStaysWhereTheUserScrolledAndEveryEntryKeepsItsLine)
{
    const EastOfUtc zone;
    WindowStack s({});
    s.run([&] {
        openShowWithJournal(s, s.home / "Show.vesk", kEntries, entry);
        QQuickItem* list = s.item(QStringLiteral("journalList"));
        QStringList rows;
        ASSERT_TRUE(until([&] { return !(rows = shownRows(s)).isEmpty(); }));
        // Newest on top, on the one time base with its zone; the name with a line break on one line.
        EXPECT_EQ(rows.front(), rowTime(kFirstMs + 1000 * (kEntries - 1)) + QStringLiteral("  =1+2  A  clip  fell"));
        const QString lineRow = rowTime(kFirstMs + 1000 * (kEntries - 2)) + QStringLiteral("  Stage Left  A  clip  rose");
        EXPECT_EQ(rows.value(1), lineRow);
        findItem(list, [&](QQuickItem* i) {
            if (i->property("test_text").toString() == lineRow) {
                const QQuickItem* text = i->childItems().value(0);
                EXPECT_EQ(text->property("lineCount").toInt(), 1);
                EXPECT_LE(text->property("contentHeight").toReal(), i->height());
            }
            return false;
        });

        // A scroll bar, drawn in the theme, that the user drags down to older entries.
        QQuickItem* bar = s.item(QStringLiteral("journalScrollBar"));
        ASSERT_NE(bar, nullptr) << "no scroll bar";
        EXPECT_LT(bar->property("size").toReal(), 0.5);
        QQuickItem* handle = byName(bar, QStringLiteral("journalScrollHandle"));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(s.pixel(handle, {handle->width() / 2, handle->height() / 2}), QColor(QStringLiteral("#505050")));
        const QPointF grip = handle->mapToScene({handle->width() / 2, handle->height() / 2});
        QTest::mousePress(s.window, Qt::LeftButton, Qt::NoModifier, grip.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(s.window, (grip + QPointF(0, step * 15)).toPoint(), 10);
        QTest::mouseRelease(s.window, Qt::LeftButton, Qt::NoModifier, (grip + QPointF(0, 150)).toPoint());
        QStringList scrolled;
        ASSERT_TRUE(until([&] {
            scrolled = shownRows(s);
            return !scrolled.isEmpty() && scrolled.front() != rows.front() && !list->property("moving").toBool();
        })) << "the drag did not scroll";

        // An entry comes (the project goes online): the rows in view stay.
        const int count = list->property("count").toInt();
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
        ASSERT_TRUE(until([&] { return list->property("count").toInt() > count; }));
        testsupport::processFor(300);
        EXPECT_EQ(shownRows(s).front(), scrolled.front()) << "the view jumped to " << shownRows(s).front().toStdString();

        // Dragged back to the top, the view follows the entries as they come.
        const QPointF back = handle->mapToScene({handle->width() / 2, handle->height() / 2});
        QTest::mousePress(s.window, Qt::LeftButton, Qt::NoModifier, back.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(s.window, (back - QPointF(0, step * 40)).toPoint(), 10);
        QTest::mouseRelease(s.window, Qt::LeftButton, Qt::NoModifier, (back - QPointF(0, 400)).toPoint());
        ASSERT_TRUE(until([&] { return list->property("atYBeginning").toBool() && !list->property("moving").toBool(); }));
        const int online = list->property("count").toInt();
        ASSERT_TRUE(s.ask("goOffline"));
        ASSERT_TRUE(until([&] { return list->property("count").toInt() > online; }));
        EXPECT_TRUE(until([&] { return shownRows(s).value(0).endsWith(QStringLiteral("offline")); }))
            << shownRows(s).value(0).toStdString();

        // The filter names every amplifier of the journal, none of them in the rack, as its rows do.
        QQuickItem* filter = s.item(QStringLiteral("journalFilter"));
        ASSERT_NE(filter, nullptr);
        QStringList choices;
        for (const QVariant& choice : filter->property("model").toList())
            choices << choice.toMap().value(QStringLiteral("text")).toString();
        EXPECT_EQ(choices, (QStringList{QStringLiteral("All amplifiers"), QStringLiteral("=1+2"),
                                        QStringLiteral("Old rack amp"), QStringLiteral("Stage Left")}));
        ASSERT_TRUE(s.ask("setFaultJournalFilter", Q_ARG(QString, QStringLiteral("GONE0001"))));
        EXPECT_TRUE(until([&] { return list->property("count").toInt() == kEntries / 3; }));
        EXPECT_EQ(filter->property("displayText").toString(), QStringLiteral("Old rack amp"));
    });
}

// Opens the journal's export dialog by a click; null when it does not come.
QFileDialog* openExportDialog(WindowStack& s)
{
    if (!s.item(QStringLiteral("journalExport")))
        click(s.window, s.item(QStringLiteral("journalOpen")));
    if (!until([&] { return s.item(QStringLiteral("journalExport")) != nullptr; }))
        return nullptr;
    QFileDialog* dialog = nullptr;
    clickUntil(
        s, [&] { return s.item(QStringLiteral("journalExport")); },
        [&] { return (dialog = shownFileDialog(QStringLiteral("Export the fault journal"))) != nullptr; });
    return dialog;
}

TEST(FaultJournalRecordWindow, TheExportIsOneTimeBaseWithPlainNamesInTheProjectsFolder)
{
    const EastOfUtc zone;
    WindowStack s({});
    const fs::path show = s.home / "show";
    fs::create_directories(show);
    s.run([&] {
        // A project that has no file yet exports to the home folder.
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(s.ask("switchToSupervisionScreen"));
        ASSERT_TRUE(until([&] { return s.item(QStringLiteral("journalOpen")) != nullptr; }));
        QFileDialog* dialog = openExportDialog(s);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(until([&] { return dialog->directory().absolutePath() == QDir::homePath(); }))
            << dialog->directory().absolutePath().toStdString();
        pressInDialog(dialog, Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return shownFileDialog(QStringLiteral("Export the fault journal")) == nullptr; }));

        openShowWithJournal(s, show / "Show.vesk", kEntries, entry);
        dialog = openExportDialog(s);
        ASSERT_NE(dialog, nullptr);
        // Beside the project.
        EXPECT_TRUE(until([&] { return dialog->directory().absolutePath() == QString::fromStdString(show.string()); }))
            << dialog->directory().absolutePath().toStdString();
        QLineEdit* field = dialog->findChildren<QLineEdit*>().value(0);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("journal"));
        QTest::keyClick(field, Qt::Key_Return);
        const fs::path csv = show / "journal.csv";
        ASSERT_TRUE(until([&] { return fs::exists(csv); })) << "no " << csv;
        // The user is told where it went.
        const QString told = QStringLiteral("The fault journal was saved as %1.").arg(QString::fromStdString(csv.string()));
        EXPECT_TRUE(until([&] {
            return findItem(s.root(), [&](QQuickItem* i) {
                       return i->isVisible() && i->property("test_key").toString() == QLatin1String("notification")
                              && shownTexts(i).contains(told);
                   }) != nullptr;
        })) << told.toStdString();

        QFile file(QString::fromStdString(csv.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), kEntries + 1);
        EXPECT_EQ(lines[0], QStringLiteral("time,amplifier,serial number,channel,event,change"));
        // The time as the screen shows it, in ISO 8601 with the zone; a formula is plain text.
        EXPECT_EQ(lines[1], QStringLiteral("2026-01-15T13:00:00.000+01:00,Old rack amp,GONE0001,A,clip,rose"));
        EXPECT_EQ(lines[2], QStringLiteral("2026-01-15T13:00:01.000+01:00,\"Stage\nLeft\",LINE0001,A,clip,fell"));
        EXPECT_EQ(lines[3], QStringLiteral("2026-01-15T13:00:02.000+01:00,'=1+2,'@SUM0001,A,clip,rose"));
    });
}
