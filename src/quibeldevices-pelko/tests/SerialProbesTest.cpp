// The serial probes against the simulator: what the device-information probe records for an
// application and a bootloader, and the identify write of the find probe, also through the
// discovery service's stored record.
#include "TbxTestSupport.h"

#include <quibeldevices-pelko/SerialProbes.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tbxtest;
using namespace quibel::devices;
using quibel::devices::pelko::SerialProbes;

namespace {

// Every test starts with a named device of hardware id 7 and revision 1, a pair for which the
// probe reports standby. Tests that need something else change the simulator before they probe.
class SerialProbe : public SimulatorTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines after it already use the simulator.
        SimulatorTest::SetUp();
        pelko::DEVICE_SETTING setting{};
        std::strcpy(setting.name.text, "Stage left");
        simulator->setRecord(6, 0, setting);
        setHardware(7, 1);
    }

    void setHardware(std::uint8_t id, std::uint8_t revision)
    {
        simulator->setParameter(53, 0, {id});
        simulator->setParameter(52, 0, {revision});
    }

    // The ids are decimal texts, and the defaults are the pair the probe accepts. Each call makes
    // a fresh record, so nothing is left over from an earlier probe.
    std::shared_ptr<SerialDeviceInformation> record(const std::string& vendor = "4617",
                                                    const std::string& product = "13") const
    {
        auto info = std::make_shared<SerialDeviceInformation>();
        info->setPortname(link);
        info->setVendorid(vendor);
        info->setProductid(product);
        return info;
    }

    static pelko::FIND_PARAMS findParams()
    {
        // The zeroed struct matters: the bytes behind the text are sent too, and the expected
        // frame has zeros there.
        pelko::FIND_PARAMS params{};
        params.mode = 3;
        std::strcpy(params.text, "Hello amp");
        return params;
    }
};

// A port list holding the simulator's link as a USB port of the amplifier.
class OnePort : public ISerialPortEnumerator {
public:
    explicit OnePort(std::string name) : m_name(std::move(name)) {}
    std::vector<SerialPortDescription> availablePorts() override
    {
        SerialPortDescription port;
        port.portName = m_name;
        // The ids are numbers here, but the probe compares texts and the service's key uses them,
        // so they have to arrive there as 4617 and 13.
        port.hasVendorIdentifier = port.hasProductIdentifier = true;
        port.vendorIdentifier = SerialProbes::PELKO_VENDOR_ID;
        port.productIdentifier = SerialProbes::PELKO_PRODUCT_ID;
        return {port};
    }

private:
    std::string m_name;
};

// Never calls the function it is given, so in the service test a device can only be found by the
// service's own scan.
class NoHotplug : public IDeviceNotifier {
public:
    void install(boost::asio::io_service&, std::function<void()>) override {}
    void remove() override {}
};

} // namespace

TEST_F(SerialProbe, AnApplicationFillsTheWholeRecord)
{
    const auto info = record();
    ASSERT_TRUE(SerialProbes::getDeviceInformation(info));
    EXPECT_TRUE(info->getApplicationRunning());
    EXPECT_EQ(info->getDeviceType(), simulator->identity().device);
    EXPECT_EQ(info->getSerialnumber(), simulator->identity().serial);
    EXPECT_EQ(info->getDeviceName(), "Stage left");
    EXPECT_EQ(info->getHardwareId(), 7u);
    EXPECT_EQ(info->getHardwareRevision(), 1u);
    EXPECT_TRUE(info->hasStandby());
    // The simulator sees the close on its own thread, a moment later.
    EXPECT_TRUE(simulator->waitForHostCloses(1, std::chrono::seconds(5)));
    // One probe opens the port once and has closed it again by the time it is done.
    EXPECT_EQ(simulator->hostCloses(), 1u);

    // Object 1 replaces the welcome's version line.
    Bytes revision(64, 0);
    std::memcpy(revision.data(), "3.1", 3);
    simulator->setParameter(1, 0, revision);
    // The same record is probed a second time, so the new version has to overwrite the one already
    // stored.
    ASSERT_TRUE(SerialProbes::getDeviceInformation(info));
    EXPECT_EQ(info->getVersion(), "3.1");
}

