// vesk as ./run.sh --simulated-amplifier starts it: no USB port, only the setting naming the pty
// of a simulated amplifier, and the product's client on vesk's Hux endpoint lists the device.

#include "ProductStack.h"
#ifdef VESK_EXECUTABLE
#include "VeskProcess.h"
#endif

#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/EqualizerFilter.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <quibeldevices-pelko/PelkoData.h>

#include <quibelserver-common/HostInterface.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include <functional>
#include <sstream>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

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

namespace sim = quibel::devices::tbx::sim;

// A fresh home for vesk and a factory-fresh amplifier on a pty inside it.
std::unique_ptr<sim::PtyAmplifierSimulator> simulatedAmplifier(const fs::path& home, const std::string& serial)
{
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::owner_all);
    sim::AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = "Helvanor TA-120";
    auto simulator = sim::PtyAmplifierSimulator::atLink((home / "amplifier").string(), identity);
    sim::loadFactoryPresets(*simulator);
    return simulator;
}

// The Hux endpoint that the run-th start of vesk in home (from 0) logs once its server runs;
// empty when it never does. Only a whole line counts: the log reaches the file in pieces, and a
// line cut short names another port.
std::string huxEndpoint(const fs::path& home, int run)
{
    std::string endpoint;
    until([&] {
        auto lines = QRegularExpression(QStringLiteral("Hux server endpoint (tcp://\\S+)\\n")).globalMatch(logText(home));
        for (int seen = 0; lines.hasNext(); ++seen) {
            const auto match = lines.next();
            if (seen == run) {
                endpoint = match.captured(1).toStdString();
                return true;
            }
        }
        return false;
    });
    return endpoint;
}

// Reads of the preset fingerprint (15) since the last parameter write other than the remote
// control (54).
std::size_t fingerprintReadsSinceLastWrite(const sim::PtyAmplifierSimulator& simulator)
{
    std::size_t reads = 0;
    for (const ParameterFrame& frame : parameterFrames(simulator)) {
        if (frame.kind == 2 && frame.objectId != 54)
            reads = 0;
        else if (frame.kind == 1 && frame.objectId == 15)
            ++reads;
    }
    return reads;
}

// The fault journal a saved project holds, oldest entry first; empty when it holds none.
nlohmann::json savedJournal(const fs::path& project)
{
    const quibel::server::HostInterface host;
    for (const std::string& name : host.zipls(project.string())) {
        if (fs::path(name).filename() != "journal.json")
            continue;
        const std::vector<char> bytes = host.zipread(project.string(), name);
        return nlohmann::json::parse(bytes.begin(), bytes.end()).value("entries", nlohmann::json::array());
    }
    return nlohmann::json::array();
}

} // namespace

#ifdef VESK_EXECUTABLE
// vesk started as a user starts it with the setting naming a simulated amplifier, in a home of
// its own that goes with the test.
class SimulatedAmplifier : public ::testing::Test {
protected:
    void TearDown() override
    {
        client.reset();
        vesk.reset();
        simulator.reset();
        fs::remove_all(home);
    }

    // The discovered amplifier `serial`, seen by a client of the started vesk; null when vesk
    // gave no endpoint or found nothing.
    QSharedPointer<RackScreenDeviceDiscoveryEntry> start(const std::string& serial)
    {
        simulator = simulatedAmplifier(home, serial);
        testsupport::app();
        if (!startAgain())
            return {};
        return discoveredDevice(*client);
    }

    // vesk started in the home once more, with the same setting, and a client of this run once
    // it is ready; false when vesk gave no endpoint.
    bool startAgain()
    {
        client.reset();
        vesk = std::make_unique<vesk::testing::Vesk>(
            home, std::vector<std::string>{"QUIBELDEVICES_SERIAL_SIMULATED_PORTS=" + simulator->linkPath()});
        const std::string endpoint = huxEndpoint(home, runs++);
        EXPECT_FALSE(endpoint.empty()) << vesk->out();
        if (endpoint.empty())
            return false;
        client = std::make_unique<ProductClient>(endpoint);
        EXPECT_TRUE(until([&] { return client->ready(); }));
        return true;
    }

    const fs::path home = fs::temp_directory_path() / fs::unique_path("vesk-simulated-%%%%-%%%%");
    std::unique_ptr<sim::PtyAmplifierSimulator> simulator;
    std::unique_ptr<vesk::testing::Vesk> vesk;
    std::unique_ptr<ProductClient> client;
    // The starts of vesk so far.
    int runs = 0;
};

