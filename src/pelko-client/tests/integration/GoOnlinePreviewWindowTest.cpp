// The question before going online in the main window, over the real stack with three simulated
// amplifiers: one as the project has it, one changed behind the project's back, one unplugged.
// The app bar's online button opens it with a row for each; Escape leaves the project offline and
// the amplifiers untouched; Return takes the default, reading, which keeps the changed values.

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
};

// The dialog's rows from the top down.
std::vector<Row> shownRows(QQuickItem* dialog)
{
    std::vector<Row> rows;
    findItem(dialog, [&](QQuickItem* i) {
        if (i->isVisible() && i->property("test_key").toString() == QLatin1String("goOnlineRow"))
            rows.push_back({i->mapToScene(QPointF(0, 0)).y(), i->property("test_name").toString(),
                            i->property("test_state").toString()});
        return false;
    });
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.y < b.y; });
    return rows;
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

        // Online writing and off again: every amplifier holds what the project holds. Then one is
        // tuned by someone else and one is unplugged.
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
        ASSERT_TRUE(until([&] {
            for (int place = 1; place <= 3; ++place) {
                QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_%1").arg(place)), QStringLiteral("state"));
                if (!icon || !icon->property("isOnline").toBool())
                    return false;
            }
            return isOnline();
        })) << "the amplifiers never come online";
        ASSERT_TRUE(s.ask("goOffline"));
        ASSERT_TRUE(until([&] { return !isOnline(); }));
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
        EXPECT_EQ(stateOf, (std::map<QString, QString>{{QStringLiteral("PRVW0001"), QStringLiteral("same")},
                                                       {QStringLiteral("PRVW0002"),
                                                        QStringLiteral("differs: level A, PEQ B band 2")},
                                                       {QStringLiteral("PRVW0003"), QStringLiteral("not present")}}));
        const QString texts = shownTexts(dialog);
        for (const char* text : {"differs: level A, PEQ B band 2", "not present", "Read from amplifiers",
                                 "Write project to amplifiers", "CANCEL"})
            EXPECT_TRUE(texts.contains(QLatin1String(text))) << text << " not shown in:\n" << texts.toStdString();
        // Reading is the default while an amplifier differs.
        EXPECT_TRUE(byKey(dialog, QStringLiteral("read"))->property("selected").toBool());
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

        // Return: online reading. The tuned amplifier keeps its values past the polls.
        dialog = openDialog();
        ASSERT_TRUE(dialog);
        QTest::keyClick(s.window, Qt::Key_Return);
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
