// A show copied to another file and opened in the main window: the title, the close question and
// the save on exit name and write the copy, never the show it was copied from.

#include "WindowStack.h"

#include <QUrl>

using namespace integration;
using namespace integration::window;

namespace {

QString url(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
}

} // namespace

TEST(ProjectCopyWindow, TheCopyIsTitledAskedForAndSavedOnExit)
{
    WindowStack s({});
    const fs::path original = s.home / "Show 2.1.vesk";
    const fs::path copy = s.home / "stage.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        ASSERT_TRUE(s.ask("saveProjectAs", Q_ARG(QString, url(original)), Q_ARG(bool, false), Q_ARG(bool, false)));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("Show 2.1 - Helvanor VESK"); }));
        fs::copy_file(original, copy);
        const QByteArray originalBytes = bytesOf(original);

        ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, url(copy))));
        EXPECT_TRUE(until([&] { return s.window->title() == QLatin1String("stage - Helvanor VESK"); }))
            << s.window->title().toStdString();
        ASSERT_TRUE(dropTemplate(s));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("stage* - Helvanor VESK"); }));

        // Closing asks about the copy by its name; Escape keeps the window.
        const auto question = [&] { return s.item(QStringLiteral("confirmDialog")); };
        s.window->close();
        ASSERT_TRUE(until([&] { return question() != nullptr; })) << "no question";
        EXPECT_TRUE(shownTexts(question()).contains(QStringLiteral("Do you want to save changes to \"stage\"?")))
            << shownTexts(question()).toStdString();
        QTest::keyClick(s.window, Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return question() == nullptr; }));
        EXPECT_TRUE(s.window->isVisible());

        // Yes saves to the copy, and the program ends once it is written.
        const QByteArray copied = bytesOf(copy);
        s.window->close();
        ASSERT_TRUE(until([&] { return question() != nullptr; }));
        QQuickItem* yes = byKey(question(), QStringLiteral("yes"));
        ASSERT_NE(yes, nullptr);
        click(s.window, yes);
        EXPECT_TRUE(until([&] { return bytesOf(copy) != copied; })) << "the copy was not saved";
        EXPECT_EQ(bytesOf(original), originalBytes) << "saved over the show it was copied from";
    });
}
