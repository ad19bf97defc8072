// A show the product saved whose fault journal names ten thousand amplifiers, one for each of
// its entries: while it opens, while it is filtered, while entries come and go and while another
// project takes its place, the window keeps answering; the journal lists every entry, and the
// filter names every amplifier beside its serial number, in the order of the names.

#include "JournalShow.h"

using namespace integration;
using namespace integration::window;

namespace {

constexpr int kEntries = 10000;
// 2026-01-15 12:00:00 UTC, the first entry's time; one entry a second after it.
constexpr qint64 kFirstMs = 1768478400000;

QString serialOf(int i)
{
    return QStringLiteral("SN%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Named in the reverse order of the serial numbers, so that the names' order is not theirs.
QString nameOf(int i)
{
    return QStringLiteral("Amp %1").arg(kEntries - 1 - i, 5, 10, QLatin1Char('0'));
}

JournalLine entry(int i)
{
    return {kFirstMs + 1000 * i, nameOf(i).toStdString(), serialOf(i).toStdString(), "A", "clip", i % 2 ? "fell" : "rose"};
}

int listed(WindowStack& s)
{
    QQuickItem* list = s.item(QStringLiteral("journalList"));
    return list ? list->property("count").toInt() : -1;
}

} // namespace

TEST(FaultJournalAmplifiersWindow, AJournalOfTenThousandAmplifiersOpensWithTheWindowAnswering)
{
    WindowStack s({});
    s.run([&] {
        const WindowAnswers answers;
        ASSERT_NO_FATAL_FAILURE(openShowWithJournal(s, s.home / "Show.vesk", kEntries, entry));
        EXPECT_EQ(listed(s), kEntries);
        QStringList rows;
        ASSERT_TRUE(until([&] {
            QQuickItem* list = s.item(QStringLiteral("journalList"));
            return !(rows = textsTopDown(list, QStringLiteral("journalRow"), list)).isEmpty();
        }));
        EXPECT_TRUE(rows.front().endsWith(nameOf(kEntries - 1) + QStringLiteral("  A  clip  fell"))) << rows.front().toStdString();

        // Every amplifier once, its name beside its serial number, ordered by name.
        QList<QPair<QString, QString>> choices;
        ASSERT_TRUE(until([&] { return (choices = journalFilterChoices(s)).size() == kEntries + 1; }))
            << choices.size() << " choices";
        EXPECT_EQ(choices.front(), qMakePair(QStringLiteral("All amplifiers"), QString()));
        int misplaced = 0;
        for (int k = 1; k <= kEntries; ++k) {
            const auto expected = qMakePair(nameOf(kEntries - k), serialOf(kEntries - k));
            if (choices[k] != expected && misplaced++ < 3)
                ADD_FAILURE() << "choice " << k << ": " << choices[k].first.toStdString() << " / "
                              << choices[k].second.toStdString();
        }
        EXPECT_EQ(misplaced, 0);

        // Filtered to one amplifier and back.
        ASSERT_TRUE(s.ask("setFaultJournalFilter", Q_ARG(QString, serialOf(1234))));
        EXPECT_TRUE(until([&] { return listed(s) == 1; })) << listed(s);
        EXPECT_EQ(s.item(QStringLiteral("journalFilter"))->property("displayText").toString(), nameOf(1234));
        ASSERT_TRUE(s.ask("setFaultJournalFilter", Q_ARG(QString, QString())));
        EXPECT_TRUE(until([&] { return listed(s) == kEntries; })) << listed(s);

        // The journal is full: the project's going online pushes the oldest entry out, and the
        // amplifier that only it named leaves the filter.
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
        EXPECT_TRUE(until([&] {
            choices = journalFilterChoices(s);
            return choices.size() == kEntries && choices.back() == qMakePair(nameOf(1), serialOf(1));
        })) << choices.size() << " choices, the last " << choices.back().first.toStdString();
        EXPECT_EQ(listed(s), kEntries);
        ASSERT_TRUE(s.ask("goOffline"));

        // Another project: the journal and its amplifiers go with the show.
        ASSERT_TRUE(s.ask("createNewProject"));
        ASSERT_TRUE(until([&] {
            return s.window->title() == QLatin1String("Untitled - Helvanor VESK") && s.screen(QStringLiteral("rack"));
        }));
        ASSERT_NE(openJournal(s), nullptr) << "the journal stays shut";
        EXPECT_TRUE(until([&] { return listed(s) == 0 && journalFilterChoices(s).size() == 1; }))
            << listed(s) << " entries, " << journalFilterChoices(s).size() << " choices";
    });
}
