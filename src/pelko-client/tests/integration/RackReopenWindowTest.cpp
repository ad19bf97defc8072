// Opening a project again in the main window over the real stack: the rack screen shows the
// same amplifier types, each once and in the same order, the project's amplifier in its slot,
// and keeps the slot tiles it had rather than building them anew.

#include "SavedProject.h"

#include <QUrl>

using namespace integration;
using namespace integration::window;

namespace {

// The shown type tiles of both columns, top down: "column:model".
QStringList typeTiles(WindowStack& s)
{
    QStringList tiles;
    for (const char* column : {"template_amplifiers_tb", "template_amplifiers_ta"}) {
        std::vector<std::pair<double, QString>> rows;
        findItem(s.item(QString::fromLatin1(column)), [&](QQuickItem* i) {
            if (i->isVisible() && !i->property("amplifierTypeId").toString().isEmpty())
                rows.emplace_back(WindowStack::sceneRect(i).top(),
                                  QString::fromLatin1(column) + QLatin1Char(':') + i->property("deviceModel").toString());
            return false;
        });
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows)
            tiles << row.second;
    }
    return tiles;
}

QList<QQuickItem*> slotTiles(WindowStack& s)
{
    QList<QQuickItem*> tiles;
    for (int slot = 1; slot <= 8; ++slot)
        tiles << s.item(QStringLiteral("amplifier_%1").arg(slot));
    return tiles;
}

} // namespace

TEST(RackReopenWindow, TheSameTypesAndTheProjectsAmplifierComeBackOnTheTilesItHad)
{
    WindowStack s({});
    const fs::path show = s.home / "show.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr && !typeTiles(s).isEmpty(); }));
        const QStringList types = typeTiles(s);
        QStringList once = types;
        ASSERT_EQ(once.removeDuplicates(), 0) << types.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(dropTemplate(s));
        ASSERT_TRUE(until([&] { return s.item(QStringLiteral("amplifier_1"))->property("test_isEmptySlot").toInt() == 0; }));
        ASSERT_TRUE(saveAs(s, show));
        const QString url = QUrl::fromLocalFile(QString::fromStdString(show.string())).toString();
        const QList<QQuickItem*> before = slotTiles(s);
        const QString model = shownTexts(before.first());

        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, url)));
            // Through the loading state and back to the rack with the show in it.
            ASSERT_TRUE(until([&] {
                return s.screen(QStringLiteral("rack")) != nullptr && s.window->title() == QLatin1String("show - Helvanor VESK")
                       && s.item(QStringLiteral("amplifier_1"))
                       && s.item(QStringLiteral("amplifier_1"))->property("test_isEmptySlot").toInt() == 0
                       && typeTiles(s) == types;
            })) << typeTiles(s).join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(slotTiles(s), before);
            EXPECT_EQ(shownTexts(s.item(QStringLiteral("amplifier_1"))), model);
            for (int slot = 2; slot <= 8; ++slot)
                EXPECT_EQ(s.item(QStringLiteral("amplifier_%1").arg(slot))->property("test_isEmptySlot").toInt(), 1) << slot;
        }
    });
}

// A show opened from any screen, online or offline, comes back on the rack screen with every
// amplifier type to drag: none is missing until the user leaves the rack and comes back.
TEST(RackReopenWindow, AShowOpenedFromAnyScreenOnlineOrNotListsTheTypesToDrag)
{
    struct Case {
        const char* name;
        const char* screenAction;
        const char* screen;
        bool online;
    };
    const Case cases[] = {
        {"supervision, online", "switchToSupervisionScreen", "supervision", true},
        {"supervision, offline", "switchToSupervisionScreen", "supervision", false},
        {"operate, online", "switchToOperateScreen", "operate", true},
        {"rack, online", "switchToRackScreen", "rack", true},
        {"amplifier, offline", "switchToAmplifierScreen", "amplifier", false},
    };
    WindowStack s({"TYPE0001"});
    const fs::path show = s.home / "show.vesk";
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr && !typeTiles(s).isEmpty(); }));
        const QStringList types = typeTiles(s);
        ASSERT_TRUE(s.placeFound(1));
        ASSERT_TRUE(saveAs(s, show));
        const QString url = QUrl::fromLocalFile(QString::fromStdString(show.string())).toString();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; }));
            if (c.online) {
                ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
                ASSERT_TRUE(until([&] { return slotOnline(s, 1); }));
            }
            ASSERT_TRUE(s.ask(c.screenAction));
            ASSERT_TRUE(until([&] { return s.screen(QString::fromLatin1(c.screen)) != nullptr; }));
            ASSERT_TRUE(s.ask("loadProject", Q_ARG(QString, url)));
            ASSERT_TRUE(until([&] {
                return s.screen(QStringLiteral("rack")) != nullptr && s.window->title() == QLatin1String("show - Helvanor VESK")
                       && s.item(QStringLiteral("amplifier_1"))
                       && s.item(QStringLiteral("amplifier_1"))->property("test_isDeviceInSlot").toInt() == 1;
            })) << s.window->title().toStdString();
            EXPECT_TRUE(until([&] { return typeTiles(s) == types; })) << typeTiles(s).join(QLatin1Char(' ')).toStdString();
        }
    });
}
