// An amplifier unplugged during a show, seen in the main window: the app bar's online button,
// the rack tile and the supervision row mark it lost, a notification names it; plugged in again
// on the same port, everything is as before.

#include "WindowStack.h"

#include <QColor>

#include <algorithm>
#include <cstring>

using namespace integration;
using namespace integration::window;

namespace {

struct Marks {
    bool warning = false;
    int count = 0;
    bool badge = false;
    bool tileText = false;
    QColor tileColour;
    QString overlay;
};

// What the window shows of slot 1 and the app bar now. The supervision screen is read only
// while it is the one shown.
Marks marks(WindowStack& s)
{
    Marks m;
    if (QQuickItem* online = s.item(QStringLiteral("online"))) {
        m.warning = online->property("warning").toBool();
        m.count = online->property("lostCount").toInt();
        QQuickItem* badge = byName(online, QStringLiteral("lostBadge"));
        m.badge = badge && badge->isVisible() && badge->property("test_text").toString() == QString::number(m.count);
    }
    if (QQuickItem* rack = s.screen(QStringLiteral("rack"))) {
        QQuickItem* slot = byKey(rack, QStringLiteral("amplifier_1"));
        m.tileText = slot && byKey(slot, QStringLiteral("lost"));
        if (QQuickItem* face = slot ? byName(slot, QStringLiteral("amplifierVisual")) : nullptr)
            m.tileColour = face->property("color").value<QColor>();
    }
    if (QQuickItem* supervision = s.screen(QStringLiteral("supervision"))) {
        QQuickItem* row = byKey(supervision, QStringLiteral("supervisionAmplifier_0"));
        QQuickItem* channel = row ? byKey(row, QStringLiteral("channelA")) : nullptr;
        QQuickItem* overlay = channel ? byKey(channel, QStringLiteral("offlineStandbyOverlay")) : nullptr;
        m.overlay = overlay ? shownTexts(overlay).trimmed() : QStringLiteral("<live>");
        if (overlay && overlay->property("test_active").toString() == QLatin1String("true"))
            m.overlay += QStringLiteral(" (red)");
    }
    return m;
}

// The shown notification holding text, wherever it is drawn (above every panel).
QQuickItem* notificationWith(WindowStack& s, const QString& text)
{
    return findItem(s.root(), [&](QQuickItem* i) {
        return i->isVisible() && i->property("test_key").toString() == QLatin1String("notification")
            && shownTexts(i).contains(text);
    });
}

// Waits for a shown notification holding text; they stay two seconds, so it is watched on
// every pass of the event loop.
bool notified(WindowStack& s, const QString& text)
{
    return until([&] { return notificationWith(s, text) != nullptr; });
}

} // namespace

