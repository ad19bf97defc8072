// Black-box tests of the built vesk program: banner, log file, Hux endpoint, SIGTERM, crash dump.

#include "LogFiles.h"
#include "VeskProcess.h"

#include "TestPeer.h"

#include <pelko-server/fbs/Pelko_generated.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-common/HostInterface.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <zmq.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <ctime>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

namespace {

using vesk::testing::Vesk;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p.string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string today()
{
    const std::time_t t = std::time(nullptr);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
    return buf;
}

// Waits until the file exists and holds the text.
bool waitForText(const fs::path& file, const std::string& text, std::chrono::seconds timeout = 60s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file) && readFile(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

const char* const kBanner = " _    _ _______ _______ _     _ \n"
                            "  \\  /  |______ |______ |____/  \n"
                            "   \\/   |______ ______| |    \\_ \n"
                            "                                \n";

struct VeskTest : ::testing::Test {
    fs::path home;
    fs::path appData;
    void SetUp() override
    {
        home = fs::temp_directory_path() / fs::unique_path("vesk-test-%%%%-%%%%");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::owner_all);
        appData = home / "data" / "Helvanor" / "Helvanor VESK";
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path logFile(int counter) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "log_%s_%05d_1_0_2_62.log", today().c_str(), counter);
        return appData / "log" / name;
    }
};

std::string versionQuery(const std::string& endpoint)
{
    zmq::context_t context;
    zmq::socket_t dealer(context, zmq::socket_type::dealer);
    dealer.set(zmq::sockopt::linger, 0);
    dealer.set(zmq::sockopt::rcvtimeo, 10000);
    dealer.connect(endpoint);
    const unsigned char version = 2, control = 4, kind = 2;
    dealer.send(zmq::const_buffer(&version, 1), zmq::send_flags::sndmore);
    dealer.send(zmq::const_buffer(&control, 1), zmq::send_flags::sndmore);
    dealer.send(zmq::const_buffer(&kind, 1), zmq::send_flags::sndmore);
    dealer.send(zmq::const_buffer("", 0), zmq::send_flags::none);
    for (int messages = 0; messages < 100; ++messages) {
        std::vector<zmq::message_t> frames;
        do {
            zmq::message_t frame;
            if (!dealer.recv(frame))
                return "time-out";
            frames.push_back(std::move(frame));
        } while (frames.back().more());
        if (frames.size() == 4 && frames[1].to_string() == std::string(1, '\x04'))
            return frames[3].to_string();
    }
    return "no answer";
}

} // namespace

