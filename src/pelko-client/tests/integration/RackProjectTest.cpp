// The rack over the real stack: an amplifier on a serial port, simulated on a pty, is found by the
// server's discovery, listed by the client, put into the rack, and survives a save and a load.

#include "ProductStack.h"

#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>

#include <pelko-server/driver/AmplifierDriver.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/AmplifierService.h>

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <QFileInfo>
#include <QUrl>

using namespace integration;

namespace {

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

AmplifierIdentity ta120()
{
    AmplifierIdentity identity;
    identity.serial = "SIM40001";
    identity.device = "Helvanor TA-120";
    return identity;
}

QSharedPointer<RackScreenDeviceDiscoveryEntry> listed(ProductClient& c, const QString& serial)
{
    for (const auto& row : c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)
                               ->rackScreenDeviceDiscoveryEntrys()
                               ->items()) {
        auto entry = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id());
        if (entry && entry->serialNumber() == serial)
            return entry;
    }
    return {};
}

// The stack, whose discovery scans one simulated TA-120 on a pty (atLink throws when it cannot).
struct SimulatedRack {
    QTemporaryDir folder;
    std::unique_ptr<PtyAmplifierSimulator> simulator =
        PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), ta120());
    Stack s{{simulator->linkPath()}};
};

} // namespace

TEST(RackProject, FoundDeviceGoesIntoTheRackAndComesBackWithTheProject)
{
    SimulatedRack rack;
    auto& [folder, simulator, s] = rack;
    ProductClient& c = s.client;

    // The server's running project becomes available: the rack with eight empty slots.
    ASSERT_TRUE(until([&] { return c.ready(); }));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(c.slot(n)->state(), AmplifierRackSlotState::EMPTY) << n;
    EXPECT_EQ(c.app->projectTitle(), QStringLiteral("Untitled"));
    EXPECT_FALSE(c.app->projectDirtyFlag());

    // The probe on the pty makes the discovered device, whose events list it with its type.
    QSharedPointer<RackScreenDeviceDiscoveryEntry> entry;
    ASSERT_TRUE(until([&] {
        entry = listed(c, QStringLiteral("SIM40001"));
        return entry && !entry->typeId().isNull();
    }));
    EXPECT_TRUE(entry->visible());
    const auto type = c.entities.getById<AmplifierType>(entry->typeId());
    ASSERT_TRUE(type);
    EXPECT_EQ(type->model(), QStringLiteral("TA-120"));

    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(entry->id(), 1));
    EXPECT_TRUE(until([&] { return c.app->projectDirtyFlag(); }));
    AmplifierRackSlot* first = c.slot(1);
    // The amplifier's events fill the slot; the device it came from leaves the list.
    ASSERT_TRUE(until([&] {
        return first->state() == AmplifierRackSlotState::DEVICE && first->discovered() &&
               first->typeId() == entry->typeId() && !first->channelAId().isNull();
    }));
    EXPECT_EQ(first->serialnumber(), QStringLiteral("SIM40001"));
    EXPECT_FALSE(entry->visible());
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(c.slot(n)->state(), AmplifierRackSlotState::EMPTY) << n;
    const QUuid amplifier = first->amplifierId();

    // Save as: the title is the file's name, the project no longer dirty.
    const QString path = folder.filePath("Rack A.vesk");
    c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(path).toString(), false, false));
    EXPECT_TRUE(c.app->blockInteraction());
    ASSERT_TRUE(until([&] { return !c.watch.projectResults.empty() && !c.app->blockInteraction(); }));
    EXPECT_EQ(c.watch.projectResults, std::vector<int>({200}));
    ASSERT_TRUE(until([&] { return c.app->projectTitle() == QStringLiteral("Rack A"); }));
    EXPECT_TRUE(until([&] { return !c.app->projectDirtyFlag(); }));
    EXPECT_EQ(c.app->projectFileUri(), path);
    EXPECT_TRUE(QFileInfo(path).isFile());

    // Loading it again runs the project-available sequence a second time and refills slot 1
    // from the file.
    const int resets = c.watch.resets;
    c.dispatch(LoadProjectAction(QUrl::fromLocalFile(path).toString()));
    EXPECT_EQ(c.app->serverApplicationState(), ServerApplicationStatus::UNLOADED);
    ASSERT_TRUE(until([&] { return c.watch.projectResults.size() == 2 && c.watch.resets > resets && c.ready(); }));
    EXPECT_EQ(c.watch.projectResults.back(), 200);
    EXPECT_EQ(c.watch.resets, resets + 1);
    ASSERT_TRUE(until([&] {
        return first->state() == AmplifierRackSlotState::DEVICE && first->typeId() == entry->typeId();
    }));
    EXPECT_EQ(first->amplifierId(), amplifier);
    EXPECT_EQ(first->serialnumber(), QStringLiteral("SIM40001"));
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(c.slot(n)->state(), AmplifierRackSlotState::EMPTY) << n;
    EXPECT_EQ(c.app->projectTitle(), QStringLiteral("Rack A"));
    EXPECT_FALSE(c.app->projectDirtyFlag());
    // The rack screen was entered anew: the device is listed again, hidden behind its slot.
    QSharedPointer<RackScreenDeviceDiscoveryEntry> again;
    ASSERT_TRUE(until([&] { return (again = listed(c, QStringLiteral("SIM40001"))) != nullptr; }));
    EXPECT_FALSE(again->visible());
    std::size_t amplifiers = 0;
    s.server.onWorker([&] { amplifiers = s.server.db().all<pelko::server::Amplifier>().size(); });
    EXPECT_EQ(amplifiers, 1u);
}