TEST(LostAmplifierWindow, UnpluggedWhileOnlineIsMarkedAndNamedThenBackToNormal)
{
    WindowStack s({"LOST0001"});
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) << "no rack screen";
        ASSERT_TRUE(s.placeFound(1)) << "the amplifier did not reach slot 1";
        QQuickItem* tileName = byKey(byKey(s.screen(QStringLiteral("rack")), QStringLiteral("amplifier_1")),
                                     QStringLiteral("name"));
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
        QQuickItem* online = nullptr;
        ASSERT_TRUE(until([&] {
            online = s.item(QStringLiteral("online"));
            QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_1")), QStringLiteral("state"));
            return online && online->property("online").toBool() && icon && icon->property("isOnline").toBool();
        })) << "the amplifier never comes online";
        EXPECT_FALSE(online->property("warning").toBool());
        EXPECT_FALSE(marks(s).tileText);
        const QRectF onlinePlace = WindowStack::sceneRect(online);
        const QRectF powerPlace = WindowStack::sceneRect(s.item(QStringLiteral("power")));
        // Online and connected: green, no badge, the tile in the read-only colour.
        ASSERT_TRUE(until([&] {
            const QQuickItem* face = byName(s.item(QStringLiteral("amplifier_1")), QStringLiteral("amplifierVisual"));
            return face && face->property("color").value<QColor>() == QColor("black");
        })) << "the tile never shows the online colour";
        const QString name = tileName && !tileName->property("text").toString().isEmpty()
                                 ? tileName->property("text").toString()
                                 : QStringLiteral("LOST0001");

        // Unplugged: the amplifier's port is gone.
        ASSERT_TRUE(s.amplifiers[0]->unplug());
        EXPECT_TRUE(notified(s, QStringLiteral("Connection to amplifier %1 lost").arg(name)));
        ASSERT_TRUE(until([&] { return marks(s).tileText; })) << "the tile is not marked";
        Marks m = marks(s);
        EXPECT_TRUE(m.warning);
        EXPECT_EQ(m.count, 1);
        EXPECT_TRUE(m.badge);
        EXPECT_EQ(m.tileColour, QColor("#713424"));
        // Seen as drawn: the button red, the face of the tile dark red; nothing of the bar moved.
        EXPECT_TRUE(until([&] { return s.pixel(online, {online->width() - 3, online->height() / 2}) == QColor("#8d3b25"); }));
        QQuickItem* face = byName(s.item(QStringLiteral("amplifier_1")), QStringLiteral("amplifierVisual"));
        EXPECT_EQ(s.pixel(face, {face->width() * 0.4, 4}), QColor("#713424"));
        EXPECT_EQ(WindowStack::sceneRect(online), onlinePlace);
        EXPECT_EQ(WindowStack::sceneRect(s.item(QStringLiteral("power"))), powerPlace);
        ASSERT_TRUE(s.ask("switchToSupervisionScreen"));
        ASSERT_TRUE(until([&] { return marks(s).overlay == QStringLiteral("lost (red)"); }))
            << marks(s).overlay.toStdString();

        // Plugged in again on the same port: the driver connects again by itself.
        ASSERT_TRUE(s.amplifiers[0]->plugIn());
        EXPECT_TRUE(notified(s, QStringLiteral("Connection to amplifier %1 is back").arg(name)));
        EXPECT_TRUE(until([&] { return marks(s).overlay == QStringLiteral("<live>"); })) << marks(s).overlay.toStdString();
        m = marks(s);
        EXPECT_FALSE(m.warning);
        EXPECT_EQ(m.count, 0);
        EXPECT_FALSE(m.badge);
        ASSERT_TRUE(s.ask("switchToRackScreen"));
        EXPECT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) && !marks(s).tileText
                                       && marks(s).tileColour == QColor("black"); }));
        EXPECT_TRUE(online->property("online").toBool());
    });
}

namespace {

// Whether slot 1's tile of the screen shown carries the lost mark.
bool tileMarkedLost(WindowStack& s, const QString& screenName)
{
    QQuickItem* screen = s.screen(screenName);
    if (!screen)
        return false;
    QQuickItem* tile = findItem(screen, [](QQuickItem* i) {
        return i->isVisible() && i->property("test_slotIndex").toInt() == 1 && i->property("isLost").isValid();
    });
    return tile && tile->property("isLost").toBool() && byKey(tile, QStringLiteral("lost"));
}

// The found amplifier in slot 1 and the project online writing, its tile connected.
void placedInSlotOneAndOnline(WindowStack& s)
{
    ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) << "no rack screen";
    ASSERT_TRUE(s.placeFound(1)) << "the amplifier did not reach slot 1";
    ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, true)));
    ASSERT_TRUE(until([&] { return slotOnline(s, 1); })) << "the amplifier never comes online";
}

} // namespace

