// Black-box tests of the built vesk program: banner, log file, Hux endpoint, SIGTERM, crash dump.

#include "LogFiles.h"
#include "RelayDisplay.h"
#include "StoppedWindowThread.h"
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
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

// The Hux endpoint a run logs, once its line is whole (the log reaches the file in pieces, and a
// line cut short names another port); empty when none comes.
std::string endpointIn(const fs::path& file, std::chrono::seconds timeout = 60s)
{
    static const std::regex line("Hux server endpoint (tcp://localhost:[0-9]+)\n");
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::smatch match;
        const std::string text = fs::exists(file) ? readFile(file) : std::string();
        if (std::regex_search(text, match, line))
            return match[1].str();
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// The exit line that a process ending with the wait status should print last: its exit code,
// or for a signal the code a shell gives it (128 + the signal).
std::string exitLineOf(int status)
{
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return "Exit with RESULTCODE " + std::to_string(code);
}

// The last line of a text, without its line end.
std::string lastLine(const std::string& text)
{
    const std::string lines = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    const auto start = lines.rfind('\n');
    return start == std::string::npos ? lines : lines.substr(start + 1);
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
        endpoint = endpointIn(logFile(0));
        ASSERT_FALSE(endpoint.empty());
        EXPECT_TRUE(fs::is_directory(appData / "dumps" / "1_0_2_62"));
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

// A network worker held in a DNS-SD browse that never answers: the end after a signal waits for
// it as long as a stop does and gives up on it, then vesk ends with its status and exit line and
// no crash report, and the statics that the held worker still uses are not destroyed under it.
TEST_F(VeskTest, ANetworkWorkerStuckAtTheEndLeavesTheEndClean)
{
    Vesk vesk(home, {"LD_PRELOAD=" VESK_HUNG_DNSSD});
    ASSERT_TRUE(waitForText(home / "stderr.txt", "hung-dnssd: a browse is held"));
    ASSERT_TRUE(waitForText(logFile(0), "Application running"));
    vesk.signal(SIGTERM);
    // The stop waits 30 s for the worker.
    const int status = vesk.wait(120s);
    ASSERT_NE(status, -1) << "vesk did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(lastLine(vesk.out()), "Exit with RESULTCODE 0") << vesk.out();
    const std::string err = readFile(home / "stderr.txt");
    EXPECT_EQ(err.find("the statics are destroyed while a browse is held"), std::string::npos) << err;
    const std::string log = readFile(logFile(0));
    EXPECT_NE(log.find("The network service's worker did not stop within 30 s"), std::string::npos) << log;
    EXPECT_NE(log.find("Application teardown"), std::string::npos) << log;
    for (const auto& entry : fs::directory_iterator(appData / "dumps" / "1_0_2_62"))
        ADD_FAILURE() << "dump left: " << entry.path();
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
            const std::regex said("Simulated amplifier on (\\S+/vesk-simulator-[\\w-]+/amplifier-[12])\\.\n");
            ports.clear();
            for (std::sregex_iterator it(s.begin(), s.end(), said), end; it != end; ++it)
                ports.push_back((*it)[1]);
            return ports.size() == 2 && s.find("Its faults on command: ") != std::string::npos;
        })) << vesk.out();
        EXPECT_EQ(ports[0].rfind(tmp.string(), 0), 0u) << ports[0];
        EXPECT_EQ(fs::status(fs::path(ports[0]).parent_path()).permissions(), fs::owner_all) << "a folder for its user";
        // Named as the docs name them: amplifier-1, amplifier-2.
        EXPECT_EQ(fs::path(ports[0]).filename(), "amplifier-1");
        EXPECT_EQ(fs::path(ports[1]), fs::path(ports[0]).parent_path() / "amplifier-2");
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
        const std::regex said("Simulated amplifier on (\\S+)/amplifier-1\\.\n");
        std::smatch m;
        const std::string out = vesk.out();
        ASSERT_TRUE(std::regex_search(out, m, said)) << out;
        killedRun = m[1].str();
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    // The simulator ends with its vesk; its folder stays behind.
    const fs::path link = killedRun / "amplifier-1";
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

