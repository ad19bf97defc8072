// The driver service over driver containers written by the test, with fake and real drivers.

#include "DriverFixture.h"
#include "VantoServiceFixture.h"

#include <quibelserver-common/Uuid.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

namespace pelko::server::test {
namespace {

using nlohmann::json;
using quibel::server::UuidFromS;

const std::string kIdA = "0a6b6d6e-3f1c-4b0e-9a52-0d1e2f3a4b5c";
const std::string kIdB = "f1e2d3c4-b5a6-4978-8a9b-0c1d2e3f4a5b";

class DriverServiceTest : public DriverTest {
protected:
    // The drivers' content file, and with folders a folder for each driver its index names.
    void writeContainer(const json& document, bool folders = true)
    {
        dir.write("project/driver/content.json", document.dump());
        if (folders && document.contains("index") && document["index"].is_array())
            for (const json& id : document["index"])
                if (id.is_string() && id.get<std::string>().size() == kIdA.size())
                    dir.write("project/driver/" + id.get<std::string>() + "/content.json", "{}");
    }
    json savedDocument()
    {
        std::ifstream in(dir.file("project/driver/content.json"));
        return json::parse(in);
    }
    // Each made driver by its registration calls, in order of making.
    std::vector<std::string> registrations()
    {
        std::vector<std::string> out;
        for (const auto& fake : made) {
            std::string line = std::string(fake->pelkoprotocol() == PELKOPROTOCOL(1) ? "net" : "serial");
            for (const std::string& call : fake->calls())
                if (call.rfind("register", 0) == 0)
                    line += " " + call;
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(DriverServiceTest, ProtocolListDecidesLinkAndRegistration)
{
    struct Case {
        const char* name;
        json protocol; // null: key absent
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no protocol key", json(), {"serial registerSerialService", "serial registerSerialService"}},
        {"lower case and trailing blank", json{"oca", "OCA "}, {"serial registerSerialService", "serial registerSerialService"}},
        {"exact OCA", json{"OCA", "TBX"}, {"net registerVantoService", "serial registerSerialService"}},
        {"shorter list", json{"OCA"}, {"net registerVantoService", "serial registerSerialService"}},
    };
    for (const Case& c : cases) {
        made.clear();
        json document = {{"schemaVersion", {1, 0, 1}}, {"index", {kIdA, kIdB}}};
        if (!c.protocol.is_null())
            document["protocol"] = c.protocol;
        writeContainer(document);
        onWorker([this] {
            service<DriverService>().unload();
            EXPECT_TRUE(service<DriverService>().load(project));
        });
        EXPECT_EQ(registrations(), c.expected) << c.name;
        for (const auto& fake : made) {
            // The link's service is there before anything can take the driver online.
            EXPECT_EQ(fake->calls().front().rfind("register", 0), 0u) << c.name;
            EXPECT_EQ(fake->calls().back(), "load") << c.name;
            if (fake->pelkoprotocol() == PELKOPROTOCOL(0)) {
                EXPECT_EQ(fake->serialService, service<DriverService>().discoveryService().get()) << c.name;
            }
        }
    }
}

TEST_F(DriverServiceTest, ADriverTwiceIsRefusedAndSaveWritesSortedLists)
{
    // One driver named twice would leave one of the two out without a word.
    writeContainer({{"index", {kIdB, "0A6B6D6E-3F1C-4B0E-9A52-0D1E2F3A4B5C", kIdA}}, {"protocol", {"OCA", "TBX", "OCA"}}});
    onWorker([this] {
        try {
            service<DriverService>().load(project);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "the drivers' index names the driver " + kIdA + " twice");
        }
        EXPECT_EQ(service<DriverService>().getDriver(UuidFromS(kIdB)), nullptr);
    });
    made.clear();
    writeContainer({{"index", {kIdB, kIdA}}, {"protocol", {"OCA", "OCA"}}});
    onWorker([this] {
        auto& drivers = service<DriverService>();
        ASSERT_TRUE(drivers.load(project));
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(drivers.getDriver(UuidFromS(kIdA)), made[1]);
        drivers.save(project);
    });
    EXPECT_EQ(savedDocument(), (json{{"schemaVersion", {1, 0, 1}}, {"index", {kIdA, kIdB}}, {"protocol", {"OCA", "OCA"}}}));
    // A driver's files go into the archive from memory, not through the folder.
    EXPECT_TRUE(project->scopedContainer("driver")->scopedContainer(kIdA)->exists("content.json"));
}

TEST_F(DriverServiceTest, IdsThatAreNoUuidFailBeforeAnythingIsCreated)
{
    for (const std::string& bad : std::vector<std::string>{"../../x", "{" + kIdA + "}", ""}) {
        writeContainer({{"index", {kIdA, bad}}}, false);
        onWorker([this, bad] { EXPECT_ANY_THROW(service<DriverService>().load(project)) << bad; });
        EXPECT_TRUE(made.empty()) << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("project/driver/" + kIdA))) << bad;
    }
}

TEST_F(DriverServiceTest, WrongJsonTypesFailTheLoad)
{
    for (const json& document : {json{{"index", kIdA}}, json{{"index", {kIdA}}, {"protocol", {1}}}}) {
        writeContainer(document);
        onWorker([this] { EXPECT_ANY_THROW(service<DriverService>().load(project)); });
    }
}

TEST_F(DriverServiceTest, ChangeProtocolKeepsIdAndStateAndLeavesNoFolder)
{
    onWorker([this] {
        auto& drivers = service<DriverService>();
        const DriverPtr first = drivers.createDriver(UuidFromS(kIdA), 0);
        made.front()->name = "Stage left";
        const DriverPtr second = drivers.changeProtocol(UuidFromS(kIdA), 7);
        ASSERT_TRUE(second);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->getId(), UuidFromS(kIdA));
        EXPECT_EQ(second->pelkoprotocol(), PELKOPROTOCOL(1));
        EXPECT_EQ(second->devicename(), "Stage left");
        EXPECT_EQ(drivers.getDriver(UuidFromS(kIdA)), second);
        EXPECT_FALSE(made.front()->savedTo.empty());
        EXPECT_FALSE(std::filesystem::exists(made.front()->savedTo)) << "temporary folder removed";
        EXPECT_FALSE(drivers.changeProtocol(UuidFromS(kIdB), 0)) << "no such driver";
    });
}

TEST_F(DriverServiceTest, RemoveAndUnloadTakeDriversOffline)
{
    onWorker([this] {
        auto& drivers = service<DriverService>();
        drivers.createDriver(UuidFromS(kIdA), 0);
        drivers.createDriver(UuidFromS(kIdB), 1);
        drivers.removeDriver(UuidFromS(kIdA));
        drivers.removeDriver(UuidFromS(kIdA));
        EXPECT_FALSE(drivers.getDriver(UuidFromS(kIdA)));
        EXPECT_EQ(made[0]->calls().back(), "goOffline");
        drivers.unload();
        EXPECT_EQ(made[1]->calls().back(), "goOffline");
        drivers.save(project);
    });
    EXPECT_EQ(savedDocument()["index"], json::array());
    EXPECT_EQ(savedDocument()["protocol"], json::array());
}

// A network service whose worker from before has not ended refuses to start; the drivers'
// start-up says so instead of going on as if the network were up.
TEST_F(DriverServiceTest, ARefusedStartOfTheNetworkServiceIsLogged)
{
    using namespace std::chrono_literals;
    vanto_test::LogCapture log;
    auto browsers = std::make_shared<vanto_test::TestBrowserSource>();
    vanto_test::TestService network;
    network.setConfigFileWidthFullPathName(dir.file("quibeldevices-vanto.ini"));
    network.setServiceBrowserSource(browsers);
    network.setStopPatience(50ms);
    ASSERT_TRUE(network.start());
    ASSERT_TRUE(browsers->waitBrowsing());
    browsers->holdPass();
    ASSERT_TRUE(browsers->waitPassHeld());
    EXPECT_FALSE(network.stop());

    onWorker([&] {
        auto& drivers = service<DriverService>();
        drivers.setDiscoveryService(nullptr);
        drivers.setVantoService(&network);
        drivers.initialize();
    });
    EXPECT_FALSE(log.find("The network service did not start").empty());

    browsers->releasePass();
    network.setStopPatience(30s);
    onWorker([&] { service<DriverService>().uninitialize(); });
    EXPECT_FALSE(network.isRunning());
    EXPECT_TRUE(network.stop());
}

// The real driver, offline: the service's default factory and the state carried by save and load.
class RealDriverServiceTest : public DriverServiceTest {
protected:
    void SetUp() override
    {
        fakeDrivers = false;
        DriverServiceTest::SetUp();
    }
};

TEST_F(RealDriverServiceTest, PelkoDriverSurvivesSaveLoadAndProtocolChange)
{
    onWorker([this] {
        auto& drivers = service<DriverService>();
        const DriverPtr driver = drivers.createDriver(UuidFromS(kIdA), 0);
        auto* pelko = dynamic_cast<ServerPelkoDriver*>(driver.get());
        ASSERT_NE(pelko, nullptr);
        pelko->setDeviceName("Front fill");
        // The same protocol still makes a new driver with the old one's state.
        const DriverPtr serial = drivers.changeProtocol(UuidFromS(kIdA), 0);
        EXPECT_NE(serial, driver);
        EXPECT_EQ(serial->devicename(), "Front fill");
        drivers.createDriver(UuidFromS(kIdB), 1);
        drivers.save(project);
        drivers.unload();
        ASSERT_TRUE(drivers.load(project));
        const DriverPtr again = drivers.getDriver(UuidFromS(kIdA));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->pelkoprotocol(), PELKOPROTOCOL(0));
        EXPECT_EQ(again->devicename(), "Front fill");
        ASSERT_TRUE(drivers.getDriver(UuidFromS(kIdB)));
        EXPECT_EQ(drivers.getDriver(UuidFromS(kIdB))->pelkoprotocol(), PELKOPROTOCOL(1));
    });
}