TEST_F(VeskTest, StartsServesAndStopsOnSigterm)
{
    std::string endpoint;
    {
        Vesk vesk(home);
        ASSERT_TRUE(vesk.readUntil([](const std::string& s) { return s.size() >= std::strlen(kBanner); }));
        EXPECT_EQ(vesk.out().substr(0, std::strlen(kBanner)), kBanner);

        ASSERT_TRUE(waitForText(logFile(0), "Application running")) << "no log " << logFile(0);
        ASSERT_TRUE(waitForText(logFile(0), "Hux server endpoint "));
        EXPECT_TRUE(fs::is_directory(appData / "dumps" / "1_0_2_62"));
        std::smatch match;
        const std::string log = readFile(logFile(0));
        ASSERT_TRUE(std::regex_search(log, match, std::regex("Hux server endpoint (tcp://localhost:[0-9]+)")));
        endpoint = match[1].str();
        EXPECT_EQ(versionQuery(endpoint), "HUXServer v0.1");

        vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string& out = vesk.out();
        const std::string last = "Exit with RESULTCODE 0\n";
        ASSERT_GE(out.size(), last.size());
        EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
        // A normal start is quiet: no warning of the DNS-SD compatibility layer.
        EXPECT_EQ(out.find("*** WARNING ***"), std::string::npos) << out;
        const std::string err = readFile(home / "stderr.txt");
        EXPECT_EQ(err.find("*** WARNING ***"), std::string::npos) << err;
    }

    const std::string log = readFile(logFile(0));
    EXPECT_NE(log.find("Application teardown"), std::string::npos);
    EXPECT_LT(log.find("Application running"), log.find("Application teardown"));
    const std::regex line(R"(\d+;\d{4}-\d\d-\d\d \d\d:\d\d:\d\d;0x[0-9a-f]+;0x[0-9a-f]+;(TRACE|DEBUG|INFO|WARNING|ERROR|FATAL);vesk;.*)");
    std::istringstream lines(log);
    int count = 0;
    for (std::string l; std::getline(lines, l); ++count)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_GT(count, 3);

    // A second run writes the next counter and leaves the first file alone.
    {
        Vesk again(home);
        ASSERT_TRUE(waitForText(logFile(1), "Application running"));
        again.signal(SIGINT);
        const int status = again.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(readFile(logFile(0)), log);
}

TEST_F(VeskTest, CrashLeavesOneDump)
{
    Vesk vesk(home);
    ASSERT_TRUE(waitForText(logFile(0), "Application running"));
    vesk.signal(SIGSEGV);
    const int status = vesk.wait();
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    int dumps = 0;
    for (const auto& entry : fs::directory_iterator(appData / "dumps" / "1_0_2_62")) {
        if (entry.path().extension() == ".dmp") {
            ++dumps;
            EXPECT_GT(fs::file_size(entry.path()), 0u);
        }
    }
    EXPECT_EQ(dumps, 1);
}

TEST_F(VeskTest, FatalMessageReachesTheLogBeforeTheAbort)
{
    // Qt ends the start-up with a fatal message when no platform plugin can be loaded; its
    // plugin search logs a burst of records just before, so the sink is behind when it comes.
    Vesk vesk(home, {"QT_QPA_PLATFORM=no-such-platform", "QT_DEBUG_PLUGINS=1"});
    const int status = vesk.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string log = readFile(logFile(0));
    // The last record (Qt's text goes on over further lines).
    std::istringstream lines(log);
    std::string last;
    for (std::string l; std::getline(lines, l);) {
        if (std::regex_search(l, std::regex(R"(^\d+;)")))
            last = l;
    }
    EXPECT_NE(last.find(";FATAL;vesk;"), std::string::npos) << log;
    EXPECT_NE(last.find("no Qt platform plugin could be initialized"), std::string::npos) << log;
}

// vesk --simulated-amplifier starts the simulator beside it on a pty of its own folder, the serial
// discovery finds that port, and both the simulator and its folder go with vesk. Each further
// --simulated-amplifier=OPTIONS is one more, with a serial number of its own and the simulator's
// options, quoted as in a shell. Without the option no such folder is made.
TEST_F(VeskTest, SimulatedAmplifiersComeAndGoWithVesk)
{
    const fs::path tmp = home / "tmp";
    fs::create_directories(tmp);
    const auto simulatorFolders = [&] {
        int n = 0;
        for (fs::directory_iterator it(tmp), end; it != end; ++it)
            n += it->path().filename().string().rfind("vesk-simulator-", 0) == 0;
        return n;
    };
    const auto discovered = [&](const std::string& port) {
        return !vesk::testing::logLinesWhere(appData / "log", [&](const std::string& line) {
                    return line.find("adding pelko device " + port) != std::string::npos;
                }).empty();
    };
    {
        Vesk vesk(home, {"TMPDIR=" + tmp.string()},
                  {"--simulated-amplifier", "--simulated-amplifier=--device 'Bench Amp' --test-level -20 --clip A on"});
        std::vector<std::string> ports;
        ASSERT_TRUE(vesk.readUntil([&](const std::string& s) {
            const std::regex said("Simulated amplifier on (\\S+/vesk-simulator-[\\w-]+/amplifier(-2)?)\\.\n");
            ports.clear();
            for (std::sregex_iterator it(s.begin(), s.end(), said), end; it != end; ++it)
                ports.push_back((*it)[1]);
            return ports.size() == 2 && s.find("Its faults on command: ") != std::string::npos;
        })) << vesk.out();
        EXPECT_EQ(ports[0].rfind(tmp.string(), 0), 0u) << ports[0];
        EXPECT_EQ(fs::status(fs::path(ports[0]).parent_path()).permissions(), fs::owner_all) << "a folder for its user";
        EXPECT_EQ(ports[1], ports[0] + "-2");
        EXPECT_NE(vesk.out().find("--send " + ports[0] + ".control 'protect on'"), std::string::npos) << vesk.out();
        // Both found: the second has a serial number of its own.
        bool found = false;
        for (int i = 0; i < 600 && !found; ++i) {
            found = discovered(ports[0]) && discovered(ports[1]);
            if (!found)
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(found) << "the serial discovery did not find " << ports[0] << " and " << ports[1];
        for (const std::string& port : ports)
            EXPECT_EQ(fs::symlink_status(port + ".control").type(), fs::socket_file) << port;
        EXPECT_EQ(simulatorFolders(), 1);
        vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (const std::string& port : ports)
            EXPECT_FALSE(fs::exists(fs::symlink_status(port)));
    }
    EXPECT_EQ(simulatorFolders(), 0);
    {
        Vesk vesk(home, {"TMPDIR=" + tmp.string()});
        // Its server runs (the second endpoint line, after the first run's): a simulator would
        // have been started before it.
        bool serving = false;
        for (int i = 0; i < 600 && !serving; ++i) {
            const std::string lines = vesk::testing::logLinesWhere(appData / "log", [](const std::string& line) {
                return line.find("Hux server endpoint") != std::string::npos;
            });
            serving = std::count(lines.begin(), lines.end(), '\n') >= 2;
            if (!serving)
                std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(serving);
        EXPECT_EQ(simulatorFolders(), 0);
        vesk.signal(SIGTERM);
        vesk.wait();
    }
}

// Options the simulator refuses end vesk with the simulator's reason; options vesk cannot split,
// or that name the link vesk chooses, end it before it starts anything.
TEST_F(VeskTest, SimulatorOptionsThatDoNotFitAreRefusedWithTheReason)
{
    const fs::path tmp = home / "tmp";
    fs::create_directories(tmp);
    struct Case {
        std::string option;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"--simulated-amplifier=--clip C on", 1, "bad argument: --clip: not a channel (A or B): C"},
        {"--simulated-amplifier=--device 'Bench Amp", 2, "--simulated-amplifier: a quote is not closed"},
        {"--simulated-amplifier=--link /tmp/x", 2, "--simulated-amplifier: --link: vesk chooses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Vesk vesk(home, {"TMPDIR=" + tmp.string()}, {c.option});
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string errors = readFile(home / "stderr.txt");
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        EXPECT_TRUE(fs::is_empty(tmp)) << "a folder was left";
    }
}

// The folder of a vesk that was killed is removed at the next start; folders that a running vesk
// holds, or where a simulator still serves, stay.
TEST_F(VeskTest, SimulatorFoldersOfKilledRunsAreRemovedAtTheNextStart)
{
    const fs::path tmp = home / "tmp";
    fs::create_directories(tmp);
    // One of a vesk killed with its simulator (the link leads nowhere), one a running vesk holds,
    // one where a simulator serves.
    const fs::path dead = tmp / "vesk-simulator-Ab12Cd";
    const fs::path held = tmp / "vesk-simulator-0a1b-2c3d-4e5f-6a7b";
    const fs::path serving = tmp / "vesk-simulator-Xy34Zw";
    for (const fs::path& folder : {dead, held, serving}) {
        fs::create_directories(folder);
        std::ofstream((folder / "simulator.log").string()) << "serving\n";
    }
    fs::create_symlink("/dev/pts/no-such-terminal", dead / "amplifier");
    fs::create_symlink("/dev/null", serving / "amplifier");
    const int hold = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(hold, 0);
    ASSERT_EQ(::flock(hold, LOCK_EX | LOCK_NB), 0);

    const auto started = [&](Vesk& vesk) {
        return vesk.readUntil([](const std::string& s) { return s.find("Simulated amplifier on ") != std::string::npos; });
    };
    fs::path killedRun;
    {
        Vesk vesk(home, {"TMPDIR=" + tmp.string()}, {"--simulated-amplifier"});
        ASSERT_TRUE(started(vesk)) << vesk.out();
        EXPECT_FALSE(fs::exists(dead));
        EXPECT_TRUE(fs::exists(held / "simulator.log"));
        EXPECT_TRUE(fs::exists(serving / "simulator.log"));
        const std::regex said("Simulated amplifier on (\\S+)/amplifier\\.\n");
        std::smatch m;
        const std::string out = vesk.out();
        ASSERT_TRUE(std::regex_search(out, m, said)) << out;
        killedRun = m[1].str();
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    // The simulator ends with its vesk; its folder stays behind.
    const fs::path link = killedRun / "amplifier";
    for (int i = 0; i < 200 && fs::is_symlink(fs::symlink_status(link)); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link))) << "the simulator outlived its vesk";
    ASSERT_TRUE(fs::is_directory(killedRun));

    {
        Vesk vesk(home, {"TMPDIR=" + tmp.string()});
        ASSERT_TRUE(waitForText(logFile(1), "Hux server endpoint ")) << vesk.out();
        EXPECT_FALSE(fs::exists(killedRun));
        EXPECT_TRUE(fs::exists(held / "simulator.log"));
        EXPECT_TRUE(fs::exists(serving / "simulator.log"));
        const std::string removed = vesk::testing::logLinesWhere(appData / "log", [&](const std::string& line) {
            return line.find("removed the leftover " + killedRun.string()) != std::string::npos;
        });
        EXPECT_FALSE(removed.empty());
        vesk.signal(SIGTERM);
        vesk.wait();
    }
    ::close(hold);
}

// Where no window can be made (Qt Quick's OpenGL scene graph on the offscreen platform), vesk
// says so and ends in order: no abort, no dump, the server torn down, the exit line last.
TEST_F(VeskTest, NoUsableDisplayEndsWithAMessageAndAResultCode)
{
    // With an X display the offscreen platform finds OpenGL through GLX: none here ("DISPLAY"
    // alone removes the variable).
    Vesk vesk(home, {"QT_QUICK_BACKEND=", "DISPLAY"});
    const int status = vesk.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = vesk.out();
    const std::string exitLine = "Exit with RESULTCODE 1\n";
    ASSERT_GE(out.size(), exitLine.size()) << out;
    EXPECT_EQ(out.substr(out.size() - exitLine.size()), exitLine) << out;
    EXPECT_NE(readFile(home / "stderr.txt").find("The window cannot be shown: "), std::string::npos)
        << readFile(home / "stderr.txt");
    const std::string log = readFile(logFile(0));
    EXPECT_NE(log.find("The window cannot be shown: "), std::string::npos) << log;
    EXPECT_NE(log.find("Application teardown"), std::string::npos) << log;
    for (const auto& entry : fs::directory_iterator(appData / "dumps" / "1_0_2_62"))
        ADD_FAILURE() << "dump left: " << entry.path();
}

// Unsaved work of a vesk that was killed: the next start offers it, restores it or discards it.
namespace {

using apptest::Bytes;
using apptest::Peer;
using apptest::Response;

constexpr int Get = 1;
constexpr int Put = 2;
const char* const kWorkflow = "pelko::server::Workflow";

struct RecoveryTest : VeskTest {
    // Waits for the start's endpoint in the log of that run.
    std::string endpointOf(int run)
    {
        EXPECT_TRUE(waitForText(logFile(run), "Application running")) << logFile(run);
        std::smatch match;
        const std::string log = readFile(logFile(run));
        return std::regex_search(log, match, std::regex("Hux server endpoint (tcp://localhost:[0-9]+)")) ? match[1].str()
                                                                                                       : "";
    }
    // The endpoint of the next run, counting runs from the first.
    std::string nextEndpoint() { return endpointOf(m_runs++); }
    // The runs counted so far: the number of the next one.
    int runs() const { return m_runs; }
    fs::path recovery() const { return appData / "recovery"; }
    // The recovery copies there are, by folder.
    std::vector<fs::path> copies() const
    {
        std::vector<fs::path> found;
        boost::system::error_code error;
        for (fs::directory_iterator it(recovery(), error), end; !error && it != end; it.increment(error))
            if (fs::exists(it->path() / "project.vesk"))
                found.push_back(it->path() / "project.vesk");
        return found;
    }
    bool waitForCopies(std::size_t count, std::chrono::seconds timeout = 60s) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (copies().size() != count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }
    // Every entry of an archive with its bytes.
    std::map<std::string, std::string> entries(const fs::path& archive)
    {
        const fs::path folder = home / fs::unique_path("unpacked-%%%%");
        fs::create_directories(folder);
        quibel::server::HostInterface().unzip(archive.string(), folder.string());
        std::map<std::string, std::string> found;
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
            if (fs::is_regular_file(it->path()))
                found[fs::relative(it->path(), folder).generic_string()] = readFile(it->path());
        fs::remove_all(folder);
        return found;
    }

private:
    int m_runs = 0;
};

Bytes finished(flatbuffers::FlatBufferBuilder& builder)
{
    return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

Bytes project(const std::string& path)
{
    flatbuffers::FlatBufferBuilder b;
    b.Finish(quibel::server::fbs::CreateProjectDirect(b, nullptr, path.c_str()));
    return finished(b);
}

// Places an amplifier of the first type the server offers into the slot.
int place(Peer& peer, int slot)
{
    const Response types = peer.respond(Get, "pelko::server::AmplifierType", "");
    const auto ids = apptest::listedIds(types.payload);
    if (types.status != 200 || ids.empty())
        return -1;
    flatbuffers::FlatBufferBuilder b;
    b.Finish(pelko::server::fbs::CreateWorkflowCreateAmplifierTypeInRackDirect(b, slot, ids.front().c_str()));
    return peer.respond(Put, kWorkflow, "/createAmplifierTypeInRack", finished(b)).status;
}

std::size_t amplifiers(Peer& peer)
{
    return apptest::listedIds(peer.respond(Get, "pelko::server::Amplifier", "").payload).size();
}

} // namespace

TEST_F(RecoveryTest, KilledRunsUnsavedWorkIsRestoredAsItWas)
{
    const fs::path stage = home / "stage.vesk";
    fs::path copy;
    std::string before;
    {
        Vesk vesk(home);
        Peer peer(endpointOf(0));
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
        // The save leaves nothing to recover.
        EXPECT_TRUE(copies().empty());
        before = readFile(stage);
        fs::copy_file(stage, home / "saved.vesk");
        ASSERT_EQ(place(peer, 4), 200);
        ASSERT_EQ(place(peer, 6), 200);
        ASSERT_TRUE(waitForCopies(1)) << "no recovery copy";
        // A copy is never written over the user's file.
        EXPECT_EQ(readFile(stage), before);
        copy = home / "killed.vesk";
        vesk.signal(SIGKILL);
        vesk.wait();
        fs::copy_file(copies().front(), copy);
    }
    Vesk again(home);
    Peer peer(endpointOf(1));
    const Response offer = peer.respond(Put, "recovery", "/offer");
    ASSERT_EQ(offer.status, 200);
    const auto* offered = flatbuffers::GetRoot<quibel::server::fbs::Recovery>(offer.payload.data());
    ASSERT_TRUE(offered->projectPath());
    EXPECT_EQ(offered->projectPath()->str(), stage.string());
    EXPECT_EQ(amplifiers(peer), 0u);
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    EXPECT_EQ(amplifiers(peer), 3u);
    // Offered once: answered, nothing is on offer any more.
    EXPECT_EQ(peer.respond(Put, "recovery", "/offer").status, 404);
    // Saved where the project was, the restored work is the killed run's, file by file.
    ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
    EXPECT_EQ(entries(stage), entries(copy));
    // ... and not the file saved before the changes.
    EXPECT_NE(entries(stage), entries(home / "saved.vesk"));
    EXPECT_TRUE(copies().empty());
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

TEST_F(RecoveryTest, DiscardRemovesTheCopyAndAnExitWithoutSavingKeepsNone)
{
    {
        Vesk vesk(home);
        Peer peer(endpointOf(0));
        ASSERT_EQ(place(peer, 2), 200);
        ASSERT_TRUE(waitForCopies(1));
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    {
        Vesk vesk(home);
        Peer peer(endpointOf(1));
        const Response offer = peer.respond(Put, "recovery", "/offer");
        ASSERT_EQ(offer.status, 200);
        const auto* offered = flatbuffers::GetRoot<quibel::server::fbs::Recovery>(offer.payload.data());
        // Never saved: no file of its own, the name it had.
        EXPECT_EQ(offered->projectPath()->str(), "");
        EXPECT_EQ(offered->projectName()->str(), "Untitled");
        ASSERT_EQ(peer.respond(Put, "recovery", "/discard").status, 200);
        EXPECT_TRUE(copies().empty());
        EXPECT_EQ(amplifiers(peer), 0u);
        // Unsaved work of this run that the user gives up (the exit question's "no"): nothing is kept.
        ASSERT_EQ(place(peer, 3), 200);
        ASSERT_TRUE(waitForCopies(1));
        ASSERT_EQ(peer.respond(Put, "recovery", "/giveUp").status, 200);
        EXPECT_TRUE(copies().empty());
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
    }
    EXPECT_TRUE(copies().empty());
    {
        // Saved work: nothing to keep either.
        Vesk vesk(home);
        Peer peer(endpointOf(2));
        EXPECT_EQ(peer.respond(Put, "recovery", "/offer").status, 404);
        ASSERT_EQ(place(peer, 3), 200);
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project((home / "saved.vesk").string())).status, 200);
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
    }
    EXPECT_TRUE(copies().empty());
}

// A logout, a shutdown or a closed terminal ends vesk by a signal: the unsaved work is copied
// once more, also when the last change came just before, and the next start offers it.
TEST_F(RecoveryTest, ASignalledExitKeepsTheUnsavedWork)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all(recovery());
        {
            Vesk vesk(home);
            Peer peer(nextEndpoint());
            ASSERT_EQ(place(peer, 1), 200);
            ASSERT_EQ(place(peer, 2), 200);
            // Well before the copy that follows a rest.
            vesk.signal(signal);
            const int status = vesk.wait();
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        ASSERT_EQ(copies().size(), 1u);
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        ASSERT_EQ(peer.respond(Put, "recovery", "/offer").status, 200);
        ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
        EXPECT_EQ(amplifiers(peer), 2u);
        vesk.signal(SIGKILL);
        vesk.wait();
    }
}

// Each file of the unpacked archive named `name`, as edit changes its text; false when there is none.
bool editEach(const fs::path& folder, const std::string& name, const std::function<void(std::string&)>& edit)
{
    bool found = false;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (it->path().filename() != name)
            continue;
        std::string text = readFile(it->path());
        edit(text);
        std::ofstream(it->path().string(), std::ios::trunc | std::ios::binary) << text;
        found = true;
    }
    return found;
}

// The archive again, as damage leaves its unpacked files.
void damage(const fs::path& archive, const fs::path& folder, const std::function<bool(const fs::path&)>& damageFiles)
{
    const quibel::server::HostInterface host;
    host.unzip(archive.string(), folder.string());
    ASSERT_TRUE(damageFiles(folder));
    fs::remove(archive);
    host.zip(folder.string(), archive.string());
}

// Every driver's audible.bin gone.
bool withoutAudiblePresets(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (it->path().filename() == "audible.bin")
            found.push_back(it->path());
    for (const fs::path& file : found)
        fs::remove(file);
    return !found.empty();
}

// A copy that was damaged afterwards (a fader that is its own group; drivers without their
// audible preset) is refused at restore whole with 403, as a project file would be: no rack half
// loaded, and the restart's vesk goes on with the project it had.
TEST_F(RecoveryTest, ADamagedCopyIsRefusedAtRestoreAndTheRunGoesOn)
{
    const struct Case {
        const char* what;
        std::function<bool(const fs::path&)> damage;
        const char* reason;
    } cases[] = {
        {"a fader its own group",
         [](const fs::path& folder) {
             return editEach(folder, "entities.json", [](std::string& text) {
                 nlohmann::json document = nlohmann::json::parse(text);
                 nlohmann::json& fader = document.at("pelko::server::RelativeFader").at(0);
                 fader["children"] = nlohmann::json::array({fader["id"]});
                 text = document.dump(1);
             });
         },
         "is among its own ancestors"},
        {"drivers without their audible preset", withoutAudiblePresets, ": audible.bin is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(recovery());
        {
            Vesk vesk(home);
            Peer peer(nextEndpoint());
            ASSERT_EQ(place(peer, 1), 200);
            ASSERT_TRUE(waitForCopies(1));
            vesk.signal(SIGKILL);
            vesk.wait();
        }
        damage(copies().front(), home / fs::unique_path("damaged-%%%%"), c.damage);

        Vesk vesk(home);
        const int run = runs();
        Peer peer(nextEndpoint());
        ASSERT_EQ(peer.respond(Put, "recovery", "/offer").status, 200);
        EXPECT_EQ(peer.respond(Put, "recovery", "/restore").status, 403);
        EXPECT_TRUE(waitForText(logFile(run), c.reason));
        EXPECT_EQ(amplifiers(peer), 0u);
        ASSERT_EQ(place(peer, 2), 200);
        EXPECT_EQ(amplifiers(peer), 1u);
        EXPECT_EQ(peer.respond(Put, "application", "/projectSave", project((home / "after.vesk").string())).status, 200);
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
    }
}

// A file whose drivers cannot be read is refused before the open show is given up: the unsaved
// work stays open, and its recovery copy stays to be offered at the next start.
TEST_F(RecoveryTest, ARefusedOpenKeepsTheUnsavedWorkAndItsCopy)
{
    const fs::path stage = home / "stage.vesk";
    const fs::path damaged = home / "damaged.vesk";
    {
        Vesk vesk(home);
        Peer peer(endpointOf(0));
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
        fs::copy_file(stage, damaged);
        damage(damaged, home / "unpacked", withoutAudiblePresets);
        ASSERT_EQ(place(peer, 3), 200);
        ASSERT_TRUE(waitForCopies(1)) << "no recovery copy";
        EXPECT_EQ(peer.respond(Put, "application", "/projectLoad", project(damaged.string())).status, 403);
        EXPECT_TRUE(waitForText(logFile(0), ": audible.bin is missing"));
        EXPECT_EQ(amplifiers(peer), 2u);
        EXPECT_EQ(copies().size(), 1u);
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    Vesk again(home);
    Peer peer(endpointOf(1));
    ASSERT_EQ(peer.respond(Put, "recovery", "/offer").status, 200);
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    EXPECT_EQ(amplifiers(peer), 2u);
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

TEST_F(RecoveryTest, ARunningInstancesCopyIsNotTakenByAnother)
{
    Vesk first(home);
    Peer peer(endpointOf(0));
    ASSERT_EQ(place(peer, 2), 200);
    ASSERT_TRUE(waitForCopies(1));
    const fs::path held = copies().front();
    const std::string bytes = readFile(held);
    Vesk second(home);
    Peer other(endpointOf(1));
    EXPECT_EQ(other.respond(Put, "recovery", "/offer").status, 404);
    // The second's own work goes to a copy of its own.
    ASSERT_EQ(place(other, 5), 200);
    ASSERT_TRUE(waitForCopies(2));
    EXPECT_EQ(readFile(held), bytes);
    // The second gives its work up and ends: the first's copy stays as it was.
    ASSERT_EQ(other.respond(Put, "recovery", "/giveUp").status, 200);
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(), 0);
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(copies().front(), held);
    EXPECT_EQ(readFile(held), bytes);
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

// A fault-journal entry is unsaved work too: going online records one, and the copy that follows
// holds it. The copy is no save of the user's: the log says so and names no state changes.
TEST_F(RecoveryTest, AJournalEntryAloneIsCopied)
{
    const fs::path stage = home / "stage.vesk";
    Vesk vesk(home);
    Peer peer(nextEndpoint());
    ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
    ASSERT_EQ(peer.respond(Put, "application", "/projectGoOnlineWriting").status, 200);
    ASSERT_TRUE(waitForCopies(1, 30s)) << "no copy of the journal entry";
    // The journal is a file of the application's own folder in the archive.
    const auto journal = [](const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files)
            if (name.size() > 13 && name.compare(name.size() - 13, 13, "/journal.json") == 0)
                return bytes;
        return std::string("none");
    };
    EXPECT_NE(journal(entries(copies().front())).find("online writing"), std::string::npos)
        << journal(entries(copies().front()));
    EXPECT_EQ(journal(entries(stage)).find("online writing"), std::string::npos) << journal(entries(stage));
    const std::string log = readFile(logFile(0));
    EXPECT_NE(log.find("Saving a recovery copy"), std::string::npos);
    const auto count = [&log](const std::string& text) {
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("changed state to PROJECT_SAVE"), 1u) << "only the user's save";
    vesk.signal(SIGKILL);
    vesk.wait();
}

// A recovery copy is packed on a thread of its own: a project command that comes while a large
// copy is being packed is answered before the packing ends.
TEST_F(RecoveryTest, ARequestIsAnsweredWhileACopyIsPacked)
{
    // A project with a large file of its own (random, so that packing it takes a while).
    const fs::path stage = home / "stage.vesk";
    {
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
        vesk.signal(SIGTERM);
        ASSERT_EQ(vesk.wait(), 0);
    }
    const fs::path unpacked = home / "unpacked";
    fs::create_directories(unpacked);
    quibel::server::HostInterface().unzip(stage.string(), unpacked.string());
    {
        std::ofstream big((unpacked / "recording.bin").string(), std::ios::binary);
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> block(1 << 16);
        for (int i = 0; i < 96; ++i) {
            for (auto& word : block)
                word = random();
            big.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * sizeof block[0]));
        }
    }
    fs::remove(stage);
    quibel::server::HostInterface().zip(unpacked.string(), stage.string());

    Vesk vesk(home);
    Peer peer(nextEndpoint());
    ASSERT_EQ(peer.respond(Put, "application", "/projectLoad", project(stage.string())).status, 200);
    ASSERT_EQ(place(peer, 1), 200);
    // The copy's temporary archive is there while it is packed.
    const auto packing = [this] {
        boost::system::error_code error;
        for (fs::recursive_directory_iterator it(recovery(), error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().rfind(".vesk-save-", 0) == 0)
                return true;
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!packing() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(packing()) << "no copy was packed";
    ASSERT_EQ(peer.respond(Put, "application", "/projectGoOnlineWriting").status, 200);
    EXPECT_TRUE(packing()) << "the answer waited for the copy";
    ASSERT_TRUE(waitForCopies(1));
    vesk.signal(SIGKILL);
    vesk.wait();
}
