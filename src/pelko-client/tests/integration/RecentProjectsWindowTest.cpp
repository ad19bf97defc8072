// The file menu's recent projects over the real stack: one file opened by four names is one
// entry, and two shows of one name are told apart by their folders.

#include "WindowStack.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

using namespace integration;
using namespace integration::window;

namespace {

// The recent entries the file menu shows whose files lie below folder: label and path, top down.
// Other tests of this run may have left entries of their own.
QStringList recentBelow(WindowStack& s, const fs::path& folder)
{
    QStringList entries;
    const QString below = QString::fromStdString(fs::canonical(folder).string()) + QLatin1Char('/');
    for (int n = 0;; ++n) {
        QQuickItem* entry = byKey(s.root(), QStringLiteral("recent_%1").arg(n));
        if (!entry)
            break;
        const QString path = entry->property("path").toString();
        const QString real = QFileInfo(path).canonicalFilePath();
        if (path.startsWith(below) || real.startsWith(below) || !QDir::isAbsolutePath(path))
            entries << entry->property("label").toString() + QStringLiteral(" = ") + path;
    }
    return entries;
}

// The project's file after a load or save that the window has taken in.
bool settled(WindowStack& s, const QString& title)
{
    return until([&] {
        return s.window->title() == title + QStringLiteral(" - Helvanor VESK")
               && s.screen(QStringLiteral("rack")) != nullptr;
    });
}

} // namespace

TEST(RecentProjectsWindow, OneFileByFourNamesIsOneEntryAndNamesAlikeShowTheirFolders)
{
    WindowStack s({});
    // Settings of this test's own, so the list starts empty whatever earlier runs kept.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("vesk-tests"));
    QCoreApplication::setApplicationName(QString::fromStdString(s.home.filename().string()));
    const fs::path shows = s.home / "shows";
    const fs::path other = s.home / "other";
    fs::create_directories(shows);
    fs::create_directories(other);
    const QString before = QDir::currentPath();
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        const QString stage = QString::fromStdString((shows / "stage.vesk").string());
        ASSERT_TRUE(s.ask("saveProjectAs", Q_ARG(QString, QUrl::fromLocalFile(stage).toString()), Q_ARG(bool, false),
                          Q_ARG(bool, false)));
        ASSERT_TRUE(settled(s, QStringLiteral("stage")));
        fs::create_symlink(shows / "stage.vesk", s.home / "link.vesk");

        // By a relative name, through a link, through "..", and by its absolute name.
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(s.home.string())));
        for (const QString& name : {QStringLiteral("shows/stage.vesk"), QStringLiteral("link.vesk"),
                                    QString::fromStdString((shows / ".." / "shows" / "stage.vesk").string()), stage}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(s.ask("createNewProject"));
            ASSERT_TRUE(settled(s, QStringLiteral("Untitled")));
            ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, name)));
            ASSERT_TRUE(until([&] {
                return s.window->title() != QLatin1String("Untitled - Helvanor VESK") && s.screen(QStringLiteral("rack"));
            })) << s.window->title().toStdString();
        }
        QDir::setCurrent(before);
        ASSERT_TRUE(openFileMenu(s));
        const QString real = QFileInfo(stage).canonicalFilePath();
        EXPECT_EQ(recentBelow(s, s.home).join('|').toStdString(), (QStringLiteral("stage = ") + real).toStdString());
        closeFileMenu(s);

        // A second show named "stage": each entry says its folder.
        const QString second = QString::fromStdString((other / "stage.vesk").string());
        ASSERT_TRUE(s.ask("saveProjectAs", Q_ARG(QString, QUrl::fromLocalFile(second).toString()), Q_ARG(bool, false),
                          Q_ARG(bool, false)));
        ASSERT_TRUE(until([&] { return fs::exists(other / "stage.vesk"); }));
        ASSERT_TRUE(settled(s, QStringLiteral("stage")));
        ASSERT_TRUE(openFileMenu(s));
        const QStringList both{QStringLiteral("stage (other) = ") + QFileInfo(second).canonicalFilePath(),
                               QStringLiteral("stage (shows) = ") + real};
        EXPECT_TRUE(until([&] { return recentBelow(s, s.home) == both; })) << recentBelow(s, s.home).join('|').toStdString();
        closeFileMenu(s);

        // A file gone while the program runs is marked as soon as the menu shows it.
        const QString gone = QFileInfo(second).canonicalFilePath();
        fs::remove(other / "stage.vesk");
        ASSERT_TRUE(openFileMenu(s));
        EXPECT_EQ(recentBelow(s, s.home).join('|').toStdString(),
                  (QStringLiteral("stage (other) (missing) = ") + gone + QStringLiteral("|stage (shows) = ") + real).toStdString());
        closeFileMenu(s);
    });
    QDir::setCurrent(before);
    QSettings(QStringLiteral("vesk-tests"), QString::fromStdString(s.home.filename().string())).clear();
    QFile::remove(QSettings(QStringLiteral("vesk-tests"), QString::fromStdString(s.home.filename().string())).fileName());
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}
