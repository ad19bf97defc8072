/*
 * Drives the network service end to end on loopback: discovery, device queries, sessions, events,
 * the pre-shared key with its settings file, failed starts, and stops at awkward moments. The
 * usual path starts the service, announces a simulator's port, waits for the recorder, then
 * connects a TestDevice and compares what the service and the simulator saw. Results arrive on
 * other threads, so tests wait for a condition before they check. The root block and the library's
 * response time-out are shared by the whole process, so what one test leaves there meets the next.
 * Two tests run their body in a child process, because it ends the program.
 */
#include "VantoServiceFixture.h"

#include <quibeldevices-vanto/OcaObject.h>
#include <quibeldevices-vanto/OcaObjects.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaProxies.h>
#include <aes70/OcaRoot.h>

#include <boost/uuid/uuid_io.hpp>

#include <atomic>
#include <fstream>
#include <future>
#include <optional>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace vanto_test;
using namespace quibel::devices::vanto;

namespace {
// A device session whose session events the test can see.
class TestDevice : public OcaDeviceEx {
public:
    using OcaDeviceEx::Connect;
    using OcaDeviceEx::Disconnect;
    // The service may call sessionChanged until the session handler is gone.
    ~TestDevice() override { Disconnect(); }
    void sessionChanged(std::uint16_t session, bool up) override
    {
        // Can run on another thread than the test's, which meanwhile polls sawSession(), so both
        // take the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.emplace_back(session, up);
    }
    bool sawSession(std::uint16_t session, bool up)
    {
        // Looks through the whole history, so an event that came before the test asked still
        // counts.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& e : m_events)
            if (e.first == session && e.second == up)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::uint16_t, bool>> m_events;
};
} // namespace

TEST_F(VantoServiceTest, AnnouncedDeviceIsQueriedAndReported)
{
    std::vector<std::string> firstFound;
    boost::signals2::scoped_connection found = service.onFirstDeviceFound([&](const StatusRecorder::Record& r) {
        firstFound.push_back(r->getDeviceName());
        return true;
    });
    startService();
    // One browser for each type, listed in the order in which the worker took them.
    EXPECT_EQ(browsers->browsedTypes(), (std::vector<std::string>{"_oca._tcp local.", "_ocasec._tcp local."}));

    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    // The report follows the query of the device, so the queried fields are already filled in when
    // this wait ends.
    ASSERT_TRUE(recorder.waitFor(true));
    const auto events = recorder.events();
    ASSERT_EQ(events.size(), 1u);
    // The signal hands out the general interface; the OCA fields need the derived type. Asserted,
    // because the checks below follow the pointer.
    auto record = std::dynamic_pointer_cast<OcaServiceInformation>(events[0].first);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->role(), "Stage left");
    EXPECT_EQ(record->getDeviceName(), "Amp one");
    EXPECT_EQ(record->serialnumber(), "SN-0042");
    // The fixture sets no model description, so the test asks only that something was read from
    // the simulator.
    EXPECT_FALSE(record->modeldescription().empty());
    EXPECT_EQ(record->networkobjectnumber(), 9000u);
    EXPECT_TRUE(record->isActive());
    // Found before it was queried, so the name was still empty then.
    EXPECT_EQ(firstFound, std::vector<std::string>{""});

    EXPECT_TRUE(service.servicefound("Amp-1._oca._tcp.local."));
    EXPECT_EQ(service.getServiceInformation("Amp-1._oca._tcp.local.").serialnumber(), "SN-0042");
    EXPECT_EQ(service.getServiceInformationList().size(), 1u);
    // Compares pointers: the lookup gives the very record that was reported, not a copy of it.
    EXPECT_EQ(service.getOcaServiceInformation("Amp-1._oca._tcp.local."), record);
    // The line is written with the nil id.
    EXPECT_FALSE(log.find("Amp-1._oca._tcp.local.added 00000000-0000-0000-0000-000000000000").empty());
    // The query closed its session.
    EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, 5s));
}

TEST_F(VantoServiceTest, UnknownNamesGiveEmptyAnswers)
{
    startService();
    EXPECT_FALSE(service.servicefound("Nobody._oca._tcp.local."));
    EXPECT_EQ(service.getOcaServiceInformation("Nobody._oca._tcp.local."), nullptr);
    // An unknown name gives a default record here, not an error; the caller recognises it by its
    // empty full name. The shared-pointer lookup above answers the same question with null.
    EXPECT_TRUE(service.getServiceInformation("Nobody._oca._tcp.local.").fullservicename().empty());

    // A withdrawal of a service never added changes nothing and logs nothing.
    browsers->withdraw(kInsecure, serviceAt("Nobody", kInsecure, 0));
    // Without this wait the checks below could pass before the worker had even seen the
    // withdrawal.
    ASSERT_TRUE(browsers->waitDelivered());
    EXPECT_TRUE(service.getServices().empty());
    EXPECT_TRUE(log.find("marked for removing").empty());
}

TEST_F(VantoServiceTest, ConnectReachesTheDeviceByBareAndFullName)
{
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));

    // Both forms of the name must lead to the same device. Each pass uses a fresh device and waits
    // until its connection is closed, or the count of one expected in the next pass would be off.
    for (const std::string name : {"Amp-1", "Amp-1._oca._tcp.local."}) {
        SCOPED_TRACE(name);
        TestDevice device;
        // Connect() needs this registration; ConnectRefusalsLeaveTheDeviceDisconnected shows the
        // refusal without it.
        device.registerVantoService(&service);
        std::vector<std::string> changes;
        boost::signals2::scoped_connection c =
            device.onIpAdressValueChanged([&](std::string address) { changes.push_back(address); });
        ASSERT_TRUE(device.Connect(name));
        const std::uint16_t session = device.sessionId();
        EXPECT_NE(session, 0);
        EXPECT_EQ(device.ipadress(), "127.0.0.1");
        EXPECT_EQ(changes, std::vector<std::string>{"127.0.0.1"});
        // The service finds the device by its session number; the entry must exist from a
        // successful connect until the disconnect.
        EXPECT_EQ(service.SessionHandlerObject(session), &device);
        // Told of its session, though the library may report it before the handler is entered.
        EXPECT_TRUE(waitUntil([&] { return device.sawSession(session, true); }, 5s));
        EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 1; }, 5s));
        OcaString deviceName;
        // A command sent over the session itself, which shows that it carries traffic and leads to
        // the announced simulator.
        EXPECT_EQ(OcaDeviceManagerProxy::GetDeviceName(session, deviceName), OcaStatus::OK);
        EXPECT_EQ(deviceName.GetString(), "Amp one");

        ASSERT_TRUE(device.Disconnect());
        EXPECT_EQ(device.sessionId(), 0);
        EXPECT_EQ(device.ipadress(), "");
        EXPECT_EQ(service.SessionHandlerObject(session), nullptr);
        EXPECT_EQ(changes.size(), 1u); // emptied without a signal
        // With no session left, a disconnect counts as success.
        EXPECT_TRUE(device.Disconnect());
        EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, 5s));
    }
}

