// The amplifier types made from the fixed table, devices that serial discovery finds becoming
// entities, and the identify display of a device by its serial number.

#include "BindingFixture.h"
#include "InjectedPorts.h"

#include <quibeldevices-serial/SerialDeviceInformation.h>

#include <cstring>
#include <mutex>

namespace pelko::server::test {
namespace {

using quibel::devices::SerialDeviceInformation;

// Checks how amplifier types, discovered devices and identify requests behave when the services
// run on the fixture's worker. SetUp puts a recording lambda in place of the sender of
// DiscoveredDeviceService, so identify requests land in sent, under a mutex, and are answered with
// true. Some tests feed hand-made descriptions to deviceStatusChanged and read the entities back
// from the database; one lets a discovery over injected ports deliver them. onWorker has to finish
// its block before it returns, since the blocks capture locals by reference and the tests read the
// results right after.
class DiscoveryTest : public BindingTest {
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        onWorker([this] {
            service<DiscoveredDeviceService>().setSender(
                [this](quibel::devices::SerialDeviceDiscoveryService*, const std::string& serial, FIND_PARAMS params) {
                    std::lock_guard<std::mutex> lock(m_sentMutex);
                    sent.emplace_back(serial, params);
                    return true;
                });
        });
    }

    // Each call draws a new random id, and the id is what entities are looked up by. Name and port
    // follow from the serial number: "S1" gives "Amp S1" and "/dev/ttyS1".
    static std::shared_ptr<SerialDeviceInformation> found(const std::string& serial, bool application,
                                                          const std::string& type)
    {
        auto information = std::make_shared<SerialDeviceInformation>();
        information->setId(quibel::server::random_uuid());
        information->setSerialnumber(serial);
        information->setApplicationRunning(application);
        information->setDeviceType(type);
        information->setDeviceName("Amp " + serial);
        information->setVersion("1.2.3");
        information->setPortname("/dev/tty" + serial);
        information->setHasStandby(true);
        return information;
    }

    // Takes the whole fixed-size field, padding zeros included, instead of stopping at the first
    // zero. A text that fills the field has no terminator, so reading it as a C string could run
    // past its end. Expected values must therefore be padded to 20 characters.
    std::string text(std::size_t i) const { return std::string(sent[i].second.text, sizeof sent[i].second.text); }

    std::vector<std::pair<std::string, FIND_PARAMS>> sent;

private:
    std::mutex m_sentMutex;
};

TEST_F(DiscoveryTest, TypesAreTheTableRowsMadeOnce)
{
    struct Row {
        const char* id;
        const char* model;
        bool internal;
        bool standby;
    };
    const Row rows[] = {
        {"7be934fe-db55-4a17-b167-7a4ee927e447", "TA-110", false, true},
        {"518d0c7a-9394-47e3-80fe-3675e0da3740", "TA-120", false, true},
        {"05e6681f-5f12-4cdd-b02a-99bf921e1944", "TA-130", false, true},
        {"ab8d7120-df4e-4d52-86d9-c640fdb614d5", "TA-140", false, true},
        {"ff3ade6e-d1ec-4299-88b8-816522a39aab", "TB-110", false, false},
        {"f170a6ba-8e76-4802-a577-7507b0fbc9e6", "TB-120", false, false},
        {"1d789567-520e-4129-8582-9f884641ba20", "TB-130", false, false},
        {"c043b3b7-186b-4adf-8378-e05ea67fe1ef", "TB-140", false, false},
        {"c043b3b7-186b-4adf-8378-e05ea67fe1ec", "TC-210", true, true},
        {"169d37c1-17cd-49a7-95ac-476b04aab5dc", "Bootloader", true, false},
    };
    onWorker([&] {
        // The fixture's project load made them; a second load adds nothing.
        EXPECT_TRUE(service<AmplifierTypeService>().load(project));
        // Ten entities here and ten rows found by id below mean the set is exactly the table. A
        // failed ASSERT leaves just this lambda, not the test, but that is enough to guard the
        // dereferences after it.
        ASSERT_EQ(db().all<AmplifierType>().size(), 10u);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.model);
            AmplifierType* type = db().get<AmplifierType>(quibel::server::UuidFromS(row.id));
            ASSERT_TRUE(type);
            EXPECT_EQ(type->getModel(), row.model);
            EXPECT_EQ(type->getInternal(), row.internal);
            EXPECT_EQ(type->getHasStandby(), row.standby);
            EXPECT_FALSE(type->isFileFlagSet());
        }
    });
}

