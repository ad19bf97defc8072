// A show whose file another program (or another run of VESK) changed since it was opened or
// saved here: saving asks in words before it writes over that change. Cancel and Escape leave
// the other program's bytes and the show unsaved, Replace writes the show, Save As... saves it
// elsewhere, and the run's own saves one after another ask nothing.

#include "SavedProject.h"

#include <fstream>

using namespace integration;
using namespace integration::window;

namespace {

const char kOutside[] = "the set list another program wrote\n";

// As a sync tool or a copy from a stick replaces a file: written beside it, renamed over it.
void replaceFromOutside(const fs::path& file)
{
    const fs::path written = file.string() + ".sync";
    std::ofstream(written.string(), std::ios::binary) << kOutside;
    fs::rename(written, file);
}

// The shown question about the changed file, or null.
QQuickItem* changedFileQuestion(WindowStack& s)
{
    return findItem(s.root(), [](QQuickItem* i) {
        return i->isVisible() && i->property("test_key").toString() == QLatin1String("confirmDialog")
               && shownTexts(i).contains(QLatin1String("was changed on disk"));
    });
}

QString buttonLabel(QQuickItem* question, const char* key)
{
    QQuickItem* button = byKey(question, QLatin1String(key));
    return button && button->isVisible() ? button->property("label").toString() : QString();
}

// The show saved as file and edited here, and the file then replaced from outside.
bool editedShowChangedOnDisk(WindowStack& s, const fs::path& file)
{
    if (!until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }) || !saveAs(s, file) || !dropTemplate(s)
        || !until([&] { return s.window->title().toStdString() == file.stem().string() + "* - Helvanor VESK"; }))
        return false;
    replaceFromOutside(file);
    return true;
}

bool isProject(const QByteArray& bytes)
{
    return bytes.startsWith("PK");
}

} // namespace

TEST(ChangedFileWindow, CtrlSAsksBeforeItWritesOverAChangeMadeOnDisk)
{
    WindowStack s({});
    const fs::path show = s.home / "show.vesk";
    s.run([&] {
        ASSERT_TRUE(editedShowChangedOnDisk(s, show));

        pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(until([&] { return changedFileQuestion(s) != nullptr; })) << "Ctrl+S asked nothing";
        QQuickItem* question = changedFileQuestion(s);
        EXPECT_TRUE(shownTexts(question).contains(
            QStringLiteral("\"%1\" was changed on disk after this project was opened or saved here, by another program "
                           "or another run of Helvanor VESK. Saving replaces that change. Do you want to replace the "
                           "file, save this project under another name, or cancel?")
                .arg(QString::fromStdString(show.string()))))
            << shownTexts(question).toStdString();
        EXPECT_EQ(buttonLabel(question, "yes").toStdString(), "REPLACE");
        EXPECT_EQ(buttonLabel(question, "no").toStdString(), "SAVE AS\u2026");
        EXPECT_EQ(buttonLabel(question, "cancel").toStdString(), "CANCEL");

        // Escape, and Return, which starts on Cancel: the other program's change stays.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
            if (!changedFileQuestion(s)) {
                pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
                ASSERT_TRUE(until([&] { return changedFileQuestion(s) != nullptr; }));
            }
            QTest::keyClick(s.window, key);
            ASSERT_TRUE(until([&] { return changedFileQuestion(s) == nullptr && takesCommands(s); }));
            EXPECT_EQ(bytesOf(show), QByteArray(kOutside));
            EXPECT_EQ(s.window->title().toStdString(), "show* - Helvanor VESK") << "the show no longer shows unsaved";
            EXPECT_EQ(shownFileDialog(QStringLiteral("Save project as")), nullptr);
            EXPECT_FALSE(shownTexts(s.root()).contains(QLatin1String("Couldn't save"))) << "told as a failed save";
        }

        // Replace writes the show.
        pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(until([&] { return changedFileQuestion(s) != nullptr; }));
        click(s.window, byKey(changedFileQuestion(s), QStringLiteral("yes")));
        ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("show - Helvanor VESK") && takesCommands(s); }))
            << s.window->title().toStdString();
        EXPECT_TRUE(isProject(bytesOf(show)));

        // The run's own saves, one after another, ask nothing.
        for (const char* edit : {"undo", "redo"}) {
            SCOPED_TRACE(edit);
            ASSERT_TRUE(s.ask(edit));
            ASSERT_TRUE(until([&] { return s.window->title() == QLatin1String("show* - Helvanor VESK"); }));
            EXPECT_TRUE(savedByCtrlS(s, show));
            EXPECT_EQ(changedFileQuestion(s), nullptr);
        }
    });
}

// The save behind the close question meets the same question: Save As... opens the file dialog,
// whose Cancel keeps the window open and the file as the other program left it; Replace saves
// the show, and the program then ends as asked.
TEST(ChangedFileWindow, TheSaveOnClosingAsksTooAndEndsOnlyOnceTheShowIsSaved)
{
    WindowStack s({});
    const fs::path show = s.home / "show.vesk";
    s.run([&] {
        ASSERT_TRUE(editedShowChangedOnDisk(s, show));
        const auto closeQuestion = [&] {
            return findItem(s.root(), [](QQuickItem* i) {
                return i->isVisible() && i->property("test_key").toString() == QLatin1String("confirmDialog")
                       && shownTexts(i).contains(QLatin1String("Do you want to save changes"));
            });
        };
        const auto closeAndSave = [&] {
            s.window->close();
            if (!until([&] { return closeQuestion() != nullptr; }))
                return false;
            click(s.window, byKey(closeQuestion(), QStringLiteral("yes")));
            return until([&] { return changedFileQuestion(s) != nullptr; });
        };

        ASSERT_TRUE(closeAndSave()) << "the save on closing asked nothing";
        click(s.window, byKey(changedFileQuestion(s), QStringLiteral("no")));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(until([&] { return (dialog = shownFileDialog(QStringLiteral("Save project as"))) != nullptr; }))
            << "Save As... opened no dialog";
        pressInDialog(dialog, Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return shownFileDialog(QStringLiteral("Save project as")) == nullptr && takesCommands(s); }));
        EXPECT_TRUE(s.window->isVisible());
        EXPECT_EQ(bytesOf(show), QByteArray(kOutside));

        ASSERT_TRUE(closeAndSave());
        click(s.window, byKey(changedFileQuestion(s), QStringLiteral("yes")));
        EXPECT_TRUE(until([&] { return isProject(bytesOf(show)); })) << "Replace did not save the show";
    });
}