TEST_F(VantoServiceTest, ConnectRefusalsLeaveTheDeviceDisconnected)
{
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    browsers->announce(kInsecure, serviceAt("Gone", kInsecure, 1)); // nothing listens there
    // Two reports, although the query of "Gone" has nobody to talk to: a query that fails does not
    // keep the device from being reported.
    ASSERT_TRUE(recorder.waitFor(true, 2));

    TestDevice unregistered;
    EXPECT_FALSE(unregistered.Connect("Amp-1"));
    EXPECT_EQ(unregistered.sessionId(), 0);

    struct Case {
        std::string name;
    };
    // Three different causes: a name without a record, a record whose port refuses the connection,
    // and a known instance under a type that was not announced.
    for (const Case& c : {Case{"Nobody"}, Case{"Gone"}, Case{"Amp-1._other._tcp.local."}}) {
        TestDevice device;
        device.registerVantoService(&service);
        EXPECT_FALSE(device.Connect(c.name)) << c.name;
        EXPECT_EQ(device.sessionId(), 0) << c.name;
        EXPECT_EQ(device.ipadress(), "") << c.name;
    }
}

TEST_F(VantoServiceTest, ConnectOnAConnectedDeviceClosesTheOldSessionFirst)
{
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    // The service's own query also opened a connection. It must be gone first, or the count of one
    // at the end could not be put down to the device.
    ASSERT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, 5s));

    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-1"));
    const std::uint16_t first = device.sessionId();
    ASSERT_TRUE(device.Connect("Amp-1"));
    // The second connect must bring a new session number, which lets the checks below tell the old
    // handler entry from the new one.
    EXPECT_NE(device.sessionId(), first);
    EXPECT_EQ(service.SessionHandlerObject(first), nullptr);
    EXPECT_EQ(service.SessionHandlerObject(device.sessionId()), &device);
    // Exactly one connection is left, so the first session was really closed and not merely
    // forgotten by the device.
    EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 1; }, 5s));
}

TEST_F(VantoServiceTest, FailedDisconnectKeepsTheSession)
{
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-1"));
    const std::uint16_t session = device.sessionId();

    // The node went down with its sessions: the library no longer knows this one.
    service.stop();
    EXPECT_FALSE(device.Disconnect());
    // A failed disconnect clears nothing: number, address and handler entry stay as they were, so
    // the device does not pass for disconnected.
    EXPECT_EQ(device.sessionId(), session);
    EXPECT_EQ(device.ipadress(), "127.0.0.1");
    EXPECT_EQ(service.SessionHandlerObject(session), &device);
}

TEST_F(VantoServiceTest, LocalObjectsJoinTheRootBlockOnce)
{
    startService();
    OcaRoot object(41000, false, "Local");
    EXPECT_TRUE(service.AddOcaObject(object));
    // An object number can be in the root block only once, so the second attempt is refused even
    // for the same object.
    EXPECT_FALSE(service.AddOcaObject(object));
    // One line after two calls: the refused one logged it, the successful one did not.
    EXPECT_EQ(log.find("object could not be added to root block").size(), 1u);
    OcaRoot taken(GAIN_EVENT_HANDLER_ONO, false, "Taken");
    // The running node already uses this number for its own gain event handler.
    EXPECT_FALSE(service.AddOcaObject(taken));
    service.RemoveOcaObject(41000);
    EXPECT_TRUE(service.AddOcaObject(object));
    // The object is local to the test, so it leaves the root block before it goes out of scope.
    service.RemoveOcaObject(41000);
}

TEST_F(VantoServiceTest, LostSessionReachesItsDevice)
{
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));

    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-1"));
    const std::uint16_t session = device.sessionId();
    // The simulator must have taken the connection before it can drop it.
    ASSERT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 1; }, 5s));
    sim.dropConnections();
    // The loss is noticed by the library and travels through the service to the device as
    // sessionChanged(session, false).
    EXPECT_TRUE(waitUntil([&] { return device.sawSession(session, false); }));
}

TEST_F(VantoServiceTest, DeviceBackWithinTwoSecondsIsNotLost)
{
    startService();
    // The same description serves both announcements and the withdrawal; the unchanged full name
    // is what lets the service recognise the returning device.
    const auto amp = serviceAt("Amp-1", kInsecure, sim.port());
    browsers->announce(kInsecure, amp);
    ASSERT_TRUE(recorder.waitFor(true));
    const auto record = service.getOcaServiceInformation(amp.fullServiceName);

    browsers->withdraw(kInsecure, amp);
    ASSERT_TRUE(log.waitFor(amp.fullServiceName + " marked for removing"));
    // The line is written just before the record is marked.
    EXPECT_TRUE(waitUntil([&] { return !record->isActive(); }));
    browsers->announce(kInsecure, amp);
    ASSERT_TRUE(waitUntil([&] { return record->isActive(); }));

    // Well past the grace period: still the same record, never reported lost or found again.
    EXPECT_FALSE(recorder.waitFor(false, 1, 3500ms));
    // The same pointer as before: the record was made active again, not replaced, so whoever holds
    // it sees the device return.
    EXPECT_EQ(service.getOcaServiceInformation(amp.fullServiceName), record);
    EXPECT_EQ(recorder.count(true), 1u);
    EXPECT_TRUE(log.find(" removed ").empty());
}