TEST_F(SerialProbe, StandbyNeedsAnOldHardwareIdAndARevision)
{
    struct Case {
        std::uint8_t id;
        std::uint8_t revision;
        bool standby;
    };
    // Both conditions are needed: the id must be below 8 and the revision must not be 0. 7 and 8
    // sit on either side of the limit, and id 0 with revision 5 shows that an id of zero still
    // counts as old.
    for (const Case& c : {Case{7, 1, true}, Case{8, 1, false}, Case{7, 0, false}, Case{0, 5, true}}) {
        setHardware(c.id, c.revision);
        const auto info = record();
        ASSERT_TRUE(SerialProbes::getDeviceInformation(info));
        EXPECT_EQ(info->hasStandby(), c.standby) << int(c.id) << " " << int(c.revision);
    }
}

TEST_F(SerialProbe, ABootloaderGivesItsLineVersionAndSerialOnly)
{
    simulator->setBootloader(true);
    const auto info = record();
    // Set beforehand, so that the false expected below proves the probe wrote it and did not just
    // leave a default.
    info->setApplicationRunning(true);
    ASSERT_TRUE(SerialProbes::getDeviceInformation(info));
    EXPECT_FALSE(info->getApplicationRunning());
    EXPECT_EQ(info->getDeviceType(), simulator->identity().bootloaderDevice);
    EXPECT_EQ(info->getVersion(), simulator->identity().version);
    EXPECT_EQ(info->getSerialnumber(), simulator->identity().serial);
    // The simulator does hold a name and hardware id 7 from SetUp(), so the empty values show that
    // a bootloader is not asked for them.
    EXPECT_EQ(info->getDeviceName(), "");
    EXPECT_EQ(info->getHardwareId(), 0u);
    EXPECT_FALSE(info->hasStandby());
    // Only objects 28 and 1 were asked for.
    EXPECT_EQ(simulator->receivedFrames().size(), 2u);
}

// The port's node is there but closed to this user (root drops to nobody for it): the record
// says so, and the device hears nothing.
TEST_F(SerialProbe, APortClosedToTheUserIsMarked)
{
    char node[PATH_MAX];
    // Resolves the link to the real node, so that the mode is read, changed and put back on the
    // same file.
    ASSERT_NE(::realpath(link.c_str(), node), nullptr);
    struct stat before {};
    ASSERT_EQ(::stat(node, &before), 0);
    ASSERT_EQ(::chmod(node, 0), 0);
    // Gives a plain bool because it may run in a forked child, where a failed expectation would
    // not reach the parent's test result.
    const auto probe = [this] {
        const auto info = record();
        const bool opened = SerialProbes::getDeviceInformation(info);
        return !opened && info->getAccessDenied() && info->getSerialnumber().empty();
    };
    bool marked = false;
    // Root is not held back by file modes, so the probe would open the port regardless. The child
    // gives up its rights for good while the test process keeps them.
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group has to change first, since after setuid() the process may no longer do so.
            // Leaving through _exit() skips the destructors and exit handlers that belong to the
            // parent.
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(dropped && probe() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that was killed by a signal counts as a failure, not as a zero status.
        marked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        marked = probe();
    }
    ::chmod(node, before.st_mode & 07777);
    EXPECT_TRUE(marked);
    EXPECT_EQ(simulator->welcomesSent(), 0u);
    // A bare port name gets /dev/ in front, while a path stays as it is. That is why the other
    // tests can pass the simulator's link directly.
    EXPECT_EQ(SerialProbes::devicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SerialProbes::devicePath(link), link);
}

