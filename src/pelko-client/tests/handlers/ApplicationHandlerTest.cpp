// The application handler at the Hux boundary: the project becoming available, the server's
// application states, rack slots, and the project commands with their answers.

#include "HandlerFixture.h"

#include <pelko-client/app/RecentProjects.h>
#include <pelko-client/entity/AmplifierScreenState.h>

#include <quibelserver-application/ApplicationFramework_generated.h>

#include <QDateTime>
#include <QSettings>

#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QUrl>
#include <QTimer>

#include <optional>

using namespace handlertest;

namespace {

// Checks the bytes before reading them as a project. A payload of another kind gives a text that
// equals no expected path, so the comparison fails with a readable message.
QString pathOf(const apitest::SeenRequest& r)
{
    if (!quibel::server::fbs::ProjectQBean::verify(r.payload))
        return QStringLiteral("<no project>");
    return quibel::server::fbs::ProjectQBean::create(reinterpret_cast<const std::uint8_t*>(r.payload.constData()))
        ->getPath();
}

// The same check for an application state. It also lets a test run over mixed requests, where
// those that rename nothing yield the placeholder.
QString nameOf(const apitest::SeenRequest& r)
{
    if (!quibel::server::fbs::ApplicationStateQBean::verify(r.payload))
        return QStringLiteral("<no state>");
    return quibel::server::fbs::ApplicationStateQBean::create(
               reinterpret_cast<const std::uint8_t*>(r.payload.constData()))
        ->getProjectName();
}

// The one request with this target, answered with the status.
apitest::SeenRequest answer(Scenario& s, const QString& target, std::uint16_t status)
{
    // Takes the next request in order, so a test in which a rename goes out first has to take that
    // one before calling this.
    const auto r = s.peer.next();
    EXPECT_TRUE(r);
    // EXPECT records a failure but does not leave the function, so the missing request is tested
    // again before it is dereferenced.
    if (!r)
        return {};
    EXPECT_EQ(r->target, target);
    s.peer.respond(*r, status, 0, {});
    return *r;
}

bool waitForBlock(Scenario& s, bool blocked)
{
    // Answers travel through the event loop, so the flag changes some time after respond() and has
    // to be waited for.
    return testsupport::processUntil([&] { return s.app->blockInteraction() == blocked; });
}

// The last request the client sent about recovery copies; none when it sent none.
std::optional<apitest::SeenRequest> recoveryRequest(Scenario& s)
{
    std::optional<apitest::SeenRequest> found;
    // Reading the requests also uses them up: those for other resources seen here are not reported
    // again to a later check.
    for (const auto& r : s.requests())
        if (r.resource == AppConstants::RESOURCE_RECOVERY)
            found = r;
    return found;
}

// Answers the start's question with a copy of "stage" kept by a run that ended so, taken then;
// with fileSavedAfter, its file was saved again at fileSavedAt.
void offerRecovery(Scenario& s, const apitest::SeenRequest& offer, const char* ending, std::int64_t savedAt = 1767225600,
                   std::int64_t fileSavedAt = 0, bool fileSavedAfter = false)
{
    // The times are in seconds since the epoch. A null ending leaves that field out of the
    // message, which is how a run that ended for no known reason is offered.
    flatbuffers::FlatBufferBuilder b;
    b.Finish(quibel::server::fbs::CreateRecoveryDirect(b, "vesk-recovery-0000-0000-0000-0000", "stage",
                                                       "/shows/stage.vesk", savedAt, ending, fileSavedAt,
                                                       fileSavedAfter));
    // QByteArray copies the bytes, so the payload stays valid after the builder and its buffer are
    // gone.
    s.peer.respond(offer, 200, 1, QByteArray(reinterpret_cast<const char*>(b.GetBufferPointer()), int(b.GetSize())));
}

} // namespace

TEST(ApplicationHandler, ProjectAvailableRunsItsSequenceOnce)
{
    Scenario s;
    auto amplifierState = s.entities.getByAlias<AmplifierScreenState>(AmplifierScreenState::ALIAS);
    // A request left over from before the project was available; the sequence has to drop it, as
    // checked below by the null id.
    amplifierState->requestAmplifierServerId(QUuid::createUuid());
    s.serverState(5, QStringLiteral("Show"));
    // The lists are compared in order, so a read that moves within the sequence fails here as much
    // as one that is missing.
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_AMPLIFIERTYPE, AppConstants::RESOURCE_DISCOVEREDDEVICE,
                                             AppConstants::RESOURCE_AMPLIFIERRACK, AppConstants::RESOURCE_AMPLIFIER,
                                             AppConstants::RESOURCE_AMPLIFIERCHANNEL,
                                             AppConstants::RESOURCE_SYSTEMSETTING,
                                             AppConstants::RESOURCE_RECOVERY + QStringLiteral(" /offer"),
                                             AppConstants::RESOURCE_FAULTJOURNALENTRY}));
    EXPECT_TRUE(amplifierState->requestedAmplifierServerId().isNull());
    EXPECT_EQ(s.app->activeScreen(), Screen::RACK);
    EXPECT_EQ(s.app->projectTitle(), QStringLiteral("Show"));
    EXPECT_TRUE(s.app->online());
    const auto rows = s.app->getAmplifierRackSlots();
    // The rack has eight fixed rows whatever the server sent. Their ids go by position from 0 and
    // their index counts from 1: the row at 0 has index 1, the one at 7 has index 8.
    ASSERT_EQ(rows.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        auto row = rows.at(n - 1);
        ASSERT_TRUE(row.get());
        EXPECT_EQ(row.id(), AppConstants::RACK_SLOT_IDS.at(n - 1));
        EXPECT_EQ(row.get()->index(), n);
        EXPECT_EQ(row.get()->state(), AmplifierRackSlotState::EMPTY);
    }
    // State 6 is also that of a loaded project, but offline. As the project was available already,
    // nothing is read again; sent without a name, the title falls back to the default.
    s.serverState(6);
    EXPECT_TRUE(s.requestTexts().isEmpty());
    EXPECT_EQ(s.app->projectTitle(), AppConstants::DEFAULT_PROJECT_NAME);
    EXPECT_FALSE(s.app->online());
}