TEST_F(SimulatedAmplifier, VeskFindsTheAmplifierOnThePtyTheSettingNames)
{
    const auto found = start("SIM70001");
    ASSERT_TRUE(found) << "no discovered device";
    ProductClient& c = *client;
    EXPECT_EQ(found->serialNumber(), QStringLiteral("SIM70001"));
    const auto type = c.entities.getById<AmplifierType>(found->typeId());
    ASSERT_TRUE(type);
    EXPECT_EQ(type->model(), QStringLiteral("TA-120"));

    // Into the rack and online, as with an amplifier on USB: the driver now holds the port,
    // and the scans that follow keep the device found.
    AmplifierRackSlot* slot = onlineInSlotOne(c, found, [&] { simulator->clearLog(); });
    ASSERT_TRUE(slot) << "not online in slot 1";
    EXPECT_TRUE(until([&] { return !simulator->receivedFrames().empty(); })) << "nothing reached the amplifier";
    // Two scan periods (5 s each) with the port held open.
    EXPECT_FALSE(testsupport::processUntil([&] { return !slot->discovered(); }, 11000))
        << "a scan lost the amplifier that is online";
    EXPECT_TRUE(slot->online());
    vesk->signal(SIGTERM);
    EXPECT_NE(vesk->wait(), -1);
    // The port the device was found on.
    const QString log = logText(home);
    EXPECT_TRUE(log.contains(QStringLiteral("adding pelko device ") + QString::fromStdString(simulator->linkPath())))
        << log.toStdString();
}

// Online, what the user sets reaches the amplifier and stays there: a control group's fader
// (the channel's level) and mute, and a band of the configuration group's equaliser, still held
// by the simulator and shown on the client's screens after the driver has polled the amplifier's
// preset fingerprint three times since the last of those writes: the fader on the operate
// screen, the band on the group's speaker-setting screen opened again.
TEST_F(SimulatedAmplifier, OnlineChangesStayOnTheAmplifierPastThePresetPolls)
{
    const auto found = start("SIM70003");
    ASSERT_TRUE(found) << "no discovered device";
    ProductClient& c = *client;
    AmplifierRackSlot* slot = onlineInSlotOne(c, found);
    ASSERT_TRUE(slot) << "not online in slot 1";

    // Channel A in a configuration group; a band of its equaliser to 6 dB.
    const auto config = c.entities.getByAlias<ConfigGroupScreenState>(ConfigGroupScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupScreenAction());
    c.dispatch(AddConfigGroupAction());
    ASSERT_TRUE(until([&] { return config->showContent() && !config->configGroupServerId().isNull(); }));
    const QUuid group = config->configGroupServerId();
    c.dispatch(SetConfigGroupChannelAction(slot->channelAId(), true));
    ASSERT_TRUE(until([&] { return slot->channelAGroupState() == AmplifierRackSlotChannelGroupState::SELECTED; }));
    const auto peqScreen = c.entities.getByAlias<ConfigGroupPeqScreenState>(ConfigGroupPeqScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupPeqScreenAction(group, QStringLiteral("peq")));
    Equalizer* peq = peqScreen->speakerSettingPeq();
    QSharedPointer<EqualizerFilter> filter;
    ASSERT_TRUE(until([&] {
        filter.reset();
        if (!peq->show())
            return false;
        for (const auto& row : peq->getEqualizerFilters()) {
            auto f = c.entities.getById<EqualizerFilter>(row.id());
            if (f && f->visible() && !f->eqFilterServerId().isNull()) {
                filter = f;
                return true;
            }
        }
        return false;
    }));
    const auto bandsAt = [&](float gain) {
        const auto preset = heldPreset(*simulator);
        return std::count_if(std::begin(preset.channel[0].speaker.eq), std::end(preset.channel[0].speaker.eq),
                             [&](const auto& band) { return band.gain == gain; });
    };
    const auto bandsBefore = bandsAt(6.0f);
    c.dispatch(SetEqFilterGainAction(filter->eqFilterServerId(), 6.0));

    // A control group made from it: its fader to -20 dB, then its mute.
    const auto control = c.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupScreenAction());
    ASSERT_TRUE(until([&] { return config->showContent() && config->configGroupServerId() == group; }));
    c.dispatch(AddControlGroupFromConfigGroupAction());
    ASSERT_TRUE(until([&] {
        return control->showContent() && !control->isControlGroupServerIdConfirmPending() && control->isControlGroupUsed();
    }));
    const QUuid controlGroup = control->controlGroupServerId();
    c.dispatch(SwitchToOperateScreenAction());
    QSharedPointer<OperateScreenGroup> tile;
    ASSERT_TRUE(until([&] {
        tile = c.entities.findFirst<OperateScreenGroup>(
            [&](OperateScreenGroup* g) { return g->controlGroupServerId() == controlGroup; });
        return tile && tile->show() && !tile->relativeFader()->relativeFaderServerId().isNull();
    }));
    RelativeFader* fader = tile->relativeFader();
    const QUuid faderId = fader->relativeFaderServerId();
    c.dispatch(SetControlGroupGainAction(faderId, -20.0));
    c.dispatch(SetControlGroupMuteAction(faderId, true));

    const auto held = [&] {
        const auto preset = heldPreset(*simulator);
        return preset.channel[0].level == -20.0f && (preset.channel[0].flags & 1u) != 0 && bandsAt(6.0f) > bandsBefore;
    };
    ASSERT_TRUE(until(held)) << "the changes did not reach the amplifier";
    // Three fingerprint reads after the last write of a value (the remote-control word is
    // written every two seconds and counts for nothing).
    EXPECT_TRUE(testsupport::processUntil([&] { return fingerprintReadsSinceLastWrite(*simulator) >= 3; }, 30000));
    EXPECT_TRUE(held()) << "the amplifier lost a change";
    EXPECT_DOUBLE_EQ(fader->gain(), -20.0);
    EXPECT_TRUE(fader->mute());
    EXPECT_TRUE(slot->online());

    // The band's screen loads the bank anew and then asks for each band: the first answer for
    // the band after that is what the screen shows. (The entity the screen showed before is
    // nobody's view while other screens are up: it takes no events then.)
    const QUuid band = filter->eqFilterServerId();
    std::optional<std::size_t> bankShownAt;
    const QMetaObject::Connection bankShown = QObject::connect(peq, &Equalizer::showChanged, [&](bool shown) {
        if (shown)
            bankShownAt = c.watch.pointGains.size();
    });
    c.dispatch(SwitchToConfigGroupPeqScreenAction(group, QStringLiteral("peq")));
    ASSERT_TRUE(until([&] {
        return bankShownAt && std::any_of(c.watch.pointGains.begin() + std::ptrdiff_t(*bankShownAt),
                                          c.watch.pointGains.end(), [&](const auto& v) { return v.id == band; });
    })) << "the speaker-setting screen did not show the band again";
    QObject::disconnect(bankShown);
    QSharedPointer<EqualizerFilter> shownBand;
    for (const auto& row : peq->getEqualizerFilters()) {
        auto f = c.entities.getById<EqualizerFilter>(row.id());
        if (f && f->eqFilterServerId() == band)
            shownBand = f;
    }
    ASSERT_TRUE(shownBand) << "the band is not in the screen's list";
    EXPECT_TRUE(shownBand->visible());
    EXPECT_DOUBLE_EQ(shownBand->gain(), 6.0);
}