TEST_F(VantoServiceTest, DeviceGoneForMoreThanTwoSecondsIsReportedLost)
{
    startService();
    const auto amp = serviceAt("Amp-1", kInsecure, sim.port());
    browsers->announce(kInsecure, amp);
    ASSERT_TRUE(recorder.waitFor(true));
    const auto record = service.getOcaServiceInformation(amp.fullServiceName);

    // Read before the withdrawal is queued, so the measured time includes the delivery and cannot
    // come out shorter than the service's own two seconds.
    const auto withdrawn = std::chrono::steady_clock::now();
    browsers->withdraw(kInsecure, amp);
    ASSERT_TRUE(recorder.waitFor(false, 1, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - withdrawn, 2s);
    const auto events = recorder.events();
    // The loss is reported with the record that was reported as present, so a subscriber can match
    // the two by pointer.
    EXPECT_EQ(events.back().first, record);
    EXPECT_FALSE(service.servicefound(amp.fullServiceName));
    const auto removed = log.find(amp.fullServiceName + " removed " + boost::uuids::to_string(record->id()));
    ASSERT_EQ(removed.size(), 1u);
    // A captured record is a pair: the severity first, then the text.
    EXPECT_EQ(removed[0].first, quibel::common::log::TRACE);
    EXPECT_NE(removed[0].second.find("[quibel::devices::vanto::VantoService::Worker]"), std::string::npos);
}

TEST_F(VantoServiceTest, SecureDeviceKeepsBrowsedFieldsAndIsNotQueried)
{
    startService();
    // The simulator has no key and speaks plain OCP.1. That is enough here, because nothing is
    // supposed to connect to it.
    browsers->announce(kSecure, serviceAt("Amp-S", kSecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    auto record = std::dynamic_pointer_cast<OcaServiceInformation>(recorder.events()[0].first);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isSecure());
    EXPECT_EQ(record->servicename(), "Amp-S");
    EXPECT_EQ(record->fullservicename(), "Amp-S._ocasec._tcp.local.");
    EXPECT_EQ(record->hostipaddress(), "127.0.0.1");
    EXPECT_EQ(record->port(), sim.port());
    EXPECT_EQ(record->role(), "");
    EXPECT_EQ(record->getDeviceName(), "");
    EXPECT_EQ(record->serialnumber(), "");
    EXPECT_EQ(record->modeldescription(), "");
    // Not a single command arrived, so the empty fields above come from a query that was never
    // made, not from one that failed.
    EXPECT_TRUE(sim.receivedCommands().empty());

    // No pre-shared key setting: the secure session is refused, with a log line.
    TestDevice device;
    device.registerVantoService(&service);
    EXPECT_FALSE(device.Connect("Amp-S._ocasec._tcp.local."));
    EXPECT_EQ(device.sessionId(), 0);
    EXPECT_EQ(log.find("Secure session to Amp-S._ocasec._tcp.local. refused: no pre-shared key is set").size(), 1u);
    EXPECT_FALSE(log.find("secure OCP.1 sessions are refused").empty());
    // The refusal comes before a connection is opened, so the device does not notice the attempt.
    EXPECT_EQ(sim.connectionCount(), 0u);
}

TEST_F(VantoServiceTest, PreSharedKeyComesFromASettingAndIsNeverLogged)
{
    const std::string key = "00112233445566778899";
    struct Case {
        const char* what;
        std::string environment;
        std::string file;
        bool accepted;
    };
    // In the third case the file's value is not hexadecimal and would be refused by itself, so
    // acceptance proves that the environment goes first. The refused cases follow accepted ones,
    // so a key left over from an earlier start would also show.
    const Case cases[] = {
        {"environment", key, "", true},
        {"settings file", "", "[Security]\nPreSharedKey = " + key + "\n", true},
        {"environment before file", key, "PreSharedKey=zz\n", true},
        {"too short", "0011", "", false},
        {"not hexadecimal", "zz112233445566778899", "", false},
        {"malformed file entry", "", "PreSharedKey=00112233\n", false},
        {"absent", "", "Other=1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture for this case alone: the fixture's capture already holds the lines of the
        // earlier cases, and the check for a missing refusal line would fail on them.
        LogCapture caseLog;
        if (c.environment.empty())
            ::unsetenv("QUIBELDEVICES_VANTO_PSK");
        else
            ::setenv("QUIBELDEVICES_VANTO_PSK", c.environment.c_str(), 1);
        writeSettings(settingsFile(), c.file);
        startService();
        // Asks the library itself whether it holds a key for the identity "Proto", rather than
        // trusting the log alone.
        EXPECT_EQ(OcfHostInterface::GetInstance().GetConfiguration().HasPreSharedKey("Proto"), c.accepted);
        EXPECT_EQ(caseLog.find("secure OCP.1 sessions are refused").empty(), c.accepted);
        service.stop();
        ::unsetenv("QUIBELDEVICES_VANTO_PSK");
    }
    // The fixture's capture began before the first case, so this looks for the key in the lines of
    // the whole test, refused cases included.
    for (const auto& r : log.records())
        EXPECT_EQ(r.second.find(key), std::string::npos) << r.second;
}

TEST_F(VantoServiceTest, SecureConnectWithAKeyIsHandedToTheLibrary)
{
    ::setenv("QUIBELDEVICES_VANTO_PSK", "00112233445566778899", 1);
    // The variable is needed during the start only: it is removed right afterwards, and the
    // connect below still has its key.
    startService();
    ::unsetenv("QUIBELDEVICES_VANTO_PSK");
    browsers->announce(kSecure, serviceAt("Amp-S", kSecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    TestDevice device;
    device.registerVantoService(&service);
    // The key check passed; the device here speaks no TLS, so the handshake fails.
    EXPECT_FALSE(device.Connect("Amp-S._ocasec._tcp.local."));
    // Together the two checks tell how far the attempt came: past the key check and up to the TLS
    // handshake.
    EXPECT_TRUE(log.find("refused: no pre-shared key is set").empty());
    EXPECT_FALSE(log.find("secure connect to 127.0.0.1:" + std::to_string(sim.port()) + " failed in the TLS handshake")
                     .empty());
}

TEST_F(VantoServiceTest, SettingsFileOthersCouldReachIsRefused)
{
    const std::string key = "00112233445566778899";
    const auto foreign = folder() / "foreign";
    std::filesystem::create_directories(foreign);
    const bool root = ::geteuid() == 0;
    // As root a folder and a file are handed to nobody; otherwise /tmp is a folder of another owner.
    const std::string foreignFolderFile = root ? (foreign / "quibeldevices-vanto.ini").string()
                                               : "/tmp/vanto-test-" + std::to_string(::getpid()) + ".ini";
    if (root) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    struct Case {
        const char* what;
        std::string file;
        mode_t mode;
        bool foreignOwner;
        const char* reason; // null: accepted
    };
    // Each refused case breaks one condition and keeps the others. The file in the foreign folder,
    // for example, has the right owner and mode 0600, so the logged reason can only come from the
    // folder.
    const Case cases[] = {
        {"own file, mode 0600", settingsFile(), 0600, false, nullptr},
        {"mode 0644", settingsFile(), 0644, false, "readable or writable by group or others"},
        {"group may write", settingsFile(), 0620, false, "readable or writable by group or others"},
        {"folder of another owner", foreignFolderFile, 0600, false, "in a folder of another owner"},
        {"file of another owner", settingsFile(), 0600, true, "owned by another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case is left out for an ordinary user, whose chown() to another owner would fail.
        if (c.foreignOwner && !root)
            continue; // only root can give a file away
        LogCapture caseLog;
        writeSettings(c.file, "PreSharedKey=" + key + "\n", c.mode);
        if (c.foreignOwner) {
            ASSERT_EQ(::chown(c.file.c_str(), 65534, 65534), 0);
        }
        // Set before the start, which is when the file is read; the service is stopped at the end
        // of each case so that this holds for the next one.
        service.setConfigFileWidthFullPathName(c.file);
        startService();
        // The key in the file is well formed in each case, so owner, mode and folder alone decide
        // whether it is taken.
        EXPECT_EQ(OcfHostInterface::GetInstance().GetConfiguration().HasPreSharedKey("Proto"), c.reason == nullptr);
        if (c.reason) {
            const auto lines = caseLog.find("The settings file " + c.file + " is " + c.reason);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].first, quibel::common::log::WARNING);
            EXPECT_NE(lines[0].second.find("secure OCP.1 sessions are refused"), std::string::npos);
        }
        service.stop();
        // For an ordinary user one of the files lies in /tmp, outside the folder that TearDown()
        // clears.
        std::filesystem::remove(c.file);
    }
    for (const auto& r : log.records())
        EXPECT_EQ(r.second.find(key), std::string::npos) << r.second;
}

TEST(VantoServiceSettings, DefaultFileLiesInThePerUserDataLocation)
{
    struct Case {
        const char* tmp;
        const char* dataHome;
        const char* home;
        std::string expected;
    };
    // The order of choice: a non-empty TMP wins and holds the file directly; an empty one counts
    // as unset. Next comes XDG_DATA_HOME if it is an absolute path, so "relative" is passed over.
    // The last resort is .local/share below HOME. The two data locations add the subfolders, TMP
    // does not.
    const Case cases[] = {
        {nullptr, "/data", "/home/u", "/data/Helvanor/Helvanor VESK/quibeldevices-vanto.ini"},
        {"", "/data", "/home/u", "/data/Helvanor/Helvanor VESK/quibeldevices-vanto.ini"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/Helvanor/Helvanor VESK/quibeldevices-vanto.ini"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/Helvanor/Helvanor VESK/quibeldevices-vanto.ini"},
        {"/home/u/tmp", "/data", "/home/u", "/home/u/tmp/quibeldevices-vanto.ini"},
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        // Copied, because a later setenv() may invalidate what getenv() returned. An unset
        // variable stays distinct from an empty one, so that it can be unset again afterwards.
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto put = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    const auto tmp = saved("TMP"), dataHome = saved("XDG_DATA_HOME"), home = saved("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        put("TMP", c.tmp);
        put("XDG_DATA_HOME", c.dataHome);
        put("HOME", c.home);
        // A new service for each case, so that its file name is worked out under this case's
        // variables. It is never started.
        EXPECT_EQ(TestService().configFileName(), c.expected);
    }
    // The environment belongs to the whole process, so later tests must find it as it was,
    // including variables that were not set.
    put("TMP", tmp ? tmp->c_str() : nullptr);
    put("XDG_DATA_HOME", dataHome ? dataHome->c_str() : nullptr);
    put("HOME", home ? home->c_str() : nullptr);
}

TEST_F(VantoServiceTest, SecureBrowseConnectsWithIdentityProtoAndTheKey)
{
    const std::string key = "4f1c9327a05ed63871bb";
    // The bytes that the text above spells out, two hexadecimal digits for each byte, so twenty
    // digits give ten bytes.
    const std::vector<OcaUint8> bytes = {0x4f, 0x1c, 0x93, 0x27, 0xa0, 0x5e, 0xd6, 0x38, 0x71, 0xbb};
    constexpr OcaONo kGain = 40021;
    aes70::sim::Ocp1DeviceSimulator secureSim, otherKeySim;
    secureSim.setPreSharedKey("Proto", bytes);
    // Differs from the right key in the last byte only, so a failed handshake with this simulator
    // is due to the key.
    otherKeySim.setPreSharedKey("Proto", {0x4f, 0x1c, 0x93, 0x27, 0xa0, 0x5e, 0xd6, 0x38, 0x71, 0xbc});
    for (auto* s : {&secureSim, &otherKeySim}) {
        ASSERT_TRUE(s->addObject("Gain", kGain));
        ASSERT_TRUE(s->start());
    }
    writeSettings(settingsFile(), "PreSharedKey=" + key + "\n");
    startService();
    browsers->announce(kSecure, serviceAt("Amp-S", kSecure, secureSim.port()));
    browsers->announce(kSecure, serviceAt("Amp-X", kSecure, otherKeySim.port()));
    // Both devices are reported whichever key they hold: secure devices are not queried, so
    // discovery does not depend on the handshake.
    ASSERT_TRUE(recorder.waitFor(true, 2));
    const auto record = service.getOcaServiceInformation("Amp-S._ocasec._tcp.local.");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isSecure());

    // The device accepts only the identity "Proto" with its key: the session proves both.
    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-S._ocasec._tcp.local."));
    const std::uint16_t session = device.sessionId();
    EXPECT_TRUE(waitUntil([&] { return device.sawSession(session, true); }, 5s));
    EXPECT_EQ(device.ipadress(), "127.0.0.1");
    GainObject gain(device.sessionId(), kGain, 0, 0);
    ASSERT_EQ(gain.Subscribe(&service), quibel::devices::common::OK);
    gain.updateValue(-4.5f);
    EXPECT_EQ(gain.SendSync(), quibel::devices::common::OK);
    // Read without waiting: once SendSync() has returned OK, the device must already have the
    // value.
    EXPECT_EQ(secureSim.value<float>(kGain, OcaMethods::GainGainProperty), -4.5f);
    ASSERT_TRUE(secureSim.setValue(kGain, OcaMethods::GainGainProperty, OcaDB(-8.0f)));
    // The opposite direction: the change starts at the device and comes in as an event on another
    // thread, so it has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return gain.fetchValue() == -8.0f; }));
    // Done while the session is still open; the device disconnects further down.
    gain.Unsubscribe(&service);
    // Counted on the simulator's side: the device with the right key saw no failed attempt at all.
    EXPECT_EQ(secureSim.handshakeFailures(), 0u);

    // Another key: the connect fails in the handshake, naming the host, and the record stays.
    const ServiceInformation before = service.getServiceInformation("Amp-X._ocasec._tcp.local.");
    TestDevice other;
    other.registerVantoService(&service);
    EXPECT_FALSE(other.Connect("Amp-X._ocasec._tcp.local."));
    // A failed handshake must leave the device as if it had never tried: no session number and no
    // address.
    EXPECT_EQ(other.sessionId(), 0);
    EXPECT_EQ(other.ipadress(), "");
    EXPECT_TRUE(log.waitFor("secure connect to 127.0.0.1:" + std::to_string(otherKeySim.port()) +
                            " failed in the TLS handshake"));
    // A second snapshot to compare with the one taken before the attempt. A failed connect says
    // nothing about whether the device is present, so the record must not change.
    const ServiceInformation after = service.getServiceInformation("Amp-X._ocasec._tcp.local.");
    EXPECT_EQ(after.isActive(), before.isActive());
    EXPECT_EQ(after.isSecure(), before.isSecure());
    EXPECT_EQ(after.port(), before.port());
    EXPECT_EQ(after.hostname(), before.hostname());
    EXPECT_TRUE(service.servicefound("Amp-X._ocasec._tcp.local."));

    ASSERT_TRUE(device.Disconnect());
    const std::string raw(bytes.begin(), bytes.end());
    // The key is looked for in both forms, as the text from the settings file and as raw bytes.
    for (const auto& r : log.records()) {
        EXPECT_EQ(r.second.find(key), std::string::npos) << r.second;
        EXPECT_EQ(r.second.find(raw), std::string::npos) << r.second;
    }
}

TEST_F(VantoServiceTest, FailedRoleReadLeavesTheFieldsEmptyAndClosesTheSession)
{
    // Only the role read is made to fail; the simulator could still answer for the name and the
    // serial number.
    sim.setMethodStatus(OCA_DEVICE_MANAGER_ONO, OcaMethods::DeviceManagerGetDeviceRole, OcaStatus::DeviceError);
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    // The device is reported as present even though its query failed.
    ASSERT_TRUE(recorder.waitFor(true));
    auto record = std::dynamic_pointer_cast<OcaServiceInformation>(recorder.events()[0].first);
    EXPECT_EQ(record->role(), "");
    // The fixture gave the simulator a name and a serial number, so their absence shows that the
    // failed role read ends the query instead of skipping one field.
    EXPECT_EQ(record->getDeviceName(), "");
    EXPECT_EQ(record->serialnumber(), "");
    EXPECT_EQ(record->modelguid(), "");
    EXPECT_EQ(record->modeldescription(), "");
    EXPECT_FALSE(log.find("Error getting role").empty());
    EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 0; }, 5s));
}

TEST_F(VantoServiceTest, StopWaitsForTheInformationWorkers)
{
    startService();
    // Bounds the test: the silent simulator never answers, so the query ends by this time-out, and
    // the stop can wait for it without taking long.
    OcaCommandHandlerController::GetInstance().SetResponseTimeout(1500ms);
    sim.setSilent(true);
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    // The open connection shows that an information worker is in the middle of its query, which is
    // the moment the stop has to meet.
    ASSERT_TRUE(sim.waitFor([&] { return sim.connectionCount() == 1; }, 5s));
    EXPECT_EQ(recorder.count(true), 0u);

    ASSERT_TRUE(service.stop());
    // The worker had to finish its query and its announcement first.
    EXPECT_EQ(recorder.count(true), 1u);
    EXPECT_EQ(service.nrOfDeviceInforamtionThreadsRunning(), 0u);
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(log.find("Shutting down").empty());
    // Both browsers have returned to their source by the time stop() returns.
    EXPECT_EQ(browsers->givenBack(), 2u);
}

TEST_F(VantoServiceTest, LateSubscriberLearnsThePresentDevices)
{
    startService();
    // Three names on one port give three records: they are told apart by full name, not by
    // address.
    for (const char* name : {"Amp-1", "Amp-2", "Amp-3"})
        browsers->announce(kInsecure, serviceAt(name, kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true, 3));

    StatusRecorder late;
    boost::signals2::scoped_connection c = service.onDeviceStatusChanged(std::ref(late));
    // Checked without waiting: the present devices are reported to the new subscriber before the
    // subscribing call returns.
    EXPECT_EQ(late.count(true), 3u);
    EXPECT_EQ(late.count(false), 0u);
}

TEST_F(VantoServiceTest, StoppedServiceDropsNewRecords)
{
    // The service was never started, so the record is not kept and no information worker is begun
    // for it.
    service.addService(std::make_shared<OcaServiceInformation>(9000, nullptr, "Amp-1", "Amp-1._oca._tcp.local.", "",
                                                               "", "", "", "", 1, false));
    EXPECT_FALSE(service.servicefound("Amp-1._oca._tcp.local."));
    EXPECT_EQ(service.nrOfDeviceInforamtionThreadsRunning(), 0u);
}

TEST_F(VantoServiceTest, EventsReachTheCallbackOfTheirValueTypeOnly)
{
    constexpr OcaONo kGain = 40001;
    constexpr OcaONo kMute = 40002;
    ASSERT_TRUE(sim.addObject("Gain", kGain));
    ASSERT_TRUE(sim.addObject("Mute", kMute));
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-1"));
    const std::uint16_t session = device.sessionId();

    const auto propertyChanged = OcaRootProxy::EventHandler::GetPropertyChangedEventID();
    const auto onEvent = OcaEventHandler::GetOnEventMethodID();
    // Each kind of value has its own handler object on the service's side, so the gain and the
    // mute are subscribed to different handler numbers.
    ASSERT_TRUE(SubscribeObject(session, GAIN_EVENT_HANDLER_ONO, kGain, propertyChanged, onEvent));
    ASSERT_TRUE(SubscribeObject(session, MUTE_EVENT_HANDLER_ONO, kMute, propertyChanged, onEvent));
    // Atomic, because the callbacks run on another thread than the checks.
    std::atomic<int> wrongType{0};
    std::atomic<float> gain{0};
    // The callback takes a float on purpose, while a mute event carries a mute state. The service
    // has to compare types and leave it uncalled, so wrongType stays 0.
    service.AddEventObject(EventObjectKey(session, kMute), std::function<void(float)>([&](float) { ++wrongType; }));
    service.AddEventObject(EventObjectKey(session, kGain), std::function<void(float)>([&](float v) { gain = v; }));

    // Notifications of one session arrive in order: once the gain is in, the mute was handled.
    ASSERT_TRUE(sim.setValue(kMute, OcaMethods::MuteStateProperty, OcaMuteState::Muted));
    ASSERT_TRUE(sim.setValue(kGain, OcaMethods::GainGainProperty, OcaDB(-6.5f)));
    ASSERT_TRUE(waitUntil([&] { return gain == -6.5f; }));
    EXPECT_EQ(wrongType, 0);

    // Callbacks of different value types are kept in one container as boost::any; the lookup
    // returns whether the key of session and object number has an entry.
    boost::any stored;
    EXPECT_TRUE(service.EventObject(EventObjectKey(session, kGain), stored));
    service.RemoveEventObject(EventObjectKey(session, kGain));
    EXPECT_FALSE(service.EventObject(EventObjectKey(session, kGain), stored));
}

TEST_F(VantoServiceTest, SubscribedWrappersFollowTheDevice)
{
    constexpr OcaONo kGain = 40011;
    constexpr OcaONo kSwitch = 40012;
    constexpr OcaONo kLevel = 40013;
    ASSERT_TRUE(sim.addObject("Gain", kGain));
    ASSERT_TRUE(sim.addObject("BooleanActuator", kSwitch));
    ASSERT_TRUE(sim.addObject("AudioLevelSensor", kLevel));
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    TestDevice device;
    device.registerVantoService(&service);
    ASSERT_TRUE(device.Connect("Amp-1"));

    GainObject gain(device.sessionId(), kGain, 0, 0);
    BooleanActuatorObject toggle(device.sessionId(), kSwitch, 0, 0);
    AudioLevelSensorObject level(device.sessionId(), kLevel, 0, 0);
    // Subscribed before the values change, since the wrappers learn of a change through the event
    // it causes.
    ASSERT_EQ(gain.Subscribe(&service), quibel::devices::common::OK);
    ASSERT_EQ(toggle.Subscribe(&service), quibel::devices::common::OK);
    ASSERT_EQ(level.Subscribe(&service), quibel::devices::common::OK);

    // Each object gets a value of its own, so an event delivered to the wrong wrapper would not
    // satisfy the waits below.
    ASSERT_TRUE(sim.setValue(kGain, OcaMethods::GainGainProperty, OcaDB(-12.0f)));
    ASSERT_TRUE(sim.setValue(kSwitch, OcaMethods::BooleanActuatorSettingProperty, true));
    ASSERT_TRUE(sim.setValue(kLevel, OcaMethods::LevelSensorReadingProperty, OcaDB(-20.5f)));
    EXPECT_TRUE(waitUntil([&] { return gain.fetchValue() == -12.0f; }));
    EXPECT_TRUE(waitUntil([&] { return toggle.fetchValue(); }));
    EXPECT_TRUE(waitUntil([&] { return level.fetchValue() == -20.5f; }));

    // Unsubscribed while the session is open and the wrappers still exist, so no event can reach a
    // wrapper that is gone.
    gain.Unsubscribe(&service);
    toggle.Unsubscribe(&service);
    level.Unsubscribe(&service);
}

// A local object on a number the node needs makes its start-up fail: the start says no and the
// log says why, the service is stopped, the objects on the numbers stay where they were, and once
// the numbers are free it starts and finds devices.
TEST_F(VantoServiceTest, FailedStartUpLeavesTheServiceStoppedAndStartable)
{
    // Each case occupies some of the numbers the node needs and names the reason that the log must
    // give. The last case takes several at once and still expects a single reason.
    const struct Case {
        const char* what;
        std::vector<OcaONo> taken;
        std::string why;
    } cases[] = {
        {"the device manager's number", {OCA_DEVICE_MANAGER_ONO}, "the device objects could not be created"},
        {"the firmware manager's number", {OCA_FIRMWARE_MANAGER_ONO}, "the device objects could not be created"},
        {"the network's number", {9000}, "the network could not be added to the root block"},
        {"the network's and two event handlers' numbers",
         {9000, GAIN_EVENT_HANDLER_ONO, DEVICE_MANAGER_EVENT_HANDLER_ONO},
         "the network could not be added to the root block"},
    };
    // The root block belongs to the process, not to the service, so it can be asked even when no
    // node is running.
    const OcaBlock& root = OcaBlock::GetRootBlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture caseLog;
        // Owns the blocking objects for one case. Their numbers are taken out of the root block
        // further down, before this vector destroys them.
        std::vector<std::unique_ptr<OcaRoot>> squatters;
        for (const OcaONo number : c.taken) {
            squatters.push_back(std::make_unique<OcaRoot>(number, false, "Squatter"));
            // The service accepts local objects while it is stopped, so the numbers are taken
            // before the node asks for them.
            ASSERT_TRUE(service.AddOcaObject(*squatters.back()));
        }
        // taken() counts over the whole test. After the first case's successful start it is
        // already 2, so the check needs this baseline and not 0.
        const std::size_t browsersTaken = browsers->taken();
        EXPECT_FALSE(service.start());
        EXPECT_FALSE(service.isRunning());
        const auto lines = caseLog.find("The network node could not start: " + c.why);
        EXPECT_EQ(lines.size(), 1u);
        for (const auto& line : lines)
            EXPECT_EQ(line.first, quibel::common::log::ERROR);
        EXPECT_EQ(browsers->taken(), browsersTaken) << "nothing was browsed";
        // The failed start has to clear away what it created itself, but not objects it merely
        // found on the numbers.
        for (const OcaONo number : c.taken)
            EXPECT_TRUE(root.HasObject(number)) << "object " << number << " was dropped";

        // With the numbers free the same service must start normally, which shows that the failed
        // attempt left none of its own objects in the way.
        for (const OcaONo number : c.taken)
            service.RemoveOcaObject(number);
        startService();
        ASSERT_TRUE(service.stop());
    }
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    EXPECT_EQ(service.getServiceInformation("Amp-1._oca._tcp.local.").serialnumber(), "SN-0042");
}