// Lost while the fault journal is open: the alarm shows above the journal, in the alarm colour,
// and stays past the two seconds of a passing notice; the lost amplifier's tile is marked on the
// Operation and Controls screens too. Dismissed, it goes; lost again and plugged in again, the
// alarm goes by itself.
TEST(LostAmplifierWindow, TheAlarmStaysAboveEveryPanelUntilItIsBackOrDismissed)
{
    WindowStack s({"LOST0002"});
    s.run([&] {
        placedInSlotOneAndOnline(s);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(s.ask("switchToSupervisionScreen"));
        QQuickItem* open = nullptr;
        ASSERT_TRUE(until([&] { return (open = s.item(QStringLiteral("journalOpen"))) != nullptr; }));
        click(s.window, open);
        ASSERT_TRUE(until([&] { return s.item(QStringLiteral("journalList")) != nullptr; })) << "the journal stays shut";

        const QString lost = QStringLiteral("Connection to amplifier LOST0002 lost");
        ASSERT_TRUE(s.amplifiers[0]->unplug());
        QQuickItem* alarm = nullptr;
        ASSERT_TRUE(until([&] { return (alarm = notificationWith(s, lost)) != nullptr; })) << "no alarm";
        // Drawn above the journal: its colour at its middle, not the journal's.
        const QPointF middle(alarm->width() / 2, alarm->height() - 3);
        EXPECT_TRUE(until([&] { return s.pixel(alarm, middle) == QColor("#cb2008"); })) << s.pixel(alarm, middle).name().toStdString();
        EXPECT_TRUE(s.item(QStringLiteral("journalList")));
        testsupport::processFor(3000);
        ASSERT_TRUE(notificationWith(s, lost)) << "the alarm went by itself";

        // Marked on the Operation and Controls screens.
        ASSERT_TRUE(s.ask("switchToOperateScreen"));
        EXPECT_TRUE(until([&] { return tileMarkedLost(s, QStringLiteral("operate")); })) << "not marked on Operation";
        ASSERT_TRUE(s.ask("switchToControlGroupScreen"));
        EXPECT_TRUE(until([&] { return tileMarkedLost(s, QStringLiteral("controlgroup")); })) << "not marked on Controls";

        // Dismissed by the user.
        click(s.window, byKey(notificationWith(s, lost), QStringLiteral("dismissNotification")));
        EXPECT_TRUE(until([&] { return notificationWith(s, lost) == nullptr; })) << "not dismissed";

        // Back: marks gone; lost again and back again, the alarm goes by itself.
        ASSERT_TRUE(s.amplifiers[0]->plugIn());
        ASSERT_TRUE(until([&] { return !tileMarkedLost(s, QStringLiteral("controlgroup")); }));
        ASSERT_TRUE(s.amplifiers[0]->unplug());
        ASSERT_TRUE(until([&] { return notificationWith(s, lost) != nullptr; }));
        ASSERT_TRUE(s.amplifiers[0]->plugIn());
        EXPECT_TRUE(until([&] { return notificationWith(s, lost) == nullptr; })) << "the alarm stayed after it was back";
        s.ask("goOffline");
    });
}

namespace {

// The alarms shown whose text holds text.
int alarmsWith(WindowStack& s, const QString& text)
{
    int count = 0;
    findItem(s.root(), [&](QQuickItem* i) {
        if (i->isVisible() && i->property("test_key").toString() == QLatin1String("notification")
            && i->property("test_staying").toBool() && shownTexts(i).contains(text))
            ++count;
        return false;
    });
    return count;
}

void nameOnItsPanel(sim::PtyAmplifierSimulator& amplifier, const char* name)
{
    quibel::devices::pelko::DEVICE_SETTING setting{};
    if (const auto bytes = amplifier.parameter(6, 0))
        std::memcpy(&setting, bytes->data(), std::min(bytes->size(), sizeof setting));
    std::memset(setting.name.text, 0, sizeof setting.name.text);
    std::memcpy(setting.name.text, name, std::strlen(name));
    amplifier.setRecord(6, 0, setting);
}

} // namespace

