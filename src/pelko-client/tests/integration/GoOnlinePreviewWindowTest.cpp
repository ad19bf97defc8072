// The question before going online in the main window, over the real stack with simulated
// amplifiers: one as the project has it, one changed behind the project's back, one unplugged.
// The app bar's online button opens it with a row for each; Escape leaves the project offline and
// the amplifiers untouched; while the unplugged one is not read, Return takes nothing and the
// dialog names it; reading keeps the changed values. With eight amplifiers differing in many
// items the dialog stays in the window, its list scrolling and its buttons in reach.

#include "WindowStack.h"

#include <quibeldevices-pelko/PelkoData.h>

#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>

using namespace integration;
using namespace integration::window;

namespace {

using quibel::devices::pelko::DEVICE_PRESET;

constexpr std::uint32_t kAudiblePreset = 7;

// Parameter writes other than the remote control (54) that the amplifier received.
std::size_t writes(const sim::PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(),
                                     [](const ParameterFrame& f) { return f.kind == 2 && f.objectId != 54; }));
}

struct Row {
    double y;
    QString name;
    QString state;
    double height;
};

// The dialog's rows from the top down.
std::vector<Row> shownRows(QQuickItem* dialog)
{
    std::vector<Row> rows;
    findItem(dialog, [&](QQuickItem* i) {
        if (i->isVisible() && i->property("test_key").toString() == QLatin1String("goOnlineRow"))
            rows.push_back({i->mapToScene(QPointF(0, 0)).y(), i->property("test_name").toString(),
                            i->property("test_state").toString(), i->height()});
        return false;
    });
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y < b.y; });
    return rows;
}

// The dialog's rows, n of them, in their places one below the other (a list lays its rows out
// before the frame after they came).
bool laidOut(QQuickItem* dialog, std::size_t n)
{
    const std::vector<Row> rows = shownRows(dialog);
    if (rows.size() != n)
        return false;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].y <= rows[i - 1].y)
            return false;
    return true;
}

// Every amplifier placed into the first slots, online writing and off again: each then holds
// what the project holds. False when they never come online or the project never goes offline.
bool writtenAndOffline(WindowStack& s, QQuickItem* online, int amplifiers)
{
    const auto isOnline = [&] { return online->property("online").toBool(); };
    if (!s.ask("goOnline", Q_ARG(bool, true)))
        return false;
    const bool connected = until([&] {
        for (int place = 1; place <= amplifiers; ++place) {
            QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_%1").arg(place)), QStringLiteral("state"));
            if (!icon || !icon->property("isOnline").toBool())
                return false;
        }
        return isOnline();
    });
    EXPECT_TRUE(connected) << "the amplifiers never come online";
    return connected && s.ask("goOffline") && until([&] { return !isOnline(); });
}

} // namespace