namespace {
// Starts the service with the address space capped just above what the process has mapped, below
// one thread stack, so that its worker's thread cannot be made; then starts it with the cap gone.
// Exits 0 when the first start said no and the second found the node up.
[[noreturn]] void startWithoutRoomForAThread(VantoService& service, TestBrowserSource& browsers, LogCapture& log)
{
    ::alarm(60); // a hang ends the program by SIGALRM
    // Each failing step ends the child with its own exit code, 10 to 16, so the code alone tells
    // where it went wrong. The new thread's stack size is read from the defaults, because the cap
    // depends on it.
    pthread_attr_t defaults;
    std::size_t stack = 0;
    if (::pthread_getattr_default_np(&defaults) != 0)
        std::_Exit(10);
    const bool known = ::pthread_attr_getstacksize(&defaults, &stack) == 0;
    ::pthread_attr_destroy(&defaults);
    if (!known)
        std::_Exit(10);
    std::size_t pages = 0;
    // The first number in this file is the size of the mapped address space in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit before{};
    if (pages == 0 || ::getrlimit(RLIMIT_AS, &before) != 0)
        std::_Exit(11);
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
    // one again afterwards.
    rlimit capped = before;
    // Leaves half a stack of room. With stacks of 8 MiB that is 4 MiB: ordinary allocations still
    // fit, but mapping a new thread's stack fails.
    capped.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + stack / 2;
    if (::setrlimit(RLIMIT_AS, &capped) != 0)
        std::_Exit(12);
    // The cap covers this call alone, so that the checks and the second start have memory again.
    const bool started = service.start();
    ::setrlimit(RLIMIT_AS, &before);
    if (started || service.isRunning())
        std::_Exit(13);
    if (log.find("The network service was not started: its worker could not be made").empty())
        std::_Exit(14);
    // The same service object is started again. Waiting for both browsers shows that its worker
    // really runs this time.
    if (!service.start() || !browsers.waitBrowsing())
        std::_Exit(15);
    // Leaves without running destructors or the fixture's TearDown(), so nothing after this point
    // can change the exit code.
    std::_Exit(service.stop() ? 0 : 16);
}
} // namespace

