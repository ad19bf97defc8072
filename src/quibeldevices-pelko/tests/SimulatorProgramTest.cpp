// The simulator program serves a link path that a QSerialPort opens and reads through, and
// takes the faults of a show as options and as commands on its control socket, which the
// product's driver sees over the link; the simulator also serves a master descriptor that its
// caller keeps.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko-simulator/SimulatorControl.h>
#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/PelkoDriver.h>

#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <QThread>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

extern char** environ;

using namespace tbxtest;
using quibel::devices::pelko::PelkoDriver;
using quibel::devices::tbx::sim::askControlChannel;
using quibel::devices::tbx::sim::controlSocketPath;
namespace st = quibel::devices::common;

namespace {


// The simulator program started with these arguments (its standard error on errors when given);
// 0 when it could not be started.
pid_t startProgram(std::vector<std::string> args, int errors = -1)
{
    const char* bin = std::getenv("VESK_BIN_DIR");
    if (!bin)
        return 0;
    const std::string program = std::string(bin) + "/tbx-amplifier-simulator";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

// The program serving a link in a folder of its own, with its control socket; ended by SIGTERM.
class Program {
public:
    explicit Program(std::vector<std::string> options)
    {
        options.insert(options.begin(), {"--link", link});
        m_pid = startProgram(options);
        if (m_pid)
            eventually([&] { return std::filesystem::is_symlink(link) && std::filesystem::is_socket(socket); });
    }
    ~Program() { stop(); }
    // The exit status of the program ended by SIGTERM.
    int stop()
    {
        int status = -1;
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, &status, 0);
            m_pid = 0;
        }
        return status;
    }
    bool serving() const { return m_pid > 0 && std::filesystem::is_socket(socket) && std::filesystem::is_symlink(link); }
    std::vector<std::string> ask(const std::vector<std::string>& lines) const { return askControlChannel(socket, lines); }
    // "ok" to every line.
    bool told(const std::vector<std::string>& lines) const
    {
        return ask(lines) == std::vector<std::string>(lines.size(), "ok");
    }

    TempFolder folder;
    const std::string link = folder.file("ttyAMP");
    const std::string socket = controlSocketPath(link);

private:
    pid_t m_pid = 0;
};

// The product's serial driver on the program's link.
std::unique_ptr<PelkoDriver> driverOn(const std::string& link)
{
    auto driver = std::make_unique<PelkoDriver>(boost::uuids::random_generator()(), quibel::devices::pelko::PROTOCOL_TBX, 0);
    driver->setConnection(link);
    return driver;
}

bool bitOf(unsigned int word, unsigned int bit)
{
    return ((word >> bit) & 1u) != 0;
}

} // namespace

