// The operate screen's level meters in the product's window, fed by the real server stack and a
// simulated amplifier on a pty: read by their drawn pixels, at rest and with a test signal.

#include "ProductStack.h"
#include "roundtrip/ClientWindow.h"

#include <pelko-client/GuiApplication.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <cmath>
#include <optional>
#include <sstream>

using namespace integration;
using namespace clientwindow;

namespace {

namespace sim = quibel::devices::tbx::sim;

// How much of a meter's scale is lit, 0 to 1, read from a grab of the window: the dark part of
// the scale, in the background colour, runs from its full end (top, or right when horizontal).
std::optional<double> litFraction(QQuickWindow* window, QQuickItem* meter, const QColor& dark)
{
    const QImage image = window->grabWindow();
    if (image.isNull())
        return std::nullopt;
    const double ratio = image.width() / double(window->width());
    if (meter->property("horizontal").toBool()) {
        const QPointF left = meter->mapToScene(QPointF(0, meter->height() / 2)) * ratio;
        const QPointF right = meter->mapToScene(QPointF(meter->width(), meter->height() / 2)) * ratio;
        int x = int(right.x()) - 1;
        while (x >= int(std::ceil(left.x())) && QColor(image.pixel(x, int(left.y()))) == dark)
            --x;
        return (x + 1 - left.x()) / (right.x() - left.x());
    }
    const double top = meter->property("paddingTop").toDouble();
    const double bottom = meter->height() - meter->property("paddingBottom").toDouble();
    const QPointF upper = meter->mapToScene(QPointF(meter->width() / 2, top)) * ratio;
    const QPointF lower = meter->mapToScene(QPointF(meter->width() / 2, bottom)) * ratio;
    int y = int(std::ceil(upper.y()));
    while (y < int(lower.y()) && QColor(image.pixel(int(upper.x()), y)) == dark)
        ++y;
    return (lower.y() - y) / (lower.y() - upper.y());
}

struct MeterCase {
    const char* meter;
    double expected;
};

std::string describe(const std::optional<double>& fraction)
{
    std::ostringstream out;
    if (fraction)
        out << *fraction;
    else
        out << "no grab";
    return out.str();
}

// The project set up by a client of its own: the amplifier in slot 1, a configuration group
// holding its channel A, a control group made from it, online.
void onlineGroupProject(ProductServer& server)
{
    ProductClient c(server.endpoint());
    ASSERT_TRUE(until([&] { return c.ready(); }));
    const auto found = discoveredDevice(c);
    ASSERT_TRUE(found) << "no discovered device";
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
    AmplifierRackSlot* slot = c.slot(1);
    ASSERT_TRUE(until([&] { return slot->state() == AmplifierRackSlotState::DEVICE && slot->discovered(); }));
    const auto config = c.entities.getByAlias<ConfigGroupScreenState>(ConfigGroupScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupScreenAction());
    c.dispatch(AddConfigGroupAction());
    ASSERT_TRUE(until([&] { return config->showContent() && !config->configGroupServerId().isNull(); }));
    c.dispatch(SetConfigGroupChannelAction(slot->channelAId(), true));
    ASSERT_TRUE(until([&] { return slot->channelAGroupState() == AmplifierRackSlotChannelGroupState::SELECTED; }));
    const auto control = c.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    c.dispatch(AddControlGroupFromConfigGroupAction());
    ASSERT_TRUE(until([&] { return control->showContent() && control->isControlGroupUsed(); }));
    c.dispatch(GoOnlineAction(true));
    ASSERT_TRUE(until([&] { return c.app->online() && slot->online(); })) << "not online";
}

// The strip of the group made from the configuration group, once the operate screen shows it
// online; the project's first group stays empty and hidden.
QQuickItem* onlineStrip(QQuickWindow* window, QObject* actions)
{
    QQuickItem* strip = nullptr;
    until([&] {
        // The switch waits for the project's state, so it is asked again until it takes.
        if (!byKey(window->contentItem(), QStringLiteral("operateScreen")))
            QMetaObject::invokeMethod(actions, "switchToOperateScreen");
        strip = findItem(window->contentItem(), [](QQuickItem* i) {
            return i->isVisible() && i->property("test_key").toString().startsWith(QLatin1String("controlGroup_"));
        });
        return strip && strip->property("isOnline").toBool();
    });
    return strip && strip->property("isOnline").toBool() ? strip : nullptr;
}

} // namespace

