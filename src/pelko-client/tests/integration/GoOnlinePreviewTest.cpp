// Going online after a look at what it would change, over the real stack: two simulated
// amplifiers, one left as the project has it and one changed behind the project's back. The
// preview reads both without changing either and names each differing item with both values;
// reading brings the changed values into the project and leaves the amplifier as it was; writing
// makes the amplifier equal to the project again. An amplifier not read leaves no default.

#include "ProductStack.h"

#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/OperateScreenSystemPreset.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <pelko-server/entity/Entities.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>

#include <atomic>
#include <cstring>

using namespace integration;

namespace {

using quibel::devices::pelko::DEVICE_PRESET;
using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

constexpr std::uint32_t kAudiblePreset = 7;
constexpr std::uint32_t kDeviceSetting = 6;
constexpr std::uint32_t kFingerprint = 15;

std::unique_ptr<PtyAmplifierSimulator> amplifier(const QTemporaryDir& folder, const std::string& serial)
{
    AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = "Helvanor TA-120";
    auto simulator = PtyAmplifierSimulator::atLink(folder.filePath(QString::fromStdString(serial)).toStdString(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    return simulator;
}

// Level of channel A and gain of PEQ band 2 of channel B, as the amplifier holds them.
struct Values {
    float levelA;
    float peqB2;
};

Values held(const PtyAmplifierSimulator& simulator)
{
    const DEVICE_PRESET preset = heldPreset(simulator);
    return {preset.channel[0].level, preset.channel[1].userEq[1].gain};
}

void changeBehindItsBack(PtyAmplifierSimulator& simulator, Values values)
{
    DEVICE_PRESET preset = heldPreset(simulator);
    preset.channel[0].level = values.levelA;
    preset.channel[1].userEq[1].gain = values.peqB2;
    simulator.setRecord(kAudiblePreset, 0, preset);
}

// The same two values as the project holds them for the amplifier with that serial number.
Values project(ProductServer& server, const std::string& serial)
{
    Values values{-1000, -1000};
    server.onWorker([&] {
        for (const pelko::server::Amplifier* a : server.db().all<pelko::server::Amplifier>()) {
            if (a->getSerialNumber() != serial)
                continue;
            for (pelko::server::AmplifierChannel* channel : a->channels()) {
                if (channel && channel->getIndex() == 0 && channel->getFader())
                    values.levelA = float(channel->getFader()->getGain());
                if (channel && channel->getIndex() == 1 && channel->getPeq())
                    for (const pelko::server::PEQFilterPoint* point : channel->getPeq()->eqs())
                        if (point->getIndex() == 1)
                            values.peqB2 = float(point->getGain());
            }
        }
    });
    return values;
}

// Reads of the preset fingerprint since the log was cleared: each is a poll that would take back
// a value the amplifier does not hold.
std::size_t fingerprintReads(const PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(), [](const ParameterFrame& f) {
        return f.kind == 1 && f.objectId == kFingerprint;
    }));
}

// Parameter writes the amplifier received.
std::size_t writes(const PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(), [](const ParameterFrame& f) { return f.kind == 2; }));
}

struct Preview {
    QStringList names;
    QStringList states;
    bool differs;
    QStringList details;
    QString unread;
};

Preview preview(ProductClient& c)
{
    c.dispatch(PreviewGoOnlineAction());
    EXPECT_TRUE(c.app->goOnlinePreviewPending());
    EXPECT_TRUE(until([&] { return !c.app->goOnlinePreviewPending(); })) << "no answer to the preview";
    return {c.app->goOnlinePreviewNames(), c.app->goOnlinePreviewStates(), c.app->goOnlinePreviewDiffers(),
            c.app->goOnlinePreviewDetails(), c.app->goOnlinePreviewUnread()};
}

QString dB(float value)
{
    return QString::number(double(value), 'f', 1) + QStringLiteral(" dB");
}

// The device setting a simulated amplifier holds, changed by `change`.
template <typename Change>
void changeSetting(PtyAmplifierSimulator& simulator, Change change)
{
    quibel::devices::pelko::DEVICE_SETTING setting{};
    const auto bytes = simulator.parameter(kDeviceSetting, 0);
    ASSERT_TRUE(bytes && bytes->size() == sizeof setting);
    std::memcpy(&setting, bytes->data(), sizeof setting);
    change(setting);
    simulator.setRecord(kDeviceSetting, 0, setting);
}

// Parameter reads the amplifier received since its log was cleared.
std::size_t reads(const PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(), [](const ParameterFrame& f) { return f.kind == 1; }));
}

class GoOnlinePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(until([&] { return c.ready(); }));
        // Both amplifiers into the rack and online writing: each then holds what the project holds.
        for (const auto& [simulator, place] : {std::pair{same.get(), 1}, std::pair{changed.get(), 2}}) {
            QSharedPointer<RackScreenDeviceDiscoveryEntry> found;
            ASSERT_TRUE(until([&, serial = simulator->identity().serial] {
                for (const auto& row : c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)
                                           ->rackScreenDeviceDiscoveryEntrys()
                                           ->items())
                    if (auto e = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id());
                        e && !e->typeId().isNull() && e->serialNumber() == QString::fromStdString(serial))
                        found = e;
                return !found.isNull();
            }));
            c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), place));
            ASSERT_TRUE(until([&] {
                return c.slot(place)->state() == AmplifierRackSlotState::DEVICE && c.slot(place)->discovered();
            }));
        }
        goOnline(true);
        goOffline();
        original = held(*changed);
        ASSERT_EQ(project(s.server, "PRV00002").levelA, original.levelA);
        changeBehindItsBack(*changed, tuned);
    }

    void goOnline(bool writing)
    {
        c.dispatch(GoOnlineAction(writing));
        ASSERT_TRUE(until([&] { return c.app->online() && c.slot(1)->online() && c.slot(2)->online(); }));
    }
    void goOffline()
    {
        c.dispatch(GoOfflineAction());
        ASSERT_TRUE(until([&] { return !c.app->online() && !c.slot(1)->online() && !c.slot(2)->online(); }));
    }
    // Three fingerprint polls of each amplifier from now.
    void pastThePolls()
    {
        same->clearLog();
        changed->clearLog();
        EXPECT_TRUE(until([&] { return fingerprintReads(*same) >= 3 && fingerprintReads(*changed) >= 3; }));
    }

    QTemporaryDir folder;
    std::unique_ptr<PtyAmplifierSimulator> same = amplifier(folder, "PRV00001");
    std::unique_ptr<PtyAmplifierSimulator> changed = amplifier(folder, "PRV00002");
    Stack s{{same->linkPath(), changed->linkPath()}};
    ProductClient& c = s.client;
    const Values tuned{-9.5f, 4.5f};
    Values original{};
};

TEST_F(GoOnlinePreview, ListsOneSameAndOneDifferingByItemWithBothValuesWithoutWritingAnything)
{
    same->clearLog();
    changed->clearLog();
    const Preview p = preview(c);
    ASSERT_EQ(p.names.size(), 2);
    // Unnamed amplifiers go by their serial numbers.
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("PRV00001"), QStringLiteral("PRV00002")}));
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("same"),
                                     QStringLiteral("differs: level A: project %1, amplifier %2; "
                                                    "PEQ B band 2 gain: project %3, amplifier %4")
                                         .arg(dB(original.levelA), dB(tuned.levelA), dB(original.peqB2), dB(tuned.peqB2))}));
    EXPECT_TRUE(p.differs);
    EXPECT_TRUE(p.unread.isEmpty());
    // Read, not written, and nothing went online.
    EXPECT_FALSE(changed->receivedFrames().empty());
    EXPECT_EQ(writes(*same), 0u);
    EXPECT_EQ(writes(*changed), 0u);
    EXPECT_FALSE(c.app->online());
    EXPECT_EQ(held(*changed).levelA, tuned.levelA);
    EXPECT_EQ(project(s.server, "PRV00002").levelA, original.levelA);
}

TEST_F(GoOnlinePreview, ReadingBringsTheAmplifiersValuesIntoTheProjectAndLeavesItAsItWas)
{
    goOnline(false);
    EXPECT_TRUE(until([&] {
        const Values v = project(s.server, "PRV00002");
        return v.levelA == tuned.levelA && v.peqB2 == tuned.peqB2;
    })) << "the project never took the amplifier's values";
    pastThePolls();
    EXPECT_EQ(held(*changed).levelA, tuned.levelA);
    EXPECT_EQ(held(*changed).peqB2, tuned.peqB2);
    const Values p = project(s.server, "PRV00002");
    EXPECT_EQ(p.levelA, tuned.levelA);
    EXPECT_EQ(p.peqB2, tuned.peqB2);

    // Offline again, both amplifiers now hold what the project holds.
    goOffline();
    EXPECT_EQ(preview(c).states, (QStringList{QStringLiteral("same"), QStringLiteral("same")}));
    EXPECT_FALSE(c.app->goOnlinePreviewDiffers());
}