// Each alarm ends with its own amplifier, whatever the names: one named like a letter of the
// text ("C" of "Connection"), one whose name lies in another's, two of the same name.
TEST(LostAmplifierWindow, EachAlarmEndsWithItsOwnAmplifierWhateverTheNames)
{
    const std::vector<const char*> names{"L", "C", "R", "Stage", "Stage"};
    WindowStack s({"NAME0001", "NAME0002", "NAME0003", "NAME0004", "NAME0005"});
    for (std::size_t n = 0; n < names.size(); ++n)
        nameOnItsPanel(*s.amplifiers[n], names[n]);
    s.run([&] {
        ASSERT_TRUE(until([&] { return s.screen(QStringLiteral("rack")) != nullptr; })) << "no rack screen";
        for (int slot = 1; slot <= 5; ++slot)
            ASSERT_TRUE(s.placeFound(slot)) << "nothing reached slot " << slot;
        // Read: the project takes the names the amplifiers carry.
        ASSERT_TRUE(s.ask("goOnline", Q_ARG(bool, false)));
        QQuickItem* online = nullptr;
        ASSERT_TRUE(until([&] {
            online = s.item(QStringLiteral("online"));
            for (int slot = 1; slot <= 5; ++slot) {
                QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_%1").arg(slot)), QStringLiteral("state"));
                if (!icon || !icon->property("isOnline").toBool())
                    return false;
            }
            return online && online->property("online").toBool();
        })) << "not every amplifier comes online";
        const auto lostCount = [&] { return online->property("lostCount").toInt(); };
        const auto alarm = [](const char* name) { return QStringLiteral("Connection to amplifier %1 lost").arg(QLatin1String(name)); };
        // The simulators by name: the slots follow the order the amplifiers were found in.
        const auto amp = [&](std::size_t n) -> sim::PtyAmplifierSimulator& { return *s.amplifiers[n]; };

        ASSERT_TRUE(amp(1).unplug());
        ASSERT_TRUE(amp(2).unplug());
        ASSERT_TRUE(until([&] { return alarmsWith(s, alarm("C")) == 1 && alarmsWith(s, alarm("R")) == 1; }));
        ASSERT_TRUE(until([&] { return lostCount() == 2; }));
        ASSERT_TRUE(amp(1).plugIn());
        EXPECT_TRUE(until([&] { return alarmsWith(s, alarm("C")) == 0 && lostCount() == 1; })) << "C's alarm stayed";
        testsupport::processFor(1000);
        EXPECT_EQ(alarmsWith(s, alarm("R")), 1) << "R's alarm went while R is lost";

        ASSERT_TRUE(amp(3).unplug());
        ASSERT_TRUE(amp(4).unplug());
        ASSERT_TRUE(until([&] { return alarmsWith(s, alarm("Stage")) == 2 && lostCount() == 3; }));
        ASSERT_TRUE(amp(3).plugIn());
        EXPECT_TRUE(until([&] { return lostCount() == 2; }));
        testsupport::processFor(1000);
        EXPECT_EQ(alarmsWith(s, alarm("Stage")), 1) << "both alarms of the name went with one amplifier";
        EXPECT_EQ(alarmsWith(s, alarm("R")), 1);

        ASSERT_TRUE(amp(2).plugIn());
        EXPECT_TRUE(until([&] { return alarmsWith(s, alarm("R")) == 0; })) << "R's alarm stayed after R was back";
        ASSERT_TRUE(amp(4).plugIn());
        EXPECT_TRUE(until([&] { return alarmsWith(s, alarm("Stage")) == 0 && lostCount() == 0; }));
        s.ask("goOffline");
    });
}

namespace {

bool inside(QQuickItem* item, const QStringList& keys)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (keys.contains(i->property("test_key").toString()))
            return true;
    return false;
}

// What the user must reach and see, drawn now: enabled mouse areas and buttons, and the column
// titles; an area that catches a whole screen's clicks is none of them.
QList<QRectF> mustStayClear(QQuickWindow* window)
{
    QList<QRectF> rects;
    findItem(window->contentItem(), [&](QQuickItem* i) {
        if (!i->isVisible() || inside(i, {QStringLiteral("notification"), QStringLiteral("noticeChip")}))
            return false;
        const bool control = i->isEnabled()
            && ((i->inherits("QQuickMouseArea") && i->acceptedMouseButtons() != Qt::NoButton)
                || i->inherits("QQuickAbstractButton"));
        const bool large = i->width() >= window->width() * 0.8 && i->height() >= window->height() * 0.5;
        if ((control || i->objectName() == QLatin1String("columnTitle")) && !large && i->width() > 0 && i->height() > 0)
            rects << WindowStack::sceneRect(i);
        return false;
    });
    return rects;
}

