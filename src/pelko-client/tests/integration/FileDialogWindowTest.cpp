// The project file dialogs of the main window, Qt's own widget dialogs: drawn in the product's
// dark palette, titled for what they do, and Save As asks before it replaces the file of the
// name as saved, by public means alone (a renamed name field changes nothing).

#include "WindowStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <fstream>

using namespace integration;
using namespace integration::window;

namespace {

// Opens the file menu by a click and clicks the entry once the menu rests.
bool fromFileMenu(WindowStack& s, const QString& entry)
{
    QQuickItem* button = nullptr;
    double x = -1e9;
    const bool rests = clickUntil(
        s, [&] { return s.item(QStringLiteral("file")); },
        [&] {
            QQuickItem* shown = s.item(entry);
            const double now = shown ? WindowStack::sceneRect(shown).x() : -1e9;
            if (shown && now == x && now >= 0)
                button = shown;
            x = now;
            return button != nullptr;
        });
    if (!rests)
        return false;
    click(s.window, button);
    return true;
}

// The lightness of the dialog's own face and of its name field, as the dialog draws them.
std::pair<int, int> lightness(QFileDialog* dialog)
{
    const QImage face = dialog->grab().toImage();
    QLineEdit* field = dialog->findChildren<QLineEdit*>().value(0);
    const QImage edit = field ? field->grab().toImage() : QImage();
    return {face.pixelColor(face.width() - 3, face.height() / 2).lightness(),
            edit.isNull() ? -1 : edit.pixelColor(edit.width() - 4, edit.height() / 2).lightness()};
}

// Answers the next question box with button, and keeps its text.
class Answerer {
public:
    explicit Answerer(QMessageBox::StandardButton button)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                text = box->text();
                m_timer.stop();
                if (QAbstractButton* b = box->button(button))
                    b->click();
            }
        });
        m_timer.start();
    }
    QString text;

private:
    QTimer m_timer;
};

} // namespace

TEST(FileDialogWindow, DarkTitledAndSaveAsAsksAboutTheNameAsSaved)
{
    WindowStack s({});
    const fs::path desktop = s.home / "Desktop";
    fs::create_directories(desktop);
    const fs::path scratch = desktop / "scratch.vesk";
    std::ofstream(scratch.string()) << "an earlier show";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));

        // Load: Qt's own dialog, dark like the screens behind it.
        ASSERT_TRUE(fromFileMenu(s, QStringLiteral("loadProject")));
        QFileDialog* load = nullptr;
        ASSERT_TRUE(until([&] { return (load = shownFileDialog(QStringLiteral("Please choose project file"))) != nullptr; }));
        EXPECT_TRUE(until([&] { return lightness(load).first >= 0 && lightness(load).first < 80; }))
            << "face " << lightness(load).first;
        EXPECT_LT(lightness(load).second, 80) << "name field";
        QTest::keyClick(load, Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return shownFileDialog(QStringLiteral("Please choose project file")) == nullptr; }));

        // Save As says what it does; its face and field are dark too.
        ASSERT_TRUE(fromFileMenu(s, QStringLiteral("saveAsProject")));
        QFileDialog* save = nullptr;
        ASSERT_TRUE(until([&] { return (save = shownFileDialog(QStringLiteral("Save project as"))) != nullptr; }))
            << "no dialog titled \"Save project as\"";
        EXPECT_LT(lightness(save).first, 80);
        EXPECT_LT(lightness(save).second, 80);
        EXPECT_EQ(save->palette().color(QPalette::Text).lightness(), QColor(0xef, 0xef, 0xef).lightness());

        // A Qt that names its field otherwise: the suffix is still there before the question.
        save->setDirectory(QString::fromStdString(desktop.string()));
        QLineEdit* field = save->findChildren<QLineEdit*>().value(0);
        ASSERT_NE(field, nullptr);
        for (QLineEdit* edit : save->findChildren<QLineEdit*>())
            edit->setObjectName(QStringLiteral("renamedByAnUpdate"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("scratch"));
        {
            Answerer no(QMessageBox::No);
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(until([&] { return !no.text.isEmpty(); })) << "no question before scratch.vesk is replaced";
            EXPECT_EQ(no.text, QStringLiteral("scratch.vesk already exists.\nDo you want to replace it?"));
        }
        testsupport::processFor(300);
        EXPECT_TRUE(save->isVisible()) << "the dialog went with the question";
        std::ifstream kept(scratch.string());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier show");

        // Yes replaces it, under the name as saved.
        {
            Answerer yes(QMessageBox::Yes);
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(until([&] { return !yes.text.isEmpty(); }));
        }
        EXPECT_TRUE(until([&] { return s.window->title() == QLatin1String("scratch - Helvanor VESK"); }))
            << s.window->title().toStdString();
        EXPECT_FALSE(fs::exists(desktop / "scratch"));
    });
}