TEST(SimulatorProgram, AnswersAReadThroughQSerialPort)
{
    TempFolder folder;
    const std::string link = folder.file("ttyUSBSIM");
    const pid_t pid =
        startProgram({"--link", link, "--serial", "PROG-7", "--version", "9.9", "--device", "Bench Amp", "--test-level", "-20"});
    ASSERT_NE(pid, 0);

    for (int i = 0; i < 500 && !std::filesystem::is_symlink(link); ++i)
        QThread::msleep(20);
    ASSERT_TRUE(std::filesystem::is_symlink(link));

    const auto port = std::make_shared<QSerialPort>();
    ASSERT_TRUE(TBXDevice::openSerialport(port, link));
    std::string device, version;
    EXPECT_TRUE(TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
    EXPECT_EQ(device, "Bench Amp");
    EXPECT_EQ(version, "9.9");

    char serial[64] = {};
    ASSERT_TRUE(TBXDevice::RequestTBXParameter(port, 1, 28, 0, nullptr, 0, 5000));
    ASSERT_TRUE(TBXDevice::ReadTBXMessage(port, 1, 28, 0, serial, sizeof serial, 5000));
    EXPECT_EQ(std::string(serial), "PROG-7");
    // The test level on both inputs and, at the fresh unity gain, on both outputs.
    std::uint8_t meter[72] = {};
    ASSERT_TRUE(TBXDevice::RequestTBXParameter(port, 1, Simulator::kMeterObjectId, 0, nullptr, 0, 5000));
    ASSERT_TRUE(TBXDevice::ReadTBXMessage(port, 1, Simulator::kMeterObjectId, 0, reinterpret_cast<char*>(meter),
                                          sizeof meter, 5000));
    for (const std::size_t at : {8, 9, 10, 11, 44, 45, 46, 47})
        EXPECT_EQ(static_cast<std::int8_t>(meter[at]), -20) << "byte " << at;
    TBXDevice::closeSerialport(port);

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// A simulator killed outright leaves its link behind; the next one on that path replaces it.
// Anything else in the way of a link is kept and refused.
TEST(SimulatorProgram, StartsAgainOnTheLinkOfOneThatWasKilled)
{
    TempFolder folder;
    const std::string link = folder.file("ttyUSBSIM");
    const auto start = [&](const std::string& serial) { return startProgram({"--link", link, "--serial", serial}); };
    const auto serialOnLink = [&] {
        const auto port = std::make_shared<QSerialPort>();
        if (!TBXDevice::openSerialport(port, link))
            return std::string();
        std::string device, version;
        char serial[64] = {};
        const bool answered = TBXDevice::ReadWelcomeMessage(port, device, version, 2000)
            && TBXDevice::RequestTBXParameter(port, 1, 28, 0, nullptr, 0, 5000)
            && TBXDevice::ReadTBXMessage(port, 1, 28, 0, serial, sizeof serial, 5000);
        TBXDevice::closeSerialport(port);
        return answered ? std::string(serial) : std::string();
    };
    const auto waitForServing = [&](const std::string& serial) {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::is_symlink(link) && std::filesystem::exists(link) && serialOnLink() == serial)
                return true;
            QThread::msleep(20);
        }
        return false;
    };

    const pid_t killed = start("FIRST-1");
    ASSERT_NE(killed, 0);
    ASSERT_TRUE(waitForServing("FIRST-1"));
    ::kill(killed, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << "the killed simulator removed its link";
    const std::string socket = controlSocketPath(link);
    ASSERT_TRUE(std::filesystem::is_socket(socket)) << "the killed simulator removed its control socket";

    const pid_t second = start("SECOND-2");
    ASSERT_NE(second, 0);
    EXPECT_TRUE(waitForServing("SECOND-2"));
    EXPECT_EQ(askControlChannel(socket, {"protect on"}), std::vector<std::string>{"ok"});
    ::kill(second, SIGTERM);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));

    // A file where the socket would be stays: the simulator serves without it.
    { std::ofstream(socket) << "not a socket"; }
    const pid_t third = start("THIRD-3");
    ASSERT_NE(third, 0);
    EXPECT_TRUE(waitForServing("THIRD-3"));
    EXPECT_TRUE(std::filesystem::is_regular_file(socket));
    ::kill(third, SIGTERM);
    ASSERT_EQ(::waitpid(third, &status, 0), third);
    EXPECT_TRUE(std::filesystem::is_regular_file(socket));
    std::filesystem::remove(socket);

    // A file, or the link of a simulator still serving, stays as it is.
    { std::ofstream(link) << "not a link"; }
    EXPECT_THROW(Simulator::atLink(link), std::system_error);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    std::filesystem::remove(link);
    const auto serving = Simulator::atLink(link);
    EXPECT_THROW(Simulator::atLink(link), std::system_error);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), serving->slavePath());
}

TEST(SimulatorOnMaster, ServesTheCallersDescriptorAndLeavesItOpen)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    {
        const auto simulator = Simulator::onMaster(master);
        EXPECT_TRUE(simulator->linkPath().empty());
        const auto port = std::make_shared<QSerialPort>();
        ASSERT_TRUE(TBXDevice::openSerialport(port, simulator->slavePath()));
        std::string device, version;
        EXPECT_TRUE(TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
        EXPECT_EQ(device, simulator->identity().device);
        TBXDevice::closeSerialport(port);
    }
    EXPECT_NE(::fcntl(master, F_GETFD), -1);
    ::close(master);
}