TEST(ApplicationHandler, ServerStatesSetTheProjectState)
{
    struct Case {
        const char* name;
        quint16 status;
        ServerApplicationStatus::Type state;
        bool blocked;
        QString message;
    };
    // A saving project still counts as loaded and releases the window with its message cleared,
    // while the loading, unloading and standby states leave the block and the message as they
    // were.
    const Case cases[] = {
        {"saving counts as loaded", 2, ServerApplicationStatus::LOADED, false, ""},
        {"loading only sets the id", 3, ServerApplicationStatus::UNKNOWN, true, "saving project..."},
        {"unloading", 4, ServerApplicationStatus::UNLOADED, true, "saving project..."},
        {"standby", 7, ServerApplicationStatus::UNLOADED, true, "saving project..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        // Sets up a window in the middle of a save, so that what a state changes and what it
        // leaves alone can both be seen.
        s.app->setBlockInteraction(true);
        s.app->setModelLoadingMessage(AppConstants::TEXT_LOADING_MESSAGE_PROJECT_SAVE);
        s.app->setProjectTitle(QStringLiteral("Old"));
        s.serverState(c.status, QStringLiteral("Show"));
        EXPECT_EQ(s.app->serverApplicationId(), Scenario::fixedApplicationId());
        EXPECT_EQ(s.app->serverApplicationState(), c.state);
        EXPECT_EQ(s.app->blockInteraction(), c.blocked);
        EXPECT_EQ(s.app->modelLoadingMessage(), c.message);
        // Three outcomes for the title: loading keeps the old one, a loaded project brings its
        // own, and an unloaded one clears it.
        EXPECT_EQ(s.app->projectTitle(), c.state == ServerApplicationStatus::UNKNOWN   ? QStringLiteral("Old")
                                         : c.state == ServerApplicationStatus::LOADED ? QStringLiteral("Show")
                                                                                      : QString());
    }
    // The state's removal blocks until a server application is known again.
    Scenario s;
    s.loadedProject();
    // With no application state there is no project to work on, so the id is cleared and the
    // loading message replaces whatever stood there.
    s.removed(AppConstants::RESOURCE_APPLICATION, Scenario::fixedApplicationId());
    EXPECT_TRUE(s.app->serverApplicationId().isNull());
    EXPECT_TRUE(s.app->blockInteraction());
    EXPECT_EQ(s.app->modelLoadingMessage(), AppConstants::TEXT_LOADING_MESSAGE);
}

TEST(ApplicationHandler, AmplifierEventsFillAndClearRackSlots)
{
    Scenario s;
    s.loadedProject();
    const QUuid amp = QUuid::createUuid();
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // An amplifier without a serial number is one planned by the user and fills the slot as a
    // template; with a serial number, as in the next event, the slot counts as a device.
    s.changed(AppConstants::RESOURCE_AMPLIFIER, amp, amplifier(amp, 2, QString(), {a, b}));
    EXPECT_EQ(s.slot(2)->state(), AmplifierRackSlotState::TEMPLATE);
    EXPECT_EQ(s.slot(2)->channelAId(), a);
    EXPECT_EQ(s.slot(2)->channelBId(), b);
    // Moved to slot 3 with a serial number: slot 2 is free again.
    s.changed(AppConstants::RESOURCE_AMPLIFIER, amp, amplifier(amp, 3, QStringLiteral("SN-7"), {a}));
    EXPECT_EQ(s.slot(3)->state(), AmplifierRackSlotState::DEVICE);
    EXPECT_EQ(s.slot(3)->amplifierId(), amp);
    EXPECT_EQ(s.slot(3)->serialnumber(), QStringLiteral("SN-7"));
    EXPECT_TRUE(s.slot(3)->channelAId().isNull()); // one channel id: not taken
    // The move is one event naming slot 3 only, so the handler has to find and clear the slot that
    // held this amplifier before.
    EXPECT_EQ(s.slot(2)->state(), AmplifierRackSlotState::EMPTY);
    EXPECT_TRUE(s.slot(2)->amplifierId().isNull());
    // Clearing empties the contents but keeps the slot's number, which ties the row to its place
    // in the rack.
    EXPECT_EQ(s.slot(2)->index(), 2);
    // Past the rack: dropped, slot 3 keeps it.
    s.changed(AppConstants::RESOURCE_AMPLIFIER, amp, amplifier(amp, 9, QStringLiteral("SN-7")));
    // Slot 9 is past the eight rows. The event is ignored as a whole, so it does not clear the old
    // slot either.
    EXPECT_EQ(s.slot(3)->amplifierId(), amp);
    // The removal names the amplifier and no slot; the slot is found by the amplifier id it holds.
    s.removed(AppConstants::RESOURCE_AMPLIFIER, amp);
    EXPECT_EQ(s.slot(3)->state(), AmplifierRackSlotState::EMPTY);
    EXPECT_EQ(s.slot(3)->index(), 3);
}

TEST(ApplicationHandler, TypesAreListedSortedWithoutInternalOnes)
{
    Scenario s;
    s.loadedProject();
    // TB 20 comes before TA 10, so a list in order of arrival would fail, and the internal type
    // sits between them.
    const std::vector<std::tuple<QString, bool>> types = {{"TB 20", false}, {"Internal", true}, {"TA 10", false}};
    std::vector<QUuid> ids;
    for (const auto& [model, internal] : types) {
        auto p = fbs::AmplifierTypeQBean::create();
        ids.push_back(QUuid::createUuid());
        p->setId(ids.back());
        p->setModel(model);
        p->setInternal(internal);
        s.changed(AppConstants::RESOURCE_AMPLIFIERTYPE, ids.back(), p->toByteArray());
    }
    QStringList listed;
    for (auto row : s.app->getAmplifierTypes())
        listed << row.get()->model();
    EXPECT_EQ(listed, QStringList({"TA 10", "TB 20"}));
    // The internal type is kept as an entity and merely left out of the list.
    EXPECT_TRUE(s.entities.contains(ids[1]));
    // ids[2] is TA 10, the third one sent; its removal takes it out of both the list and the
    // entities, leaving TB 20.
    s.removed(AppConstants::RESOURCE_AMPLIFIERTYPE, ids[2]);
    EXPECT_EQ(s.app->getAmplifierTypes().size(), 1);
    EXPECT_FALSE(s.entities.contains(ids[2]));
}

TEST(ApplicationHandler, LoadSendsALocalPathOrTheTextUnchanged)
{
    // A lower-case file URL becomes a local path. Anything else goes out as typed: the upper-case
    // scheme is not converted, and the "#" in a plain path is part of the name, not the start of a
    // URL fragment.
    const std::vector<std::pair<QString, QString>> cases = {
        {"file:///home/u/x.vesk", "/home/u/x.vesk"},
        {"/home/u/x.vesk", "/home/u/x.vesk"},
        {"FILE:///home/u/x.vesk", "FILE:///home/u/x.vesk"},
        {"/home/u/a#b.vesk", "/home/u/a#b.vesk"},
    };
    Scenario s;
    for (const auto& [uri, sent] : cases) {
        SCOPED_TRACE(uri.toStdString());
        // The load of the row before was never answered and still blocks; without this release the
        // next one would be dropped.
        s.app->setBlockInteraction(false);
        s.dispatcher.dispatch(LoadProjectAction(uri));
        const auto r = s.peer.next();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->target, QStringLiteral("/projectLoad"));
        EXPECT_EQ(pathOf(*r), sent);
        // The block and the unloaded state are set on dispatch, with the answer still outstanding,
        // so nothing can slip in between.
        EXPECT_TRUE(s.app->blockInteraction());
        EXPECT_EQ(s.app->serverApplicationState(), ServerApplicationStatus::UNLOADED);
    }
    // Blocked: a second load is dropped.
    s.dispatcher.dispatch(LoadProjectAction(QStringLiteral("/other.vesk")));
    EXPECT_TRUE(s.requestTexts().isEmpty());
}