TEST_F(DiscoveryTest, DeviceNamesMapToTheFirstMatchingRowOnly)
{
    onWorker([&] {
        auto& discovered = service<DiscoveredDeviceService>();
        ASSERT_TRUE(discovered.findAmplifierType("Helvanor TA-110"));
        EXPECT_EQ(discovered.findAmplifierType("Helvanor TA-110")->getModel(), "TA-110");
        EXPECT_EQ(discovered.findAmplifierType("Helvanor PELKO BOOTLOADER")->getModel(), "Bootloader");
        // A shortened name does not match, although TA-11 is the start of TA-110; the next check
        // shows that case counts too.
        EXPECT_EQ(discovered.findAmplifierType("Helvanor TA-11"), nullptr);
        EXPECT_EQ(discovered.findAmplifierType("helvanor ta-110"), nullptr);
        // The walk stops at the first row even when its entity is gone.
        db().deleteEntity(quibel::server::UuidFromS("7be934fe-db55-4a17-b167-7a4ee927e447"));
        EXPECT_EQ(discovered.findAmplifierType("Helvanor TA-110"), nullptr);
    });
}

TEST_F(DiscoveryTest, FoundDevicesBecomeEntities)
{
    // Four descriptions, two entities: S1 and S2 pass, S3 has a type name that matches no row, and
    // the last has no serial number. S2 carries the same type name as S1, but its application is
    // not running, so it gets the Bootloader type instead of TB-130.
    const auto application = found("S1", true, "Helvanor TB-130");
    const auto bootloader = found("S2", false, "Helvanor TB-130");
    const auto unknown = found("S3", true, "Helvanor XX-999");
    const auto noSerial = found("", true, "Helvanor TB-130");
    onWorker([&] {
        auto& discovered = service<DiscoveredDeviceService>();
        for (const auto& information : {application, bootloader, unknown, noSerial})
            discovered.deviceStatusChanged(information, true);
        EXPECT_EQ(db().all<DiscoveredDevice>().size(), 2u);
        DiscoveredDevice* device = db().get<DiscoveredDevice>(application->id());
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getSerialNumber(), "S1");
        EXPECT_EQ(device->getName(), "Amp S1");
        EXPECT_EQ(device->getVersion(), "1.2.3");
        EXPECT_EQ(device->getAddressInformation(), "/dev/ttyS1");
        EXPECT_EQ(device->getType()->getModel(), "TB-130");
        EXPECT_EQ(device->getInterfaceType(), USB_TBX);
        EXPECT_TRUE(device->getHasStandby());
        EXPECT_FALSE(device->isFileFlagSet());
        ASSERT_TRUE(db().get<DiscoveredDevice>(bootloader->id()));
        EXPECT_EQ(db().get<DiscoveredDevice>(bootloader->id())->getType()->getModel(), "Bootloader");

        // A second "added" for the same id changes nothing.
        application->setDeviceName("Renamed");
        // The description is the same shared object, now renamed, and the entity still says "Amp
        // S1": its values are not refreshed by a repeated report.
        discovered.deviceStatusChanged(application, true);
        EXPECT_EQ(db().get<DiscoveredDevice>(application->id())->getName(), "Amp S1");

        discovered.deviceStatusChanged(application, false);
        EXPECT_FALSE(db().get<DiscoveredDevice>(application->id()));
    });
}

// An amplifier's port closed to the user: a found device that says so, and one notice naming
// the port and the fix; an amplifier planned without a serial number is not taken for it.
TEST_F(DiscoveryTest, APortClosedToTheUserIsFoundAndExplained)
{
    // Serial number and type are left unset. An empty serial number alone keeps a device from
    // becoming an entity, as FoundDevicesBecomeEntities shows; the access flag is what lets this
    // one through.
    auto closed = std::make_shared<SerialDeviceInformation>();
    closed->setId(quibel::server::random_uuid());
    closed->setPortname("ttyUSB0");
    closed->setVendorid("4617");
    closed->setProductid("13");
    closed->setAccessDenied(true);
    onWorker([&] {
        // The planned amplifier and the closed port both have an empty serial number, so a plain
        // comparison of serials would pair them. The state saved below is compared after the
        // report and again after the withdrawal.
        Amplifier* planned = service<AmplifierService>().createAmplifier("", USB_TBX);
        ASSERT_TRUE(planned);
        const auto before = planned->getState();
        notifications.clear();
        auto& discovered = service<DiscoveredDeviceService>();
        discovered.deviceStatusChanged(closed, true);
        DiscoveredDevice* device = db().get<DiscoveredDevice>(closed->id());
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getName(), "No access to /dev/ttyUSB0");
        EXPECT_EQ(device->getSerialNumber(), "");
        EXPECT_EQ(device->getType(), nullptr);
        EXPECT_EQ(device->getAddressInformation(), "ttyUSB0");
        ASSERT_EQ(notifications.size(), 1u);
        EXPECT_NE(notifications[0].find("/dev/ttyUSB0"), std::string::npos) << notifications[0];
        EXPECT_NE(notifications[0].find("scripts/install-udev-rule.sh"), std::string::npos) << notifications[0];
        EXPECT_NE(notifications[0].find("dialout"), std::string::npos) << notifications[0];
        EXPECT_EQ(planned->getState(), before);

        // Found again in later scans: no second notice.
        discovered.deviceStatusChanged(closed, true);
        EXPECT_EQ(notifications.size(), 1u);
        discovered.deviceStatusChanged(closed, false);
        EXPECT_FALSE(db().get<DiscoveredDevice>(closed->id()));
        EXPECT_EQ(planned->getState(), before);
    });
}