// An amplifier lost while online, then SIGTERM: the drivers have ended before the log closes,
// so nothing follows the exit line.
TEST_F(SimulatedAmplifier, AnAmplifierLostWhileOnlineEndsBeforeTheExitLine)
{
    const auto found = start("SIM70002");
    ASSERT_TRUE(found) << "no discovered device";
    ASSERT_TRUE(onlineInSlotOne(*client, found)) << "not online in slot 1";

    // Lost: the amplifier answers nothing more, and vesk is ended while its driver waits.
    simulator->setFault(sim::PtyAmplifierSimulator::Fault::Silent);
    testsupport::processUntil([] { return false; }, 1500);
    vesk->signal(SIGTERM);
    EXPECT_NE(vesk->wait(), -1);

    std::vector<std::string> lines;
    std::istringstream out(vesk->out());
    for (std::string line; std::getline(out, line);)
        if (!line.empty())
            lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Exit with RESULTCODE ", 0), 0u) << vesk->out();
}

// A logout's SIGTERM while the project is online: the unsaved work kept for the next start holds
// the journal up to the end of the online session. Restored and saved, the journal's last entry
// is the project going offline, after its going online.
TEST_F(SimulatedAmplifier, ASignalWhileOnlineKeepsTheJournalUpToGoingOffline)
{
    const auto found = start("SIM70004");
    ASSERT_TRUE(found) << "no discovered device";
    ASSERT_TRUE(onlineInSlotOne(*client, found)) << "not online in slot 1";
    vesk->signal(SIGTERM);
    const int status = vesk->wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_TRUE(startAgain());
    ProductClient& c = *client;
    ASSERT_TRUE(until([&] { return c.app->recoveryOffered(); })) << "the unsaved work was not kept";
    c.dispatch(RestoreRecoveryAction());
    ASSERT_TRUE(until([&] { return c.ready() && c.slot(1)->state() == AmplifierRackSlotState::DEVICE; }))
        << "the kept work was not restored";
    const fs::path saved = home / "Restored.vesk";
    const std::size_t answers = c.watch.projectResults.size();
    c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(QString::fromStdString(saved.string())).toString(), false, false));
    ASSERT_TRUE(until([&] { return c.watch.projectResults.size() > answers && !c.app->blockInteraction(); }));
    ASSERT_EQ(c.watch.projectResults.back(), 200);

    const nlohmann::json journal = savedJournal(saved);
    ASSERT_FALSE(journal.empty()) << "no journal in " << saved;
    std::vector<std::string> project;
    for (const auto& entry : journal)
        if (entry.value("event", "") == "project")
            project.push_back(entry.value("change", ""));
    EXPECT_EQ(project, (std::vector<std::string>{"online writing", "offline"})) << journal.dump(1);
    EXPECT_EQ(journal.back().value("event", ""), "project") << journal.dump(1);
    EXPECT_EQ(journal.back().value("change", ""), "offline") << journal.dump(1);
}
#else
TEST(SimulatedAmplifier, NeedsVesk)
{
    GTEST_SKIP() << "vesk is not configured in this build";
}
#endif