TEST_F(GoOnlinePreview, WritingMakesTheAmplifierEqualToTheProject)
{
    goOnline(true);
    EXPECT_TRUE(until([&] {
        const Values v = held(*changed);
        return v.levelA == original.levelA && v.peqB2 == original.peqB2;
    })) << "the project was not written to the amplifier";
    pastThePolls();
    EXPECT_EQ(held(*changed).levelA, original.levelA);
    EXPECT_EQ(held(*changed).peqB2, original.peqB2);
    EXPECT_EQ(project(s.server, "PRV00002").levelA, original.levelA);

    goOffline();
    EXPECT_EQ(preview(c).states, (QStringList{QStringLiteral("same"), QStringLiteral("same")}));
}

// The name lives in the device setting, outside the preset and its fingerprint, and is compared too.
TEST_F(GoOnlinePreview, AnAmplifierRenamedElsewhereDiffersByName)
{
    quibel::devices::pelko::DEVICE_SETTING setting{};
    const auto bytes = same->parameter(kDeviceSetting, 0);
    ASSERT_TRUE(bytes && bytes->size() == sizeof setting);
    std::memcpy(&setting, bytes->data(), sizeof setting);
    std::strncpy(setting.name.text, "Renamed", sizeof setting.name.text);
    same->setRecord(kDeviceSetting, 0, setting);
    const Preview p = preview(c);
    EXPECT_EQ(p.states.value(0), QStringLiteral("differs: name: project none, amplifier \"Renamed\""));
    EXPECT_TRUE(p.states.value(1).startsWith(QStringLiteral("differs: level A: ")));
}

// Going online writes the whole device setting: an amplifier put into standby, or given other GPI
// presets, at its front panel differs, and the row says how.
TEST_F(GoOnlinePreview, AnAmplifierInStandbyOrWithOtherGpiPresetsDiffers)
{
    changeSetting(*same, [](auto& setting) {
        setting.standby = 1;
        setting.gpiPreset[1] = 4;
    });
    const Preview p = preview(c);
    EXPECT_EQ(p.states.value(0),
              QStringLiteral("differs: standby: project off, amplifier on; GPI presets: project U01, U01, amplifier U01, U05"));
    EXPECT_TRUE(p.differs);
}

// Many differences: the row names the first three with their values and how many more there
// are; the full list, one item a line, is there too.
TEST_F(GoOnlinePreview, ManyDifferencesShowTheFirstFewAndHowManyMoreAndAllOfThemInTheList)
{
    DEVICE_PRESET preset = heldPreset(*changed);
    for (int band = 0; band < 5; ++band)
        preset.channel[1].userEq[band].gain = 1.0f + float(band);
    changed->setRecord(kAudiblePreset, 0, preset);
    changeSetting(*changed, [](auto& setting) { setting.standby = 1; });
    const Preview p = preview(c);
    // level A and PEQ B band 2 from the set-up, PEQ B bands 1 to 5, standby.
    const QStringList all = p.details.value(1).split(QLatin1Char('\n'));
    ASSERT_EQ(all.size(), 7) << p.details.value(1).toStdString();
    EXPECT_EQ(all.first(), QStringLiteral("level A: project %1, amplifier %2").arg(dB(original.levelA), dB(tuned.levelA)));
    EXPECT_EQ(all.last(), QStringLiteral("standby: project off, amplifier on"));
    EXPECT_EQ(p.states.value(1), QStringLiteral("differs: ") + QStringList(all.mid(0, 3)).join(QStringLiteral("; "))
                                     + QStringLiteral("; and 4 more"));
    EXPECT_EQ(p.details.value(0), QString());
}

// A silent amplifier is asked once: the first read without an answer ends its reading.
TEST_F(GoOnlinePreview, ASilentAmplifierIsAskedOnceAndListedAsNotPresent)
{
    same->setFault(PtyAmplifierSimulator::Fault::Silent);
    same->clearLog();
    const Preview p = preview(c);
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("not present"), p.states.value(1)}));
    EXPECT_EQ(reads(*same), 1u);
    EXPECT_TRUE(p.unread.contains(QStringLiteral("PRV00001"))) << p.unread.toStdString();
}

// The dialog closed while a silent amplifier is read and opened again: the answer of the first
// reading arrives while the second goes on and fills nothing; the second's does.
TEST_F(GoOnlinePreview, ALateAnswerOfAnEarlierReadingFillsNothing)
{
    same->setFault(PtyAmplifierSimulator::Fault::Silent);
    c.watch.previewPendingAfter.clear();
    c.dispatch(PreviewGoOnlineAction());
    c.dispatch(PreviewGoOnlineAction());
    ASSERT_TRUE(until([&] { return c.watch.previewPendingAfter.size() == 2; })) << "not both readings answered";
    EXPECT_EQ(c.watch.previewPendingAfter, (std::vector<bool>{true, false}));
    EXPECT_EQ(c.app->goOnlinePreviewNames().size(), 2);
}