TEST(GoOnlinePreviewWindow, ShowsEachAmplifierThenEscapeCancelsAndReturnReads)
{
    WindowStack s({"PRVW0001", "PRVW0002", "PRVW0003"});
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) << "no rack screen";
        for (int place = 1; place <= 3; ++place)
            ASSERT_TRUE(s.placeFound(place)) << "no amplifier reached slot " << place;
        QQuickItem* online = s.item(QStringLiteral("online"));
        ASSERT_TRUE(online);
        const QRectF onlinePlace = WindowStack::sceneRect(online);
        const auto isOnline = [&] { return online->property("online").toBool(); };

        // Online writing and off again. Then one is tuned by someone else and one is unplugged.
        ASSERT_TRUE(writtenAndOffline(s, online, 3));
        sim::PtyAmplifierSimulator& tuned = *s.amplifiers[1];
        DEVICE_PRESET preset = heldPreset(tuned);
        preset.channel[0].level = -9.5f;
        preset.channel[1].userEq[1].gain = 4.5f;
        tuned.setRecord(kAudiblePreset, 0, preset);
        ASSERT_TRUE(s.amplifiers[2]->unplug());
        tuned.clearLog();
        s.amplifiers[0]->clearLog();

        const auto openDialog = [&] {
            click(s.window, online);
            QQuickItem* dialog = nullptr;
            EXPECT_TRUE(until([&] {
                dialog = s.item(QStringLiteral("goOnlineDialog"));
                return dialog && shownRows(dialog).size() == 3;
            })) << "the question never lists the amplifiers";
            return dialog;
        };

        QQuickItem* dialog = openDialog();
        ASSERT_TRUE(dialog);
        // Unnamed, each goes by its serial number.
        const std::vector<Row> rows = shownRows(dialog);
        std::map<QString, QString> stateOf;
        for (const Row& row : rows)
            stateOf[row.name] = row.state;
        const QString tunedRow = QStringLiteral("differs: level A: project 0.0 dB, amplifier -9.5 dB; "
                                                "PEQ B band 2 gain: project 0.0 dB, amplifier 4.5 dB");
        EXPECT_EQ(stateOf, (std::map<QString, QString>{{QStringLiteral("PRVW0001"), QStringLiteral("same")},
                                                       {QStringLiteral("PRVW0002"), tunedRow},
                                                       {QStringLiteral("PRVW0003"), QStringLiteral("not present")}}));
        const QString texts = shownTexts(dialog);
        for (const QString& text : {tunedRow, QStringLiteral("not present"), QStringLiteral("Read from amplifiers"),
                                    QStringLiteral("Write project to amplifiers"), QStringLiteral("CANCEL"),
                                    QStringLiteral("Not read: PRVW0003.")})
            EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " not shown in:\n" << texts.toStdString();
        // While an amplifier is not read, neither answer is the default.
        EXPECT_FALSE(byKey(dialog, QStringLiteral("read"))->property("selected").toBool());
        EXPECT_FALSE(byKey(dialog, QStringLiteral("write"))->property("selected").toBool());
        // The whole question lies in the window, its rows above its buttons; the app bar keeps its place.
        const QRectF box = WindowStack::sceneRect(dialog);
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(s.window->size())).contains(box));
        EXPECT_LT(rows.back().y, WindowStack::sceneRect(byKey(dialog, QStringLiteral("read"))).top());
        EXPECT_EQ(WindowStack::sceneRect(online), onlinePlace);

        // Escape: nothing goes online and nothing reaches the amplifiers.
        QTest::keyClick(s.window, Qt::Key_Escape);
        EXPECT_TRUE(until([&] { return s.item(QStringLiteral("goOnlineDialog")) == nullptr; }));
        testsupport::processFor(1000);
        EXPECT_FALSE(isOnline());
        EXPECT_EQ(writes(tuned), 0u);
        EXPECT_EQ(writes(*s.amplifiers[0]), 0u);
        EXPECT_EQ(heldPreset(tuned).channel[0].level, -9.5f);

        // Return takes nothing while an amplifier is not read: the question stays, nothing goes online.
        dialog = openDialog();
        ASSERT_TRUE(dialog);
        QTest::keyClick(s.window, Qt::Key_Return);
        testsupport::processFor(500);
        EXPECT_TRUE(s.item(QStringLiteral("goOnlineDialog")));
        EXPECT_FALSE(isOnline());
        EXPECT_EQ(writes(tuned), 0u);

        // Reading, chosen: online reading. The tuned amplifier keeps its values past the polls.
        click(s.window, byKey(dialog, QStringLiteral("read")));
        EXPECT_TRUE(until([&] { return s.item(QStringLiteral("goOnlineDialog")) == nullptr; }));
        // The places the amplifiers take in the rack follow their discovery, so the two that are
        // plugged in are counted wherever they are.
        ASSERT_TRUE(until([&] {
            int connected = 0;
            for (int place = 1; place <= 3; ++place) {
                QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_%1").arg(place)), QStringLiteral("state"));
                connected += icon && icon->property("isOnline").toBool() ? 1 : 0;
            }
            return isOnline() && connected == 2;
        })) << "not online after Return";
        testsupport::processFor(3000);
        EXPECT_EQ(heldPreset(tuned).channel[0].level, -9.5f);
        EXPECT_EQ(heldPreset(tuned).channel[1].userEq[1].gain, 4.5f);
        s.ask("goOffline");
        until([&] { return !isOnline(); });
    });
}

