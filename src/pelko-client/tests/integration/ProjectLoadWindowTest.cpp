// A project file that cannot be opened, chosen in the main window over the real stack: the
// notification says why in words, names the file, and stays long enough to be read; the show
// that was open stays the user's, with its file.

#include "FailingLoad.h"
#include "SavedProject.h"

#include <quibelcommon-common/ZipFixture.h>

#include <quibelserver-model/EntityContext.h>

#include <QUrl>

#include <fstream>

using namespace integration;
using namespace integration::window;

namespace {

// The shown notification's text that holds part, or empty.
QString notificationWith(WindowStack& s, const QString& part)
{
    QString text;
    findItem(s.root(), [&](QQuickItem* i) {
        if (i->isVisible() && i->property("test_key").toString() == QLatin1String("notification")
            && shownTexts(i).contains(part))
            text = shownTexts(i).trimmed();
        return !text.isEmpty();
    });
    return text;
}

} // namespace

TEST(ProjectLoadWindow, ARefusedFileSaysWhyAndStaysToBeRead)
{
    WindowStack s({});
    const fs::path songs = s.home / "songs.vesk";
    std::ofstream(songs.string()) << "a list of songs, not a project\n";
    const fs::path newer = s.home / "newer.vesk";
    std::ofstream(newer.string(), std::ios::binary)
        << zipfixture::archive({zipfixture::stored("content.json", R"({"schemaVersion":[1,1,0]})")});
    const fs::path cut = s.home / "cut.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        // A project the product saved, cut short as by a broken copy.
        const QString saved = QString::fromStdString(cut.string());
        ASSERT_TRUE(s.ask("saveProjectAs", Q_ARG(QString, QUrl::fromLocalFile(saved).toString()), Q_ARG(bool, false),
                          Q_ARG(bool, false)));
        ASSERT_TRUE(until([&] { return fs::exists(cut) && s.window->title() == QLatin1String("cut - Helvanor VESK"); }));
        fs::resize_file(cut, fs::file_size(cut) / 2);

        const struct {
            fs::path file;
            QString reason;
        } cases[] = {
            {songs, QStringLiteral("not a VESK project (not a zip archive)")},
            {cut, QStringLiteral("damaged: the zip archive is cut short or its index is broken")},
            {newer, QStringLiteral("made by a newer version of VESK (project format 1.1.0; this version reads up to 1.0.1)")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file.string());
            const QString path = QString::fromStdString(c.file.string());
            ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
            QString shown;
            ASSERT_TRUE(until([&] { return !(shown = notificationWith(s, path)).isEmpty(); })) << "the user is not told";
            EXPECT_EQ(shown.toStdString(), QStringLiteral("Couldn't load project %1: %2").arg(path, c.reason).toStdString());
            // The notice can come before the load's answer, and a load asked before that is dropped.
            ASSERT_TRUE(until([&] { return takesCommands(s); }));
        }
        // Still there when the old two seconds are long past: the last reason, read at leisure.
        const QString path = QString::fromStdString(newer.string());
        testsupport::processFor(3500);
        EXPECT_FALSE(notificationWith(s, path).isEmpty()) << "gone before it could be read";
        QQuickItem* box = findItem(s.root(), [&](QQuickItem* i) {
            return i->isVisible() && i->property("test_key").toString() == QLatin1String("notification")
                   && shownTexts(i).contains(path);
        });
        ASSERT_NE(box, nullptr);
        // Drawn in the notification's yellow, inside the window.
        EXPECT_EQ(s.pixel(box, QPointF(2, 2)), QColor(QStringLiteral("#f0ce32")));
        EXPECT_LE(WindowStack::sceneRect(box).right(), s.window->width());
    });
}