// A start whose worker's thread cannot be made says no and leaves the service stopped, and a
// later start runs it.
TEST_F(VantoServiceTest, AStartWhoseThreadCannotBeMadeLeavesTheServiceStartable)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime does not run under a capped address space";
#endif
    // In this style the child is the test program started afresh for this one test, not a fork
    // taken while other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutRoomForAThread(service, *browsers, log), ::testing::ExitedWithCode(0), "");
}

TEST_F(VantoServiceTest, RefusedBrowseIsLoggedAndTheNodeRuns)
{
    // Browse() returns this before it stores a reply, so waitBrowsing() would time out. That is
    // why the service is started directly and not through startService().
    browsers->failBrowse(-65537);
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(log.waitFor("Browsing for insecure devices failed"));
    ASSERT_TRUE(log.waitFor("Browsing for secure devices failed"));
    // Browsing is only one part of the node's work: with both types refused the service stays up.
    EXPECT_TRUE(service.isRunning());
    const auto lines = log.find("Browsing for insecure devices failed");
    // Comes from the controller's own logger, as the function name in the text shows, and at the
    // low DEBUG level.
    EXPECT_EQ(lines[0].first, quibel::common::log::DEBUG);
    EXPECT_NE(lines[0].second.find("[quibel::devices::vanto::ControllerLogger::LogInternal]"), std::string::npos);
    EXPECT_TRUE(service.stop());
}