TEST_F(SerialProbe, OtherIdsAndBusyOrSilentPortsAreTold)
{
    // Compared as whole texts, before the port is touched.
    for (const auto& [vendor, product] : {std::pair<std::string, std::string>{"04617", "13"}, {"4617", "013"},
                                          {"4617", "14"}, {"", "13"}}) {
        EXPECT_FALSE(SerialProbes::getDeviceInformation(record(vendor, product))) << vendor << "/" << product;
    }
    EXPECT_EQ(simulator->welcomesSent(), 0u);
    EXPECT_FALSE(SerialProbes::getDeviceInformation(nullptr));

    {
        // Holds the port open until the end of this block. It must be released there, because the
        // probe further down expects to open the port.
        const auto holder = connectedPort();
        const auto info = record();
        EXPECT_FALSE(SerialProbes::getDeviceInformation(info));
        EXPECT_EQ(info->getSerialnumber(), "");
        EXPECT_FALSE(info->getAccessDenied()) << "a busy port is no matter of permission";
        EXPECT_FALSE(SerialProbes::findDevice(nullptr, link, findParams()));
    }

    // A device that stays silent still opened: true, with nothing recorded.
    simulator->setWelcome(Simulator::Welcome::None);
    const auto info = record();
    // True means only that the port could be opened. A caller has to look at the recorded fields
    // to know whether a device answered.
    EXPECT_TRUE(SerialProbes::getDeviceInformation(info));
    EXPECT_EQ(info->getDeviceType(), "");
    EXPECT_FALSE(SerialProbes::findDevice(nullptr, link, findParams()));
    EXPECT_FALSE(SerialProbes::findDevice(nullptr, folder.file("missing"), findParams()));
}

TEST_F(SerialProbe, FindWritesTheIdentifyRecordToARunningApplicationOnly)
{
    ASSERT_TRUE(SerialProbes::findDevice(nullptr, link, findParams()));
    const auto frames = simulator->receivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    // A 23-byte header comes first, with 0x32 = 50 in it, the object read back below. The payload
    // follows: mode 3 in four bytes, then the text.
    Bytes expected = hex("01 03 01 00 02 00 00 00 00 00 00 23 00 00 00 32 00 00 00 01 00 18 01"
                         " 03 00 00 00 48 65 6C 6C 6F 20 61 6D 70");
    // Fills up the 24-byte payload with zeros, since the whole text field is sent and not just the
    // nine characters in use.
    expected.resize(23 + 24, 0);
    EXPECT_EQ(frames[0], expected);
    EXPECT_EQ(simulator->parameter(50, 0), Bytes(expected.begin() + 23, expected.end()));

    simulator->clearLog();
    simulator->setBootloader(true);
    EXPECT_FALSE(SerialProbes::findDevice(nullptr, link, findParams()));
    // One welcome and no frame: the port was opened and the bootloader recognised before anything
    // was written.
    EXPECT_EQ(simulator->welcomesSent(), 1u);
    EXPECT_TRUE(simulator->receivedFrames().empty());
}

TEST_F(SerialProbe, FindTakesThePortOfTheServicesRecord)
{
    SerialDeviceDiscoveryService service(std::make_shared<OnePort>(link), std::make_shared<NoHotplug>(),
                                         std::chrono::seconds(60));
    // The cast gives null for any other kind of device, and the probe answers null with false.
    service.onFirstDeviceFound([](const DiscoveredDevicePtr& device) {
        return SerialProbes::getDeviceInformation(std::dynamic_pointer_cast<SerialDeviceInformation>(device));
    });
    service.start();
    // The key is ordered serial number, product, vendor, unlike record(), which takes the vendor
    // first.
    const SerialDeviceDiscoveryService::Key key{simulator->identity().serial, "13", "4617"};
    // The record may appear only after start() has returned, so this polls for up to 500 * 10 ms =
    // 5 s. That is well below the 60 s passed to the service, so the first scan has to find the
    // device.
    for (int i = 0; i < 500 && !service.getServiceInformation(key); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(service.getServiceInformation(key));

    simulator->clearLog();
    // With a service given, the text is a serial number, and the port comes from the record stored
    // under it.
    EXPECT_TRUE(SerialProbes::findDevice(&service, simulator->identity().serial, findParams()));
    EXPECT_EQ(simulator->parameter(50, 0)->at(0), 3);
    // An unknown serial number is taken as a port name.
    EXPECT_FALSE(SerialProbes::findDevice(&service, "NOSUCH", findParams()));
    service.stop();
}