TEST(ApplicationHandler, NewAfterSaveWaitsForTheSavesSuccess)
{
    // 408 is a save that got no answer in time, 200 one that succeeded; just the second may lead
    // on to the new project, since that gives up the open one.
    for (const std::uint16_t status : {std::uint16_t(408), std::uint16_t(200)}) {
        SCOPED_TRACE(status);
        Scenario s;
        s.loadedProject();
        s.app->setProjectFileUri(QStringLiteral("/shows/a.vesk"));
        s.app->setProjectDirtyFlag(true);
        // The first flag asks for a new project after the save, the second for closing the
        // application.
        s.dispatcher.dispatch(SaveProjectAction(true, false));
        int saved = 0;
        QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveSuccess, [&] { ++saved; });
        const auto save = answer(s, QStringLiteral("/projectSave"), status);
        EXPECT_EQ(pathOf(save), QStringLiteral("/shows/a.vesk"));
        if (status == 200) {
            // The new project goes out only now, and blocks again.
            ASSERT_TRUE(testsupport::processUntil([&] { return saved == 1; }));
            // The request for the new project is sent from handling the save's answer, so it is
            // looked for after the success signal.
            const auto next = s.peer.next();
            ASSERT_TRUE(next);
            EXPECT_EQ(next->target, QStringLiteral("/projectNew"));
            EXPECT_TRUE(s.app->blockInteraction());
        } else {
            // Released, the state read again, the unsaved project kept.
            EXPECT_TRUE(waitForBlock(s, false));
            const auto texts = s.requests();
            // Exactly two requests: no "/projectNew" among them, which would throw away the
            // changes that were not saved.
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0].resource, AppConstants::RESOURCE_APPLICATION); // the name put back
            EXPECT_EQ(describe(texts[1]), AppConstants::RESOURCE_APPLICATION + QLatin1Char(' ')
                                              + Scenario::fixedApplicationId().toString(QUuid::WithoutBraces));
            // The unsaved mark and the file must survive, so the user can simply try the save
            // again.
            EXPECT_TRUE(s.app->projectDirtyFlag());
            EXPECT_EQ(s.app->projectFileUri(), QStringLiteral("/shows/a.vesk"));
        }
    }
}

TEST(ApplicationHandler, FailedCommandNamesTheProjectAfterTheLastGoodFile)
{
    Scenario s;
    s.loadedProject();
    int failures = 0, successes = 0;
    QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveFailure, [&] { ++failures; });
    QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveSuccess, [&] { ++successes; });
    // The URL's %23 is decoded to "#", so both the name and the stored path read a#b.
    s.dispatcher.dispatch(SaveProjectAsAction(QStringLiteral("file:///shows/a%23b.vesk"), false, false));
    // Save As sends two requests: the new project name first, then the save itself. The name is
    // therefore already changed on the server when a save fails.
    const auto rename = s.peer.next();
    ASSERT_TRUE(rename);
    EXPECT_EQ(nameOf(*rename), QStringLiteral("a#b"));
    answer(s, QStringLiteral("/projectSave"), 200);
    ASSERT_TRUE(testsupport::processUntil([&] { return successes == 1; }));
    EXPECT_EQ(s.app->projectFileUri(), QStringLiteral("/shows/a#b.vesk"));
    // A state of a project at rest releases the window; while it is blocked the second Save As
    // would be dropped.
    s.serverState(6);
    // The last flag asks to close after saving, so the failure below also has to call off the
    // exit.
    s.dispatcher.dispatch(SaveProjectAsAction(QStringLiteral("file:///shows/Rack A.vesk"), false, true));
    const auto second = s.peer.next();
    ASSERT_TRUE(second);
    EXPECT_EQ(nameOf(*second), QStringLiteral("Rack A"));
    answer(s, QStringLiteral("/projectSave"), 500);
    ASSERT_TRUE(testsupport::processUntil([&] { return failures == 1; }));
    // The server was already told "Rack A", so a further request puts back the name of the last
    // file that was saved, a#b.
    const auto back = s.peer.next();
    ASSERT_TRUE(back);
    EXPECT_EQ(nameOf(*back), QStringLiteral("a#b"));
    EXPECT_FALSE(s.app->closeApplicationAfterSave());
    // The path of the failed save is forgotten, and the project keeps the file it had.
    EXPECT_TRUE(s.app->projectFileUriPending().isEmpty());
    EXPECT_EQ(s.app->projectFileUri(), QStringLiteral("/shows/a#b.vesk"));
}

// A save's states may come before its answer: until the answer the window stays blocked, so no
// other project command goes out in between, and the answer is the save's alone. A load asked
// once it is answered and then refused leaves the show its file and its name.
TEST(ApplicationHandler, ASaveTakesOnlyItsOwnAnswerWhateverCameBeforeIt)
{
    const QString show = QStringLiteral("/shows/Show.vesk");
    const QString unreadable = QStringLiteral("file:///shows/unreadable.vesk");
    for (const bool saveAs : {true, false}) {
        SCOPED_TRACE(saveAs ? "save as" : "save");
        Scenario s;
        s.loadedProject();
        // A plain save needs a file to write to; Save As begins without one, to show that its
        // answer sets it.
        s.app->setProjectFileUri(saveAs ? QString() : show);
        int failures = 0, successes = 0;
        QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveFailure, [&] { ++failures; });
        QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveSuccess, [&] { ++successes; });
        if (saveAs)
            s.dispatcher.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(show).toString(), false, false));
        else
            s.dispatcher.dispatch(SaveProjectAction(false, false));
        std::optional<apitest::SeenRequest> save;
        // Save As sends the rename before the save, so the save is looked up by its target rather
        // than taken as the next request.
        for (const auto& r : s.requests())
            if (r.target == QStringLiteral("/projectSave"))
                save = r;
        ASSERT_TRUE(save);
        EXPECT_EQ(pathOf(*save), show);

        // The save's own states, the last one that of a project at rest; its answer held back.
        s.serverState(2, QStringLiteral("Show"));
        s.serverState(6, QStringLiteral("Show"));
        EXPECT_TRUE(s.app->blockInteraction());
        // Four project commands while the save is unanswered. All must be dropped, not queued:
        // nothing may go out now, nor after the answer.
        s.dispatcher.dispatch(LoadProjectAction(unreadable));
        s.dispatcher.dispatch(CreateNewProjectAction());
        s.dispatcher.dispatch(SaveProjectAsAction(QStringLiteral("file:///shows/other.vesk"), false, false));
        s.dispatcher.dispatch(SaveProjectAction(false, false));
        EXPECT_EQ(s.requestTexts(), QStringList());

        // The request kept from before is answered now, after the states. The window opens on this
        // answer, and one success is counted.
        s.peer.respond(*save, 200, 0, {});
        ASSERT_TRUE(testsupport::processUntil([&] { return successes == 1; }));
        EXPECT_FALSE(s.app->blockInteraction());
        EXPECT_EQ(s.app->projectFileUri(), show);
        EXPECT_EQ(s.app->projectTitle(), QStringLiteral("Show"));

        // Shows that the window is really open again: the load is sent, and its refusal counts as
        // the one failure while the successes stay at one.
        s.dispatcher.dispatch(LoadProjectAction(unreadable));
        answer(s, QStringLiteral("/projectLoad"), 403);
        ASSERT_TRUE(testsupport::processUntil([&] { return failures == 1; }));
        EXPECT_EQ(successes, 1);
        // A failed command puts a name back on the server; it must be that of the open show, not
        // one taken from the file that was refused.
        for (const auto& r : s.requests())
            EXPECT_NE(nameOf(r), QStringLiteral("unreadable")) << describe(r).toStdString();
        EXPECT_NE(s.app->projectFileUri(), QStringLiteral("/shows/unreadable.vesk"));
        EXPECT_EQ(s.app->projectTitle(), QStringLiteral("Show"));
    }
}

