/*
 * Drives a RootModule with one recording child through its state changes, project loads and saves,
 * and going online and offline. A Server joins the two and keeps two records: the child's journal
 * of hooks and the list of states the root reached. startUp() walks to OPERATING_OFFLINE and
 * empties both, so a test that calls it first compares just what its own events caused. The
 * child's outcomes make a chosen hook report False, and its onCall lets a test act or look inside
 * a hook. Archives are built and read back with Poco inside a TempDir.
 */
#include "RecordingModule.h"

#include <quibelserver-module/RootModule.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/ArchiveFixtures.h>
#include <quibelserver-common/IHostInterface.h>
#include <quibelserver-common/Uuid.h>

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

using namespace quibel::server;
using namespace quibel::server::test;
namespace fs = boost::filesystem;
using State = Module::State;

namespace {

// The version cases below lie around this value, and the literal 1, 0, 1 in the saved
// schemaVersion and "1.0.1" in the refusal text repeat it; change them together.
const Module::Version rootVersion{1, 0, 1};
// Upper case on purpose or not, the folder names the tests expect for this id are lower case, so
// compare paths with the lower-case form.
const char* const childIdText = "39D94A34-246A-4F4A-A9EC-997CA69E0E96";

// A directory of its own for one test, deleted with everything in it at the end of the scope. The
// tests declare it before their Server, so the server is destroyed first and the files go last.
class TempDir {
public:
    // unique_path replaces each % with a random hex digit, so tests running side by side get
    // different directories.
    TempDir() : m_path(fs::temp_directory_path() / fs::unique_path("module-test-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(m_path);
    }
    ~TempDir()
    {
        // The overload with an error code does not throw when a file cannot be removed; an
        // exception leaving a destructor would end the whole test program.
        boost::system::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // An empty name gives the directory itself, which one test uses as a path that exists but is
    // no file.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// A project archive as an application of that version would have written it.
void writeArchive(const std::string& path, const std::map<std::string, std::string>& entries)
{
    std::ofstream out(path, std::ios::binary);
    // The true says that the output can seek, so Poco may go back and fill in an entry's sizes
    // after writing its data.
    Poco::Zip::Compress compress(out, true);
    for (const auto& [name, text] : entries) {
        std::istringstream in(text);
        // PATH_UNIX makes "/" the separator on every platform, so names with folders mean the same
        // everywhere.
        compress.addFile(in, Poco::DateTime(), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    // Writes the central directory, the index that readers start from. The stream itself is
    // flushed and closed on return, so callers can open the file at once.
    compress.close();
}

std::string versionDocument(int major, int minor, int patch)
{
    // nlohmann turns a braced list into an object when each element is a pair starting with a
    // string, and into an array otherwise. So 1, 0, 0 gives
    // {"schema":"unknown","schemaVersion":[1,0,0]}.
    return nlohmann::json{{"schema", "unknown"}, {"schemaVersion", {major, minor, patch}}}.dump();
}

// Unpacks the files of an archive into a map from entry name to content, so two archives can be
// compared with ==. Dates and compression play no part in that comparison.
std::map<std::string, std::string> readArchive(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Poco::Zip::ZipArchive archive(in);
    std::map<std::string, std::string> entries;
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        if (it->second.isDirectory())
            continue;
        // Each entry is read through the same file stream that the index came from, so the stream
        // has to stay open and the entries are taken one after the other.
        Poco::Zip::ZipInputStream zipIn(in, it->second);
        entries[it->first] = std::string(std::istreambuf_iterator<char>(zipIn), {});
    }
    return entries;
}

// The order of the members matters: the child's initializer uses journal, so journal comes first,
// and connection comes after path because its slot writes to path.
struct Server {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<RootModule> root = std::make_shared<RootModule>(rootVersion);
    std::shared_ptr<RecordingModule> child =
        std::make_shared<RecordingModule>("child", journal, UuidFromS(childIdText));
    std::vector<State> path; // the root's state after each change
    // Disconnects when destroyed. Being the last member it goes first, so no state change can
    // reach path after path is gone.
    boost::signals2::scoped_connection connection;

    Server()
    {
        root->addStatemachine(child);
        // The signal's slot takes no argument here and asks the root for its state, so path holds
        // the state in force at the moment of the signal.
        connection = root->onStateChange([this] { path.push_back(root->getCurrentState()); });
    }
    // Takes the tree apart while the journal, the path and the connection are all still alive,
    // since members are destroyed after this body.
    ~Server() { root->clear(); }

    // Has to return void because ASSERT macros return from the function they stand in. A failed
    // one therefore leaves startUp() but does not stop the test that called it.
    void startUp()
    {
        for (const State s : {Module::READY, Module::CREATE, Module::INITIALIZE,
                              Module::REGISTER_PLUGIN_INTERFACES, Module::REGISTER_PLUGINS})
            ASSERT_TRUE(root->eventStatechange(s));
        // An empty path opens a new project. This one event passes through PROJECT_LOAD and ends
        // in OPERATING_OFFLINE.
        ASSERT_TRUE(root->eventLoadProject(""));
        ASSERT_EQ(root->getCurrentState(), Module::OPERATING_OFFLINE);
        path.clear();
        journal->entries.clear();
    }
};

} // namespace

TEST(RootModule, NewRootReportsItsIdentityAndAnEmptyRegistry)
{
    auto root = std::make_shared<RootModule>(rootVersion);
    EXPECT_EQ(root->version(), rootVersion);
    EXPECT_EQ(UuidToS(root->moduleId()), "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
    EXPECT_TRUE(root->isGoingOnlineModeReading());
    EXPECT_EQ(root->projectSavePath(), "");
    ASSERT_TRUE(root->globals());
    EXPECT_EQ(root->globals()->size(), 0u);
    // The lock is a temporary, so it is given back as soon as it has been checked.
    EXPECT_TRUE(root->getLock());
}

// The counterpart of the empty registry of a new root: the interface is there once the root has
// reached READY.
TEST(RootModule, LeavingOffRegistersAHostInterface)
{
    auto root = std::make_shared<RootModule>(rootVersion);
    ASSERT_TRUE(root->eventStatechange(Module::READY));
    EXPECT_TRUE(root->globals()->get<IHostInterface>());
}

// Checks the same questions in three situations: alone, the child answers with defaults (version
// 0.0.0, no globals, no lock); under a root it gives the root's answers; after clear() it has no
// globals again.
TEST(RootModule, ChildAsksItsRootAndWithoutOneAnswersForItself)
{
    auto journal = std::make_shared<Journal>();
    auto child = std::make_shared<RecordingModule>("child", journal);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(child->version(), (Module::Version{0, 0, 0}));
    EXPECT_FALSE(child->globals());
    EXPECT_FALSE(child->getLock());
    EXPECT_TRUE(child->isGoingOnlineModeReading());

    auto root = std::make_shared<RootModule>(rootVersion);
    root->addStatemachine(child);
    EXPECT_EQ(child->version(), rootVersion);
    EXPECT_EQ(child->globals(), root->globals());
    EXPECT_TRUE(child->getLock());
    root->clear();
    EXPECT_FALSE(child->globals());
}

TEST(RootModule, WalksFromOffToOperationAndDownToShutdownInHookOrder)
{
    Server server;
    // The first entry is the starting state, not a step. The 13 states make 12 changes, each named
    // by its state and by the stem used in the hook names.
    const std::vector<std::pair<State, std::string>> walk = {
        {Module::OFF, "Off"},
        {Module::READY, "Ready"},
        {Module::CREATE, "Create"},
        {Module::INITIALIZE, "Initialize"},
        {Module::REGISTER_PLUGIN_INTERFACES, "RegisterPluginInterfaces"},
        {Module::REGISTER_PLUGINS, "RegisterPlugins"},
        {Module::PROJECT_LOAD, "ProjectLoad"},
        {Module::OPERATING_OFFLINE, "OperatingOffline"},
        {Module::DEREGISTER_PLUGINS, "DeregisterPlugins"},
        {Module::DEREGISTER_PLUGIN_INTERFACES, "DeregisterPluginInterfaces"},
        {Module::UNINITIALIZE, "Uninitialize"},
        {Module::UNCREATE, "Uncreate"},
        {Module::SHUTDOWN, "Shutdown"},
    };
    std::vector<std::string> expectedHooks;
    std::vector<State> expectedPath;
    // Each change gives three journal entries: leave the old state, enter the new one, then the
    // plain notification. For i = 1 these are doLeaveOff, doEnterReady and doReady, and READY goes
    // into the path.
    for (std::size_t i = 1; i < walk.size(); ++i) {
        expectedHooks.push_back("child:doLeave" + walk[i - 1].second);
        expectedHooks.push_back("child:doEnter" + walk[i].second);
        expectedHooks.push_back("child:do" + walk[i].second);
        expectedPath.push_back(walk[i].first);
    }

    for (std::size_t i = 1; i < walk.size(); ++i) {
        if (walk[i].first == Module::PROJECT_LOAD) {
            ASSERT_TRUE(server.root->eventLoadProject("")); // PROJECT_LOAD, OPERATING_OFFLINE
            // The load has covered two entries of the walk. With i at PROJECT_LOAD, this moves it
            // to OPERATING_OFFLINE and the loop's own increment to DEREGISTER_PLUGINS.
            ++i;
            continue;
        }
        ASSERT_TRUE(server.root->eventStatechange(walk[i].first)) << walk[i].second;
    }

    // The child also journals the general callbacks around each change. They are dropped here;
    // rfind with position 0 tests for a prefix.
    std::vector<std::string> hooks;
    for (const auto& entry : server.journal->entries)
        if (entry.rfind("child:callback", 0) != 0)
            hooks.push_back(entry);
    EXPECT_EQ(hooks, expectedHooks);
    EXPECT_EQ(server.path, expectedPath);
    // SHUTDOWN is the end of the walk: the way back to OFF is refused.
    EXPECT_FALSE(server.root->eventStatechange(Module::OFF));
}

TEST(RootModule, ANewProjectCarriesTheRootVersion)
{
    Server server;
    server.startUp();
    const auto workingDirectory = server.root->getWorkingDirectory();
    ASSERT_TRUE(workingDirectory);
    EXPECT_EQ(workingDirectory->getVersion(), rootVersion);
    const auto childDirectory = server.child->getWorkingDirectory();
    ASSERT_TRUE(childDirectory);
    EXPECT_EQ(fs::path(childDirectory->path()).filename().string(),
              "39d94a34-246a-4f4a-a9ec-997ca69e0e96");
    // The child's folder lies directly in the root's working directory, which is how its content
    // gets a place of its own in the archive.
    EXPECT_EQ(fs::path(childDirectory->path()).parent_path(), fs::path(workingDirectory->path()));
}

TEST(RootModule, ASavedProjectReopensWithItsContentAndModuleFolders)
{
    TempDir temp;
    const std::string file = temp.file("show.vesk");
    {
        Server server;
        // Writes into the child's folder while the save is under way. The value is expected in the
        // archive, so the modules' save hooks have to run before the folder is packed.
        server.child->onCall = [](RecordingModule& m, const std::string& what) {
            if (what == "doEnterProjectSave")
                m.getWorkingDirectory()->set("greeting", "hello");
        };
        server.startUp();
        ASSERT_TRUE(server.root->eventSaveProject(file));
        EXPECT_EQ(server.root->projectSavePath(), file);
        EXPECT_EQ(server.path, (std::vector<State>{Module::PROJECT_SAVE, Module::OPERATING_OFFLINE}));
    }

    const auto entries = readArchive(file);
    ASSERT_EQ(entries.count("content.json"), 1u);
    EXPECT_EQ(nlohmann::json::parse(entries.at("content.json"))["schemaVersion"],
              nlohmann::json({1, 0, 1}));
    const std::string childContent = "39d94a34-246a-4f4a-a9ec-997ca69e0e96/content.json";
    ASSERT_EQ(entries.count(childContent), 1u);
    EXPECT_EQ(nlohmann::json::parse(entries.at(childContent))["greeting"], "hello");

    // The first server ended with its block, so the greeting can only come from the archive.
    // startUp() has already opened an empty project, which this load replaces.
    Server reopened;
    reopened.startUp();
    ASSERT_TRUE(reopened.root->eventLoadProject(file));
    EXPECT_EQ(reopened.child->getWorkingDirectory()->get("greeting"), "hello");
    EXPECT_EQ(reopened.root->getCurrentState(), Module::OPERATING_OFFLINE);
}

TEST(RootModule, FilesOfANewerVersionAreRefused)
{
    struct Case {
        Module::Version stored;
        bool accepted;
    };
    // Versions compare by major, then minor, then patch, and an equal one is accepted. So 0.9.9
    // passes although its 9s are larger, while 1.0.2 fails on the patch alone.
    const Case cases[] = {
        {{1, 0, 2}, false}, {{1, 1, 0}, false}, {{2, 0, 0}, false},
        {{1, 0, 1}, true},  {{1, 0, 0}, true},  {{0, 9, 9}, true},
    };
    TempDir temp;
    for (const Case& c : cases) {
        const auto [major, minor, patch] = c.stored;
        SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
        const std::string file = temp.file("project.vesk");
        writeArchive(file, {{"content.json", versionDocument(major, minor, patch)}});

        Server server;
        server.startUp();
        if (c.accepted) {
            EXPECT_TRUE(server.root->eventLoadProject(file));
            EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
            // Loading keeps the version found in the file: a 1.0.0 project stays 1.0.0 and is not
            // raised to the root's 1.0.1.
            EXPECT_EQ(server.root->getWorkingDirectory()->getVersion(), c.stored);
            continue;
        }
        // A version that is too new is reported by an exception as well as by loadRefusal(); the
        // missing and damaged files in the tests below just make the event return false.
        try {
            server.root->eventLoadProject(file);
            ADD_FAILURE() << "a newer file was loaded";
        } catch (const std::runtime_error& error) {
            // Said as the user is told it.
            const std::string reason = "made by a newer version of VESK (project format " + std::to_string(major) + "."
                                       + std::to_string(minor) + "." + std::to_string(patch)
                                       + "; this version reads up to 1.0.1)";
            EXPECT_EQ(error.what(), reason);
            EXPECT_EQ(server.root->loadRefusal(), reason);
        }
        // Refused before the open project was given up.
        EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);

        // The lock is free and a valid file loads from where the refusal left the tree.
        writeArchive(file, {{"content.json", versionDocument(1, 0, 0)}});
        // Runs on a second thread, because a recursive lock left held by this thread would not
        // stop a retry made here. launch::async is needed: a deferred task would not start, and
        // wait_for would not report ready.
        auto retry = std::async(std::launch::async, [&] { return server.root->eventLoadProject(file); });
        ASSERT_EQ(retry.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(retry.get());
        EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
    }
}

TEST(RootModule, APathThatIsNoProjectFileLoadsNothing)
{
    TempDir temp;
    // The second path is the temporary directory itself, so the two cases tell "does not exist"
    // from "exists but is not a file".
    for (const std::string& path : {temp.file("missing.vesk"), temp.file("")}) {
        SCOPED_TRACE(path);
        Server server;
        server.startUp();
        EXPECT_FALSE(server.root->eventLoadProject(path));
        EXPECT_EQ(server.root->loadRefusal(), path == temp.file("") ? "it is not a file" : "the file does not exist");
        EXPECT_TRUE(server.path.empty());
        EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
    }
}

// Refused from its index, before the open project is given up: never an empty project.
TEST(RootModule, ADamagedArchiveIsRefusedAndKeepsTheOpenProject)
{
    TempDir temp;
    const std::string file = temp.file("damaged.vesk");
    // Begins with the signature of a zip entry but has no index. The space after \x04 also ends
    // the escape, which would otherwise take in following hex digits. The temporary stream closes
    // at the end of the statement, so the file is complete before the load.
    std::ofstream(file, std::ios::binary) << "PK\x03\x04 this is not a zip archive";
    Server server;
    server.startUp();
    server.path.clear();
    EXPECT_FALSE(server.root->eventLoadProject(file));
    EXPECT_EQ(server.root->loadRefusal(), "damaged: the zip archive is cut short or its index is broken");
    EXPECT_TRUE(server.path.empty()) << "nothing was unloaded";
    EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
    // The next load starts without the last one's reason.
    EXPECT_TRUE(server.root->eventLoadProject(std::string()));
    // The reason belongs to the latest load: a successful one leaves it empty.
    EXPECT_EQ(server.root->loadRefusal(), "");
}

TEST(RootModule, AnArchiveThatUnpacksPastTheLimitKeepsTheOpenProject)
{
    TempDir temp;
    const std::string open = temp.file("open.vesk");
    const std::string bomb = temp.file("bomb.vesk");
    std::ofstream(bomb, std::ios::binary) << archivefixture::oversizedEntry();
    Server server;
    // The greeting marks the open project, so finding it after the refused load shows that the
    // child's folder was neither replaced nor emptied.
    server.child->onCall = [](RecordingModule& m, const std::string& what) {
        if (what == "doEnterProjectSave")
            m.getWorkingDirectory()->set("greeting", "hello");
    };
    server.startUp();
    ASSERT_TRUE(server.root->eventSaveProject(open));
    // The save has just added PROJECT_SAVE and OPERATING_OFFLINE to the path; without this the
    // check for an empty path would fail.
    server.path.clear();

    EXPECT_FALSE(server.root->eventLoadProject(bomb));
    EXPECT_EQ(server.root->loadRefusal(), "too large: the archive unpacks to more than 512 MiB");
    EXPECT_TRUE(server.path.empty()) << "nothing was unloaded";
    EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
    EXPECT_EQ(server.child->getWorkingDirectory()->get("greeting"), "hello");
    // Nothing half unpacked may be left in the open project's folder either.
    EXPECT_FALSE(fs::exists(fs::path(server.root->getWorkingDirectory()->path()) / "entities.json"));
}

TEST(RootModule, LoadingWhileOnlineGoesOfflineAndUnloadsFirst)
{
    TempDir temp;
    const std::string file = temp.file("project.vesk");
    writeArchive(file, {{"content.json", versionDocument(1, 0, 0)}});
    Server server;
    server.startUp();
    ASSERT_TRUE(server.root->eventGoingOnline(true));
    server.path.clear();

    EXPECT_TRUE(server.root->eventLoadProject(file));
    // The first two states are the ordinary way offline. Only then is the old project unloaded and
    // the new one loaded, and the root stays offline afterwards although it was online before.
    EXPECT_EQ(server.path, (std::vector<State>{Module::OPERATING_GOING_OFFLINE, Module::OPERATING_OFFLINE,
                                               Module::PROJECT_UNLOAD, Module::PROJECT_LOAD,
                                               Module::OPERATING_OFFLINE}));
}

TEST(RootModule, SavingReturnsToTheStateBeforeAndAnEmptyPathWritesNothing)
{
    TempDir temp;
    struct Case {
        bool online;
        bool withPath;
    };
    // The order counts: both online cases use online.vesk in the same directory, so the one that
    // must not write a file has to come before the one that does.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.online ? "online" : "offline") + (c.withPath ? " with path" : ""));
        const std::string file = temp.file(c.online ? "online.vesk" : "offline.vesk");
        Server server;
        server.startUp();
        if (c.online) {
            ASSERT_TRUE(server.root->eventGoingOnline(true));
        }
        const State before = server.root->getCurrentState();
        server.path.clear();

        EXPECT_TRUE(server.root->eventSaveProject(c.withPath ? file : ""));
        // A save made while online goes straight back to OPERATING_ONLINE, without passing the
        // going-online or going-offline states again.
        EXPECT_EQ(server.path, (std::vector<State>{Module::PROJECT_SAVE, before}));
        EXPECT_EQ(fs::exists(file), c.withPath);
    }
}

TEST(RootModule, AFailedSaveWritesNoArchiveAndGoesBack)
{
    TempDir temp;
    struct Case {
        std::string name;
        std::string target;
        const char* failingHook; // of the child, or none
    };
    // The three cases fail at different points: as the child enters PROJECT_SAVE, as it leaves the
    // state before, and with willing modules when the target cannot be created.
    const std::vector<Case> cases = {
        {"a module cannot save", temp.file("refused.vesk"), "doEnterProjectSave"},
        {"a module cannot save its leaving", temp.file("late.vesk"), "doLeaveOperatingOffline"},
        {"the folder does not exist", temp.file("no/such/folder/x.vesk"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        server.startUp();
        if (c.failingHook)
            server.child->outcomes[c.failingHook] = Outcome::False;

        EXPECT_FALSE(server.root->eventSaveProject(c.target));
        EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
        // The save path takes the requested target even though the save failed.
        EXPECT_EQ(server.root->projectSavePath(), c.target);
        EXPECT_FALSE(fs::exists(c.target));
    }
}

TEST(RootModule, AFailedSaveLeavesThePreviousArchiveAlone)
{
    TempDir temp;
    const std::string file = temp.file("kept.vesk");
    // The marker entry is something a fresh save would not write, so an archive that was replaced
    // would differ from the copy read before.
    writeArchive(file, {{"content.json", versionDocument(1, 0, 0)}, {"marker.txt", "old"}});
    const auto before = readArchive(file);

    Server server;
    server.startUp();
    server.child->outcomes["doEnterProjectSave"] = Outcome::False;
    EXPECT_FALSE(server.root->eventSaveProject(file));
    EXPECT_EQ(readArchive(file), before);
}

TEST(RootModule, GoingOnlineSetsTheReadingModeForTheWholeChange)
{
    Server server;
    std::vector<bool> seenByHooks;
    server.child->onCall = [&](RecordingModule& m, const std::string& what) {
        // These two hooks stand at the beginning and the end of the change, so equal values show
        // that the mode was set before the first and held to the last.
        if (what == "doEnterOperatingGoingOnline" || what == "doOperatingOnline")
            seenByHooks.push_back(m.isGoingOnlineModeReading());
    };
    server.startUp();

    EXPECT_TRUE(server.root->eventGoingOnline(false));
    EXPECT_EQ(seenByHooks, (std::vector<bool>{false, false}));
    EXPECT_EQ(server.path, (std::vector<State>{Module::OPERATING_GOING_ONLINE, Module::OPERATING_ONLINE}));
    ASSERT_TRUE(server.root->eventGoingOffline());
    // Going offline does not reset the mode; it stays false until the next eventGoingOnline() sets
    // it.
    EXPECT_FALSE(server.child->isGoingOnlineModeReading());

    seenByHooks.clear();
    EXPECT_TRUE(server.root->eventGoingOnline(true));
    EXPECT_EQ(seenByHooks, (std::vector<bool>{true, true}));
}

TEST(RootModule, GoingOfflineWhenOfflineChangesNothing)
{
    Server server;
    server.startUp();
    EXPECT_FALSE(server.root->eventGoingOffline());
    EXPECT_TRUE(server.path.empty());
    EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
}

TEST(RootModule, AFalseHookWhileGoingOfflineStillEndsOffline)
{
    struct Case {
        const char* failingHook;
        std::vector<State> path;
    };
    // Whichever hook reports False, the path is the same. The failure shows in the return value
    // alone and does not keep the root online.
    const Case cases[] = {
        {"doEnterOperatingGoingOffline", {Module::OPERATING_GOING_OFFLINE, Module::OPERATING_OFFLINE}},
        {"doLeaveOperatingOnline", {Module::OPERATING_GOING_OFFLINE, Module::OPERATING_OFFLINE}},
        {"doEnterOperatingOffline", {Module::OPERATING_GOING_OFFLINE, Module::OPERATING_OFFLINE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingHook);
        Server server;
        server.startUp();
        ASSERT_TRUE(server.root->eventGoingOnline(true));
        server.path.clear();
        // Set after startUp(), whose own load also enters OPERATING_OFFLINE and would meet the
        // False of the third case.
        server.child->outcomes[c.failingHook] = Outcome::False;

        EXPECT_FALSE(server.root->eventGoingOffline());
        EXPECT_EQ(server.path, c.path);
        EXPECT_EQ(server.root->getCurrentState(), Module::OPERATING_OFFLINE);
    }
}

TEST(RootModule, ALoadThatFailsInAHookStopsThereAndALaterLoadRecovers)
{
    TempDir temp;
    const std::string file = temp.file("project.vesk");
    writeArchive(file, {{"content.json", versionDocument(1, 0, 1)}});
    Server server;
    server.startUp();
    server.child->outcomes["doEnterProjectLoad"] = Outcome::False;
    EXPECT_FALSE(server.root->eventLoadProject(file));
    // The file is acceptable, so the load gets past its checks and fails in the hook. Unlike a
    // refused file, this leaves the root in PROJECT_LOAD and not in OPERATING_OFFLINE.
    EXPECT_EQ(server.root->getCurrentState(), Module::PROJECT_LOAD);

    // A hook with no entry reports True, so clearing the map lets the child take part again.
    server.child->outcomes.clear();
    server.path.clear();
    EXPECT_TRUE(server.root->eventLoadProject(file));
    // From PROJECT_LOAD the root first steps on to OPERATING_OFFLINE, and from there the load
    // unloads and loads as usual.
    EXPECT_EQ(server.path, (std::vector<State>{Module::OPERATING_OFFLINE, Module::PROJECT_UNLOAD,
                                               Module::PROJECT_LOAD, Module::OPERATING_OFFLINE}));
}