// The shown notices and the chip they fold into.
QList<QQuickItem*> notices(WindowStack& s)
{
    QList<QQuickItem*> shown;
    findItem(s.root(), [&](QQuickItem* i) {
        const QString key = i->property("test_key").toString();
        if (i->isVisible() && (key == QLatin1String("notification") || key == QLatin1String("noticeChip")))
            shown << i;
        return false;
    });
    return shown;
}

// The first control or title a shown notice covers, described; empty when none.
QString covered(WindowStack& s)
{
    const QList<QRectF> clear = mustStayClear(s.window);
    for (QQuickItem* notice : notices(s))
        for (const QRectF& r : clear)
            if (WindowStack::sceneRect(notice).intersects(r.adjusted(0.5, 0.5, -0.5, -0.5)))
                return QStringLiteral("%1 at %2,%3 covers %4,%5 %6x%7")
                    .arg(notice->property("test_key").toString())
                    .arg(WindowStack::sceneRect(notice).x()).arg(WindowStack::sceneRect(notice).y())
                    .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return QString();
}

} // namespace

// A lost amplifier's alarm, on the Rack, Operation and Supervision screens with the journal open,
// at the three window sizes of a show: it covers no button, no mouse area and no column title,
// and stays in sight, itself or folded into the chip that opens it.
TEST(LostAmplifierWindow, TheAlarmHidesNoControlAtAnyWindowSize)
{
    WindowStack s({"LOST0003"});
    s.run([&] {
        placedInSlotOneAndOnline(s);
        if (::testing::Test::HasFatalFailure())
            return;
        const QString lost = QStringLiteral("Connection to amplifier LOST0003 lost");
        ASSERT_TRUE(s.amplifiers[0]->unplug());
        ASSERT_TRUE(until([&] { return notificationWith(s, lost) != nullptr; })) << "no alarm";

        struct Place {
            const char* screen;
            const char* ask;
            bool journal;
        };
        const Place places[] = {{"rack", "switchToRackScreen", false},
                                {"operate", "switchToOperateScreen", false},
                                {"supervision", "switchToSupervisionScreen", true}};
        for (const QSize size : {QSize(1024, 688), QSize(1280, 800), QSize(1600, 1000)}) {
            s.window->resize(size);
            ASSERT_TRUE(until([&] { return s.root()->size() == QSizeF(size); })) << "the window keeps its size";
            for (const Place& p : places) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QLatin1String(p.screen)).arg(size.width()).arg(size.height()).toStdString());
                ASSERT_TRUE(s.ask(p.ask));
                ASSERT_TRUE(until([&] { return s.screen(QString::fromLatin1(p.screen)) != nullptr; }));
                if (p.journal) {
                    QQuickItem* open = nullptr;
                    ASSERT_TRUE(until([&] { return (open = s.item(QStringLiteral("journalOpen"))) != nullptr; }));
                    if (!s.item(QStringLiteral("journalList")))
                        click(s.window, open);
                    ASSERT_TRUE(until([&] { return s.item(QStringLiteral("journalClose")) != nullptr; }));
                }
                // The window looks again a few times a second: past that, nothing may be covered.
                testsupport::processFor(1000);
                EXPECT_TRUE(covered(s).isEmpty()) << covered(s).toStdString();
                EXPECT_FALSE(notices(s).isEmpty());
                // In sight: the alarm itself, or the chip that opens it.
                QQuickItem* chip = s.item(QStringLiteral("noticeChip"));
                EXPECT_TRUE(notificationWith(s, lost) || chip);
                if (chip && !notificationWith(s, lost)) {
                    click(s.window, chip);
                    EXPECT_TRUE(until([&] { return notificationWith(s, lost) != nullptr; })) << "the chip opens nothing";
                    click(s.window, chip);
                    EXPECT_TRUE(until([&] { return notificationWith(s, lost) == nullptr; })) << "the chip folds nothing";
                }
            }
        }
        s.ask("goOffline");
    });
}