// An amplifier without input reads silence: both meters of the group's strip, and the input and
// output bars of its channel on the supervision screen, stand at the bottom. With a steady
// -20 dBFS on the inputs and unity gain, the strip's input meter (-40 to +20, showing the level
// raised by 21 dB) stands at +1 and its output meter (-50 to 0) at -20.
TEST(MeterWindow, OperateMetersRestAtTheBottomAndShowTheTestLevelAtItsMark)
{
    QTemporaryDir folder;
    sim::AmplifierIdentity identity;
    identity.serial = "SIM70070";
    identity.device = "Helvanor TA-120";
    const auto simulator = sim::PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    sim::loadFactoryPresets(*simulator);

    ClientArguments run;
    pelko::client::GuiApplication gui(run.argc, run.argv.data());
    ProductServer server({simulator->linkPath()});

    onlineGroupProject(server);
    if (HasFatalFailure())
        return;

    gui.setHuxEndpoint(QString::fromStdString(server.endpoint()));
    bool checked = false;
    const auto check = [&] {
        testsupport::processUntil([] { return mainWindow() != nullptr; }, kPatienceMs);
        QQuickWindow* window = mainWindow();
        ASSERT_TRUE(window) << "no main window";
        QQmlEngine* engine = qmlEngine(static_cast<QObject*>(window->contentItem()));
        QObject* actions = engine->rootContext()->contextProperty(QStringLiteral("userActions")).value<QObject*>();
        QObject* theme = engine->rootContext()->contextProperty(QStringLiteral("theme")).value<QObject*>();
        ASSERT_TRUE(actions && theme);
        const QColor dark = theme->property("gray09").value<QColor>();

        QQuickItem* strip = onlineStrip(window, actions);
        ASSERT_TRUE(strip) << "no online strip on the operate screen";
        const auto meter = [&](const char* name) {
            return findItem(strip, [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
        };
        // The strip shows live levels once the group's meter reports; the initial -80 is the
        // strip's own.
        const bool live = until([&] { return strip->property("inputVU").toDouble() != -80.0; });
        EXPECT_TRUE(live) << "no level reached the strip";

        const auto settlesAt = [&](QQuickItem* m, const MeterCase& c, double tolerance) {
            std::optional<double> fraction;
            const bool ok = m && until([&] {
                fraction = litFraction(window, m, dark);
                return fraction && std::abs(*fraction - c.expected) <= tolerance;
            });
            EXPECT_TRUE(ok) << c.meter << " lit " << describe(fraction) << ", expected " << c.expected << " (value "
                            << (m ? m->property("value").toDouble() : NAN) << ")";
        };
        for (const MeterCase& c : {MeterCase{"inputVU", 0.0}, MeterCase{"outputVU", 0.0}})
            settlesAt(meter(c.meter), c, 0.02);

        // Supervision's bars of the channel at rest too.
        QMetaObject::invokeMethod(actions, "switchToSupervisionScreen");
        QQuickItem* channel = nullptr;
        EXPECT_TRUE(until([&] {
            QQuickItem* amplifier = byKey(window->contentItem(), QStringLiteral("supervisionAmplifier_0"));
            channel = amplifier ? byKey(amplifier, QStringLiteral("channelA")) : nullptr;
            return channel && byKey(channel, QStringLiteral("inputVU"));
        })) << "no live supervision line";
        if (channel) {
            for (const MeterCase& c : {MeterCase{"inputVU", 0.0}, MeterCase{"output", 0.0}}) {
                QQuickItem* m = byKey(channel, QString::fromLatin1(c.meter));
                // The line starts at the scale's lower end until the channel's meter reports.
                EXPECT_TRUE(m && until([&] { return m->property("value") != m->property("valueMin"); }))
                    << c.meter << " got no level";
                settlesAt(m, c, 0.02);
            }
        }

        QMetaObject::invokeMethod(actions, "switchToOperateScreen");
        ASSERT_TRUE(strip = onlineStrip(window, actions));
        simulator->setTestLevel(-20);
        for (const MeterCase& c : {MeterCase{"inputVU", (1.0 + 40.0) / 60.0}, MeterCase{"outputVU", 30.0 / 50.0}})
            settlesAt(meter(c.meter), c, 0.02);
    };
    QTimer::singleShot(0, [&] {
        check();
        checked = true;
        gui.exit();
    });
    EXPECT_EQ(gui.exec(), 0);
    EXPECT_TRUE(checked);
}

// Its only amplifier unplugged, the strip says so: marked lost, its level reads "lost", and both
// meters fall to the bottom though the signal went on; plugged in again, all is as before.
TEST(MeterWindow, AStripWhoseAmplifierIsLostSaysSoAndShowsNoSignal)
{
    QTemporaryDir folder;
    sim::AmplifierIdentity identity;
    identity.serial = "SIM70071";
    identity.device = "Helvanor TA-120";
    const auto simulator = sim::PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    sim::loadFactoryPresets(*simulator);
    simulator->setTestLevel(-20);

    ClientArguments run;
    pelko::client::GuiApplication gui(run.argc, run.argv.data());
    ProductServer server({simulator->linkPath()});
    onlineGroupProject(server);
    if (HasFatalFailure())
        return;

    gui.setHuxEndpoint(QString::fromStdString(server.endpoint()));
    bool checked = false;
    const auto check = [&] {
        testsupport::processUntil([] { return mainWindow() != nullptr; }, kPatienceMs);
        QQuickWindow* window = mainWindow();
        ASSERT_TRUE(window) << "no main window";
        QQmlEngine* engine = qmlEngine(static_cast<QObject*>(window->contentItem()));
        QObject* actions = engine->rootContext()->contextProperty(QStringLiteral("userActions")).value<QObject*>();
        QObject* theme = engine->rootContext()->contextProperty(QStringLiteral("theme")).value<QObject*>();
        ASSERT_TRUE(actions && theme);
        const QColor dark = theme->property("gray09").value<QColor>();
        QQuickItem* strip = onlineStrip(window, actions);
        ASSERT_TRUE(strip) << "no online strip on the operate screen";
        const auto meter = [&](const char* name) {
            return findItem(strip, [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
        };
        const auto lit = [&](const char* name) { return litFraction(window, meter(name), dark).value_or(-1.0); };
        const auto gainText = [&] {
            QQuickItem* gain = byKey(strip, QStringLiteral("gain"));
            return gain ? gain->property("text").toString() : QString();
        };
        ASSERT_TRUE(until([&] { return lit("inputVU") > 0.5 && lit("outputVU") > 0.5; })) << "the signal never shows";
        const QString level = gainText();
        EXPECT_TRUE(level.endsWith(QStringLiteral("dB"))) << level.toStdString();
        EXPECT_FALSE(byKey(strip, QStringLiteral("lost")));

        ASSERT_TRUE(simulator->unplug());
        EXPECT_TRUE(until([&] { return byKey(strip, QStringLiteral("lost")) != nullptr; })) << "the strip is not marked";
        EXPECT_TRUE(until([&] { return gainText() == QStringLiteral("lost"); })) << gainText().toStdString();
        EXPECT_TRUE(until([&] { return lit("inputVU") < 0.02 && lit("outputVU") < 0.02; }))
            << "a lost amplifier's meters still show " << lit("inputVU") << ", " << lit("outputVU");

        ASSERT_TRUE(simulator->plugIn());
        EXPECT_TRUE(until([&] { return byKey(strip, QStringLiteral("lost")) == nullptr && gainText() == level; }))
            << gainText().toStdString();
        EXPECT_TRUE(until([&] { return lit("inputVU") > 0.5 && lit("outputVU") > 0.5; })) << "the signal is not back";
    };
    QTimer::singleShot(0, [&] {
        check();
        checked = true;
        gui.exit();
    });
    EXPECT_EQ(gui.exec(), 0);
    EXPECT_TRUE(checked);
}