// With no display at all: --help and --version answer and end with 0, and vesk itself says on
// standard error that it cannot open one and ends with 1. Nothing aborts: no crash report.
TEST_F(VeskTest, WithoutADisplayTheCommandLineIsAnswered)
{
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        int status;
        std::string out; // the start of standard output
        std::string err; // said on standard error
    };
    // No display of any kind ("NAME" alone removes the variable).
    const std::vector<std::string> bare{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    const Case cases[] = {
        {bare, {"--version"}, 0, "Helvanor VESK 1.0.2.62\n", ""},
        {bare, {"stage.vesk", "--help"}, 0, "Usage: vesk [OPTION]... [PROJECT.vesk]\n", ""},
        {bare, {}, 1, "", "vesk: cannot open a display: DISPLAY is not set"},
        {{"QT_QPA_PLATFORM=xcb", "DISPLAY=:93519", "WAYLAND_DISPLAY"}, {"stage.vesk"}, 1, "", "vesk: cannot open the display \":93519\""},
        {bare, {"-display", ":93519"}, 1, "", "cannot open the display \":93519\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.back());
        Vesk vesk(home, c.environment, c.arguments);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(vesk.out().substr(0, c.out.size()), c.out) << vesk.out();
        const std::string errors = readFile(home / "stderr.txt");
        if (c.err.empty())
            EXPECT_EQ(errors, "");
        else
            EXPECT_NE(errors.find(c.err), std::string::npos) << errors;
        boost::system::error_code error;
        for (fs::recursive_directory_iterator it(appData / "dumps", error), end; !error && it != end; it.increment(error))
            if (fs::is_regular_file(it->path()))
                ADD_FAILURE() << "dump left: " << it->path();
    }
    Vesk help(home, bare, {"--help"});
    ASSERT_EQ(help.wait(), 0);
    for (const char* option : {"--simulated-amplifier[=OPTIONS]", "--version", "PROJECT.vesk"})
        EXPECT_NE(help.out().find(option), std::string::npos) << option << " in " << help.out();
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
        const std::string endpoint = endpointIn(logFile(run));
        EXPECT_FALSE(endpoint.empty()) << logFile(run);
        return endpoint;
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

// What the start offers to restore, as the client reads it; nothing when no offer is answered.
struct Offered {
    std::optional<std::string> projectPath;
    std::optional<std::string> projectName;
    std::optional<std::string> ending;
    std::int64_t savedAt = 0;
    // The project's file was saved after the copy, then.
    bool fileSavedAfter = false;
    std::int64_t fileSavedAt = 0;
};

std::optional<Offered> offerOf(Peer& peer)
{
    const Response offer = peer.respond(Put, "recovery", "/offer");
    if (offer.status != 200)
        return std::nullopt;
    const auto* read = flatbuffers::GetRoot<quibel::server::fbs::Recovery>(offer.payload.data());
    const auto text = [](const flatbuffers::String* field) {
        return field ? std::optional<std::string>(field->str()) : std::nullopt;
    };
    return Offered{text(read->projectPath()), text(read->projectName()), text(read->ending()),
                   read->savedAt(),               read->fileSavedAfter(),  read->fileSavedAt()};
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
    const auto offered = offerOf(peer);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(offered->projectPath);
    EXPECT_EQ(*offered->projectPath, stage.string());
    EXPECT_TRUE(!offered->ending || offered->ending->empty()) << "killed: it ended unexpectedly";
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

// A show copied to another file and opened from there: its recovery copy belongs to the copy and
// is named by it, and the work restored after a crash is the copy's, saved to the copy and never
// to the show it came from.
TEST_F(RecoveryTest, AnOpenedCopysWorkIsRestoredAsTheCopy)
{
    const fs::path original = home / "Show 2.1.vesk";
    const fs::path stage = home / "stage.vesk";
    {
        Vesk vesk(home);
        Peer peer(endpointOf(0));
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(original.string())).status, 200);
        fs::copy_file(original, stage);
        ASSERT_EQ(peer.respond(Put, "application", "/projectLoad", project(stage.string())).status, 200);
        ASSERT_EQ(place(peer, 4), 200);
        ASSERT_TRUE(waitForCopies(1)) << "no recovery copy";
        // The copy's origin is written after its archive.
        ASSERT_TRUE(waitForText(copies().front().parent_path() / "origin.json", stage.string()));
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    const std::string originalBytes = readFile(original);
    const std::string stageBytes = readFile(stage);
    Vesk again(home);
    Peer peer(endpointOf(1));
    const auto offered = offerOf(peer);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(offered->projectPath && offered->projectName);
    EXPECT_EQ(*offered->projectPath, stage.string());
    EXPECT_EQ(*offered->projectName, "stage");
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    EXPECT_EQ(amplifiers(peer), 2u);
    const std::string stateResource = "quibel::server::ApplicationState";
    const auto ids = apptest::listedIds(peer.respond(Get, stateResource, "").payload);
    ASSERT_EQ(ids.size(), 1u);
    const Response shown = peer.respond(Get, stateResource, ids.front());
    ASSERT_EQ(shown.status, 200);
    const auto* state = flatbuffers::GetRoot<quibel::server::fbs::ApplicationState>(shown.payload.data());
    ASSERT_TRUE(state->projectName() && state->projectSavePath());
    EXPECT_EQ(state->projectName()->str(), "stage");
    EXPECT_EQ(state->projectSavePath()->str(), stage.string());
    // Saved where the offer said it belongs, as the window saves it.
    ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(*offered->projectPath)).status, 200);
    EXPECT_NE(readFile(stage), stageBytes);
    EXPECT_EQ(readFile(original), originalBytes) << "saved over the show it was copied from";
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(), 0);
}

