// An amplifier whose connection comes and goes while the project is online, over the real stack:
// one that comes back factory-fresh (reset, or a spare put in its place) gets the project's values
// written, and a notification and a journal entry say what differed; one that never connected
// after going online is announced and journaled, and so is its arrival later.

#include "ProductStack.h"

#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <pelko-server/entity/Entities.h>

#include <quibelserver-common/Uuid.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>

#include <cstring>

using namespace integration;

namespace {

namespace sim = quibel::devices::tbx::sim;
using quibel::devices::pelko::DEVICE_SETTING;

// The amplifier exists as long as the returned pointer does: resetting it takes the device off the
// link, and a second call with the same link and serial brings the same amplifier back with
// factory values.
std::unique_ptr<sim::PtyAmplifierSimulator> freshAt(const std::string& link, const std::string& serial)
{
    sim::AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = "Helvanor TA-120";
    auto simulator = sim::PtyAmplifierSimulator::atLink(link, identity);
    sim::loadFactoryPresets(*simulator);
    return simulator;
}

// The name the amplifier itself holds, read from parameter 6 and not from the project; empty when
// the simulator has no such parameter.
std::string heldName(const sim::PtyAmplifierSimulator& simulator)
{
    DEVICE_SETTING setting{};
    // The copy takes the smaller of the two sizes, so a short parameter leaves the rest of the
    // struct zero and a long one cannot run past it.
    if (const auto bytes = simulator.parameter(6, 0))
        std::memcpy(&setting, bytes->data(), std::min(bytes->size(), sizeof setting));
    // A name that fills the whole field has no terminator, so the length is bounded by the field.
    return std::string(setting.name.text, strnlen(setting.name.text, sizeof setting.name.text));
}

// Counts over the frames the simulator's log holds now, so a caller that wants the polls from a
// certain moment on clears the log first.
std::size_t fingerprintReads(const sim::PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(),
                                     [](const ParameterFrame& f) { return f.kind == 1 && f.objectId == 15; }));
}

// The connection entries of the journal, as the client lists them.
QStringList connectionChanges(ProductClient& c)
{
    QStringList changes;
    const auto state = c.entities.getByAlias<SupervisionScreenState>(SupervisionScreenState::ALIAS);
    // A row whose entity is not there yet is skipped, so the list can be short for a moment;
    // callers wait for its size before they read it. An unnamed amplifier appears under its serial
    // number, as in "BACK0001: back".
    for (const auto& row : state->faultJournalEntrys()->items())
        if (const auto e = c.entities.getById<FaultJournalEntry>(row.id()); e && e->event() == QLatin1String("connection"))
            changes << (e->amplifierName().isEmpty() ? e->serialNumber() : e->amplifierName()) + QStringLiteral(": ")
                    + e->change();
    return changes;
}

struct Faders {
    QUuid a;
    QUuid b;
};

// The fader ids are read from the server's database on its worker. The result is filled by
// reference and returned right after, so this relies on onWorker coming back only once the lambda
// has run.
Faders channelFaders(ProductServer& server)
{
    Faders f;
    server.onWorker([&] {
        for (const pelko::server::AmplifierChannel* channel : server.db().all<pelko::server::AmplifierChannel>()) {
            if (!channel->getFader())
                continue;
            // Index 0 goes to a and any other index to b, which is enough for the one amplifier
            // placed here. An id not found stays null.
            const QUuid id(QString::fromStdString(quibel::server::UuidToS(channel->getFader()->id())));
            (channel->getIndex() == 0 ? f.a : f.b) = id;
        }
    });
    return f;
}

class Reconnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(until([&] { return c.ready(); }));
    }
    // Puts the discovered amplifier into slot 1 while the project is still offline. Each test
    // calls it first, since slot() is read for its ids and states from then on.
    void place()
    {
        const auto found = discoveredDevice(c);
        ASSERT_TRUE(found);
        c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
        ASSERT_TRUE(until([&] { return slot()->state() == AmplifierRackSlotState::DEVICE && slot()->discovered(); }));
        // The journal is listed while the supervision screen shows.
        c.dispatch(SwitchToSupervisionScreenAction());
    }
    AmplifierRackSlot* slot() const { return c.slot(1); }

    QTemporaryDir folder;
    const std::string link = folder.filePath(QStringLiteral("amplifier")).toStdString();
    // Members are built in this order: the folder, the link in it, the amplifier, then the stack
    // that is given the link. They go in reverse, so the stack ends while the amplifier and its
    // folder still exist.
    std::unique_ptr<sim::PtyAmplifierSimulator> amplifier = freshAt(link, "BACK0001");
    Stack s{{link}};
    ProductClient& c = s.client;
};

} // namespace