// The firmware version that the project holds shows again once the project is loaded, while the
// driver has not read the device; online, the device's own version replaces it.
TEST(RackProject, FirmwareVersionComesBackWithTheProjectAndThenFromTheDevice)
{
    SimulatedRack rack;
    auto& [folder, simulator, s] = rack;
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    QSharedPointer<RackScreenDeviceDiscoveryEntry> entry;
    ASSERT_TRUE(until([&] { return (entry = listed(c, QStringLiteral("SIM40001"))) && !entry->typeId().isNull(); }));
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(entry->id(), 1));
    ASSERT_TRUE(until([&] { return c.slot(1)->state() == AmplifierRackSlotState::DEVICE; }));

    const auto amplifierScreen = c.entities.getByAlias<AmplifierScreenState>(AmplifierScreenState::ALIAS);
    const auto shownFirmware = [&](const QString& version) {
        c.dispatch(SwitchToAmplifierScreenAction());
        const bool shown = until([&] { return amplifierScreen->firmware() == version; });
        c.dispatch(SwitchToRackScreenAction());
        return shown;
    };
    EXPECT_TRUE(shownFirmware(QStringLiteral("1.0.0")));

    const QString path = folder.filePath("Show.vesk");
    c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(path).toString(), false, false));
    ASSERT_TRUE(until([&] { return c.watch.projectResults.size() == 1 && !c.app->blockInteraction(); }));
    ASSERT_EQ(c.watch.projectResults.back(), 200);
    const int resets = c.watch.resets;
    c.dispatch(LoadProjectAction(QUrl::fromLocalFile(path).toString()));
    ASSERT_TRUE(until([&] { return c.watch.projectResults.size() == 2 && c.watch.resets > resets && c.ready(); }));
    ASSERT_EQ(c.watch.projectResults.back(), 200);
    ASSERT_TRUE(until([&] { return c.slot(1)->state() == AmplifierRackSlotState::DEVICE; }));
    EXPECT_TRUE(shownFirmware(QStringLiteral("1.0.0")));

    // The device holds the presets the driver holds, so none crosses the link; and it has been
    // updated meanwhile: going online reads its version.
    s.server.onWorker([&] {
        auto& amplifiers = s.server.service<pelko::server::AmplifierService>();
        const auto driver = std::dynamic_pointer_cast<pelko::server::ServerPelkoDriver>(
            amplifiers.findDriver(s.server.db().first<pelko::server::Amplifier>()));
        ASSERT_TRUE(driver);
        pelko::server::test::holdDriverPresets(*simulator, *driver);
    });
    std::vector<std::uint8_t> version(64, 0);
    const std::string updated = "1.1.0";
    std::copy(updated.begin(), updated.end(), version.begin());
    simulator->setParameter(1, 0, version);
    c.dispatch(GoOnlineAction(false));
    ASSERT_TRUE(until([&] { return c.app->online(); }));
    EXPECT_TRUE(shownFirmware(QStringLiteral("1.1.0")));
    c.dispatch(GoOfflineAction());
    EXPECT_TRUE(until([&] { return !c.app->online(); }));
}