// A restored copy is the copy, entity by entity: a project never saved gets no first groups
// of a new project on top of its own when it is restored.
TEST_F(RecoveryTest, ARestoredCopyHoldsItsEntitiesAndNoMore)
{
    // The ids of every entity of the archive, by class.
    const auto entitiesOf = [this](const fs::path& archive) {
        std::map<std::string, std::set<std::string>> found;
        for (const auto& [name, bytes] : entries(archive)) {
            if (fs::path(name).filename() != "entities.json")
                continue;
            const nlohmann::json document = nlohmann::json::parse(bytes);
            for (const auto& [className, items] : document.items())
                for (const auto& item : items)
                    found[className].insert(item.at("id").get<std::string>());
        }
        return found;
    };
    const fs::path copy = home / "killed.vesk";
    {
        Vesk vesk(home);
        Peer peer(endpointOf(0));
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(place(peer, 3), 200);
        ASSERT_TRUE(waitForCopies(1)) << "no recovery copy";
        vesk.signal(SIGKILL);
        vesk.wait();
        fs::copy_file(copies().front(), copy);
    }
    const auto copied = entitiesOf(copy);
    ASSERT_EQ(copied.at("pelko::server::ControlGroup").size(), 1u);
    ASSERT_EQ(copied.at("pelko::server::ConfigGroup").size(), 1u);
    Vesk again(home);
    Peer peer(endpointOf(1));
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    const fs::path restored = home / "restored.vesk";
    ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(restored.string())).status, 200);
    EXPECT_EQ(entitiesOf(restored), copied);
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
        const auto offered = offerOf(peer);
        ASSERT_TRUE(offered);
        // Never saved: no file of its own, the name it had.
        EXPECT_EQ(offered->projectPath.value_or("(none)"), "");
        EXPECT_EQ(offered->projectName.value_or("(none)"), "Untitled");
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
// once more, also when the last change came just before, and the next start offers it, saying
// how the run ended.
TEST_F(RecoveryTest, ASignalledExitKeepsTheUnsavedWork)
{
    const std::map<int, std::string> endings = {{SIGTERM, "logout"}, {SIGINT, "interrupt"}, {SIGHUP, "hangup"}};
    for (const auto& [signal, ending] : endings) {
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
        const auto offered = offerOf(peer);
        ASSERT_TRUE(offered);
        ASSERT_TRUE(offered->ending);
        EXPECT_EQ(*offered->ending, ending);
        ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
        EXPECT_EQ(amplifiers(peer), 2u);
        vesk.signal(SIGKILL);
        vesk.wait();
    }
}

