// vesk as ./run.sh --simulated-amplifier starts it: no USB port, only the setting naming the pty
// of a simulated amplifier, and the product's client on vesk's Hux endpoint lists the device.

#include "ProductStack.h"
#ifdef VESK_EXECUTABLE
#include "VeskProcess.h"
#endif

#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <boost/filesystem.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace integration;

namespace {

namespace fs = boost::filesystem;

// Every log file of vesk's data folder, one after the other.
QString logText(const fs::path& home)
{
    const QDir logs(QString::fromStdString((home / "data" / "Helvanor" / "Helvanor VESK" / "log").string()));
    QString text;
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

TEST(SimulatedAmplifier, VeskFindsTheAmplifierOnThePtyTheSettingNames)
{
#ifndef VESK_EXECUTABLE
    GTEST_SKIP() << "vesk is not configured in this build";
#else
    const fs::path home = fs::temp_directory_path() / fs::unique_path("vesk-simulated-%%%%-%%%%");
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::owner_all);
    quibel::devices::tbx::sim::AmplifierIdentity identity;
    identity.serial = "SIM70001";
    identity.device = "Helvanor TA-120";
    const auto simulator = quibel::devices::tbx::sim::PtyAmplifierSimulator::atLink((home / "amplifier").string(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    {
        testsupport::app();
        vesk::testing::Vesk vesk(home, {"QUIBELDEVICES_SERIAL_SIMULATED_PORTS=" + simulator->linkPath()});
        std::string endpoint;
        ASSERT_TRUE(until([&] {
            const auto match = QRegularExpression(QStringLiteral("Hux server endpoint (tcp://\\S+)")).match(logText(home));
            endpoint = match.captured(1).toStdString();
            return match.hasMatch();
        })) << vesk.out();

        ProductClient c(endpoint);
        ASSERT_TRUE(until([&] { return c.ready(); }));
        QSharedPointer<RackScreenDeviceDiscoveryEntry> found;
        ASSERT_TRUE(until([&] {
            for (const auto& row :
                 c.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)->rackScreenDeviceDiscoveryEntrys()->items()) {
                auto entry = c.entities.getById<RackScreenDeviceDiscoveryEntry>(row.id());
                if (entry && !entry->typeId().isNull())
                    found = entry;
            }
            return !found.isNull();
        })) << "no discovered device";
        EXPECT_EQ(found->serialNumber(), QStringLiteral("SIM70001"));
        const auto type = c.entities.getById<AmplifierType>(found->typeId());
        ASSERT_TRUE(type);
        EXPECT_EQ(type->model(), QStringLiteral("TA-120"));

        // Into the rack and online, as with an amplifier on USB: the driver now holds the port,
        // and the scans that follow keep the device found.
        c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
        AmplifierRackSlot* slot = c.slot(1);
        ASSERT_TRUE(until([&] { return slot->state() == AmplifierRackSlotState::DEVICE && slot->discovered(); }));
        simulator->clearLog();
        c.dispatch(GoOnlineAction(true));
        ASSERT_TRUE(until([&] { return c.app->online() && slot->online(); }));
        EXPECT_TRUE(until([&] { return !simulator->receivedFrames().empty(); })) << "nothing reached the amplifier";
        // Two scan periods (5 s each) with the port held open.
        EXPECT_FALSE(testsupport::processUntil([&] { return !slot->discovered(); }, 11000))
            << "a scan lost the amplifier that is online";
        EXPECT_TRUE(slot->online());
        vesk.signal(SIGTERM);
        EXPECT_NE(vesk.wait(), -1);
        // The port the device was found on.
        const QString log = logText(home);
        EXPECT_TRUE(log.contains(QStringLiteral("adding pelko device ") + QString::fromStdString(simulator->linkPath())))
            << log.toStdString();
    }
    fs::remove_all(home);
#endif
}
