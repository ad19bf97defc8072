// The keys the guide names, pressed in the main window over the real stack on the X display:
// each does what its entry of the file menu does, on a plain X11 session with no desktop's key
// scheme behind it.

#include "WindowStack.h"

#include <QUrl>

#include <fstream>

using namespace integration;
using namespace integration::window;

namespace {

bool slotHolds(WindowStack& s, bool amplifier)
{
    return until([&] {
        QQuickItem* slot = s.item(QStringLiteral("amplifier_1"));
        return slot && slot->property(amplifier ? "test_isTemplateInSlot" : "test_isEmptySlot").toInt() == 1;
    });
}

} // namespace

TEST(KeysWindow, EveryKeyOfTheGuideDoesItsCommand)
{
    WindowStack s({});
    const fs::path show = s.home / "keys.vesk";
    // The desktop's viewer, as far as F1 can tell: it is handed the guide and says so.
    const fs::path bin = s.home / "bin";
    const fs::path handed = s.home / "handed.txt";
    fs::create_directories(bin);
    std::ofstream((bin / "xdg-open").string()) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << handed.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray(bin.c_str()) + ':' + path);
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
        const auto title = [&](const QString& expected) {
            return until([&] { return s.window->title() == expected + QStringLiteral(" - Helvanor VESK") && takesCommands(s); });
        };
        ASSERT_TRUE(s.ask("saveProjectAs", Q_ARG(QString, QUrl::fromLocalFile(QString::fromStdString(show.string())).toString()),
                          Q_ARG(bool, false), Q_ARG(bool, false)));
        ASSERT_TRUE(title(QStringLiteral("keys")));

        // Ctrl+Shift+S and Ctrl+O open their dialogs; Escape closes them.
        const struct {
            const char* keys;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString dialog;
        } dialogs[] = {
            {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Save project as")},
            {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, QStringLiteral("Please choose project file")},
        };
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.keys);
            pressInWindow(s, d.key, d.modifiers);
            QFileDialog* dialog = nullptr;
            ASSERT_TRUE(until([&] { return (dialog = shownFileDialog(d.dialog)) != nullptr; })) << "no dialog";
            pressInDialog(dialog, Qt::Key_Escape);
            ASSERT_TRUE(until([&] { return shownFileDialog(d.dialog) == nullptr; }));
        }

        // Ctrl+S writes the project's file.
        ASSERT_TRUE(dropTemplate(s));
        ASSERT_TRUE(slotHolds(s, true));
        ASSERT_TRUE(title(QStringLiteral("keys*")));
        const QByteArray empty = bytesOf(show);
        pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(title(QStringLiteral("keys"))) << "Ctrl+S: " << s.window->title().toStdString();
        EXPECT_NE(bytesOf(show), empty);

        // Undo, and both redo keys.
        const struct {
            const char* keys;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            bool amplifier;
        } history[] = {
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, false},
            {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
            {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier, false},
            {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true},
        };
        for (const auto& h : history) {
            SCOPED_TRACE(h.keys);
            pressInWindow(s, h.key, h.modifiers);
            EXPECT_TRUE(slotHolds(s, h.amplifier));
        }

        // F1 hands the guide to the desktop's viewer.
        pressInWindow(s, Qt::Key_F1);
        EXPECT_TRUE(until([&] { return bytesOf(handed).endsWith("/QuickStartGuide.pdf"); })) << bytesOf(handed).toStdString();

        // F11 shows the window full screen, and again as before.
        pressInWindow(s, Qt::Key_F11);
        EXPECT_TRUE(until([&] { return s.window->visibility() == QWindow::FullScreen; })) << s.window->visibility();
        pressInWindow(s, Qt::Key_F11);
        EXPECT_TRUE(until([&] { return s.window->visibility() == QWindow::Windowed; })) << s.window->visibility();

        // Ctrl+N: a new project, once the last edit is saved.
        pressInWindow(s, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(title(QStringLiteral("keys")));
        pressInWindow(s, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(title(QStringLiteral("Untitled"))) << "Ctrl+N: " << s.window->title().toStdString();
        EXPECT_TRUE(slotHolds(s, false));
    });
    qputenv("PATH", path);
}
