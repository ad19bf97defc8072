// The amplifier service with fake drivers: life cycle, presets, speaker settings, firmware,
// read-back and the rack's standby and removal.

#include "DriverFixture.h"

#include <quibelserver-application/Notification.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace pelko::server::test {
namespace {

// The fixture's made holds the fake drivers in creation order: the first amplifier created uses
// made[0], the second made[1]. Each fake records its calls as text, so a test clears the record
// just before the step it wants to look at.
class AmplifierServiceTest : public DriverTest {
protected:
    // Returns a raw pointer to an entity that lives in the database, so the caller must not use it
    // after the amplifier has been removed. Both creation and later access go through the worker.
    Amplifier* create(const std::string& serial = "SN1")
    {
        Amplifier* amplifier = nullptr;
        onWorker([&] { amplifier = service<AmplifierService>().createAmplifier(serial, USB_TBX); });
        return amplifier;
    }
    // Runs on the worker and counts the notifications posted meanwhile.
    int notificationsDuring(const std::function<void()>& body, std::vector<std::string>* texts = nullptr)
    {
        int count = 0;
        onWorker([&] {
            // The subscription lasts just as long as body runs. A notification posted by work that
            // body merely queued for later is not counted. The lambda refers to locals of this
            // method, so it has to be disconnected before they go.
            auto connection = db().onAdd<quibel::server::Notification>([&](quibel::server::Notification* n) {
                ++count;
                if (texts)
                    texts->push_back(n->getMessage());
            });
            body();
            connection.disconnect();
        });
        return count;
    }
};

TEST_F(AmplifierServiceTest, NewAmplifierStartsMutedLockedAndBoundToItsDriver)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        ASSERT_EQ(amplifier->channels().size(), 2u);
        // Labels and indexes both count from zero, so the two channels are Ch0 with index 0 and
        // Ch1 with index 1.
        for (std::uint32_t i = 0; i < 2; ++i) {
            AmplifierChannel* channel = amplifier->channels()[i];
            EXPECT_EQ(channel->getLabel(), "Ch" + std::to_string(i));
            EXPECT_EQ(channel->getIndex(), i);
            EXPECT_EQ(channel->getAmplifier(), amplifier);
            EXPECT_TRUE(channel->getFader()->getMute());
        }
        EXPECT_TRUE(amplifier->getFrontPanelLocked());
        EXPECT_EQ(amplifier->getGpi1PresetIndex(), -1);
        EXPECT_EQ(amplifier->getGpi2PresetIndex(), -1);
        EXPECT_EQ(amplifier->getInterfaceType(), USB_TBX);
        ASSERT_NE(amplifier->getFirmwareUpdate(), nullptr);
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getState(), FW_IDLE);
        ASSERT_NE(amplifier->getErrorFlags(), nullptr);
        // Stops the lambda before made[0] is read if no driver was made. The amplifier refers to
        // its driver by id, not by pointer, which is why the ids are compared.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(amplifier->getDriver(), made[0]->getId());
        EXPECT_EQ(db().get<Amplifier>(amplifier->id()), amplifier);
    });
}

TEST_F(AmplifierServiceTest, LoadedAmplifiersFollowDiscoveredDevices)
{
    Amplifier* bound = create("SN1");
    Amplifier* orphan = create("SN2");
    onWorker([&] {
        // The second amplifier's driver is not in the project.
        service<DriverService>().removeDriver(orphan->getDriver());
        // Creating the amplifiers may already have left calls on the fakes. Both records start
        // empty here, so the lists checked at the end hold nothing from before loaded(). made
        // still owns the second fake although the service has dropped it.
        made[0]->clearCalls();
        made[1]->clearCalls();
        service<AmplifierService>().loaded();
        EXPECT_EQ(bound->getState(), NOT_DISCOVERED);
        EXPECT_EQ(orphan->getState(), NOT_DISCOVERED);
        EXPECT_FALSE(orphan->getOnline());

        // The device enters and leaves through the database alone, so the state changes come from
        // the subscription rather than a direct call. It matches by serial number: SN1 moves the
        // bound amplifier to DISCOVERED and back, while the one with SN2 stays as it was.
        const auto device = std::make_shared<DiscoveredDevice>(quibel::server::random_uuid());
        device->setSerialNumber("SN1", false);
        db().add(device);
        EXPECT_EQ(bound->getState(), DISCOVERED);
        EXPECT_EQ(orphan->getState(), NOT_DISCOVERED);
        db().deleteEntity(boost::uuids::uuid(device->id()));
        EXPECT_EQ(bound->getState(), NOT_DISCOVERED);

        service<AmplifierService>().setDiscovered("SN1 ", true);
        EXPECT_EQ(bound->getState(), NOT_DISCOVERED) << "exact match only";
        service<AmplifierService>().goOnline(false);
    });
    EXPECT_TRUE(made[1]->calls().empty()) << "going online skips an amplifier without driver";
    // The panel is locked before the driver goes online, and the order of the list checks that.
    // The 0 after goOnline is the false passed in above.
    EXPECT_EQ(made[0]->calls(), (std::vector<std::string>{"setLock 1", "goOnline 0"}));
}

