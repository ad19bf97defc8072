#pragma once
// What the serial-link tests share: the simulator behind a link in a private folder, a port
// opened on it the way the driver opens one, and byte helpers for golden frames.

#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/TBXDevice.h>

#include <quibelcommon-log/LogCapture.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSerialPort>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tbxtest {

using Bytes = quibel::devices::tbx::sim::PtyAmplifierSimulator::Bytes;
using Simulator = quibel::devices::tbx::sim::PtyAmplifierSimulator;
using quibel::devices::tbx::TBXDevice;

// "01 03 0A" -> bytes.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

constexpr auto kLong = std::chrono::seconds(20);

// Waits for a condition without a fixed sleep budget beyond the time-out.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kLong)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesk-tbx-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A simulator on a link; port() is opened on it like the driver's port.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = folder.file("ttyAMP");
        simulator = Simulator::atLink(link);
    }

    // Opens the port (which makes the simulator send its welcome) and waits for that welcome.
    std::shared_ptr<QSerialPort> openPort()
    {
        auto port = std::make_shared<QSerialPort>();
        const std::size_t before = simulator->welcomesSent();
        EXPECT_TRUE(TBXDevice::openSerialport(port, link));
        EXPECT_TRUE(simulator->waitForWelcomes(before + 1, std::chrono::seconds(5)));
        return port;
    }

    // Opens the port and reads the welcome away, ready for parameter frames.
    std::shared_ptr<QSerialPort> connectedPort()
    {
        auto port = openPort();
        std::string device, version;
        EXPECT_TRUE(TBXDevice::ReadWelcomeMessage(port, device, version, 2000));
        return port;
    }

    Bytes lastFrame() const
    {
        const auto frames = simulator->receivedFrames();
        return frames.empty() ? Bytes{} : frames.back();
    }

    TempFolder folder;
    std::string link;
    std::unique_ptr<Simulator> simulator;
    quibel::common::log::test::LogCapture log;
};

} // namespace tbxtest