// Each flag rises and falls where the driver polls it: protect in the device flags, the others in
// a channel's meter status; given as options they are there from the first poll.
TEST(SimulatorProgram, FlagsGivenAsOptionsAndCommandsReachTheDriversFlagWords)
{
    Program program({"--protect", "on", "--open", "B", "on", "--limit", "A", "on", "speaker"});
    ASSERT_TRUE(program.serving());
    struct stat socket {};
    ASSERT_EQ(::lstat(program.socket.c_str(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 0777, 0600u);

    auto driver = driverOn(program.link);
    ASSERT_TRUE(driver->goOnline(true));
    ASSERT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));
    // The driver's words: protect is bit 31 of the device flags; in a channel's word clip is 31,
    // open load 30, short load 29, the peak, power, speaker, voltage and amplifier limits 27 to 23.
    const auto flag = [&](int channel, unsigned int bit) {
        return bitOf(channel < 0 ? driver->deviceflags() : driver->channelflags(static_cast<unsigned int>(channel)), bit);
    };
    EXPECT_TRUE(eventually([&] { return flag(-1, 31) && flag(1, 30) && flag(0, 25); }));
    EXPECT_TRUE(bitOf(driver->debounceddeviceflags(), 31));
    EXPECT_FALSE(flag(0, 31) || flag(1, 31)) << "no clip";

    struct Case {
        std::string raise, clear;
        int channel;
        unsigned int bit;
    };
    const Case cases[] = {
        {"protect on", "protect off", -1, 31},
        {"clip B on", "clip B off", 1, 31},
        {"open A on", "open A off", 0, 30},
        {"short B on", "short B off", 1, 29},
        {"limit A on", "limit A off", 0, 27},
        {"limit B on power", "limit B off power", 1, 26},
        {"limit A on speaker", "limit A off speaker", 0, 25},
        {"limit B on voltage", "limit B off voltage", 1, 24},
        {"limit A on amplifier", "limit A off amplifier", 0, 23},
    };
    ASSERT_TRUE(program.told({"protect off", "open B off", "limit A off speaker"}));
    EXPECT_TRUE(eventually([&] { return driver->deviceflags() == 0 && driver->channelflags(0) == 0 && driver->channelflags(1) == 0; }))
        << std::hex << driver->deviceflags() << " " << driver->channelflags(0) << " " << driver->channelflags(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raise);
        ASSERT_TRUE(program.told({c.raise}));
        EXPECT_TRUE(eventually([&] { return flag(c.channel, c.bit); }));
        // Only that flag, on that channel.
        const unsigned int others = (c.channel < 0 ? 0u : driver->deviceflags())
            | driver->channelflags(c.channel == 0 ? 1 : 0) | (c.channel < 0 ? driver->channelflags(0) : 0u);
        EXPECT_EQ(others, 0u);
        ASSERT_TRUE(program.told({c.clear}));
        EXPECT_TRUE(eventually([&] { return !flag(c.channel, c.bit); }));
    }
    // A load fault comes with the impedance it measured.
    ASSERT_TRUE(program.told({"open A on", "short B on"}));
    EXPECT_TRUE(eventually([&] {
        const auto meter = driver->supermeter();
        return meter.channel[0].impedance > 1000.0f && meter.channel[1].impedance < 1.0f
            && (meter.channel[1].statusWord & 0x40) != 0;
    }));
    driver.reset();
    EXPECT_EQ(program.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(program.socket)));
}

// Front-panel changes are the amplifier's own: the driver's poll reads them. A dropped link is
// lost and found again with the state it had; a restart comes back factory-fresh.
TEST(SimulatorProgram, FrontPanelChangesADroppedLinkAndARestartAsTheDriverSeesThem)
{
    Program program({"--name", "Before"});
    ASSERT_TRUE(program.serving());
    auto driver = driverOn(program.link);
    ASSERT_TRUE(driver->goOnline(true));
    ASSERT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));
    EXPECT_EQ(driver->devicename(), "Before");

    ASSERT_TRUE(program.told({"level A -6.5", "mute B on", "name Stage Left"}));
    EXPECT_TRUE(eventually([&] {
        return driver->outputlevel(0) == -6.5f && driver->outputmute(1) && driver->devicename() == "Stage Left";
    })) << driver->outputlevel(0) << " " << driver->devicename();

    // Pulled: the port is gone, the driver leaves ONLINE and keeps trying.
    ASSERT_TRUE(program.told({"drop"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(program.link)));
    EXPECT_TRUE(eventually([&] { return driver->state != st::ONLINE; }));
    ASSERT_TRUE(program.told({"plug"}));
    EXPECT_TRUE(std::filesystem::is_symlink(program.link));
    ASSERT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));
    EXPECT_EQ(driver->outputlevel(0), -6.5f);
    EXPECT_EQ(driver->devicename(), "Stage Left");

    // A timed drop comes back by itself.
    ASSERT_TRUE(program.told({"drop 300"}));
    EXPECT_TRUE(eventually([&] { return driver->state != st::ONLINE; }));
    EXPECT_TRUE(eventually([&] { return driver->state == st::ONLINE; }));

    // Restarted: it comes back with factory values, which the driver finds different from what it
    // played when it was lost, and so writes those again.
    const float factoryLevel = quibel::devices::pelko::factoryPresetTable()[0].channel[0].level;
    ASSERT_NE(factoryLevel, -6.5f);
    ASSERT_TRUE(program.told({"protect on", "restart"}));
    EXPECT_TRUE(eventually([&] { return driver->state == st::ONLINE && !driver->cameBackDifferent().empty(); }));
    std::vector<std::string> differing;
    for (const auto& difference : driver->cameBackDifferent())
        differing.push_back(difference.item);
    for (const char* item : {"level A", "mute B", "name"})
        EXPECT_NE(std::find(differing.begin(), differing.end(), item), differing.end()) << item;
    EXPECT_EQ(driver->outputlevel(0), -6.5f);
    EXPECT_EQ(driver->devicename(), "Stage Left");
    EXPECT_FALSE(bitOf(driver->deviceflags(), 31)) << "a restart clears protect";
}

