// A project file that cannot be opened, chosen in the main window over the real stack: the
// notification says why in words, names the file, and stays long enough to be read.

#include "SavedProject.h"

#include <quibelcommon-common/ZipFixture.h>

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