// An amplifier of the project that does not answer is listed, and the others are still read.
TEST_F(GoOnlinePreview, AnAmplifierThatIsGoneIsListedAsNotPresent)
{
    ASSERT_TRUE(changed->unplug());
    const Preview p = preview(c);
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("same"), QStringLiteral("not present")}));
    EXPECT_FALSE(p.differs);
    // It is named, and no answer is the default.
    EXPECT_TRUE(p.unread.contains(QStringLiteral("PRV00002"))) << p.unread.toStdString();
    EXPECT_FALSE(p.unread.contains(QStringLiteral("PRV00001")));
}

// Eight amplifiers, found by a discovery that scans all the time: the readings before going online
// and the discovery's probes take turns at each port, so every amplifier is read each time and
// none is lost by the discovery meanwhile.
TEST(GoOnlinePreviewWhileScanning, EveryPresentAmplifierIsReadAndStaysFound)
{
    QTemporaryDir folder;
    std::vector<std::unique_ptr<PtyAmplifierSimulator>> amplifiers;
    std::vector<std::string> ports;
    for (int n = 1; n <= 8; ++n) {
        amplifiers.push_back(amplifier(folder, "SCN0000" + std::to_string(n)));
        ports.push_back(amplifiers.back()->linkPath());
    }
    Stack s{ports, std::chrono::milliseconds(20)};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    for (int place = 1; place <= 8; ++place) {
        QSharedPointer<RackScreenDeviceDiscoveryEntry> found;
        ASSERT_TRUE(until([&] {
            for (const auto& row :
                 c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)->rackScreenDeviceDiscoveryEntrys()->items())
                if (auto e = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id());
                    e && !e->typeId().isNull() && e->serialNumber() == QString::fromStdString("SCN0000" + std::to_string(place)))
                    found = e;
            return !found.isNull();
        }));
        c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), place));
        ASSERT_TRUE(until([&] { return c.slot(place)->state() == AmplifierRackSlotState::DEVICE && c.slot(place)->discovered(); }));
    }
    std::atomic<int> lost{0};
    const boost::signals2::scoped_connection watching = s.server.discovery->onDeviceStatusChanged(
        [&](const quibel::devices::DiscoveredDevicePtr&, bool added) { lost += added ? 0 : 1; });
    for (int run = 0; run < 5; ++run) {
        const Preview p = preview(c);
        ASSERT_EQ(p.states.size(), 8);
        EXPECT_EQ(p.states.filter(QStringLiteral("not present")).size(), 0) << "run " << run << ": "
                                                                            << p.states.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(lost.load(), 0) << "the discovery lost amplifiers that were there";
}

} // namespace

// Not read before going online writing (unplugged then), and plugged in later: what the project's
// values were written over is named in a notice that stays and in the journal, as for one that
// came back; the amplifier that was read says nothing.
TEST_F(GoOnlinePreview, AnAmplifierWrittenWithoutBeingReadIsToldWhatDifferedWhenItConnects)
{
    changeSetting(*changed, [](auto& setting) { setting.standby = 1; });
    ASSERT_TRUE(changed->unplug());
    EXPECT_EQ(preview(c).states, (QStringList{QStringLiteral("same"), QStringLiteral("not present")}));
    c.dispatch(SwitchToSupervisionScreenAction());
    c.watch.notifications.clear();
    c.dispatch(GoOnlineAction(true));
    ASSERT_TRUE(until([&] { return c.app->online() && c.slot(1)->online(); }));
    ASSERT_TRUE(changed->plugIn());
    ASSERT_TRUE(until([&] { return c.slot(2)->online(); })) << "it never connected";
    EXPECT_TRUE(until([&] { return held(*changed).levelA == original.levelA; })) << "the project was not written";

    ASSERT_TRUE(until([&] { return c.watch.notice(QStringLiteral("with other settings")).has_value(); }));
    const auto notice = *c.watch.notice(QStringLiteral("with other settings"));
    EXPECT_TRUE(notice.message.startsWith(QStringLiteral("PRV00002 connected with other settings: ")))
        << notice.message.toStdString();
    for (const char* item : {"level A", "PEQ B band 2", "standby"})
        EXPECT_TRUE(notice.message.contains(QLatin1String(item))) << item << " not in " << notice.message.toStdString();
    EXPECT_TRUE(notice.message.endsWith(QStringLiteral("; the project's were written")));
    EXPECT_EQ(notice.kind, 1) << "it passes by itself";
    EXPECT_EQ(notice.amplifierId, c.slot(2)->amplifierId().toString(QUuid::WithoutBraces));
    for (const auto& n : c.watch.notifications)
        EXPECT_FALSE(n.message.contains(QStringLiteral("PRV00001"))) << n.message.toStdString();

    QString journaled;
    ASSERT_TRUE(until([&] {
        const auto state = c.entities.getByAlias<SupervisionScreenState>(SupervisionScreenState::ALIAS);
        for (const auto& row : state->faultJournalEntrys()->items())
            if (const auto e = c.entities.getById<FaultJournalEntry>(row.id());
                e && e->event() == QLatin1String("connection") && e->change().contains(QStringLiteral("other settings")))
                journaled = e->serialNumber() + QStringLiteral(": ") + e->change();
        return !journaled.isEmpty();
    }));
    EXPECT_TRUE(journaled.startsWith(QStringLiteral("PRV00002: connected with other settings: level A")))
        << journaled.toStdString();
    EXPECT_TRUE(journaled.contains(QStringLiteral("standby"))) << journaled.toStdString();
}