// A service that is gone leaves no subscription on the database, which outlives it: a device
// found afterwards reaches no service.
TEST_F(AmplifierServiceTest, AServiceGoneHearsNoMoreOfTheDatabase)
{
    Amplifier* amplifier = create("SN1");
    onWorker([&] {
        service<AmplifierService>().loaded();
        ASSERT_EQ(amplifier->getState(), NOT_DISCOVERED);
        // Only the service goes away; the amplifier belongs to the database and can still be read
        // below.
        context->services()->remove<AmplifierService>();

        const auto device = std::make_shared<DiscoveredDevice>(quibel::server::random_uuid());
        device->setSerialNumber("SN1", false);
        db().add(device);
        db().deleteEntity(boost::uuids::uuid(device->id()));
        EXPECT_EQ(amplifier->getState(), NOT_DISCOVERED);
    });
}

TEST_F(AmplifierServiceTest, GoingOnlineLocksPanelsNowAndAfterTheDelay)
{
    Amplifier* amplifier = create();
    std::atomic<int> locks{0};
    boost::signals2::connection watch;
    onWorker([&] {
        // The delayed lock depends on the timer service, so it is initialized before the first
        // goOnline.
        service<TimerService>().initialize();
        service<AmplifierService>().setLockDelay(0.05);
        made[0]->clearCalls();
        // Counts lock announcements and ignores unlocks. A new amplifier is already locked, so the
        // count of 1 below shows that going online announces the lock even then.
        watch = amplifier->onFrontPanelLockedChanged([&](bool locked, bool) { locks += locked ? 1 : 0; });
        service<AmplifierService>().goOnline(true);
        EXPECT_EQ(locks, 1);
    });
    EXPECT_EQ(made[0]->calls(), (std::vector<std::string>{"setLock 1", "goOnline 1"}));
    // Waits for the delayed lock by polling, at most 200 times 20 ms or about 4 seconds, and stops
    // as soon as the second announcement arrives.
    for (int i = 0; i < 200 && locks < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(locks, 2);

    // A timer armed before going offline finds the panels unlocked and leaves them so.
    onWorker([&] {
        // The delay is longer this time so that goOffline comes before the timer fires. Going
        // online raises the count from 2 to 3, and the unlock from going offline adds nothing.
        service<AmplifierService>().setLockDelay(0.2);
        service<AmplifierService>().goOnline(true);
        service<AmplifierService>().goOffline();
        EXPECT_FALSE(amplifier->getFrontPanelLocked());
    });
    // Half a second outlasts the 0.2 delay, so a timer that still locked the panels would have
    // raised the count to 4 by the time it is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    onWorker([&] {
        EXPECT_FALSE(amplifier->getFrontPanelLocked());
        EXPECT_EQ(locks, 3);
        // The callback refers to the local locks, so it must be disconnected before the test
        // returns.
        watch.disconnect();
    });
}