// A name that does not end in the project suffix is saved as a project file, so Load's filter
// lists it; a dot of its own does not count as a suffix.
TEST(ApplicationHandler, SaveAsGivesANameWithoutSuffixTheProjectSuffix)
{
    // The suffix is added unless the name ends in it already. "stage.bak" and "Show 2.1" keep
    // their own dots, so they become "stage.bak.vesk" and "Show 2.1.vesk"; the dot in the folder
    // v1.2 plays no part, and a leading dot as in ".stage" makes no suffix.
    const std::vector<std::pair<QString, QString>> cases = {
        {"file:///shows/stage", "/shows/stage.vesk"},
        {"file:///shows/stage.vesk", "/shows/stage.vesk"},
        {"file:///shows/stage.bak", "/shows/stage.bak.vesk"},
        {"file:///shows/Show%202.1", "/shows/Show 2.1.vesk"},
        {"file:///shows/v1.2/stage", "/shows/v1.2/stage.vesk"},
        {"file:///shows/Rack%20A", "/shows/Rack A.vesk"},
        {"file:///shows/.stage", "/shows/.stage.vesk"},
    };
    for (const auto& [url, path] : cases) {
        SCOPED_TRACE(url.toStdString());
        Scenario s;
        s.loadedProject();
        int successes = 0;
        QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveSuccess, [&] { ++successes; });
        s.dispatcher.dispatch(SaveProjectAsAction(url, false, false));
        const auto rename = s.peer.next();
        ASSERT_TRUE(rename);
        // The name sent is that of the path with the suffix added, so the title matches the file
        // that is written.
        EXPECT_EQ(nameOf(*rename), ApplicationActionHandler::projectNameOfPath(path));
        EXPECT_EQ(pathOf(answer(s, QStringLiteral("/projectSave"), 200)), path);
        ASSERT_TRUE(testsupport::processUntil([&] { return successes == 1; }));
        // The client must remember the path with its suffix, or the next plain save would write
        // another file.
        EXPECT_EQ(s.app->projectFileUri(), path);
    }
}

// The project dialogs open in the desktop folder when there is one, else in the home folder.
TEST(ApplicationHandler, ProjectDialogsOpenInAFolderThatExists)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    // Qt takes the home folder from this variable on Unix, so the test works on an empty folder
    // instead of the real home.
    qputenv("HOME", QFile::encodeName(home.path()));
    // The order matters: the first pass runs with no desktop folder, and the second creates it.
    const QString folders[] = {home.path(), home.filePath(QStringLiteral("Desktop"))};
    for (const QString& expected : folders) {
        SCOPED_TRACE(expected.toStdString());
        if (expected != home.path()) {
            ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        }
        // Built after the folder was prepared, so that the state works out its project folder from
        // what exists in this pass.
        Scenario s;
        EXPECT_EQ(s.app->projectFolder(), QUrl::fromLocalFile(expected).toString());
        // A reset must find the folder again rather than leave it empty.
        s.app->reset();
        EXPECT_EQ(s.app->projectFolder(), QUrl::fromLocalFile(expected).toString());
    }
    // The environment belongs to the whole process, so the tests that follow need the old value
    // back.
    qputenv("HOME", oldHome);
}

// Help opens the guide the build wrote beside the program's folder; its text is the guide's.
TEST(ApplicationHandler, HelpFileIsTheBuiltQuickStartGuide)
{
    Scenario s;
    const QUrl url(s.app->helpFilePath());
    // Fails early with the path itself when the state gives no file URL, before any tool is
    // started on it.
    ASSERT_TRUE(url.isLocalFile()) << s.app->helpFilePath().toStdString();
    const QString pdf = url.toLocalFile();
    ASSERT_TRUE(QFileInfo(pdf).isFile()) << pdf.toStdString();
    QProcess text;
    // The last argument "-" sends the text to standard output, and -layout keeps the words in
    // their printed places.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    ASSERT_EQ(text.exitCode(), 0);
    // As written: a command copied from the PDF runs, with no "fi" set as one glyph.
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"1. Start", "2. Find or simulate an amplifier", "3. Rack", "4. Groups", "5. Online",
                                 "6. Save", "./run.sh --simulated-amplifier", "vesk --simulated-amplifier",
                                 "sudo scripts/install-udev-rule.sh"})
        EXPECT_TRUE(content.contains(QLatin1String(expected))) << expected << "\n" << content.toStdString();
    // This normal form replaces compatibility characters, such as the single "fi" glyph, by plain
    // letters. Text that stays the same under it holds none, so a command pasted into a shell is
    // what the guide shows.
    EXPECT_EQ(content, content.normalized(QString::NormalizationForm_KC)) << content.toStdString();
    QProcess fonts;
    // Lists the fonts used in the file; a name with "Mono" must be among them.
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    ASSERT_TRUE(fonts.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(fonts.readAllStandardOutput()).contains(QStringLiteral("Mono")))
        << "the commands are not set in a monospace face";
    QProcess info;
    // Reads the document's properties, where the guide's title has to be set.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Helvanor VESK Quick Start Guide")));
}

