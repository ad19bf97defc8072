// Simulated amplifier ports on Linux: pseudo terminals that the setting names, found by the
// service a product creates, with the simulation's ids and description.

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <quibelcommon-log/LogCapture.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quibel::devices;

namespace {

// The slave end of a fresh pseudo terminal, as the simulator program makes one.
class Pty {
public:
    Pty()
    {
        // O_NOCTTY keeps the terminal from becoming this process's controlling one; O_CLOEXEC
        // keeps the descriptor out of programs it executes.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave can be opened only after grantpt and unlockpt. If any step fails the path
        // stays empty, which the test asserts against before using it.
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_path = ::ptsname(m_master);
    }
    // Closing the master takes the slave away, so the object must outlive every scan that should
    // find the port.
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    const std::string& path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

// Sets the variable for one scope. The environment belongs to the whole process, and the
// destructor unsets the variable instead of restoring an earlier value, so two of these must not
// overlap.
class Variable {
public:
    explicit Variable(const std::string& value) { ::setenv(kSimulatedPortsVariable, value.c_str(), 1); }
    ~Variable() { ::unsetenv(kSimulatedPortsVariable); }
};

struct Events {
    void operator()(const DiscoveredDevicePtr& record, bool added)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({std::dynamic_pointer_cast<SerialDeviceInformation>(record), added});
    }
    // Returns a copy, so the caller can walk the events without holding the lock.
    std::vector<std::pair<std::shared_ptr<SerialDeviceInformation>, bool>> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<std::pair<std::shared_ptr<SerialDeviceInformation>, bool>> seen;
};

std::string scratchFile(const std::string& name, const std::string& text, mode_t mode)
{
    const std::string path = ::testing::TempDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // mode changes. The explicit chmod gives the exact mode, which the umask would otherwise
    // narrow.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

} // namespace

TEST(SimulatedPort, ThePortTheSettingNamesIsFoundAsTheSimulation)
{
    Pty pty;
    ASSERT_FALSE(pty.path().empty());
    // Declared before the service, so the variable is set when the service is built and is unset
    // only after it is destroyed.
    const Variable setting(pty.path());
    SerialDeviceDiscoveryService service;
    std::vector<std::string> probed;
    service.onFirstDeviceFound([&](const DiscoveredDevicePtr& r) {
        auto serial = std::dynamic_pointer_cast<SerialDeviceInformation>(r);
        // The machine may have ports of its own; refusing them keeps the probe list and the events
        // to the pseudo terminal.
        if (serial->getPortname() != pty.path())
            return false;
        probed.push_back(serial->getVendorid() + ":" + serial->getProductid());
        serial->setSerialnumber("SIM00001");
        return true;
    });
    Events events;
    service.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
    service.start();
    service.stop();
    // The ids are decimal text: 0x1209 is 4617 and 0x000d is 13. A single element also shows that
    // the port was probed just once.
    EXPECT_EQ(probed, std::vector<std::string>{"4617:13"});
    const auto seen = events.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].second);
    EXPECT_EQ(seen[0].first->getPortname(), pty.path());
    EXPECT_EQ(seen[0].first->getSerialnumber(), "SIM00001");
    EXPECT_EQ(seen[0].first->getDescription(), "Amplifier Simulation");
    EXPECT_EQ(seen[0].first->getVendorid(), "4617");
    EXPECT_EQ(seen[0].first->getProductid(), "13");
}

TEST(SimulatedPort, AMissingPathIsLoggedOnceAndFindsNothing)
{
    const std::string missing = ::testing::TempDir() + "/no-such-amplifier";
    const Variable setting(missing);
    quibel::common::log::test::LogCapture log;
    {
        SerialDeviceDiscoveryService service;
        Events events;
        // No port bears this name, so the probe turns down whatever the machine really has.
        service.onFirstDeviceFound([](const DiscoveredDevicePtr& r) {
            return std::dynamic_pointer_cast<SerialDeviceInformation>(r)->getPortname() == "never";
        });
        service.onDeviceStatusChanged([&](const DiscoveredDevicePtr& r, bool a) { events(r, a); });
        service.start();
        service.stop();
        for (const auto& [record, added] : events.all())
            EXPECT_NE(record->getPortname(), missing);
    }
    QtSerialPortEnumerator enumerator({missing});
    // Three scans of one enumerator must add a single log line, so the count below is 1 + 1 and
    // not 1 + 3.
    for (int scan = 0; scan < 3; ++scan) {
        for (const SerialPortDescription& port : enumerator.availablePorts())
            EXPECT_NE(port.portName, missing);
    }
    // One line from the service's enumerator, one from this one: none for the later scans.
    EXPECT_EQ(log.recordsWith(missing).size(), 2u);
}

TEST(SimulatedPort, SettingComesFromTheVariableElseFromTheOwnSettingsFile)
{
    struct Case {
        const char* name;
        const char* variable; // null: unset
        std::string text;
        mode_t mode;
        std::vector<std::string> paths;
    };
    // The first case splits at the colon into two paths, in order, and tolerates the section
    // header and the spaces around the equals sign. The second shows the variable replacing the
    // file's path, not adding to it. The last has a valid line, but mode 0666 lets others write
    // the file, so it yields nothing.
    const std::vector<Case> cases = {
        {"file line", nullptr, "[Serial]\nSimulatedPorts = /tmp/a:/dev/pts/7\n", 0600, {"/tmp/a", "/dev/pts/7"}},
        {"variable first", "/tmp/b", "SimulatedPorts=/tmp/a\n", 0600, {"/tmp/b"}},
        {"no such line", nullptr, "PreSharedKey=00\n", 0600, {}},
        {"file others may change", nullptr, "SimulatedPorts=/tmp/a\n", 0666, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratchFile("serial.ini", c.text, c.mode);
        // Lives for one iteration, so the variable is gone before the next case. Cases with a null
        // variable, and the absent file checked after the loop, count on it being unset.
        std::unique_ptr<Variable> variable;
        if (c.variable)
            variable = std::make_unique<Variable>(c.variable);
        EXPECT_EQ(simulatedPortPaths(file), c.paths);
        ::unlink(file.c_str());
    }
    EXPECT_TRUE(simulatedPortPaths(::testing::TempDir() + "/absent.ini").empty());
}