TEST_F(AmplifierServiceTest, RemovingAnOfflineAmplifierReleasesItsDriverWithoutUnlocking)
{
    Amplifier* amplifier = create();
    boost::uuids::uuid id;
    std::vector<boost::uuids::uuid> satellites;
    onWorker([&] {
        id = amplifier->id();
        // The ids are copied while the amplifier still exists, because its pointer can't be used
        // after the removal. They cover the entities that must disappear along with it: firmware
        // update, error flags and a channel.
        satellites = {*amplifier->firmwareUpdateId(), *amplifier->errorFlagsId(), amplifier->channels()[0]->id()};
        AmplifierRack* rack = db().first<AmplifierRack>();
        service<AmplifierRackService>().addAmplifier(rack, amplifier);
        // The link has two sides: the rack's list, filled by the call above, and the amplifier's
        // own reference to its rack.
        amplifier->setRack(rack);
        made[0]->clearCalls();
        service<AmplifierRackService>().removeAmplifier(rack, amplifier);
        EXPECT_TRUE(rack->amplifiers().empty());
        EXPECT_EQ(db().get<Amplifier>(id), nullptr);
        for (const auto& satellite : satellites)
            EXPECT_EQ(db().get<quibel::server::Entity>(satellite), nullptr);
        EXPECT_FALSE(service<DriverService>().getDriver(made[0]->getId()));
        // Removing an id that is already gone must do nothing. The check after this block would
        // show a second goOffline otherwise.
        service<AmplifierService>().removeAmplifier(id);
    });
    // made keeps the fake alive after the service let it go, so its record can still be read. No
    // setLock 0 appears, which is the point of the test.
    EXPECT_EQ(made[0]->calls(), (std::vector<std::string>{"goOffline"}));
}

TEST_F(AmplifierServiceTest, RackStandbyRequestReachesEveryAmplifier)
{
    Amplifier* a = create("A");
    Amplifier* b = create("B");
    onWorker([&] {
        AmplifierRack* rack = db().first<AmplifierRack>();
        // With true as the last argument the amplifiers are left alone; the same request with
        // false is the one that is passed on to them.
        service<AmplifierRackService>().setStandby(rack, true, true);
        EXPECT_FALSE(a->getStandby());
        service<AmplifierRackService>().setStandby(rack, true, false);
        EXPECT_TRUE(a->getStandby());
        EXPECT_TRUE(b->getStandby());
        EXPECT_TRUE(rack->getStandby());
        EXPECT_TRUE(rack->getStandbyConsistent());
    });
}

// Each row names a command and the exact driver calls it must cause, in order. Slots count from 0
// but their names from U1, so slot 0 is U1 and slot 49 is U50. GPI numbers count from 1 in the
// service and from 0 at the driver, so GPI 2 arrives as 1.
TEST_F(AmplifierServiceTest, PresetAndGpiCommands)
{
    struct Case {
        const char* name;
        std::function<void(AmplifierService&, Amplifier*)> run;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"store slot 0", [](AmplifierService& s, Amplifier* a) { s.storePreset(a, 0, "Show"); },
         {"setPresetsToWrite 0 1", "setPresettitle Show", "setStorePreset U1"}},
        {"load slot 49", [](AmplifierService& s, Amplifier* a) { s.loadPreset(a, 49); }, {"setLoadPreset U50"}},
        {"clear slot 9", [](AmplifierService& s, Amplifier* a) { s.clearPreset(a, 9); },
         {"clearPreset 9", "setPresetsToWrite 9 0"}},
        {"no preset on GPI 2", [](AmplifierService& s, Amplifier* a) { s.setGpiPreset(a, -1, 2); }, {"setGpiPreset 1 ''"}},
        {"slot 4 on GPI 1", [](AmplifierService& s, Amplifier* a) { s.setGpiPreset(a, 4, 1); }, {"setGpiPreset 0 'U5'"}},
        {"GPI 0", [](AmplifierService& s, Amplifier* a) { s.setGpiPreset(a, 3, 0); }, {}},
        {"GPI 3", [](AmplifierService& s, Amplifier* a) { s.setGpiPreset(a, 3, 3); }, {}},
    };
    // One amplifier serves all rows, so what a row sets stays for the next ones and the checks
    // after the loop see the accumulated state.
    Amplifier* amplifier = create();
    for (const Case& c : cases) {
        onWorker([&] {
            made[0]->clearCalls();
            c.run(service<AmplifierService>(), amplifier);
        });
        // An exact comparison, so the rows for GPI 0 and GPI 3 with their empty lists prove that a
        // number outside 1 and 2 reaches no driver.
        EXPECT_EQ(made[0]->calls(), c.calls) << c.name;
    }
    onWorker([&] {
        // Slot 4 was set on GPI 1 and -1 on GPI 2. The later rows asked for slot 3 on invalid
        // inputs and must not have changed either value.
        EXPECT_EQ(amplifier->getGpi1PresetIndex(), 4);
        EXPECT_EQ(amplifier->getGpi2PresetIndex(), -1);
        EXPECT_EQ(amplifier->getPresetTitle(), "Show");
        EXPECT_EQ(AmplifierService::presetName(-1), "");
        EXPECT_EQ(AmplifierService::presetName(9), "U10");
    });
}