TEST_F(Reconnect, AnAmplifierBackFactoryFreshGetsTheProjectsValuesAndSaysWhatDiffered)
{
    place();
    const Faders faders = channelFaders(s.server);
    ASSERT_FALSE(faders.a.isNull());
    // Name, mute and level are set while offline, so they differ from the factory values and going
    // online has something to write.
    c.api.setAmplifierName(slot()->amplifierId(), QStringLiteral("Stage Left"));
    c.api.setRelativeFaderMute(faders.a, true);
    c.api.setRelativeFaderGain(faders.a, -6.5);
    ASSERT_TRUE(until([&] { return slot()->deviceName() == QLatin1String("Stage Left"); }));
    c.dispatch(GoOnlineAction(true));
    ASSERT_TRUE(until([&] { return c.app->online() && slot()->online(); }));
    // Asks the simulator, not the client. Bit 0 of the flags is the mute. The levels can be
    // compared exactly because -6.5 and -3.0 have exact float values. Channel B's level is a
    // parameter because it changes while the amplifier is away.
    const auto playsTheProject = [&](float levelB) {
        const auto preset = heldPreset(*amplifier);
        return heldName(*amplifier) == "Stage Left" && (preset.channel[0].flags & 1u) != 0
            && preset.channel[0].level == -6.5f && preset.channel[1].level == levelB;
    };
    // No test step has touched channel B yet, so the level it holds now is the one expected after
    // going online.
    const float levelB = heldPreset(*amplifier).channel[1].level;
    ASSERT_TRUE(until([&] { return playsTheProject(levelB); })) << "the project never reached the amplifier";

    // It restarts factory-fresh: lost, and back on the same port unmuted at 0 dB, unnamed. While it
    // is away channel B is changed.
    amplifier.reset();
    // The loss has to be seen before the amplifier returns, or the later wait for online could be
    // met by the old connection.
    ASSERT_TRUE(until([&] { return slot()->lost(); }));
    // Changed between loss and return, so the check for -3 dB shows that the project's present
    // values are written, not those from the moment of the loss.
    c.api.setRelativeFaderGain(faders.b, -3.0);
    amplifier = freshAt(link, "BACK0001");
    ASSERT_TRUE(until([&] { return slot()->online(); })) << "it never came back";
    EXPECT_TRUE(until([&] { return playsTheProject(-3.0f); })) << "the project's values were not written";
    // With the log emptied after the write, three fingerprint reads are three polls that came
    // later, each a chance to take over the amplifier's values.
    amplifier->clearLog();
    EXPECT_TRUE(until([&] { return fingerprintReads(*amplifier) >= 3; }));
    EXPECT_TRUE(playsTheProject(-3.0f)) << "a poll took the factory values back";
    EXPECT_EQ(slot()->deviceName(), QStringLiteral("Stage Left"));

    ASSERT_TRUE(until([&] { return c.watch.notice(QStringLiteral("came back")).has_value(); }));
    const auto notice = *c.watch.notice(QStringLiteral("came back"));
    EXPECT_TRUE(notice.message.startsWith(QStringLiteral("Stage Left came back with other settings: ")))
        << notice.message.toStdString();
    // Each item is looked for on its own, so the order in which the differences are listed does
    // not matter.
    for (const char* item : {"mute A", "level A", "name"})
        EXPECT_TRUE(notice.message.contains(QLatin1String(item))) << item << " not in " << notice.message.toStdString();
    EXPECT_TRUE(notice.message.endsWith(QStringLiteral("; the project's were written")));
    // It stays on screen until dismissed.
    EXPECT_EQ(notice.kind, 1);
    // The two notices exclude each other: a return with differing values gives "came back", an
    // unchanged one "is back".
    EXPECT_FALSE(c.watch.notice(QStringLiteral("is back")).has_value());
    ASSERT_TRUE(until([&] { return connectionChanges(c).size() >= 2; }));
    const QStringList changes = connectionChanges(c);
    EXPECT_EQ(changes.value(0), QStringLiteral("Stage Left: lost"));
    EXPECT_TRUE(changes.value(1).startsWith(QStringLiteral("Stage Left: back with other settings: ")));
    EXPECT_TRUE(changes.value(1).contains(QStringLiteral("mute A"))) << changes.value(1).toStdString();
}