TEST(ApplicationHandler, ProjectNamesOfPaths)
{
    // Both kinds of slash separate folders. A name without the suffix is taken whole, and a path
    // that is nothing but the suffix, or empty, gives an empty name.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/shows/Rack A.vesk", "Rack A"}, {"C:\\shows\\Hall.vesk", "Hall"}, {"/shows/Rack A", "Rack A"},
        {"/shows/a#b.vesk", "a#b"},       {".vesk", ""},                    {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ApplicationActionHandler::projectNameOfPath(path), name) << path.toStdString();
}

TEST(ApplicationHandler, SuccessfulSaveWithCloseExitsTheEventLoop)
{
    Scenario s;
    s.loadedProject();
    s.app->setProjectFileUri(QStringLiteral("/shows/a.vesk"));
    // The second flag asks for the exit once the save has succeeded.
    s.dispatcher.dispatch(SaveProjectAction(false, true));
    answer(s, QStringLiteral("/projectSave"), 200);
    QEventLoop loop;
    // Keeps a failure from hanging the test: code 7 can come from this timer alone, so 0 means the
    // save's success ended the loop.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(7); });
    // An exit of the Qt application ends the loops running on its thread, this local one included,
    // and hands them its code.
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_FALSE(s.app->closeApplicationAfterSave());
}

// What the title's mark and the exit question read is the server's: an edit leaves it alone,
// the application state's unsaved flag sets and clears it.
TEST(ApplicationHandler, TheUnsavedMarkIsTheServers)
{
    Scenario s;
    s.loadedProject();
    EXPECT_FALSE(s.app->projectDirtyFlag());
    s.dispatcher.dispatch(SetTemperatureAction(QUuid::createUuid(), 40.f));
    // The edit did go to the server, so the flag staying false is not for want of a change.
    EXPECT_EQ(s.requests().size(), 1u);
    EXPECT_FALSE(s.app->projectDirtyFlag());
    // The last argument is the unsaved flag inside the application state.
    s.serverState(5, QStringLiteral("Show"), Scenario::fixedApplicationId(), true);
    EXPECT_TRUE(s.app->projectDirtyFlag());
    // A save's answer clears nothing: the server's state does.
    int saved = 0;
    QObject::connect(s.app.data(), &ApplicationState::projectLoadSaveSuccess, [&] { ++saved; });
    s.app->setProjectFileUri(QStringLiteral("/shows/a.vesk"));
    s.dispatcher.dispatch(SaveProjectAction(false, false));
    answer(s, QStringLiteral("/projectSave"), 200);
    ASSERT_TRUE(testsupport::processUntil([&] { return saved == 1; }));
    // Still marked although the save succeeded: an edit made while it ran could be unsaved, and
    // the server alone can tell.
    EXPECT_TRUE(s.app->projectDirtyFlag());
    s.serverState(5, QStringLiteral("Show"));
    EXPECT_FALSE(s.app->projectDirtyFlag());
}

// "Don't save" at the exit: the server is told to keep no copy, and the exit follows its
// answer, whatever it is.
TEST(ApplicationHandler, AnExitWithoutSavingTellsTheServerFirst)
{
    // 404 comes from a server that does not know the request; the user asked to leave, so the exit
    // must not depend on it.
    for (const std::uint16_t status : {std::uint16_t(200), std::uint16_t(404)}) {
        SCOPED_TRACE(status);
        Scenario s;
        s.loadedProject();
        s.dispatcher.dispatch(ExitWithoutSavingAction());
        const auto r = s.peer.next();
        ASSERT_TRUE(r);
        EXPECT_EQ(describe(*r), AppConstants::RESOURCE_RECOVERY + QStringLiteral(" /giveUp"));
        // Answered once the application's loop runs; a loop still running after that is ended by 7.
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] { s.peer.respond(*r, status, 0, {}); });
        // A timer of zero fires once the loop below runs. Qt's exit has no effect before exec() is
        // entered, so an answer handled earlier could not end it.
        answer.start(0);
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        late.start(10000);
        // 0 is the exit that follows the answer; 7 would mean that the answer led to none.
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
}

TEST(ApplicationHandler, SettingsEditsAndTheConnectionSendTheirRequests)
{
    const QUuid setting = QUuid::createUuid();
    // Pairs an action with the target it must reach. An empty target is not compared, so for
    // standby the check is that one request goes out. The two settings are addressed by their own
    // id.
    const std::vector<std::pair<std::function<void(quibel::client::ActionDispatcher&)>, QString>> cases = {
        {[](auto& d) { d.dispatch(GoOnlineAction(true)); }, "/projectGoOnlineWriting"},
        {[](auto& d) { d.dispatch(GoOfflineAction()); }, "/projectGoOffline"},
        {[](auto& d) { d.dispatch(SetStandbyAction(true)); }, ""},
        {[&](auto& d) { d.dispatch(SetTemperatureAction(setting, 40.f)); }, setting.toString(QUuid::WithoutBraces)},
        {[&](auto& d) { d.dispatch(SetDefaultDelayUnitAction(setting, "ms")); },
         setting.toString(QUuid::WithoutBraces)},
    };
    for (const auto& [act, target] : cases) {
        SCOPED_TRACE(target.toStdString());
        // A new scenario for each action, so the count of one is not mixed with requests of the
        // row before.
        Scenario s;
        s.loadedProject();
        act(s.dispatcher);
        const auto sent = s.requests();
        // The project's own reads are used up by then, so this is the action's request alone.
        ASSERT_EQ(sent.size(), 1u);
        if (!target.isEmpty()) {
            EXPECT_EQ(sent[0].target, target);
        }
    }
}

TEST(ApplicationHandler, SystemSettingsScenesAndNotifications)
{
    Scenario s;
    s.loadedProject();
    auto setting = fbs::SystemSettingQBean::create();
    setting->setId(QUuid::createUuid());
    setting->setTemperatureUnit(1);
    setting->setTemperature(45.f);
    setting->setDefaultDelayUnit(1);
    s.changed(AppConstants::RESOURCE_SYSTEMSETTING, setting->getId(), setting->toByteArray());
    EXPECT_EQ(s.app->tempUnit(), QStringLiteral("F"));
    EXPECT_EQ(s.app->temp(), 45.f);
    EXPECT_EQ(s.app->systemSettingServerId(), setting->getId());
    // Unit 1 shows as "F". A value of 2 is not taken over, and the unit shown before stays.
    setting->setTemperatureUnit(2);
    s.changed(AppConstants::RESOURCE_SYSTEMSETTING, setting->getId(), setting->toByteArray());
    EXPECT_EQ(s.app->tempUnit(), QStringLiteral("F"));

    auto scene = fbs::SceneQBean::create();
    scene->setId(QUuid::createUuid());
    // A use count above zero is what makes the scenes count as configured.
    scene->setUsedCount(2);
    s.changed(AppConstants::RESOURCE_SCENE, scene->getId(), scene->toByteArray());
    EXPECT_TRUE(s.app->scenesConfigured());

    int notified = 0;
    QObject::connect(s.app.data(), &ApplicationState::notification, [&] { ++notified; });
    // Two notifications with the same text but different ids. The text does not change the second
    // time, yet the user has to be told again, so the signal must come for both.
    for (int i = 0; i < 2; ++i) {
        auto note = fbs::NotificationQBean::create();
        note->setId(QUuid::createUuid());
        note->setMessage(QStringLiteral("Amplifier lost"));
        s.deliver({{quibel::common::HuxEventType::ADDED, AppConstants::RESOURCE_NOTIFICATION, note->getId(),
                    note->toByteArray()}});
    }
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(s.app->notificationText(), QStringLiteral("Amplifier lost"));
}