TEST_F(AmplifierServiceTest, LoadingAPresetReadsFadersBack)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        // Set on the fake before loading, so the title found on the amplifier afterwards can only
        // have come back from the driver.
        made[0]->title = "Recalled";
        service<AmplifierService>().loadPreset(amplifier, 2);
        EXPECT_EQ(amplifier->getPresetTitle(), "Recalled");
        // Both faders of a new amplifier are muted. Channel 0 being open now shows that the load
        // took over the driver's values instead of keeping the old ones.
        EXPECT_FALSE(amplifier->channels()[0]->getFader()->getMute());
        EXPECT_TRUE(amplifier->channels()[1]->getFader()->getMute());
        EXPECT_DOUBLE_EQ(amplifier->channels()[1]->getFader()->getGain(), -6.0);
    });
}

TEST_F(AmplifierServiceTest, WithoutDriverPresetsDoNothingButSpeakerSettingsMarkTheRack)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        auto& amplifiers = service<AmplifierService>();
        service<DriverService>().removeDriver(amplifier->getDriver());
        amplifiers.storePreset(amplifier, 0, "Lost");
        amplifiers.setGpiPreset(amplifier, 5, 1);
        EXPECT_EQ(amplifier->getPresetTitle(), "");
        EXPECT_EQ(amplifier->getGpi1PresetIndex(), -1);
        AmplifierRack* rack = db().first<AmplifierRack>();
        // The mark is cleared before each of the two calls, so each check proves that its own call
        // set it.
        rack->setSpeakerSettingChanged(false, false);
        amplifiers.loadSpeakerSetting(amplifier, 0, "x");
        EXPECT_TRUE(rack->getSpeakerSettingChanged());
        rack->setSpeakerSettingChanged(false, false);
        amplifiers.clearSpeakerSetting(amplifier, 1);
        EXPECT_TRUE(rack->getSpeakerSettingChanged());
    });
}

TEST_F(AmplifierServiceTest, InputRoutingResetCountsListPositions)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        AmplifierChannel* first = amplifier->channels()[0];
        AmplifierChannel* second = amplifier->channels()[1];
        // Removing and adding again moves the channel to the end of the list. Position 0 now holds
        // the channel with index 1, and position 1 the one with index 0.
        amplifier->removeChannel(first);
        amplifier->addChannel(first); // listed as index 1, index 0
        auto& amplifiers = service<AmplifierService>();
        first->setInputRouting("A+B", false);
        second->setInputRouting("A+B", false);
        // Position 1 is first, whose own index is 0. It gets B, so the input follows the position
        // in the list; position 0 then gives A to second, whose index is 1.
        amplifiers.resetInputRouting(amplifier, 1);
        EXPECT_EQ(first->getInputRouting(), "B");
        EXPECT_EQ(second->getInputRouting(), "A+B");
        amplifiers.resetInputRouting(amplifier, 0);
        EXPECT_EQ(second->getInputRouting(), "A");
        // The list has positions 0 and 1, so 2 and -1 fall just outside either end and are
        // ignored.
        amplifiers.resetInputRouting(amplifier, 2);
        amplifiers.resetInputRouting(amplifier, -1);
        EXPECT_EQ(first->getInputRouting(), "B");
    });
}