namespace {

// The scroll bar's handle dragged to the bottom of its bar with the mouse, as a user does.
void dragToTheEnd(QQuickWindow* window, QQuickItem* bar)
{
    QQuickItem* handle = bar->property("contentItem").value<QQuickItem*>();
    if (!handle)
        return;
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + handle->height())).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 10);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST(GoOnlinePreviewWindow, EightDifferingAmplifiersFitTheWindowAndTheReadingIsCounted)
{
    std::vector<std::string> serials;
    for (int n = 1; n <= 8; ++n)
        serials.push_back("PRVF000" + std::to_string(n));
    WindowStack s(serials);
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) << "no rack screen";
        for (int place = 1; place <= 8; ++place)
            ASSERT_TRUE(s.placeFound(place)) << "no amplifier reached slot " << place;
        QQuickItem* online = s.item(QStringLiteral("online"));
        ASSERT_TRUE(online);
        const auto isOnline = [&] { return online->property("online").toBool(); };
        ASSERT_TRUE(writtenAndOffline(s, online, 8));
        // Everything a user sees on the operate screen, changed on every amplifier.
        for (const auto& amplifier : s.amplifiers) {
            DEVICE_PRESET preset = heldPreset(*amplifier);
            for (auto& channel : preset.channel) {
                channel.level = -12.0f;
                channel.flags ^= 1u;
                for (auto& band : channel.userEq)
                    band.gain = 2.0f;
            }
            amplifier->setRecord(kAudiblePreset, 0, preset);
        }

        click(s.window, online);
        QQuickItem* dialog = nullptr;
        ASSERT_TRUE(until([&] {
            dialog = s.item(QStringLiteral("goOnlineDialog"));
            return dialog && byKey(dialog, QStringLiteral("read"))->isEnabled() && laidOut(dialog, 8);
        })) << "the question never lists the amplifiers";
        const QRectF inWindow(QPointF(0, 0), QSizeF(s.window->size()));
        const auto fits = [&] {
            const QRectF box = WindowStack::sceneRect(dialog);
            EXPECT_TRUE(inWindow.contains(box)) << box.height() << " high in a window of " << inWindow.height();
            for (const char* button : {"read", "write", "cancel"}) {
                const QRectF place = WindowStack::sceneRect(byKey(dialog, QLatin1String(button)));
                EXPECT_TRUE(box.contains(place)) << button;
            }
        };
        fits();
        EXPECT_TRUE(byKey(dialog, QStringLiteral("read"))->property("selected").toBool());

        // Each row open to its full list, as far as they show: the list scrolls, the buttons stay.
        QQuickItem* list = byKey(dialog, QStringLiteral("goOnlineRows"));
        ASSERT_TRUE(list);
        for (int opened = 0; opened < 8; ++opened) {
            QQuickItem* more = findItem(list, [&](QQuickItem* i) {
                return i->isVisible() && i->property("test_key").toString() == QLatin1String("goOnlineDetails")
                    && i->property("label").toString() == QLatin1String("all")
                    && WindowStack::sceneRect(list).contains(WindowStack::sceneRect(i));
            });
            if (!more)
                break;
            click(s.window, more);
            EXPECT_TRUE(until([&] { return more->property("label").toString() == QLatin1String("less"); }));
            // The list lays its rows out anew before the next is looked for.
            ASSERT_TRUE(until([&] { return laidOut(dialog, 8); }));
        }
        ASSERT_TRUE(until([&] { return list->property("contentHeight").toDouble() > list->height(); }))
            << "the full lists fit without scrolling";
        fits();
        // The places follow the discovery: the last row is the lowest one.
        const QString lastName = shownRows(dialog).back().name;
        const auto lastRowShown = [&] {
            // Some of it in view, the list scrolled to its end.
            const QRectF view = WindowStack::sceneRect(list);
            for (const Row& row : shownRows(dialog))
                if (row.name == lastName)
                    return row.y < view.bottom() && row.y + row.height > view.top()
                        && list->property("contentY").toDouble() + list->height()
                               >= list->property("contentHeight").toDouble() - 1;
            return false;
        };
        EXPECT_FALSE(lastRowShown());
        QQuickItem* bar = byKey(dialog, QStringLiteral("goOnlineScrollBar"));
        ASSERT_TRUE(bar);
        dragToTheEnd(s.window, bar);
        EXPECT_TRUE(until(lastRowShown)) << "the list does not scroll to its last amplifier";

        // Escape; one amplifier falls silent: the dialog counts the amplifiers read meanwhile.
        QTest::keyClick(s.window, Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return s.item(QStringLiteral("goOnlineDialog")) == nullptr; }));
        s.amplifiers[7]->setFault(sim::PtyAmplifierSimulator::Fault::Silent);
        click(s.window, online);
        EXPECT_TRUE(until([&] {
            QQuickItem* question = byKey(s.item(QStringLiteral("goOnlineDialog")), QStringLiteral("goOnlineQuestion"));
            return question && question->property("text").toString() == QLatin1String("Reading the amplifiers... 7 of 8");
        })) << "the reading is not counted";
        ASSERT_TRUE(until([&] {
            dialog = s.item(QStringLiteral("goOnlineDialog"));
            return dialog && byKey(dialog, QStringLiteral("read")) && byKey(dialog, QStringLiteral("read"))->isEnabled();
        }));
        EXPECT_FALSE(byKey(dialog, QStringLiteral("read"))->property("selected").toBool());
        EXPECT_TRUE(shownTexts(dialog).contains(QStringLiteral("Not read: PRVF0008.")));
        QTest::keyClick(s.window, Qt::Key_Escape);
        EXPECT_TRUE(until([&] { return s.item(QStringLiteral("goOnlineDialog")) == nullptr; }));
        EXPECT_FALSE(isOnline());
    });
}
