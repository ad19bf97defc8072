// The simulator program serves a link path that a QSerialPort opens and reads through; the
// simulator also serves a master descriptor that its caller keeps.
#include "TbxTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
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
#include <sys/wait.h>

extern char** environ;

using namespace tbxtest;

namespace {

// The simulator program started with these arguments; 0 when it could not be started.
pid_t startProgram(std::vector<std::string> args)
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
    pid_t pid = 0;
    return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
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

    const pid_t second = start("SECOND-2");
    ASSERT_NE(second, 0);
    EXPECT_TRUE(waitForServing("SECOND-2"));
    ::kill(second, SIGTERM);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));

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