// Silence and slowness at the link: a read goes unanswered, or is answered late.
TEST(SimulatorProgram, SilentAndSlowAnswersOverTheLink)
{
    Program program({"--slow", "300"});
    ASSERT_TRUE(program.serving());
    const auto port = std::make_shared<QSerialPort>();
    ASSERT_TRUE(TBXDevice::openSerialport(port, program.link));
    std::string device, version;
    ASSERT_TRUE(TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
    // The serial number within the time-out, or none.
    const auto read = [&](int timeout) {
        char serial[64] = {};
        return TBXDevice::RequestTBXParameter(port, 1, 28, 0, nullptr, 0, 5000)
            && TBXDevice::ReadTBXMessage(port, 1, 28, 0, serial, sizeof serial, timeout);
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(read(5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    ASSERT_TRUE(program.told({"slow 0", "silent"}));
    EXPECT_FALSE(read(500));
    ASSERT_TRUE(program.told({"answer"}));
    EXPECT_TRUE(read(2000));
    TBXDevice::closeSerialport(port);
}

// Bad options end the program before it serves, with the reason; bad commands are answered
// with theirs, and the program goes on.
TEST(SimulatorProgram, BadOptionsAndCommandsAreRefusedWithTheReason)
{
    struct Case {
        std::vector<std::string> options;
        std::string said;
    };
    const Case cases[] = {
        {{"--clip", "C", "on"}, "not a channel (A or B): C"},
        {{"--protect", "maybe"}, "not on or off: maybe"},
        {{"--slow"}, "usage: slow MS"},
        {{"--drop"}, "bad argument: --drop"},
        {{"--test-level", "-200"}, "bad test level: -200"},
        {{"--limit", "A", "on", "thermal"}, "not a limiter: thermal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        TempFolder folder;
        std::vector<std::string> args{"--link", folder.file("ttyAMP")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string errors = folder.file("stderr.txt");
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const pid_t pid = startProgram(args, fd);
        ::close(fd);
        ASSERT_NE(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.file("ttyAMP"))));
    }

    Program program({});
    ASSERT_TRUE(program.serving());
    const std::vector<std::string> replies =
        program.ask({"bogus", "", "clip A", "name " + std::string(40, 'x'), std::string(5000, 'y'), "protect on"});
    EXPECT_EQ(replies, (std::vector<std::string>{"error: unknown command: bogus", "error: usage: clip A|B on|off",
                                                 "error: a name holds at most 29 bytes",
                                                 "error: the line is longer than 4096 bytes", "ok"}));
}

// Unplugged, the host's port hangs up and the path is gone; plugged in again, a fresh terminal
// serves the path with the state as it was. A restart keeps only the identity.
TEST(SimulatorLink, UnpluggedAndRestartedAsTheHostSeesIt)
{
    TempFolder folder;
    const std::string link = folder.file("ttyAMP");
    quibel::devices::tbx::sim::AmplifierIdentity identity;
    identity.serial = "PLUG-1";
    const auto simulator = Simulator::atLink(link, identity);
    const auto readOver = [&](const std::shared_ptr<QSerialPort>& port, std::uint32_t id, char* out, int size) {
        return TBXDevice::RequestTBXParameter(port, 1, id, 0, nullptr, 0, 5000)
            && TBXDevice::ReadTBXMessage(port, 1, id, 0, out, size, 2000);
    };
    const auto connected = [&] {
        auto port = std::make_shared<QSerialPort>();
        std::string device, version;
        EXPECT_TRUE(TBXDevice::openSerialport(port, link) && TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
        return port;
    };
    const float level = -7.0f;
    Bytes bytes(sizeof level);
    std::memcpy(bytes.data(), &level, sizeof level);
    ASSERT_TRUE(simulator->setParameter(0x30090, 0, bytes));

    auto port = connected();
    ASSERT_TRUE(simulator->unplug());
    EXPECT_FALSE(simulator->pluggedIn());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    char serial[64] = {};
    EXPECT_FALSE(readOver(port, 28, serial, sizeof serial)) << "the hung-up port still answers";
    TBXDevice::closeSerialport(port);
    EXPECT_FALSE(TBXDevice::openSerialport(std::make_shared<QSerialPort>(), link));

    ASSERT_TRUE(simulator->plugIn());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), simulator->slavePath());
    port = connected();
    float read = 0.0f;
    ASSERT_TRUE(readOver(port, 0x30090, reinterpret_cast<char*>(&read), sizeof read));
    EXPECT_EQ(read, level);
    TBXDevice::closeSerialport(port);

    // Timed: back by itself.
    ASSERT_TRUE(simulator->unplug(std::chrono::milliseconds(200)));
    EXPECT_TRUE(simulator->waitForPluggedIn(std::chrono::seconds(5)));
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    simulator->setProtect(true);
    ASSERT_TRUE(simulator->setChannelFault(1, Simulator::ChannelFault::OpenLoad, true));
    ASSERT_TRUE(simulator->setChannelFault(0, Simulator::ChannelFault::Clip, true));
    ASSERT_TRUE(simulator->restartFactoryFresh());
    ASSERT_TRUE(simulator->waitForPluggedIn(std::chrono::seconds(5)));
    port = connected();
    ASSERT_TRUE(readOver(port, 28, serial, sizeof serial));
    EXPECT_EQ(std::string(serial), "PLUG-1");
    ASSERT_TRUE(readOver(port, 0x30090, reinterpret_cast<char*>(&read), sizeof read));
    EXPECT_EQ(read, quibel::devices::pelko::factoryPresetTable()[0].channel[0].level);
    std::uint8_t flags[2] = {0xFF, 0xFF};
    ASSERT_TRUE(readOver(port, Simulator::kDeviceFlagsObjectId, reinterpret_cast<char*>(flags), sizeof flags));
    EXPECT_EQ(flags[0] & 0x01, 0) << "protect";
    quibel::devices::pelko::SUPERMETER meter{};
    ASSERT_TRUE(readOver(port, Simulator::kMeterObjectId, reinterpret_cast<char*>(&meter), sizeof meter));
    EXPECT_EQ(meter.channel[0].statusWord & 0x1F, 0) << "clip";
    EXPECT_EQ(meter.channel[1].statusWord & 0xC0, 0xC0) << "the open load stays";
    TBXDevice::closeSerialport(port);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    {
        const auto onMaster = Simulator::onMaster(master);
        EXPECT_FALSE(onMaster->unplug());
        EXPECT_FALSE(onMaster->restartFactoryFresh());
        EXPECT_TRUE(onMaster->pluggedIn());
    }
    ::close(master);
}

// A client that sends commands and reads no replies holds neither the other clients nor the end.
TEST(SimulatorProgram, AClientThatReadsNoRepliesHoldsNothingUp)
{
    Program program({});
    ASSERT_TRUE(program.serving());
    const int deaf = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(deaf, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, program.socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(deaf, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Far more replies than its socket holds; what does not fit now is left for later.
    std::string lines;
    for (int i = 0; i < 4096; ++i)
        lines += "answer\n";
    std::size_t sent = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sent < (std::size_t(4) << 20) && std::chrono::steady_clock::now() < end) {
        const ssize_t n = ::send(deaf, lines.data(), lines.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(sent, std::size_t(1) << 20);
    EXPECT_EQ(program.ask({"protect on"}), std::vector<std::string>{"ok"});
    EXPECT_EQ(program.stop(), 0);
    ::close(deaf);
}