TEST_F(DiscoveryTest, DiscoveryOverInjectedPortsPostsTheProbedDevice)
{
    const auto discovery = discoveryOver({dir.file("ttyA")});
    onWorker([&] {
        // Discovery service and probe are set before loaded(), and start() comes last, so that the
        // first port found already meets the probe below.
        service<DriverService>().setDiscoveryService(discovery);
        auto& discovered = service<DiscoveredDeviceService>();
        // Stands in for the exchange with a real device by filling in serial number, application
        // flag and type name. The port name is not set here, yet the entity has it, so it comes
        // from the discovery.
        discovered.setProbe([](std::shared_ptr<SerialDeviceInformation> information) {
            information->setSerialnumber("SN1");
            information->setApplicationRunning(true);
            information->setDeviceType("Helvanor TA-130");
            return true;
        });
        discovered.loaded();
    });
    discovery->start();
    // The entity appears at some later time, so the check is repeated; each try reads the database
    // on the worker and hands the answer back through made.
    EXPECT_TRUE(eventually([&] {
        bool made = false;
        onWorker([&] { made = db().first<DiscoveredDevice>() != nullptr; });
        return made;
    }));
    onWorker([&] {
        DiscoveredDevice* device = db().first<DiscoveredDevice>();
        ASSERT_TRUE(device);
        EXPECT_EQ(device->getAddressInformation(), dir.file("ttyA"));
        EXPECT_EQ(device->getType()->getModel(), "TA-130");
        service<DiscoveredDeviceService>().unload();
    });
    discovery->stop();
}

TEST_F(DiscoveryTest, IdentifySwitchesOffFirstThenAsAsked)
{
    DiscoveredDevice* device = nullptr;
    onWorker([&] {
        auto& discovered = service<DiscoveredDeviceService>();
        discovered.deviceStatusChanged(found("S1", true, "Helvanor TA-120"), true);
        device = db().first<DiscoveredDevice>();
        // Each call sends two requests: mode 2 to switch off, then mode 3 for on or 2 for off. On
        // followed by off therefore gives 2, 3, 2, 2.
        discovered.setFindActive(device, true);
        discovered.setFindActive(device, false);
    });
    ASSERT_EQ(sent.size(), 4u);
    const std::uint16_t modes[] = {2, 3, 2, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].first, "S1");
        EXPECT_EQ(sent[i].second.mode, modes[i]);
        EXPECT_EQ(sent[i].second.reserved0 | sent[i].second.reserved1, 0);
    }
    EXPECT_EQ(text(0), text(1));
    onWorker([&] { EXPECT_FALSE(device->getFindActive()); });

    sent.clear();
    onWorker([&] {
        // Without a serial number the flag is still set but nothing is sent, so the two entries
        // counted below both come from findDevice.
        device->setSerialNumber("", false);
        service<DiscoveredDeviceService>().setFindActive(device, true);
        EXPECT_TRUE(device->getFindActive());
        service<DiscoveredDeviceService>().findDevice("S1", true, "ABCDEFGHIJKLMNOPQRSTU");
    });
    ASSERT_EQ(sent.size(), 2u);
    // 21 letters went in and the field holds 20, so the final U is cut off.
    EXPECT_EQ(text(1), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(DiscoveryTest, AmplifierIdentifyShowsItsSlotAndFollowsAMove)
{
    onWorker([&] {
        auto& amplifiers = service<AmplifierService>();
        // Sends nothing, as identify is not on yet: the four requests are a pair from identify and
        // a pair from the move to slot 5.
        amplifiers.setIndex(amplifier, 2);
        amplifiers.identify(amplifier, true);
        amplifiers.setIndex(amplifier, 5);
    });
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].first, "SN1");
    EXPECT_EQ(sent[1].second.mode, 3);
    EXPECT_EQ(text(1), std::string("SLOT 2") + std::string(14, '\0'));
    EXPECT_EQ(sent[3].second.mode, 3);
    EXPECT_EQ(text(3), std::string("SLOT 5") + std::string(14, '\0'));
}

} // namespace
} // namespace pelko::server::test