namespace {

// A project file that exists, in the folder.
QString touch(const QTemporaryDir& folder, const QString& name)
{
    // Opening for writing creates the empty file, and leaving the function closes it. It has to
    // exist, as the labels mark files that are missing.
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}

// Runs a whole Save As in the order the handler works: rename, save, success, then the state at
// rest. Skipping the last step would leave the window blocked and the next command dropped.
void saveAs(Scenario& s, const QString& path)
{
    s.dispatcher.dispatch(SaveProjectAsAction(QUrl::fromLocalFile(path).toString(), false, false));
    ASSERT_TRUE(s.peer.next()); // the new name
    answer(s, QStringLiteral("/projectSave"), 200);
    // The file is taken over when the answer is handled, so it is waited for rather than read at
    // once.
    ASSERT_TRUE(testsupport::processUntil([&] { return s.app->projectFileUri() == path; }));
    s.serverState(6); // the server's state after the save releases the block
}

} // namespace

TEST(RecentProjects, KeepsTheLastEightNewestFirst)
{
    // The list is stored in the settings, which outlive the process; entries of an earlier run
    // would shift the result.
    QSettings().remove(QLatin1String(RecentProjects::SETTINGS_KEY));
    RecentProjects recent;
    // Nine paths in a list of eight push out 1. Adding 4 again moves it to the front without a
    // second entry, and the empty path is ignored, which gives 4, 9, 8, 7, 6, 5, 3, 2.
    for (int n = 1; n <= 9; ++n)
        recent.add(QStringLiteral("/shows/%1.vesk").arg(n));
    recent.add(QStringLiteral("/shows/4.vesk"));
    recent.add(QString());
    const QStringList expected{"/shows/4.vesk", "/shows/9.vesk", "/shows/8.vesk", "/shows/7.vesk",
                               "/shows/6.vesk", "/shows/5.vesk", "/shows/3.vesk", "/shows/2.vesk"};
    EXPECT_EQ(recent.paths(), expected);
    // A second object reads the same list, so each addition was stored at once.
    EXPECT_EQ(RecentProjects().paths(), expected);
    // The label is the name without folder and suffix, here with the missing mark, as no such file
    // exists.
    EXPECT_EQ(recent.labels().first(), QStringLiteral("4 ") + AppConstants::TEXT_APPBAR_FILE_RECENT_MISSING);
    QSettings().remove(QLatin1String(RecentProjects::SETTINGS_KEY));
}

// Saved projects are listed newest first, also by the next run; choosing one loads it, and a
// file that has gone is shown as missing and dropped with a message when chosen.
TEST(ApplicationHandler, RecentProjectsAreTheSavedOnesAndAMissingOneIsDropped)
{
    QSettings().remove(QLatin1String(RecentProjects::SETTINGS_KEY));
    QTemporaryDir shows;
    ASSERT_TRUE(shows.isValid());
    const QString first = touch(shows, QStringLiteral("first.vesk"));
    const QString second = touch(shows, QStringLiteral("second.vesk"));
    {
        Scenario s;
        s.loadedProject();
        // Opening a project alone lists nothing; the saves below do.
        EXPECT_TRUE(s.app->recentProjects().isEmpty());
        saveAs(s, first);
        saveAs(s, second);
        EXPECT_EQ(s.app->recentProjects(), QStringList({second, first}));
        EXPECT_EQ(s.app->recentProjectLabels(), QStringList({"second", "first"}));
    }
    // Removed between the two runs, so the second one starts with an entry whose file has gone.
    ASSERT_TRUE(QFile::remove(second));
    Scenario s;
    // A missing file stays listed, since a drive may just not be mounted; choosing it is what
    // drops it.
    EXPECT_EQ(s.app->recentProjects(), QStringList({second, first}));
    EXPECT_EQ(s.app->recentProjectLabels(),
              QStringList({QStringLiteral("second ") + AppConstants::TEXT_APPBAR_FILE_RECENT_MISSING, "first"}));
    s.loadedProject();
    // An alarm came before: the message that follows passes all the same.
    auto alarm = fbs::NotificationQBean::create();
    alarm->setId(QUuid::createUuid());
    alarm->setType(2);
    alarm->setMessage(QStringLiteral("Amplifier lost"));
    s.deliver({{quibel::common::HuxEventType::ADDED, AppConstants::RESOURCE_NOTIFICATION, alarm->getId(),
                alarm->toByteArray()}});
    ASSERT_EQ(s.app->notificationKind(), 2);
    int notices = 0;
    // Connected after the alarm was delivered, so the count covers the message about the file
    // alone.
    QObject::connect(s.app.data(), &ApplicationState::notification, [&] { ++notices; });
    s.dispatcher.dispatch(LoadRecentProjectAction(second));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(s.app->notificationText(), AppConstants::TEXT_RECENT_PROJECT_MISSING.arg(second));
    // The kind goes back to 0, otherwise the message about the file would be shown as the alarm
    // before it.
    EXPECT_EQ(s.app->notificationKind(), 0);
    EXPECT_EQ(s.app->recentProjects(), QStringList({first}));
    // The file is looked for before anything is sent, so the server is not asked to give up its
    // open project for one that has gone.
    EXPECT_TRUE(s.requests().empty());
    // The dropped entry left the window open, and the file that exists loads as usual.
    s.dispatcher.dispatch(LoadRecentProjectAction(first));
    const auto load = s.peer.next();
    ASSERT_TRUE(load);
    EXPECT_EQ(load->target, QStringLiteral("/projectLoad"));
    EXPECT_EQ(pathOf(*load), first);
    QSettings().remove(QLatin1String(RecentProjects::SETTINGS_KEY));
}