// The real DNS-SD path with the mDNS daemon out of reach: browsing fails with its log lines.
TEST(VantoServiceBrowsing, UnreachableDaemonMakesBrowsingFailNotCrash)
{
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vesk-no-bus", 1);
    LogCapture log;
    TestService service;
    // A path that does not exist, so that the settings file of whoever runs the test is not read.
    service.setConfigFileWidthFullPathName("/nonexistent/quibeldevices-vanto.ini");
    // The start succeeds even though browsing cannot: the failure shows up later and only in the
    // log.
    ASSERT_TRUE(service.start());
    EXPECT_TRUE(log.waitFor("Browsing for insecure devices failed"));
    EXPECT_TRUE(log.waitFor("Browsing for secure devices failed"));
    EXPECT_TRUE(service.stop());
    EXPECT_FALSE(log.find("Shutting down").empty());
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Starts and stops in quick succession, at each moment a stop can meet: as soon as the node is
// up, while it browses, and while a device's query waits for an answer that does not come. Every
// stop ends the worker (none is left behind), and the service still finds a device afterwards.
TEST_F(VantoServiceTest, StopEndsTheWorkerAtAnyMomentAndTheServiceStartsAgain)
{
    // Long enough that an unanswered query is certainly still waiting when the stop arrives.
    OcaCommandHandlerController::GetInstance().SetResponseTimeout(30s);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        // Rounds 0, 3, 6 stop right after the start, rounds 1, 4, 7 while browsing, and rounds 2,
        // 5, 8 during a query. The 24 rounds meet each moment eight times.
        const int moment = round % 3;
        ASSERT_TRUE(service.start());
        if (moment >= 1) {
            ASSERT_TRUE(browsers->waitBrowsing());
        }
        if (moment == 2) {
            // Compared with the count from before, since a connection of an earlier round may not
            // have gone yet.
            const std::size_t before = sim.connectionCount();
            sim.setSilent(true);
            // The round is part of the name, so the service sees a device it does not know and
            // begins a query.
            browsers->announce(kInsecure, serviceAt("Amp-" + std::to_string(round), kInsecure, sim.port()));
            ASSERT_TRUE(sim.waitFor([&] { return sim.connectionCount() > before; }, 10s));
        }
        ASSERT_TRUE(service.stop());
        EXPECT_FALSE(service.isRunning());
        EXPECT_EQ(service.nrOfDeviceInforamtionThreadsRunning(), 0u);
        // Answers are needed again for the closing check, where a real query must succeed.
        sim.setSilent(false);
    }
    EXPECT_TRUE(log.find("did not stop").empty());
    OcaCommandHandlerController::GetInstance().SetResponseTimeout(5s);
    startService();
    // The interrupted rounds may have reported devices too, so the wait below asks for one more
    // than there are now.
    const std::size_t found = recorder.count(true);
    browsers->announce(kInsecure, serviceAt("Amp-last", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true, found + 1));
    EXPECT_EQ(service.getServiceInformation("Amp-last._oca._tcp.local.").serialnumber(), "SN-0042");
}