TEST_F(AmplifierServiceTest, FirmwareFilesThatCannotBeUsedAreReportedOnce)
{
    Amplifier* amplifier = create();
    const std::string empty = dir.write("empty.bin", "");
    const std::string image = dir.write("fw.bin", std::string(300, '\x5a'));
    onWorker([&] {
        // A log and an error state are planted so that the checks can tell an untouched record
        // from a reset one. Files that can't be used must leave both alone.
        amplifier->getFirmwareUpdate()->setLog("old log", false);
        amplifier->getFirmwareUpdate()->setState(FW_ERROR, false);
    });
    // Three ways to fail: a file that doesn't exist, one with no content, and an empty path. Each
    // must post one notification, whose text ends with the path as given.
    for (const std::string& path : {dir.file("missing.bin"), empty, std::string()}) {
        std::vector<std::string> texts;
        EXPECT_EQ(notificationsDuring([&] { service<AmplifierService>().updateFirmware(amplifier, path); }, &texts), 1)
            << path;
        EXPECT_EQ(texts, (std::vector<std::string>{"Couldn't load firmware file " + path}));
    }
    onWorker([&] {
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getLog(), "old log");
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getState(), FW_ERROR);
        made[0]->clearCalls();
    });
    // The usable image clears the planted log and takes the state from FW_ERROR back to FW_IDLE.
    // The driver gets the file's whole content, 300 bytes.
    EXPECT_EQ(notificationsDuring([&] { service<AmplifierService>().updateFirmware(amplifier, image); }), 0);
    onWorker([&] {
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getLog(), "");
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getState(), FW_IDLE);
    });
    EXPECT_EQ(made[0]->calls(), (std::vector<std::string>{"updateFirmware 300"}));
}

TEST_F(AmplifierServiceTest, ReadBackOfStandbyFlagsAndMeter)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        const auto& fake = made[0];
        // The driver reports standby as a number; 2 must read as true.
        fake->standby = 2;
        // The low mask covers bits 0 to 22, and limitamp on the other channel is bit 23, directly
        // above it. The pair therefore checks the border between ignored and used bits.
        fake->flags[0] = 0x80000000u | 0x007fffffu; // clip, and bits the server ignores
        fake->flags[1] = 0x00800000u;               // limitamp alone
        // The meter is filled by byte offset. Each channel takes 36 bytes, with one byte at offset
        // 16 and a float at offset 28, so those of channel 1 sit at 52 and 64. memcpy writes the
        // float without needing an aligned float pointer.
        auto* meter = reinterpret_cast<unsigned char*>(&fake->meter);
        const float impedance = 7.5f;
        meter[16] = 191;
        std::memcpy(meter + 28, &impedance, 4);
        meter[36 + 16] = 64;
        std::memcpy(meter + 36 + 28, &impedance, 4);
        service<AmplifierService>().readBack(amplifier, fake);

        EXPECT_TRUE(amplifier->getStandbyState());
        AmplifierChannelErrorFlags* flags0 = amplifier->channels()[0]->getErrorFlags();
        AmplifierChannelErrorFlags* flags1 = amplifier->channels()[1]->getErrorFlags();
        EXPECT_TRUE(flags0->getClip());
        EXPECT_FALSE(flags0->getLimitamp());
        EXPECT_FALSE(flags0->getOpenFlag());
        EXPECT_TRUE(flags1->getLimitamp());
        EXPECT_FALSE(flags1->getClip());
        EXPECT_FALSE(flags1->getLimitvoltage());
        // Both channels carry the same impedance of 7.5, so the difference comes from the byte at
        // offset 16: 191 makes the value invalid and 64 makes it valid.
        EXPECT_FALSE(amplifier->channels()[0]->getVu()->getImpedanceValid());
        EXPECT_TRUE(amplifier->channels()[1]->getVu()->getImpedanceValid());
        EXPECT_EQ(amplifier->channels()[0]->getInputRouting(), "A+B");
    });
}