// The project shows scene U2 and its levels; the amplifier plays user preset 1 with other levels
// and channel B muted. Read going online, every value shown is the amplifier's: no scene (U1 was
// never stored), preset U01, its levels and mutes.
TEST(GoOnlineReading, ShowsWhatTheAmplifierPlays)
{
    QTemporaryDir folder;
    const auto simulator = amplifier(folder, "PLAY0001");
    Stack s{{simulator->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    const auto found = discoveredDevice(c);
    ASSERT_TRUE(found);
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
    ASSERT_TRUE(until([&] { return c.slot(1)->state() == AmplifierRackSlotState::DEVICE && c.slot(1)->discovered(); }));

    c.dispatch(SwitchToOperateScreenAction());
    const auto operate = c.entities.getByAlias<OperateScreenState>(OperateScreenState::ALIAS);
    QUuid second;
    ASSERT_TRUE(until([&] {
        for (const auto& row : operate->operateScreenSystemPresets()->items())
            if (const auto preset = c.entities.getById<OperateScreenSystemPreset>(row.id()); preset && preset->index() == 1)
                second = preset->systemPresetServerId();
        return !second.isNull();
    }));
    c.dispatch(StoreSystemPresetAction(second, QStringLiteral("Show"), 0));
    ASSERT_TRUE(until([&] { return operate->activeSystemPreset()->label() == QStringLiteral("U2"); }));

    DEVICE_PRESET preset = heldPreset(*simulator);
    preset.channel[0].level = -3.0f;
    preset.channel[1].level = -9.0f;
    preset.channel[0].flags &= ~1u;
    preset.channel[1].flags |= 1u;
    simulator->setRecord(kAudiblePreset, 0, preset);
    changeSetting(*simulator, [](auto& setting) { setting.presetNumber = 0; });

    c.dispatch(GoOnlineAction(false));
    ASSERT_TRUE(until([&] { return c.app->online() && c.slot(1)->online(); }));
    simulator->clearLog();
    ASSERT_TRUE(until([&] { return fingerprintReads(*simulator) >= 3; }));

    EXPECT_TRUE(until([&] { return operate->activeSystemPreset()->label().isEmpty(); }))
        << "the scene shown is " << operate->activeSystemPreset()->label().toStdString();
    EXPECT_TRUE(operate->activeSystemPreset()->systemPresetServerId().isNull());
    struct Shown {
        std::string slot;
        double gain[2];
        bool mute[2];
    } shown{};
    s.server.onWorker([&] {
        for (const pelko::server::Amplifier* a : s.server.db().all<pelko::server::Amplifier>()) {
            shown.slot = a->getPresetSlot();
            for (const pelko::server::AmplifierChannel* channel : a->channels())
                if (channel && channel->getIndex() < 2 && channel->getFader()) {
                    shown.gain[channel->getIndex()] = channel->getFader()->getGain();
                    shown.mute[channel->getIndex()] = channel->getFader()->getMute();
                }
        }
    });
    EXPECT_EQ(shown.slot, "U01");
    EXPECT_EQ(shown.gain[0], -3.0);
    EXPECT_EQ(shown.gain[1], -9.0);
    EXPECT_FALSE(shown.mute[0]);
    EXPECT_TRUE(shown.mute[1]);
}