namespace {

// An X server of the test's own, which the test can take away.
class OwnDisplay {
public:
    OwnDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[16];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, std::size_t(n));
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos)
            m_name = ":" + number.substr(0, number.find('\n'));
    }
    ~OwnDisplay() { end(); }
    // ":N", empty when no server came up.
    const std::string& name() const { return m_name; }
    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace

// An X server that resets once its last client has gone (Xvfb and Xorg do, unless told not
// to) refuses a client that comes during the reset: vesk's own look at the display before Qt
// must not leave it without clients just as Qt connects. And a display that is gone by the
// time Qt connects is told as any display that cannot be opened: on standard error, with exit
// code 1 and no crash report.
TEST_F(VeskTest, ADisplayThatRefusesQtIsToldWithoutACrashReport)
{
    using vesk::testing::RelayDisplay;
    const struct Case {
        const char* what;
        RelayDisplay::Refuse refuse;
        bool runs;
    } cases[] = {
        {"it resets when its last client leaves", RelayDisplay::Refuse::WhenNoOtherIsConnected, true},
        {"it goes away after vesk's look", RelayDisplay::Refuse::AllButTheFirst, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(appData);
        OwnDisplay server;
        ASSERT_FALSE(server.name().empty()) << "no Xvfb";
        RelayDisplay display(server.name(), c.refuse);
        ASSERT_FALSE(display.name().empty()) << "no display number free";
        Vesk vesk(home, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name()});
        // Standard output closes when vesk ends, whichever comes first.
        const bool running = vesk.readUntil([&](const std::string&) {
            return fs::exists(logFile(0)) && readFile(logFile(0)).find("Application running") != std::string::npos;
        });
        EXPECT_EQ(running, c.runs);
        if (running)
            vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const std::string errors = readFile(home / "stderr.txt");
        if (c.runs) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(lastLine(vesk.out()), "Exit with RESULTCODE 0") << vesk.out();
            EXPECT_EQ(display.refused(), 0);
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(errors.find("vesk: cannot open the display \"" + display.name() + "\""), std::string::npos)
                << errors;
            EXPECT_GT(display.refused(), 0);
        }
        boost::system::error_code error;
        for (fs::recursive_directory_iterator it(appData / "dumps", error), end; !error && it != end; it.increment(error))
            if (fs::is_regular_file(it->path()))
                ADD_FAILURE() << "dump left: " << it->path();
    }
}