namespace {
// Tells the test when its last holder lets it go.
class WatchedBrowserSource : public TestBrowserSource {
public:
    // Keeps a reference only, so the promise must outlive the last holder of this source.
    explicit WatchedBrowserSource(std::promise<void>& gone) : m_gone(gone) {}
    // Runs on the thread that drops the last shared pointer, which may be the service's worker. A
    // promise can be fulfilled once, so each source needs its own.
    ~WatchedBrowserSource() override { m_gone.set_value(); }

private:
    std::promise<void>& m_gone;
};
} // namespace

// A worker that outlasts the stop's patience is not joined by a second one: starts are refused
// until it has ended, and the service then starts and finds devices as before.
TEST_F(VantoServiceTest, WorkerStuckPastTheStopRefusesStartsUntilItHasEnded)
{
    startService();
    // Short, so that the stop gives up quickly on a worker that is going to be held on purpose.
    service.setStopPatience(50ms);
    browsers->holdPass();
    // The stop must not come before the worker is inside the held pass, or it could end in time
    // and the test would prove nothing.
    ASSERT_TRUE(browsers->waitPassHeld());
    // False means that the worker is still there, not that the service goes on running:
    // isRunning() is false below.
    EXPECT_FALSE(service.stop());
    EXPECT_FALSE(log.find("did not stop within").empty());
    EXPECT_TRUE(service.workerOutlastedItsStop());
    ASSERT_FALSE(service.start());
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(log.find("not started: its worker from before has not ended").empty());
    EXPECT_EQ(browsers->taken(), 2u) << "no second worker took browsers";

    browsers->releasePass();
    // Now the patience only bounds a hang: the stop returns once the released worker has ended.
    service.setStopPatience(30s);
    // A repeated stop takes up the wait for the same worker again and succeeds once it has ended.
    ASSERT_TRUE(service.stop());
    EXPECT_FALSE(service.workerOutlastedItsStop());
    // The worker gave its browsers back on its own way out, although the first stop had long
    // returned.
    EXPECT_EQ(browsers->givenBack(), 2u);
    startService();
    browsers->announce(kInsecure, serviceAt("Amp-1", kInsecure, sim.port()));
    ASSERT_TRUE(recorder.waitFor(true));
    EXPECT_EQ(service.getServiceInformation("Amp-1._oca._tcp.local.").serialnumber(), "SN-0042");
}