TEST_F(AmplifierServiceTest, GraphicEqRecordAndBankConvertBothWays)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        GEQFilterBank* bank = amplifier->channels()[0]->getGeq();
        // Starts with every field zero, so only the values set below can show up in the bank.
        GEQ_PRM record{};
        record.type = 7;
        record.quality = 2.5f;
        record.eqSwitch = 1;
        record.bandGain[30] = -4.0f;
        // Eight bands share a byte, lowest band in the highest bit. Band 30 lies in byte 30 / 8 =
        // 3 at place 30 % 8 = 6, and 0x80 shifted right by 6 is 0x02.
        record.bandFlags[3] = 0x02; // band 30
        AmplifierService::applyGraphicEq(bank, record);
        EXPECT_EQ(bank->getType(), GEQ_TYP_CONST_Q);
        EXPECT_TRUE(bank->getEnable());
        EXPECT_DOUBLE_EQ(bank->getQuality(), 2.5);
        // The point is looked up by its index, so the test doesn't depend on list order. The
        // result is dereferenced at once, which requires the bank to have a point 30.
        GEQFilterPoint* band30 = *std::find_if(bank->eqs().begin(), bank->eqs().end(),
                                                [](GEQFilterPoint* p) { return p->getIndex() == 30; });
        EXPECT_TRUE(band30->getBypass());
        EXPECT_DOUBLE_EQ(band30->getGain(), -4.0);

        bank->setType(GEQ_TYP_PROP_Q, false);
        // Writes the bypass of every point, so no flag is left from the first conversion. Bands 0
        // and 8 each open a new byte and give 0x80 in bytes 0 and 1, band 30 gives 0x02 in byte 3,
        // and byte 2 stays empty.
        for (GEQFilterPoint* point : bank->eqs())
            point->setBypass(point->getIndex() == 0 || point->getIndex() == 8 || point->getIndex() == 30, false);
        const GEQ_PRM out = AmplifierService::toGraphicEq(bank);
        EXPECT_EQ(out.type, 2);
        EXPECT_EQ(out.bandFlags[0], 0x80);
        EXPECT_EQ(out.bandFlags[1], 0x80);
        EXPECT_EQ(out.bandFlags[2], 0x00);
        EXPECT_EQ(out.bandFlags[3], 0x02);
        // The gain was never set on the bank directly; it came in with the first record and has
        // survived the way back.
        EXPECT_FLOAT_EQ(out.bandGain[30], -4.0f);
        EXPECT_EQ(out.eqSwitch, 1);
    });
}

TEST_F(AmplifierServiceTest, InterfaceChangeRecreatesTheDriverUnderItsId)
{
    Amplifier* amplifier = create();
    onWorker([&] {
        const auto id = amplifier->getDriver();
        service<AmplifierService>().setInterfaceType(amplifier, TCP_OCA);
        EXPECT_EQ(amplifier->getInterfaceType(), TCP_OCA);
        EXPECT_EQ(amplifier->getDriver(), id);
        // Changing the interface makes a second driver instead of altering the first. It takes
        // over the old id, so the reference stored in the amplifier stays valid without being
        // rewritten.
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[1]->pelkoprotocol(), PELKOPROTOCOL(1));
        EXPECT_EQ(service<DriverService>().getDriver(id), made[1]);

        // Without a driver nothing is re-made and the recorded interface stays.
        service<DriverService>().removeDriver(id);
        service<AmplifierService>().setInterfaceType(amplifier, USB_TBX);
        EXPECT_EQ(amplifier->getInterfaceType(), TCP_OCA);
    });
}

TEST_F(AmplifierServiceTest, IdentifyShowsTheSlotAndFollowsItsIndex)
{
    Amplifier* amplifier = create("SN9");
    std::vector<std::string> finds;
    onWorker([&] {
        auto& amplifiers = service<AmplifierService>();
        // Replaces the finder with one that writes each request down as text, so order, serial
        // number and slot can be compared in one go at the end.
        amplifiers.setFinder([&](const std::string& serial, bool on, const std::string& text) {
            finds.push_back(serial + (on ? " on " : " off ") + text);
        });
        // No find is active yet, so this sets the slot without calling the finder. The change to 5
        // happens during a find and repeats the request with the new slot, which is why three
        // entries are expected, not two.
        amplifiers.setIndex(amplifier, 3);
        amplifiers.identify(amplifier, true);
        amplifiers.setIndex(amplifier, 5);
        amplifiers.identify(amplifier, false);
        EXPECT_FALSE(amplifier->getFindActive());
    });
    EXPECT_EQ(finds, (std::vector<std::string>{"SN9 on SLOT 3", "SN9 on SLOT 5", "SN9 off SLOT 5"}));
}

} // namespace
} // namespace pelko::server::test