// A logout as desktops do it takes the display away before the program: Qt then ends the
// process itself. The unsaved work is kept as after a signal, the server stops in order, and the
// next start offers the copy.
TEST_F(RecoveryTest, ALostDisplayKeepsTheUnsavedWork)
{
    {
        OwnDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no Xvfb";
        Vesk vesk(home, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name()});
        Peer peer(nextEndpoint());
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(place(peer, 2), 200);
        // Well before the copy that follows a rest.
        display.end();
        const int status = vesk.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string exitLine = "Exit with RESULTCODE 1\n";
        const std::string out = vesk.out();
        ASSERT_GE(out.size(), exitLine.size()) << out;
        EXPECT_EQ(out.substr(out.size() - exitLine.size()), exitLine);
        const std::string log = readFile(logFile(0));
        EXPECT_NE(log.find("The event loop was ended by exit(1)"), std::string::npos) << log;
        EXPECT_NE(log.find("for the next start"), std::string::npos) << log;
        EXPECT_NE(log.find("Application teardown"), std::string::npos) << log;
        for (const auto& entry : fs::directory_iterator(appData / "dumps" / "1_0_2_62"))
            ADD_FAILURE() << "dump left: " << entry.path();
    }
    ASSERT_EQ(copies().size(), 1u);
    Vesk vesk(home);
    Peer peer(nextEndpoint());
    const auto offered = offerOf(peer);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(offered->ending);
    EXPECT_EQ(*offered->ending, "display");
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    EXPECT_EQ(amplifiers(peer), 2u);
    vesk.signal(SIGKILL);
    vesk.wait();
}

