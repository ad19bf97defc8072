// Going online after a look at what it would change, over the real stack: two simulated
// amplifiers, one left as the project has it and one changed behind the project's back. The
// preview reads both without changing either; reading brings the changed values into the project
// and leaves the amplifier as it was; writing makes the amplifier equal to the project again.

#include "ProductStack.h"

#include <pelko-server/entity/Entities.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>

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
};

Preview preview(ProductClient& c)
{
    c.dispatch(PreviewGoOnlineAction());
    EXPECT_TRUE(c.app->goOnlinePreviewPending());
    EXPECT_TRUE(until([&] { return !c.app->goOnlinePreviewPending(); })) << "no answer to the preview";
    return {c.app->goOnlinePreviewNames(), c.app->goOnlinePreviewStates(), c.app->goOnlinePreviewDiffers()};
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

TEST_F(GoOnlinePreview, ListsOneSameAndOneDifferingByBlockWithoutWritingAnything)
{
    same->clearLog();
    changed->clearLog();
    const Preview p = preview(c);
    ASSERT_EQ(p.names.size(), 2);
    // Unnamed amplifiers go by their serial numbers.
    EXPECT_EQ(p.names, (QStringList{QStringLiteral("PRV00001"), QStringLiteral("PRV00002")}));
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("same"), QStringLiteral("differs: level A, PEQ B band 2")}));
    EXPECT_TRUE(p.differs);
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
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("differs: name"), QStringLiteral("differs: level A, PEQ B band 2")}));
}

// An amplifier of the project that does not answer is listed, and the others are still read.
TEST_F(GoOnlinePreview, AnAmplifierThatIsGoneIsListedAsNotPresent)
{
    ASSERT_TRUE(changed->unplug());
    const Preview p = preview(c);
    EXPECT_EQ(p.states, (QStringList{QStringLiteral("same"), QStringLiteral("not present")}));
    EXPECT_FALSE(p.differs);
}

} // namespace
