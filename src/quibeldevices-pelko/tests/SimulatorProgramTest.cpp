// The simulator program serves a link path that a QSerialPort opens and reads through; the
// simulator also serves a master descriptor that its caller keeps.
#include "TbxTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

extern char** environ;

using namespace tbxtest;

TEST(SimulatorProgram, AnswersAReadThroughQSerialPort)
{
    const char* bin = std::getenv("VESK_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    TempFolder folder;
    const std::string link = folder.file("ttyUSBSIM");
    const std::string program = std::string(bin) + "/tbx-amplifier-simulator";
    std::vector<std::string> args = {program, "--link", link, "--serial", "PROG-7", "--version", "9.9",
                                     "--device", "Bench Amp", "--test-level", "-20"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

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
