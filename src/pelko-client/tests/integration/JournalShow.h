#pragma once
// A show the product saved, its fault journal then written anew by the test, and the journal
// opened in the window as the user opens it.

#include "SavedProject.h"

#include <quibelserver-common/Uuid.h>

#include <nlohmann/json.hpp>

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

namespace integration::window {

// One entry of a written journal.
struct JournalLine {
    std::int64_t timeMs = 0; // since 1970
    std::string amplifierName;
    std::string serialNumber;
    std::string channel;
    std::string event;
    std::string change;
};

// The saved project's journal.json written anew with count entries, line(i) the i-th, oldest
// first; false when the saved project has no journal.json.
inline bool writeJournal(const fs::path& project, int count, const std::function<JournalLine(int)>& line)
{
    return rewriteSavedFile(project, "journal.json", [&] {
        nlohmann::json entries = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const JournalLine l = line(i);
            entries.push_back({{"id", quibel::server::UuidToS(quibel::server::random_uuid())},
                               {"time", l.timeMs},
                               {"amplifierName", l.amplifierName},
                               {"serialNumber", l.serialNumber},
                               {"channel", l.channel},
                               {"event", l.event},
                               {"change", l.change}});
        }
        return nlohmann::json{{"maximumEntries", 10000}, {"entries", entries}}.dump();
    });
}

// The supervision screen with its journal opened by a click; its list, or null when it does
// not come.
inline QQuickItem* openJournal(WindowStack& s)
{
    s.ask("switchToSupervisionScreen");
    QQuickItem* open = nullptr;
    if (!until([&] { return (open = s.item(QStringLiteral("journalOpen"))) != nullptr; }))
        return nullptr;
    click(s.window, open);
    QQuickItem* list = nullptr;
    until([&] { return (list = s.item(QStringLiteral("journalList"))) != nullptr; });
    return list;
}

// Saves the open project as project, gives it the journal of count entries, line(i) the i-th,
// opens a new project and then this one, and opens its journal, waiting for all its entries.
inline void openShowWithJournal(WindowStack& s, const fs::path& project, int count,
                                const std::function<JournalLine(int)>& line)
{
    const QString path = QString::fromStdString(project.string());
    const QString title = QString::fromStdString(titleOf(project));
    ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) || s.screen(QStringLiteral("supervision")); }));
    ASSERT_TRUE(saveAs(s, project));
    ASSERT_TRUE(writeJournal(project, count, line)) << "the saved project has no journal.json";
    ASSERT_TRUE(s.ask("createNewProject"));
    ASSERT_TRUE(until([&] {
        return s.window->title() == QLatin1String("Untitled - Helvanor VESK") && s.screen(QStringLiteral("rack"));
    }));
    ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
    ASSERT_TRUE(until([&] { return s.window->title() == title && s.screen(QStringLiteral("rack")); }));
    QQuickItem* list = openJournal(s);
    ASSERT_NE(list, nullptr) << "the journal stays shut";
    ASSERT_TRUE(until([&] { return list->property("count").toInt() >= count; })) << "the journal did not come";
}

// The journal filter's choices as the user reads them: each shown name with the serial number
// it filters by.
inline QList<QPair<QString, QString>> journalFilterChoices(WindowStack& s)
{
    QList<QPair<QString, QString>> choices;
    if (QQuickItem* filter = s.item(QStringLiteral("journalFilter")))
        for (const QVariant& choice : filter->property("model").toList())
            choices.append({choice.toMap().value(QStringLiteral("text")).toString(),
                            choice.toMap().value(QStringLiteral("serial")).toString()});
    return choices;
}

} // namespace integration::window