// Back as it was lost: only "is back", nothing written over what it plays.
TEST_F(Reconnect, AnAmplifierBackAsItWasIsOnlyBack)
{
    place();
    c.dispatch(GoOnlineAction(true));
    ASSERT_TRUE(until([&] { return c.app->online() && slot()->online(); }));
    // Silent keeps the simulator and the values it holds and only stops its answers, whereas a
    // reset and a new freshAt would bring back factory values.
    amplifier->setFault(sim::PtyAmplifierSimulator::Fault::Silent);
    ASSERT_TRUE(until([&] { return slot()->lost(); }));
    amplifier->setFault(sim::PtyAmplifierSimulator::Fault::None);
    ASSERT_TRUE(until([&] { return slot()->online(); }));
    ASSERT_TRUE(until([&] { return c.watch.notice(QStringLiteral("is back")).has_value(); }));
    // Checked only after "is back" has arrived; before that, the absence of the other notice would
    // prove nothing.
    EXPECT_FALSE(c.watch.notice(QStringLiteral("came back")).has_value());
    EXPECT_EQ(c.watch.notice(QStringLiteral("is back"))->kind, 0);
    EXPECT_EQ(c.watch.notice(QStringLiteral("lost"))->kind, 2);
    EXPECT_EQ(c.watch.notice(QStringLiteral("lost"))->amplifierId, slot()->amplifierId().toString(QUuid::WithoutBraces));
}

// Placed, then unplugged before going online: it is announced as not connected, journaled, and its
// arrival later is announced as back.
TEST_F(Reconnect, AnAmplifierThatNeverConnectedIsAnnouncedAndSoIsItsArrival)
{
    place();
    // Unplugged after placing, so the slot already knows the serial number that the notice and the
    // journal entry use.
    amplifier.reset();
    c.dispatch(GoOnlineAction(true));
    // Only the project is waited for here; the slot cannot come online without its amplifier.
    ASSERT_TRUE(until([&] { return c.app->online(); }));
    ASSERT_TRUE(until([&] { return c.watch.notice(QStringLiteral("did not connect")).has_value(); }))
        << "never announced";
    const auto notice = *c.watch.notice(QStringLiteral("did not connect"));
    EXPECT_EQ(notice.message, QStringLiteral("BACK0001 did not connect"));
    EXPECT_EQ(notice.kind, 2);
    // A slot counts as lost even though it had no connection to lose since going online.
    EXPECT_TRUE(slot()->lost());
    ASSERT_TRUE(until([&] { return !connectionChanges(c).isEmpty(); }));
    EXPECT_EQ(connectionChanges(c), QStringList{QStringLiteral("BACK0001: did not connect")});

    amplifier = freshAt(link, "BACK0001");
    ASSERT_TRUE(until([&] { return slot()->online(); })) << "it never connected";
    ASSERT_TRUE(until([&] { return c.watch.notice(QStringLiteral("is back")).has_value(); }));
    EXPECT_EQ(c.watch.notice(QStringLiteral("is back"))->message, QStringLiteral("Connection to amplifier BACK0001 is back"));
    // Exactly two entries, the failed connection and the arrival: a further entry for each new try
    // would push the size past two.
    ASSERT_TRUE(until([&] { return connectionChanges(c).size() == 2; }));
    EXPECT_EQ(connectionChanges(c).value(1), QStringLiteral("BACK0001: back"));
    // Announced once, however often it was tried meanwhile.
    int announced = 0;
    for (const auto& n : c.watch.notifications)
        announced += n.message.contains(QStringLiteral("did not connect")) ? 1 : 0;
    EXPECT_EQ(announced, 1);
}