// A saved project whose entities file a broken edit cut short: the user reads which file and
// what is wrong with it, not the parser's words, and the show that was open stays.
TEST(ProjectLoadWindow, ADamagedFileOfTheProjectIsNamedInTheUsersWords)
{
    WindowStack s({});
    const fs::path unreadable = s.home / "unreadable.vesk";
    const fs::path show = s.home / "Show.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(saveAs(s, unreadable));
        ASSERT_TRUE(saveAs(s, show));
        ASSERT_TRUE(rewriteSavedFile(unreadable, "entities.json", [] { return std::string("{\"quibel"); }));

        const QString path = QString::fromStdString(unreadable.string());
        ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
        QString shown;
        ASSERT_TRUE(until([&] { return !(shown = notificationWith(s, path)).isEmpty(); })) << "the user is not told";
        EXPECT_EQ(shown.toStdString(),
                  QStringLiteral("Couldn't load project %1: damaged: entities.json is cut short or not JSON (line 1)")
                      .arg(path)
                      .toStdString());
        EXPECT_EQ(s.window->title().toStdString(), "Show - Helvanor VESK");
        EXPECT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
    });
}

namespace {

QString undoLabelOf(WindowStack& s)
{
    const QObject* state = applicationStateOf(s);
    return state ? state->property("undoLabel").toString() : QString();
}

// The undo entry's text as the file menu shows it once opened, the menu closed again by Escape;
// empty when it shows none.
QString undoEntryOfTheFileMenu(WindowStack& s)
{
    QString text;
    if (openFileMenu(s))
        until([&] {
            QQuickItem* undo = s.item(QStringLiteral("undo"));
            text = undo ? undo->property("label").toString() : QString();
            return !text.isEmpty();
        });
    closeFileMenu(s);
    return text;
}

} // namespace

// A file refused from a screen other than the rack leaves the show as the user had it: the same
// screen, title, undo and file, which Ctrl+S then writes without asking for a name.
TEST(ProjectLoadWindow, ARefusedLoadLeavesTheShowItsFileScreenAndUndo)
{
    WindowStack s({});
    const fs::path show = s.home / "show.vesk";
    const fs::path damaged = s.home / "damaged.vesk";
    std::ofstream(damaged.string()) << "a list of songs, not a project\n";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(saveAs(s, show));
        ASSERT_TRUE(dropTemplate(s));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("show* - Helvanor VESK"); }));
        const QString undo = undoEntryOfTheFileMenu(s);
        ASSERT_FALSE(undo.isEmpty());
        const QString undoLabel = undoLabelOf(s);
        ASSERT_FALSE(undoLabel.isEmpty());
        ASSERT_TRUE(s.ask("switchToSupervisionScreen"));
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("supervision")) != nullptr; }));

        const QString path = QString::fromStdString(damaged.string());
        ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
        ASSERT_TRUE(until([&] { return !notificationWith(s, path).isEmpty() && takesCommands(s); }));
        EXPECT_TRUE(savedByCtrlS(s, show));
        EXPECT_NE(s.screen(QStringLiteral("supervision")), nullptr) << "the window left the supervision screen";
        EXPECT_EQ(undoLabelOf(s).toStdString(), undoLabel.toStdString());
        EXPECT_EQ(undoEntryOfTheFileMenu(s).toStdString(), undo.toStdString());
    });
}

// A load that fails after the show was given up loads it back: Ctrl+S then writes the show's own
// file, not the one that failed, and asks for no name.
TEST(ProjectLoadWindow, AShowLoadedBackAfterAFailedLoadKeepsItsFile)
{
    WindowStack s({});
    const fs::path other = s.home / "other.vesk";
    const fs::path show = s.home / "show.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(saveAs(s, other));
        ASSERT_TRUE(saveAs(s, show));
        ASSERT_TRUE(dropTemplate(s));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("show* - Helvanor VESK"); }));
        s.server->onWorker([&] {
            auto& context = *s.server->context;
            context.services()->add(std::make_shared<pelko::server::test::FailingLoad>(
                context.db(), context.zg(), s.server->context.get(), context.services().get()));
        });
        const QString path = QString::fromStdString(other.string());
        const QByteArray otherBytes = bytesOf(other);
        ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, QUrl::fromLocalFile(path).toString())));
        ASSERT_TRUE(until([&] { return !notificationWith(s, QStringLiteral("loaded back")).isEmpty() && takesCommands(s); }));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("show* - Helvanor VESK"); }))
            << s.window->title().toStdString();
        EXPECT_TRUE(savedByCtrlS(s, show));
        EXPECT_EQ(bytesOf(other), otherBytes) << "the file that failed was written";
    });
}