// A service destroyed while its worker is stuck lets the worker go with what it uses: released,
// the worker ends on its own and touches nothing of the service (the sanitizer build checks it).
TEST_F(VantoServiceTest, ServiceDestroyedWhileItsWorkerIsStuckLeavesTheWorkerWhatItUses)
{
    // Declared before the source and the service, so that it is still there when either of them
    // drops the source.
    std::promise<void> gone;
    const std::future<void> sourceGone = gone.get_future();
    auto source = std::make_shared<WatchedBrowserSource>(gone);
    auto owned = std::make_unique<TestService>();
    owned->setConfigFileWidthFullPathName(settingsFile());
    owned->setServiceBrowserSource(source);
    owned->setStopPatience(50ms);
    ASSERT_TRUE(owned->start());
    // A failed step below still lets the worker go on.
    struct ReleaseAtExit {
        TestBrowserSource* source;
        ~ReleaseAtExit()
        {
            // Null once the test has released the pass itself; the source may no longer exist by
            // then.
            if (source)
                source->releasePass();
        }
    } releaseAtExit{source.get()};
    ASSERT_TRUE(source->waitBrowsing());
    source->holdPass();
    ASSERT_TRUE(source->waitPassHeld());

    // The destructor stops the service, gives up after the 50 ms and returns while the worker is
    // still inside the source's run().
    owned.reset();
    EXPECT_FALSE(log.find("did not stop within").empty());
    // Stays valid after source.reset() below, because the held worker still shares ownership of
    // the source.
    TestBrowserSource& held = *source;
    // Disarmed before the test gives up its share: the guard has a raw pointer, which would dangle
    // once the worker has ended.
    releaseAtExit.source = nullptr;
    // From here on the worker is the last holder, so the source's destruction, and with it the
    // promise, marks the moment the worker lets go.
    source.reset();
    held.releasePass();
    ASSERT_EQ(sourceGone.wait_for(30s), std::future_status::ready) << "the worker ended";
    // The next service finds the node free again.
    startService();
}

namespace {
// Stops the process's service from its destructor at exit, as a harness's static application
// does; made before the worker first runs.
struct StopsTheServiceAtExit {
    // Makes the service's static instance finish its construction before this object does. Statics
    // are destroyed in reverse order, so the service still exists when the destructor below stops
    // it.
    StopsTheServiceAtExit() { VantoService::getInstance(); }
    ~StopsTheServiceAtExit()
    {
        // A worker left behind is a stop that did not end.
        if (!VantoService::getInstance().stop())
            std::_Exit(4);
    }
};

[[noreturn]] void startTheServiceAndExit()
{
    ::alarm(60); // a hang ends the program by SIGALRM
    // Static, so its destructor runs inside std::exit() and not when a scope ends.
    static StopsTheServiceAtExit owner;
    auto browsers = std::make_shared<TestBrowserSource>();
    VantoService& service = VantoService::getInstance();
    service.setServiceBrowserSource(browsers);
    service.start();
    // The program must end with a worker that is truly running, so the exit waits until both types
    // are being browsed.
    if (!browsers->waitBrowsing())
        std::_Exit(3);
    // std::exit() runs the static destructors, which is the point here; std::_Exit() would skip
    // them. The status 0 stands unless the owner's destructor ends the program with 4.
    std::exit(0);
}
} // namespace

// A program that ends with the network worker still running (its owner stops it from a static
// destructor): the controller node outlives the worker, so the stop ends and the program exits.
TEST(VantoServiceExit, AWorkerStillRunningAtExitIsStoppedAndTheProgramEnds)
{
    // The child starts afresh, so the process-wide service has not been used by other tests before
    // it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startTheServiceAndExit(), ::testing::ExitedWithCode(0), "");
}