// What a run that died left is asked about once, saying how that run ended; restored, it is an
// unsaved project that Save writes to the file it came from.
TEST(ApplicationHandler, RecoveryOfferIsAskedOnceAndARestoreTakesTheOriginalsPlace)
{
    // Goes through both answers to the question, and with them both endings: a logout for the
    // restore, none given for the discard.
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        Scenario s;
        // The first available project is what makes the client ask for a copy.
        s.serverState(6, QStringLiteral("Show"));
        const std::optional<apitest::SeenRequest> offer = recoveryRequest(s);
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->target, QStringLiteral("/offer"));
        offerRecovery(s, *offer, restore ? "logout" : nullptr);
        ASSERT_TRUE(testsupport::processUntil([&] { return s.app->recoveryOffered(); }));
        EXPECT_EQ(s.app->recoveryProjectName(), QStringLiteral("stage"));
        EXPECT_EQ(s.app->recoverySavedAt(), QDateTime::fromSecsSinceEpoch(1767225600).toString("yyyy-MM-dd HH:mm"));
        EXPECT_EQ(s.app->recoveryEnding(), restore ? AppConstants::TEXT_RECOVERY_ENDED_LOGOUT
                                                   : AppConstants::TEXT_RECOVERY_ENDED_UNEXPECTEDLY);
        // A second project asks no more.
        s.serverState(4);
        // State 4 let the project go, so this one is newly available and runs the reads again, but
        // without the recovery question.
        s.serverState(6, QStringLiteral("Other"));
        for (const auto& r : s.requests())
            EXPECT_NE(r.resource, AppConstants::RESOURCE_RECOVERY);
        if (restore)
            s.dispatcher.dispatch(RestoreRecoveryAction());
        else
            s.dispatcher.dispatch(DiscardRecoveryAction());
        EXPECT_FALSE(s.app->recoveryOffered());
        // A restore replaces the project and blocks like a load; a discard touches just the copy
        // and leaves the window open.
        EXPECT_EQ(s.app->blockInteraction(), restore);
        const auto answer = s.peer.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(describe(*answer), AppConstants::RESOURCE_RECOVERY + (restore ? " /restore" : " /discard"));
        s.peer.respond(*answer, 200, 0, {});
        if (restore) {
            // Saved where the original was; the server says it is unsaved.
            ASSERT_TRUE(testsupport::processUntil(
                [&] { return s.app->projectFileUri() == QStringLiteral("/shows/stage.vesk"); }));
            // The unsaved mark comes with the server's state, not from the restore's answer.
            s.serverState(6, QStringLiteral("stage"), Scenario::fixedApplicationId(), true);
            EXPECT_TRUE(s.app->projectDirtyFlag());
            s.requests(); // the restored project's entities, asked for anew
        } else {
            EXPECT_FALSE(s.app->projectDirtyFlag());
        }
        // Answered: asking again does nothing.
        s.dispatcher.dispatch(RestoreRecoveryAction());
        // The offer was used up by the first choice, so a second restore has no copy to ask for.
        EXPECT_TRUE(s.requests().empty());
    }
}

// A copy whose file was saved after it: the question says when that save was, and that saving
// the restored changes asks before it replaces it; the copy's time alone when both are of one day.
TEST(ApplicationHandler, RecoveryOfferSaysWhenTheFileWasSavedAfterTheCopy)
{
    // Built from local date and time, as the texts are shown in local time; the expected lines
    // then hold in whatever time zone the test runs.
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toSecsSinceEpoch();
    };
    struct Case {
        const char* name;
        std::int64_t fileSavedAt;
        bool savedAfter;
        QString line;
    };
    // The copy is of the 29th at 23:35. A file saved at 23:41 that day needs no second date, while
    // one saved on the 30th at 09:05 makes the copy's date appear too. The last file is older than
    // the copy, so there is no line.
    const Case cases[] = {
        {"saved the same day", at(29, 23, 41), true,
         QStringLiteral("\"stage.vesk\" was saved on 2026-12-29 23:41, after this copy of 23:35: saving the "
                        "restored changes asks before it replaces that save.")},
        {"saved another day", at(30, 9, 5), true,
         QStringLiteral("\"stage.vesk\" was saved on 2026-12-30 09:05, after this copy of 2026-12-29 23:35: "
                        "saving the restored changes asks before it replaces that save.")},
        {"not saved after", at(29, 23, 30), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.serverState(6, QStringLiteral("Show"));
        const std::optional<apitest::SeenRequest> offer = recoveryRequest(s);
        ASSERT_TRUE(offer);
        // No ending is given, as this test is about the times alone.
        offerRecovery(s, *offer, nullptr, at(29, 23, 35), c.fileSavedAt, c.savedAfter);
        ASSERT_TRUE(testsupport::processUntil([&] { return s.app->recoveryOffered(); }));
        EXPECT_EQ(s.app->recoverySavedAt(), QStringLiteral("2026-12-29 23:35"));
        EXPECT_EQ(s.app->recoverySavedAfter(), c.line);
    }
}

// Undo and redo go to the server's history; every answer names what undo and redo would do
// next, and a new project names nothing.
TEST(ApplicationHandler, UndoAndRedoAskTheHistoryAndShowItsLabels)
{
    Scenario s;
    s.loadedProject();
    // Checks which history command was sent and answers it with the two labels; an empty label
    // means there is nothing to undo or to redo.
    const auto answerWith = [&](const char* target, std::uint16_t status, const char* undo, const char* redo) {
        const auto r = s.peer.next();
        ASSERT_TRUE(r);
        EXPECT_EQ(describe(*r), AppConstants::RESOURCE_HISTORY + QLatin1Char(' ') + QLatin1String(target));
        flatbuffers::FlatBufferBuilder b;
        b.Finish(quibel::server::fbs::CreateHistoryDirect(b, undo, redo));
        s.peer.respond(*r, status, 1, QByteArray(reinterpret_cast<const char*>(b.GetBufferPointer()), int(b.GetSize())));
    };
    s.dispatcher.dispatch(RefreshHistoryAction());
    answerWith("/labels", 200, "level", "");
    ASSERT_TRUE(testsupport::processUntil([&] { return s.app->undoLabel() == QStringLiteral("level"); }));
    EXPECT_FALSE(s.app->projectDirtyFlag());
    // An undo the server may refuse marks nothing: the server says what is unsaved.
    s.dispatcher.dispatch(UndoAction());
    EXPECT_FALSE(s.app->projectDirtyFlag());
    // After the undo the labels change sides: nothing is left to undo, and "level" can be redone.
    answerWith("/undo", 200, "", "level");
    // Both labels come in one answer, so once the redo label has arrived the undo label can be
    // read without waiting.
    ASSERT_TRUE(testsupport::processUntil([&] { return s.app->redoLabel() == QStringLiteral("level"); }));
    EXPECT_EQ(s.app->undoLabel(), QString());
    s.dispatcher.dispatch(RedoAction());
    answerWith("/redo", 200, "level", "");
    ASSERT_TRUE(testsupport::processUntil([&] { return s.app->undoLabel() == QStringLiteral("level"); }));
    // Blocked (a project command runs): nothing is sent.
    s.app->setBlockInteraction(true);
    s.dispatcher.dispatch(UndoAction());
    EXPECT_TRUE(s.requests().empty());
    s.app->setBlockInteraction(false);
    // Lets the project go and brings another; labels of the old one would offer to undo changes
    // the new one never had.
    s.serverState(4);
    s.serverState(6, QStringLiteral("Other"));
    EXPECT_EQ(s.app->undoLabel(), QString());
    EXPECT_EQ(s.app->redoLabel(), QString());
}