// Entity bindings may hold a driver past the unload or the teardown; its thread still ends
// there, while the log and the services it uses are up.
TEST_F(RealDriverServiceTest, UnloadAndUninitializeEndTheThreadOfEveryDriver)
{
    const std::pair<const char*, void (DriverService::*)()> cases[] = {
        {"unload", &DriverService::unload},
        {"uninitialize", &DriverService::uninitialize},
    };
    for (const auto& [name, operation] : cases) {
        SCOPED_TRACE(name);
        DriverPtr held;
        // Without a port to open, the driver keeps connecting until it is stopped.
        onWorker([&] { held = service<DriverService>().createDriver(0); });
        auto* pelko = dynamic_cast<ServerPelkoDriver*>(held.get());
        ASSERT_NE(pelko, nullptr);
        held->goOnline(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pelko->state != quibel::devices::common::CONNECTING && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(pelko->state, quibel::devices::common::CONNECTING);
        onWorker([&, operation = operation] { (service<DriverService>().*operation)(); });
        EXPECT_FALSE(pelko->isRunning());
    }
}

// The server reaches its drivers through the interface, also from the slots of their state
// signal; a driver's last states come from its thread while the driver is being destroyed.
TEST(ServerPelkoDriverTest, ItsThreadEndsBeforeAnyPartOfItIsDestroyed)
{
    using quibel::devices::common::State;
    std::atomic<int> slotCalls{0};
    std::atomic<bool> connecting{false};
    auto driver = std::make_unique<ServerPelkoDriver>(quibel::server::random_uuid(), PELKOPROTOCOL(1), 0);
    IAmplifierDriver* const asServerSeesIt = driver.get();
    driver->onDeviceStateChanged([&](State state, std::string, float) {
        asServerSeesIt->pelkoprotocol();
        connecting = connecting || state == quibel::devices::common::CONNECTING;
        ++slotCalls;
    });
    // No network service: the driver stays connecting until it is stopped.
    driver->goOnline(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!connecting && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(connecting);
    const int before = slotCalls;
    driver.reset();
    EXPECT_GT(slotCalls.load(), before) << "the closing states reached the slot";
}

} // namespace
} // namespace pelko::server::test
