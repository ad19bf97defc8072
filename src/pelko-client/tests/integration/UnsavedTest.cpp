// What the title's mark and the exit question read, over the real stack: the server's one notion
// of unsaved work. A fault-journal entry makes the project unsaved, meters and flags do not; an
// undo that the server refuses changes nothing, and undoing back to the saved state is saved;
// the front-panel lock that going online sets is no change of the user's.

#include "ProductStack.h"

#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>
#include <pelko-client/entity/RackScreenState.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/AmplifierService.h>
#include <pelko-server/service/FaultJournalService.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <QUrl>

#include <boost/signals2/connection.hpp>

using namespace integration;

namespace {

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

constexpr std::uint32_t kDeviceFlags = 64;

// Counts the history's answers, so that a test knows the server has answered an undo or a redo.
class HistoryAnswers : public quibel::client::ActionHandler<HistoryChangedAction> {
public:
    void handle(const HistoryChangedAction&) override { ++count; }
    int count = 0;
};

// The project saved under that name, and the answer seen.
bool saveAs(ProductClient& c, const QString& path)
{
    const std::size_t before = c.watch.projectResults.size();
    c.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(path).toString(), false, false));
    return until([&] { return c.watch.projectResults.size() > before && !c.app->blockInteraction(); })
        && c.watch.projectResults.back() == 200;
}

std::size_t journalSize(ProductServer& server)
{
    std::size_t size = 0;
    server.onWorker([&] { size = server.service<pelko::server::FaultJournalService>().entries().size(); });
    return size;
}

} // namespace

TEST(UnsavedProject, AJournalEntryMakesItUnsavedMetersAndFlagsDoNot)
{
    QTemporaryDir folder;
    AmplifierIdentity identity;
    identity.serial = "UNS00001";
    identity.device = "Helvanor TA-120";
    auto simulator = PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    simulator->setParameter(kDeviceFlags, 0, {0x00, 0x00});
    Stack s{{simulator->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    const auto found = discoveredDevice(c);
    ASSERT_TRUE(found);
    ASSERT_TRUE(onlineInSlotOne(c, found)) << "not online in slot 1";
    ASSERT_TRUE(saveAs(c, folder.filePath("Online.vesk")));
    ASSERT_TRUE(until([&] { return !c.app->projectDirtyFlag(); }));
    const std::size_t entries = journalSize(s.server);

    // The meters move with a signal; the project stays as saved while they do.
    simulator->setTestLevel(-20);
    ASSERT_TRUE(until([&] {
        bool moved = false;
        s.server.onWorker([&] {
            for (const auto* vu : s.server.db().all<pelko::server::Vu>())
                moved = moved || vu->getInput() > -100.0;
        });
        return moved;
    })) << "no meter reading arrived";
    testsupport::processFor(2000);
    EXPECT_FALSE(c.app->projectDirtyFlag());

    // Protect rises: the flag alone would not count, its journal entry does.
    simulator->setParameter(kDeviceFlags, 0, {0x01, 0x00});
    ASSERT_TRUE(until([&] { return journalSize(s.server) > entries; }));
    EXPECT_TRUE(until([&] { return c.app->projectDirtyFlag(); })) << "a journal entry left the project saved";
}

TEST(UnsavedProject, UndoFollowsTheSavedState)
{
    Stack s;
    ProductClient& c = s.client;
    HistoryAnswers answers;
    c.dispatcher.registerHandler(&answers);
    ASSERT_TRUE(until([&] { return c.ready() && !c.app->systemSettingServerId().isNull(); }));
    EXPECT_FALSE(c.app->projectDirtyFlag());

    // Nothing to take back: the server refuses, and the project is as it was.
    c.dispatch(UndoAction());
    EXPECT_FALSE(c.app->projectDirtyFlag());
    ASSERT_TRUE(until([&] { return answers.count == 1; }));
    testsupport::processFor(200);
    EXPECT_FALSE(c.app->projectDirtyFlag());

    const QUuid setting = c.app->systemSettingServerId();
    const float temperature = c.app->temp();
    c.dispatch(SetTemperatureAction(setting, temperature + 5.0f));
    ASSERT_TRUE(until([&] { return c.app->projectDirtyFlag(); }));
    // Taken back, the project is what it was when it was opened.
    c.dispatch(UndoAction());
    EXPECT_TRUE(until([&] { return !c.app->projectDirtyFlag(); })) << "undone to the opened state, still unsaved";
    c.dispatch(RedoAction());
    ASSERT_TRUE(until([&] { return c.app->projectDirtyFlag(); }));

    // Saved with the change: undoing it is unsaved work, applying it again is the saved state.
    QTemporaryDir folder;
    ASSERT_TRUE(saveAs(c, folder.filePath("Warm.vesk")));
    ASSERT_TRUE(until([&] { return !c.app->projectDirtyFlag(); }));
    const int seen = answers.count;
    c.dispatch(UndoAction());
    ASSERT_TRUE(until([&] { return answers.count == seen + 1; }));
    EXPECT_TRUE(until([&] { return c.app->projectDirtyFlag(); }));
    c.dispatch(RedoAction());
    EXPECT_TRUE(until([&] { return !c.app->projectDirtyFlag(); }));
    c.dispatcher.deregisterHandler(&answers);
}

// Going online locks the front panels, and locks them again a while later: the program's own
// doing, which leaves a project saved right after going online saved. Placing the found
// amplifier is undone under the name it is known by.
TEST(UnsavedProject, TheFrontPanelLockAfterGoingOnlineLeavesASavedProjectSaved)
{
    QTemporaryDir folder;
    AmplifierIdentity identity;
    identity.serial = "UNS00002";
    identity.device = "Helvanor TA-120";
    auto simulator = PtyAmplifierSimulator::atLink(folder.filePath("ttyAMP").toStdString(), identity);
    quibel::devices::tbx::sim::loadFactoryPresets(*simulator);
    simulator->setParameter(kDeviceFlags, 0, {0x00, 0x00});
    Stack s{{simulator->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    const auto found = discoveredDevice(c);
    ASSERT_TRUE(found);
    s.server.onWorker([&] { s.server.service<pelko::server::AmplifierService>().setLockDelay(3.0); });
    int locks = 0;
    boost::signals2::scoped_connection watch;
    ASSERT_TRUE(onlineInSlotOne(c, found, [&] {
        c.dispatch(RefreshHistoryAction());
        // Unnamed on its front panel: known by its serial number, as everywhere else.
        EXPECT_TRUE(until([&] { return c.app->undoLabel() == "add UNS00002"; })) << c.app->undoLabel().toStdString();
        s.server.onWorker([&] {
            watch = s.server.db().first<pelko::server::Amplifier>()->onFrontPanelLockedChanged(
                [&](bool locked, bool) { locks += locked ? 1 : 0; });
        });
    })) << "not online in slot 1";
    ASSERT_TRUE(saveAs(c, folder.filePath("Online.vesk")));
    ASSERT_TRUE(until([&] { return !c.app->projectDirtyFlag(); }));
    const auto lockedAgain = [&] {
        int seen = 0;
        s.server.onWorker([&] { seen = locks; });
        return seen >= 2;
    };
    ASSERT_FALSE(lockedAgain()) << "saved only after the second lock";
    ASSERT_TRUE(until(lockedAgain)) << "the second lock did not come";
    testsupport::processFor(200);
    EXPECT_FALSE(c.app->projectDirtyFlag());
    s.server.onWorker([&] { watch.disconnect(); });
}