// A state of the old show that comes after the user asked for another project, before the server
// began on it (a late "offline", an unsaved mark from an alarm), is not the new project: the
// project is taken as available at the command's answer, which follows the new project's states,
// coalesced here to its last one. A failed command leaves it to the state read anew.
TEST(ApplicationHandler, AProjectCommandsAnswerMakesTheNewProjectAvailable)
{
    struct Case {
        const char* name;
        std::function<void(quibel::client::ActionDispatcher&)> ask;
        QString request;
        std::uint16_t status;
        bool givesUp = false; // the server lets the open show go before the new one's states
    };
    const auto load = [](auto& d) { d.dispatch(LoadProjectAction(QStringLiteral("/shows/new.vesk"))); };
    const auto restore = [](auto& d) { d.dispatch(RestoreRecoveryAction()); };
    const QString loadRequest = AppConstants::RESOURCE_APPLICATIONCTRL + QStringLiteral(" /projectLoad");
    const QString restoreRequest = AppConstants::RESOURCE_RECOVERY + QStringLiteral(" /restore");
    // Three commands that succeed, and two that do not: one where the server had already dropped
    // the open show, one that timed out. All must end with the new project read once.
    const Case cases[] = {
        {"load", load, loadRequest, 200},
        {"new", [](auto& d) { d.dispatch(CreateNewProjectAction()); },
         AppConstants::RESOURCE_APPLICATIONCTRL + QStringLiteral(" /projectNew"), 200},
        {"restore", restore, restoreRequest, 200},
        {"load that fails once the show is given up", load, loadRequest, 500, true},
        {"restore not answered in time", restore, restoreRequest, 408},
    };
    // What the client reads of a project that has become available.
    const QStringList reads = {AppConstants::RESOURCE_AMPLIFIERTYPE, AppConstants::RESOURCE_AMPLIFIERRACK,
                               AppConstants::RESOURCE_AMPLIFIER, AppConstants::RESOURCE_AMPLIFIERCHANNEL,
                               AppConstants::RESOURCE_FAULTJOURNALENTRY};
    // Counts how often the resources of a project were read, leaving other requests aside: 0 while
    // a command is unanswered, 1 once the project is available.
    const auto timesRead = [&](const QStringList& sent, qsizetype times) {
        for (const QString& resource : reads)
            EXPECT_EQ(sent.count(resource), times) << resource.toStdString() << " in " << sent.join(", ").toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.serverState(5, QStringLiteral("Show"));
        // The offer is answered for all rows alike, because the restore rows need an open offer
        // and the others must work with one too.
        for (const auto& r : s.requests())
            if (describe(r) == AppConstants::RESOURCE_RECOVERY + QStringLiteral(" /offer"))
                offerRecovery(s, r, nullptr);
        ASSERT_TRUE(testsupport::processUntil([&] { return s.app->recoveryOffered(); }));
        const QUuid old = QUuid::createUuid();
        // Puts an amplifier of the old show in slot 2, as a mark by which the test sees when the
        // old project is cleared.
        s.changed(AppConstants::RESOURCE_AMPLIFIER, old, amplifier(old, 2, QStringLiteral("SN-2")));
        ASSERT_EQ(s.slot(2)->amplifierId(), old);

        c.ask(s.dispatcher);
        const auto command = s.peer.next();
        ASSERT_TRUE(command);
        EXPECT_EQ(describe(*command), c.request);
        if (c.givesUp)
            s.removed(AppConstants::RESOURCE_APPLICATION, Scenario::fixedApplicationId());
        // The late state of the old show, with its unsaved mark. It reads like a loaded project,
        // but while the command is unanswered it must not count as one.
        s.serverState(6, QStringLiteral("Show"), Scenario::fixedApplicationId(), true);
        EXPECT_EQ(s.app->serverApplicationState(), ServerApplicationStatus::UNLOADED);
        // Even the new project's own state waits for the answer, since the client cannot tell it
        // from a late one.
        s.serverState(6, QStringLiteral("New"));
        timesRead(s.requestTexts(), 0);
        // The old rack stays as it is behind the blocked window until the new project takes over.
        EXPECT_EQ(s.slot(2)->amplifierId(), old);
        EXPECT_TRUE(s.app->blockInteraction());

        s.peer.respond(*command, c.status, 0, {});
        ASSERT_TRUE(waitForBlock(s, false));
        // A failed command does not say which project is open, so the state stays unloaded and is
        // asked for again by its id.
        if (c.status != 200) {
            EXPECT_EQ(s.app->serverApplicationState(), ServerApplicationStatus::UNLOADED);
            const auto reread = s.peer.next();
            ASSERT_TRUE(reread);
            EXPECT_EQ(describe(*reread), AppConstants::RESOURCE_APPLICATION + QLatin1Char(' ')
                                             + Scenario::fixedApplicationId().toString(QUuid::WithoutBraces));
            auto state = quibel::server::fbs::ApplicationStateQBean::create();
            state->setId(Scenario::fixedApplicationId());
            state->setState(6);
            state->setProjectName(QStringLiteral("New"));
            // The project becomes available through the answer to this read; no further event is
            // needed.
            s.peer.respond(*reread, 200, 1, state->toByteArray());
            ASSERT_TRUE(testsupport::processUntil(
                [&] { return s.app->serverApplicationState() == ServerApplicationStatus::LOADED; }));
        }
        // Once in each row, though the new project's state came before the answer and a failed
        // command reads the state again.
        timesRead(s.requestTexts(), 1);
        EXPECT_EQ(s.app->serverApplicationState(), ServerApplicationStatus::LOADED);
        EXPECT_EQ(s.app->projectTitle(), QStringLiteral("New"));
        // The unsaved mark of the late state belonged to the old show and must not pass to the new
        // one.
        EXPECT_FALSE(s.app->projectDirtyFlag());
        // The old show's amplifier is gone from the rack, while the slot keeps its number.
        EXPECT_EQ(s.slot(2)->state(), AmplifierRackSlotState::EMPTY);
        EXPECT_TRUE(s.slot(2)->amplifierId().isNull());
        EXPECT_EQ(s.slot(2)->index(), 2);
        // Its own later states start nothing again.
        s.serverState(5, QStringLiteral("New"));
        // State 5 merely says that the same project is now online, so its entities are not read a
        // second time.
        timesRead(s.requestTexts(), 0);
    }
}