// A second signal while vesk is ending (Ctrl+C again, the session's SIGTERM after the window was
// closed) ends it at once, but only once the unsaved work is kept.
TEST_F(RecoveryTest, ASecondSignalEndsTheProgramOnceTheWorkIsKept)
{
    {
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(place(peer, 2), 200);
        // Two kinds, so that neither is lost as a repeat of a signal still pending.
        vesk.signal(SIGINT);
        vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT) << WTERMSIG(status);
        // Ended by the signal, and says so: 130 or 143, as a shell tells it.
        EXPECT_EQ(lastLine(vesk.out()), exitLineOf(status));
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

// A logout's signal that comes while the window's thread is busy (here it is stopped where it
// waits for events, so it never answers): vesk still keeps the unsaved work and ends by itself
// after a short wait for the window, with the exit line of the status it ends with. A second
// signal meanwhile ends it at once, as ever only once the work is kept.
TEST_F(RecoveryTest, ASignalWhileTheWindowIsBusyKeepsTheWorkAndEnds)
{
    const struct Case {
        const char* what;
        std::vector<int> signals;
        // Said at the next start: the signal taken first (of two pending, the lower number).
        std::set<std::string> endings;
    } cases[] = {
        {"a logout", {SIGTERM}, {"logout"}},
        {"a second signal at once", {SIGTERM, SIGINT}, {"logout", "interrupt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(recovery());
        {
            Vesk vesk(home);
            Peer peer(nextEndpoint());
            ASSERT_EQ(place(peer, 1), 200);
            ASSERT_EQ(place(peer, 2), 200);
            const vesk::testing::StoppedWindowThread busy(vesk.pid());
            ASSERT_EQ(busy.error(), "");
            for (const int signal : c.signals)
                vesk.signal(signal);
            const int status = vesk.wait();
            ASSERT_NE(status, -1) << "vesk did not end";
            if (c.signals.size() == 1)
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            else
                EXPECT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(lastLine(vesk.out()), exitLineOf(status)) << vesk.out();
            const std::string log = readFile(logFile(runs() - 1));
            EXPECT_NE(log.find("The window did not answer"), std::string::npos) << log;
        }
        ASSERT_EQ(copies().size(), 1u);
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        const auto offered = offerOf(peer);
        ASSERT_TRUE(offered);
        ASSERT_TRUE(offered->ending);
        EXPECT_EQ(c.endings.count(*offered->ending), 1u) << *offered->ending;
        ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
        EXPECT_EQ(amplifiers(peer), 2u);
        vesk.signal(SIGKILL);
        vesk.wait();
    }
}

// A second signal at any point of the end, as the work is kept, as the server stops, as the
// exit line is written or after it: the last line always says the status the process ends with.
TEST_F(RecoveryTest, TheExitLineSaysTheStatusWhenASecondSignalComes)
{
    // How long after the first signal the second comes; none: as soon as the exit line is out.
    const std::vector<std::optional<std::chrono::microseconds>> seconds{
        0us, 100us, 300us, 1ms, 3ms, 10ms, 30ms, 100ms,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    for (const auto& after : seconds) {
        SCOPED_TRACE(after ? std::to_string(after->count()) + " us" : std::string("after the exit line"));
        Vesk vesk(home);
        nextEndpoint();
        vesk.signal(SIGTERM);
        if (after)
            std::this_thread::sleep_for(*after);
        else
            vesk.readUntil([](const std::string& out) { return out.find("Exit with RESULTCODE ") != std::string::npos; });
        vesk.signal(SIGTERM);
        const int status = vesk.wait();
        ASSERT_NE(status, -1) << "vesk did not end";
        EXPECT_EQ(lastLine(vesk.out()), exitLineOf(status)) << vesk.out();
    }
}

// A change made right after a save, within its second, and a signal at once: the copy taken
// at exit holds more than the file, so the next start offers it under the file.
TEST_F(RecoveryTest, AChangeRightAfterASaveIsOfferedAfterASignal)
{
    const fs::path stage = home / "stage.vesk";
    {
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
        ASSERT_EQ(place(peer, 1), 200);
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
    }
    ASSERT_EQ(copies().size(), 1u);
    Vesk vesk(home);
    Peer peer(nextEndpoint());
    const auto offered = offerOf(peer);
    ASSERT_TRUE(offered);
    ASSERT_TRUE(offered->projectPath);
    EXPECT_EQ(*offered->projectPath, stage.string());
    ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
    EXPECT_EQ(amplifiers(peer), 1u);
    vesk.signal(SIGTERM);
    EXPECT_EQ(vesk.wait(), 0);
}

// Renames the first amplifier as the window does: an update without an answer, applied once the
// server answered what came after it.
void renameAmplifier(Peer& peer, const std::string& name)
{
    const auto ids = apptest::listedIds(peer.respond(Get, "pelko::server::Amplifier", "").payload);
    ASSERT_FALSE(ids.empty());
    flatbuffers::FlatBufferBuilder b;
    const auto id = b.CreateString(ids.front());
    const auto text = b.CreateString(name);
    pelko::server::fbs::AmplifierBuilder amplifier(b);
    amplifier.add_id(id);
    amplifier.add_name(text);
    b.Finish(amplifier.Finish());
    peer.request(Put, "pelko::server::Amplifier", "", finished(b));
    peer.sync();
}

// The first amplifier's name; empty when there is none.
std::string firstAmplifierName(Peer& peer)
{
    const auto ids = apptest::listedIds(peer.respond(Get, "pelko::server::Amplifier", "").payload);
    if (ids.empty())
        return {};
    const Response shown = peer.respond(Get, "pelko::server::Amplifier", ids.front());
    if (shown.status != 200)
        return {};
    const auto* amplifier = flatbuffers::GetRoot<pelko::server::fbs::Amplifier>(shown.payload.data());
    return amplifier->name() ? amplifier->name()->str() : std::string();
}

// A killed run's copy is put off with Later, and the show it belongs to is loaded, changed and
// saved by the next run, which ends normally: that save does not hold the copy's change, so the
// start after it still offers the copy, saying that the file was saved after it, and again after
// another Later; restored, the copy's change is back.
TEST_F(RecoveryTest, ACopyPutOffWithLaterOutlivesALaterSaveOfItsFile)
{
    const fs::path show = home / "show.vesk";
    fs::path kept;
    {
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        ASSERT_EQ(place(peer, 1), 200);
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(show.string())).status, 200);
        renameAmplifier(peer, "CrashEdit");
        ASSERT_TRUE(waitForCopies(1)) << "no recovery copy";
        ASSERT_TRUE(waitForText(copies().front().parent_path() / "origin.json", show.string()));
        kept = copies().front();
        vesk.signal(SIGKILL);
        vesk.wait();
    }
    {
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        const auto offered = offerOf(peer);
        ASSERT_TRUE(offered);
        EXPECT_FALSE(offered->fileSavedAfter);
        // Later: no answer. The show is loaded, changed and saved, and the run ends normally.
        ASSERT_EQ(peer.respond(Put, "application", "/projectLoad", project(show.string())).status, 200);
        EXPECT_NE(firstAmplifierName(peer), "CrashEdit");
        renameAmplifier(peer, "SavedEdit");
        ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(show.string())).status, 200);
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
    }
    EXPECT_TRUE(fs::exists(kept)) << "the copy put off went with the run that saved its file";
    for (const char* answer : {"later", "restore"}) {
        SCOPED_TRACE(answer);
        Vesk vesk(home);
        Peer peer(nextEndpoint());
        const auto offered = offerOf(peer);
        ASSERT_TRUE(offered) << "the copy was not offered after its file was saved again";
        ASSERT_TRUE(offered->projectPath);
        EXPECT_EQ(*offered->projectPath, show.string());
        EXPECT_TRUE(offered->fileSavedAfter);
        EXPECT_EQ(offered->fileSavedAt, std::int64_t(fs::last_write_time(show)));
        EXPECT_LE(offered->savedAt, offered->fileSavedAt);
        if (std::string(answer) == "restore") {
            ASSERT_EQ(peer.respond(Put, "recovery", "/restore").status, 200);
            EXPECT_EQ(firstAmplifierName(peer), "CrashEdit");
        }
        vesk.signal(SIGTERM);
        EXPECT_EQ(vesk.wait(), 0);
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

// A show saved while online, then a logout: the journal's entry of going offline at the end is
// no unsaved work of its own, so nothing is kept for the next start.
TEST_F(RecoveryTest, AShowSavedWhileOnlineKeepsNoCopyAfterASignal)
{
    const fs::path stage = home / "stage.vesk";
    Vesk vesk(home);
    Peer peer(nextEndpoint());
    ASSERT_EQ(peer.respond(Put, "application", "/projectGoOnlineWriting").status, 200);
    ASSERT_EQ(peer.respond(Put, "application", "/projectSave", project(stage.string())).status, 200);
    vesk.signal(SIGTERM);
    EXPECT_EQ(vesk.wait(), 0);
    EXPECT_TRUE(copies().empty());
}

// A recovery copy is packed on a thread of its own: a project command that comes while a large
// copy is being packed is answered before the packing ends.
TEST_F(RecoveryTest, ARequestIsAnsweredWhileACopyIsPacked)
{
    // A project whose stored system presets hold much data (random text, slow to deflate). It is
    // part of the project, so the open keeps it and every copy packs it; a file of the archive's
    // own would be left out at the open.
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
    constexpr std::size_t kStored = 3;
    constexpr std::size_t kDataBytes = std::size_t(15) << 20;
    {
        fs::path file;
        for (fs::recursive_directory_iterator it(unpacked), end; it != end; ++it)
            if (it->path().filename() == "entities.json")
                file = it->path();
        ASSERT_FALSE(file.empty()) << "no entities.json in the saved project";
        nlohmann::json document = nlohmann::json::parse(readFile(file));
        std::mt19937_64 random(42);
        const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::size_t stored = 0;
        for (auto& [name, list] : document.items()) {
            if (name.size() < 12 || name.compare(name.size() - 12, 12, "SystemPreset") != 0 || !list.is_array())
                continue;
            for (auto& preset : list) {
                if (stored == kStored)
                    break;
                std::string data(kDataBytes, ' ');
                for (char& c : data)
                    c = digits[random() % 64];
                preset["data"] = std::move(data);
                preset["empty"] = false;
                preset["description"] = "stored";
                ++stored;
            }
        }
        ASSERT_EQ(stored, kStored) << "the saved project holds too few system presets";
        std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << document.dump();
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
    // The presets' data went into the copy (random text deflates to three quarters at best).
    EXPECT_GT(fs::file_size(copies().front()), kStored * kDataBytes / 2);
    vesk.signal(SIGKILL);
    vesk.wait();
}
