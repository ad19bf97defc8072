// Values, states, flags and meters a driver signals from its own thread land on the entities as
// device values; requested values reach the driver's setters once and are not echoed back.

#include "BindingFixture.h"

#include <quibelcommon-log/LogCapture.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace pelko::server::test {
namespace {

using DelayRecord = quibel::common::Delay;
using quibel::common::Limiter;
using quibel::common::ParametricEq;
using quibel::common::XOver;
namespace dev = quibel::devices::common;

// Looks the point up by its own index, not by its place in eqs(). It returns null when no point
// has that index, and the tests dereference the result at once, so they must ask for an index the
// bank has.
PEQFilterPoint* point(PEQFilterBank* bank, std::uint32_t index)
{
    for (PEQFilterPoint* p : bank->eqs())
        if (p->getIndex() == index)
            return p;
    return nullptr;
}

// Runs as a table: raise signals on the driver's own thread, check then reads the entities on the
// worker. The cases share one amplifier and nothing is reset between them, so a case that reuses a
// field starts from what an earlier one left there.
TEST_F(BindingTest, EverySignalLandsOnItsEntityAsDeviceValue)
{
    GEQ_PRM graphic;
    // Zeroes the whole record so that the bands not set below hold 0, which the check relies on
    // when it expects 0.0 for each band but number 4.
    std::memset(&graphic, 0, sizeof graphic);
    graphic.quality = 2.0f;
    graphic.bandGain[4] = -6.0f;
    graphic.eqSwitch = 1;
    struct Case {
        const char* what;
        std::function<void(LinkedFakeDriver&)> raise;
        std::function<void()> check;
    };
    AmplifierChannel* a = channels[0];
    AmplifierChannel* b = channels[1];
    const std::vector<Case> cases = {
        {"name", [](auto& d) { d.template raise<std::string>("DeviceName", 0, 0, "Stage left"); },
         [&] { EXPECT_EQ(amplifier->getName(), "Stage left"); }},
        {"standby byte 2",
         [](auto& d) { d.template raise<unsigned char>("DebouncedStandbyState", 0, 0, 2); },
         [&] {
             // The byte sent is 2, neither 0 nor 1, and both standby fields must still read true.
             EXPECT_TRUE(amplifier->getStandby());
             EXPECT_TRUE(amplifier->getStandbyState());
         }},
        {"bridged", [](auto& d) { d.template raise<bool>("Bridged", 0, 0, true); },
         [&] { EXPECT_TRUE(amplifier->getBridged()); }},
        {"preset slot", [](auto& d) { d.template raise<std::string>("LoadPreset", 0, 0, "U3"); },
         [&] { EXPECT_EQ(amplifier->getPresetSlot(), "U3"); }},
        {"level", [](auto& d) { d.template raise<float>("OutputLevel", 1, 0, -12.5f); },
         [&] { EXPECT_DOUBLE_EQ(b->getFader()->getGain(), -12.5); }},
        {"mute", [](auto& d) { d.template raise<bool>("OutputMute", 0, 0, false); },
         [&] { EXPECT_FALSE(a->getFader()->getMute()); }},
        {"user EQ type 5, slope 7",
         [](auto& d) {
             // The first argument comes back as the bypass flag and the fifth as the quality. The
             // 99.0 and 9.0 are not checked here.
             d.template raise<ParametricEq>("OutputUserEqSetting", 0, 1,
                                            ParametricEq(false, quibel::common::EQTYPE(5), 99.0, 9.0, 2.0,
                                                         quibel::common::SLOPETYPE(7)));
         },
         [&] {
             PEQFilterPoint* p = point(a->getPeq(), 1);
             // Type 5 from the user EQ signal and type 12 from the speaker EQ signal must both end
             // up as ALLPASS, so the incoming number cannot be cast straight to the entity's enum.
             EXPECT_EQ(p->getEqtype(), ALLPASS);
             EXPECT_EQ(p->getSlope(), NULL_SLOPE);
             EXPECT_FALSE(p->getBypass());
             EXPECT_DOUBLE_EQ(p->getQuality(), 2.0);
         }},
        {"speaker EQ type 12",
         [](auto& d) {
             d.template raise<ParametricEq>("OutputSpeakerEqSetting", 1, 2,
                                            ParametricEq(true, quibel::common::EQTYPE(12), 99.0, 9.0, 1.0,
                                                         quibel::common::SLOPETYPE(2)));
         },
         [&] {
             EXPECT_EQ(point(b->getSpeakerPeq(), 2)->getEqtype(), ALLPASS);
             EXPECT_EQ(point(b->getSpeakerPeq(), 2)->getSlope(), TWELVE_DB_SLOPE);
         }},
        {"speaker EQ frequency and gain",
         [](auto& d) {
             // Frequency and gain come as two separate signals for the same point, and neither may
             // undo the other: the check expects 1000 and -3 together.
             d.template raise<float>("OutputSpeakerEqFreq", 0, 0, 1000.0f);
             d.template raise<float>("OutputSpeakerEqGain", 0, 0, -3.0f);
         },
         [&] {
             EXPECT_DOUBLE_EQ(point(a->getSpeakerPeq(), 0)->getFrequency(), 1000.0);
             EXPECT_DOUBLE_EQ(point(a->getSpeakerPeq(), 0)->getGain(), -3.0);
         }},
        {"user EQ gain", [](auto& d) { d.template raise<float>("OutputUserEqGain", 1, 3, 4.0f); },
         [&] { EXPECT_DOUBLE_EQ(point(b->getPeq(), 3)->getGain(), 4.0); }},
        {"graphic EQ", [&](auto& d) { d.template raise<GEQ_PRM>("OutputGraphicsEq", 0, 0, graphic); },
         [&] {
             EXPECT_DOUBLE_EQ(a->getGeq()->getQuality(), 2.0);
             // Compares by getIndex() because bandGain is addressed by band index, not by the
             // order in which eqs() lists the points.
             for (GEQFilterPoint* p : a->getGeq()->eqs())
                 EXPECT_DOUBLE_EQ(p->getGain(), p->getIndex() == 4 ? -6.0 : 0.0);
         }},
        {"crossover",
         [](auto& d) {
             // The four signals are spread over both channels, so a binding that mixes up the
             // channel index puts a value on the wrong crossover and one of the checks below
             // fails.
             d.template raise<XOver>("OutputXoverHipass", 0, 0, XOver(quibel::common::XOVERTYPE(4), 120.0));
             d.template raise<XOver>("OutputXoverLopass", 1, 0, XOver(quibel::common::XOVERTYPE(4), 5000.0));
             d.template raise<float>("OutputTrim", 1, 0, -2.0f);
             d.template raise<bool>("OutputPolarity", 0, 0, true);
         },
         [&] {
             EXPECT_DOUBLE_EQ(a->getXover()->getHpFrequency(), 120.0);
             EXPECT_DOUBLE_EQ(b->getXover()->getLpFrequency(), 5000.0);
             EXPECT_DOUBLE_EQ(b->getXover()->getTrim(), -2.0);
             EXPECT_TRUE(a->getXover()->getPolarityInv());
         }},
        {"crossover delay",
         [](auto& d) { d.template raise<DelayRecord>("OutputXoverDelay", 0, 0, DelayRecord{false, 2.5f, quibel::common::MS}); },
         [&] { EXPECT_DOUBLE_EQ(a->getXover()->getDelay()->getDelay(), 2.5); }},
        {"limiter",
         [](auto& d) { d.template raise<Limiter>("Limiter", 1, 0, Limiter{false, -10.0f, 5.0f, 100.0f}); },
         [&] {
             EXPECT_DOUBLE_EQ(b->getPeakLimiter()->getThresholdDBu(), -10.0);
             EXPECT_FALSE(b->getPeakLimiter()->getBypass());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Returns only after the worker has applied what the signals posted, so the check that
        // follows sees the final values.
        fromDevice(c.raise);
        onWorker(c.check);
        // A device value goes no further: nothing was set on the driver.
        EXPECT_TRUE(fake->sets().empty());
        // A failed EXPECT does not end the loop. Clearing here keeps a setter call caused by one
        // case from failing the later ones as well.
        fake->clearSets();
    }
}

// The driver keeps signalling for entities that are gone. Jobs made from those signals must find
// no target and end quietly, with no crash and no setter call.
TEST_F(BindingTest, JobsForDeletedEntitiesDoNothing)
{
    // Builds a copy of the id first, so the delete call does not depend on memory of the entity it
    // is deleting.
    onWorker([&] { db().deleteEntity(boost::uuids::uuid(channels[1]->getFader()->id())); });
    fromDevice([](auto& d) {
        d.template raise<float>("OutputLevel", 1, 0, -4.0f);
        d.template raise<bool>("OutputMute", 1, 0, false);
    });
    // From here on the amplifier and channels pointers of the fixture dangle, so the rest of the
    // test works through the fake driver alone.
    onWorker([&] { db().deleteEntity(boost::uuids::uuid(amplifier->id())); });
    fromDevice([](auto& d) {
        d.template raise<std::string>("DeviceName", 0, 0, "gone");
        d.raiseState(dev::ONLINE, "", 0.0f);
    });
    EXPECT_TRUE(fake->sets().empty());
}

TEST_F(BindingTest, LevelsWaitingTogetherRunAsOneJobWithTheLastLevel)
{
    RelativeFader* fader = channels[0]->getFader();
    // Filled on the worker and read by the test thread only after release(), which drains the
    // queue first, so no lock is needed.
    std::vector<std::pair<double, bool>> seen;
    // Declared after seen and so destroyed before it: the connection is cut while the vector the
    // callback writes to still exists.
    boost::signals2::scoped_connection watch;
    onWorker([&] {
        watch = fader->onAnyFieldChanged([&](quibel::server::Entity*, const char*, bool) {
            seen.emplace_back(fader->getGain(), fader->getMute());
        });
    });
    hold();
    // Calls the fake directly. The fixture's fromDevice() ends with drain(), which waits for the
    // worker and would never return while hold() keeps it busy.
    fake->fromDevice([&] {
        fake->raise<float>("OutputLevel", 0, 0, -1.0f);
        fake->raise<bool>("OutputMute", 0, 0, false);
        for (int level = 2; level <= 10; ++level)
            fake->raise<float>("OutputLevel", 0, 0, -float(level));
    });
    // Ten levels and one mute leave two waiting jobs, one for the level and one for the mute. The
    // job that holds the worker is already running and is not counted.
    EXPECT_EQ(context->workCount(), 2u);
    release();
    ASSERT_EQ(seen.size(), 2u);
    // The level job keeps its place ahead of the mute job but carries the last value. It applies
    // -10, not -1, while the mute is still at its initial true; the mute job then changes only the
    // flag.
    EXPECT_EQ(seen[0], std::make_pair(-10.0, true));
    EXPECT_EQ(seen[1], std::make_pair(-10.0, false));
}

TEST_F(BindingTest, ConnectAndDisconnectSetOnlineAndReadBack)
{
    // Set on the fake without raising DeviceName, so the new name can reach the amplifier only by
    // being read back when the driver goes online.
    fake->name = "Read back";
    fromDevice([](auto& d) { d.raiseState(dev::ONLINE, "", 0.0f); });
    onWorker([&] {
        EXPECT_TRUE(amplifier->getOnline());
        EXPECT_EQ(amplifier->getName(), "Read back");
    });
    fromDevice([](auto& d) { d.raiseState(dev::OFFLINE, "", 0.0f); });
    onWorker([&] { EXPECT_FALSE(amplifier->getOnline()); });
}

TEST_F(BindingTest, FirmwareUpdateProgressSuccessAndReidentification)
{
    quibel::common::log::test::LogCapture log;
    FirmwareUpdate* update = nullptr;
    onWorker([&] {
        update = amplifier->getFirmwareUpdate();
        // Gives the log earlier content, to show that progress adds to it instead of starting it
        // afresh.
        service<FirmwareUpdateService>().setLog(update, "old", false);
        amplifier->setName("Amp 1", false);
    });
    fake->device = "Helvanor TB-120";
    // File "a" is reported twice and "b" once. A repeated name adds no second line, so the log
    // grows from "old" to "old\na\nb", while filename and progress follow the last report.
    fromDevice([](auto& d) {
        d.raiseState(dev::FIRMWARE_UPDATE, "a", 0.25f);
        d.raiseState(dev::FIRMWARE_UPDATE, "a", 0.5f);
        d.raiseState(dev::FIRMWARE_UPDATE, "b", 0.75f);
    });
    onWorker([&] {
        EXPECT_EQ(update->getLog(), "old\na\nb");
        EXPECT_EQ(update->getFilename(), "b");
        EXPECT_EQ(update->getState(), FW_UPDATING);
        EXPECT_DOUBLE_EQ(update->getProgress(), 0.75);
        EXPECT_EQ(amplifier->getFirmwareVersion(), "Updating...");
    });
    // In this state the text carries the new firmware version, where the progress states carry a
    // file name.
    fromDevice([](auto& d) { d.raiseState(dev::FIRMWARE_UPDATE_FINISHED, "2.0.1", 0.0f); });
    onWorker([&] {
        EXPECT_EQ(update->getState(), FW_UPDATED);
        EXPECT_DOUBLE_EQ(update->getProgress(), 0.0);
        EXPECT_EQ(update->getFilename(), "");
        EXPECT_EQ(amplifier->getFirmwareVersion(), "2.0.1");
        // An ASSERT leaves only this lambda, not the test. It guards the dereference on the next
        // line, and the expectations after the lambda still run.
        ASSERT_TRUE(amplifier->getType());
        EXPECT_EQ(amplifier->getType()->getModel(), "TB-120");
    });
    EXPECT_EQ(fake->last<std::string>("Revision"), "2.0.1");
    const std::string text = "Firmware Update of Device Amp 1 succeded";
    // The whole list is compared, so there must be exactly one notification, with this text letter
    // for letter, including the name set at the start.
    EXPECT_EQ(notifications, std::vector<std::string>{text});
    ASSERT_EQ(log.recordsWith(text).size(), 1u);
    EXPECT_EQ(log.recordsWith(text)[0].first, quibel::common::log::INFO);
}

// Two equal error states in a row: each one is logged, but clients get a single notification.
TEST_F(BindingTest, RepeatedFailureIsLoggedTwiceAndAnnouncedOnce)
{
    quibel::common::log::test::LogCapture log;
    onWorker([&] { amplifier->setName("Amp 1", false); });
    fake->device = "Unknown model";
    fromDevice([](auto& d) {
        d.raiseState(dev::FIRMWARE_UPDATE_ERROR, "", 0.0f);
        d.raiseState(dev::FIRMWARE_UPDATE_ERROR, "", 0.0f);
    });
    const std::string text = "Firmware Update of Device Amp 1 failed";
    EXPECT_EQ(log.recordsWith(text).size(), 2u);
    EXPECT_EQ(notifications, std::vector<std::string>{text});
    onWorker([&] {
        EXPECT_EQ(amplifier->getFirmwareUpdate()->getState(), FW_ERROR);
        EXPECT_EQ(amplifier->getFirmwareVersion(), "Invalid");
        // No type matches the reported device: the amplifier keeps none.
        EXPECT_EQ(amplifier->getType(), nullptr);
    });
}

TEST_F(BindingTest, RequestedGainReachesTheDriverOnceAndItsEchoStops)
{
    onWorker([&] { service<RelativeFaderService>().setGain(channels[0]->getFader(), -7.5, false); });
    // Changing only the gain sends the level and the mute as a pair. The list is compared whole,
    // so an extra call or another order fails too.
    EXPECT_EQ(fake->sets(), (std::vector<std::string>{"setOutputLevel 0 -7.5", "setOutputMute 0 1"}));
    fake->clearSets();
    // Lets jobs that the setter calls may have caused run first. Only then does an empty set list
    // show that the value was not sent a second time.
    drain();
    onWorker([&] { EXPECT_DOUBLE_EQ(channels[0]->getFader()->getGain(), -7.5); });
    EXPECT_TRUE(fake->sets().empty());
}

TEST_F(BindingTest, RequestedValuesCallTheirSetters)
{
    onWorker([&] {
        // The last argument false marks a requested value, which goes to the driver. With true, as
        // in setBridged at the end of this test, the value counts as coming from the device and is
        // not sent.
        amplifier->setIndex(3, false);
        amplifier->setFindActive(true, false);
    });
    const FIND_PARAMS find = fake->last<FIND_PARAMS>("Find");
    // The index 3 in four bytes, lowest first, then the text "SLOT 3". The other 14 of the 24
    // bytes are zero by initialisation and are compared too, so the sender must clear what follows
    // the text.
    unsigned char expected[24] = {3, 0, 0, 0, 'S', 'L', 'O', 'T', ' ', '3'};
    EXPECT_EQ(std::memcmp(&find, expected, sizeof expected), 0);

    fake->clearSets();
    onWorker([&] {
        auto& points = service<PEQFilterPointService>();
        points.setEqtype(point(channels[0]->getPeq(), 2), SYMMETRICAL_Q, false);
        // 77 is cast in as an unusual filter type. It must not go out as it is: the driver gets 5,
        // while SYMMETRICAL_Q goes out as 0.
        points.setEqtype(point(channels[0]->getPeq(), 3), PEQFilterType(77), false);
    });
    EXPECT_EQ(fake->last<quibel::common::EQTYPE>("OutputUserEqType", 0, 2), 0);
    EXPECT_EQ(fake->last<quibel::common::EQTYPE>("OutputUserEqType", 0, 3), 5);

    GEQ_PRM bank;
    onWorker([&] {
        GEQFilterPoint* one = channels[1]->getGeq()->eqs()[7];
        service<GEQFilterPointService>().setGain(one, -4.0, false);
        // Taken after the gain change. Setting a single band sends the whole bank, so the record
        // the driver got must match this one byte for byte.
        bank = AmplifierService::toGraphicEq(channels[1]->getGeq());
    });
    const GEQ_PRM sent = fake->last<GEQ_PRM>("OutputGraphicsEq", 1);
    EXPECT_EQ(std::memcmp(&sent, &bank, sizeof bank), 0);
    // The point is picked by its position 7, but its gain sits in the record under its own index,
    // which need not be the same number.
    EXPECT_FLOAT_EQ(sent.bandGain[channels[1]->getGeq()->eqs()[7]->getIndex()], -4.0f);

    onWorker([&] {
        auto& settings = service<SystemSettingService>();
        SystemSetting* setting = db().first<SystemSetting>();
        // The unit goes first so that 68 is taken as Fahrenheit. The driver gets Celsius: (68 -
        // 32) * 5 / 9 = 20, with a small tolerance for the float conversion.
        settings.setTemperatureUnit(setting, FAHRENHEIT);
        settings.setTemperature(setting, 68.0f);
    });
    EXPECT_NEAR(fake->last<float>("AirTemp"), 20.0f, 1e-4);

    fake->clearSets();
    onWorker([&] { amplifier->setBridged(true, true); });
    EXPECT_TRUE(fake->sets().empty());
}

TEST_F(BindingTest, GroupDelayReachesEveryMemberChannel)
{
    onWorker([&] {
        auto& delays = service<DelayService>();
        pelko::server::Delay* group = delays.create(MS, DelayService::kChannelMaxDelayMS);
        delays.addChild(group, channels[0]->getDelay());
        delays.addChild(group, channels[1]->getDelay());
        // Drops whatever joining the group sent, so the values read below come from setDelay
        // alone.
        fake->clearSets();
        delays.setDelay(group, 5.0, false);
    });
    EXPECT_FLOAT_EQ(fake->last<DelayRecord>("OutputDelay", 0).value, 5.0f);
    EXPECT_FLOAT_EQ(fake->last<DelayRecord>("OutputDelay", 1).value, 5.0f);
}

TEST_F(BindingTest, NothingReachesTheDriverAfterUnbinding)
{
    onWorker([&] {
        // Unbinding takes the amplifier but must also cover its channels: a fader gain and the
        // amplifier's own name are both changed afterwards, and neither may reach the driver.
        service<AmplifierService>().unbindOutgoing(amplifier);
        service<RelativeFaderService>().setGain(channels[0]->getFader(), -20.0, false);
        amplifier->setName("Unbound", false);
    });
    EXPECT_TRUE(fake->sets().empty());
}

TEST_F(BindingTest, ChannelFlagsSetFlagsAndClipsPublishedWithTheNextMeterBlock)
{
    struct Case {
        unsigned int word;
        std::vector<std::string> set;
        bool inputClip, outputClip;
    };
    // A word replaces the earlier flags and is not added to them: the second case expects clip and
    // limitamp to be false again after the first case set them.
    const std::vector<Case> cases = {
        {(1u << 31) | (1u << 23), {"clip", "limitamp"}, true, true},
        {1u << 26, {"limitpower"}, false, true},
        {1u << 24, {"limitvoltage"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Vu* vu = channels[0]->getVu();
        // A new counter for each case, so the expected 0 covers only what this case's flag word
        // causes.
        NotificationCount published(*vu);
        fromDevice([&](auto& d) { d.template raise<unsigned int>("DebouncedChannelFlags", 0, 0, c.word); });
        onWorker([&] {
            AmplifierChannelErrorFlags* f = channels[0]->getErrorFlags();
            const std::vector<std::pair<std::string, bool>> flags = {
                {"clip", f->getClip()},           {"openFlag", f->getOpenFlag()},
                {"shortFlag", f->getShortFlag()}, {"inputpilot", f->getInputpilot()},
                {"limitpeak", f->getLimitpeak()}, {"limitpower", f->getLimitpower()},
                {"limitspeaker", f->getLimitspeaker()}, {"limitvoltage", f->getLimitvoltage()},
                {"limitamp", f->getLimitamp()}};
            for (const auto& [name, value] : flags)
                EXPECT_EQ(value, std::count(c.set.begin(), c.set.end(), name) == 1) << name;
            EXPECT_EQ(vu->getInputClip(), c.inputClip);
            EXPECT_EQ(vu->getOutputClip(), c.outputClip);
        });
        // The clip fields already hold their new values here, yet the Vu has announced nothing.
        // The announcement comes with the next meter block, even one that is all zeros.
        EXPECT_EQ(published.count, 0);
        fromDevice([](auto& d) { d.template raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, SUPERMETER{}); });
        EXPECT_GE(published.count, 1);
    }
}

TEST_F(BindingTest, DeviceFlagsSetTheirFourBits)
{
    fromDevice([](auto& d) { d.template raise<unsigned int>("DebouncedDeviceFlags", 0, 0, (1u << 29) | (1u << 28)); });
    onWorker([&] {
        AmplifierErrorFlags* f = amplifier->getErrorFlags();
        EXPECT_FALSE(f->getProtect());
        EXPECT_FALSE(f->getGpi1state());
        EXPECT_TRUE(f->getGpi2state());
        EXPECT_TRUE(f->getWatchdogReset());
    });
}

// Peak holds lie one above their level, so -20 gives -19 and a mix-up of level and peak shows. The
// inputs must stay below 127 for the sum to fit. Channel 0 keeps zero for output peak, status word
// and impedance.
SUPERMETER meterBlock(std::int8_t inputA, std::int8_t inputB)
{
    SUPERMETER meter{};
    meter.channel[0].inputLevel = inputA;
    meter.channel[1].inputLevel = inputB;
    meter.channel[0].inputPeakHold = std::int8_t(inputA + 1);
    meter.channel[1].inputPeakHold = std::int8_t(inputB + 1);
    meter.channel[0].outputLevel = -3;
    meter.channel[1].outputLevel = -8;
    meter.channel[1].outputPeakHold = -7;
    meter.channel[1].statusWord = 0x40;
    meter.channel[1].impedance = 8.0f;
    return meter;
}

TEST_F(BindingTest, MeterBlockFollowsTheInputRouting)
{
    onWorker([&] {
        auto& routing = service<AmplifierChannelService>();
        routing.setInputRouting(channels[0], "B");
        routing.setInputRouting(channels[1], "A+B");
    });
    fromDevice([](auto& d) { d.template raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, meterBlock(-5, -20)); });
    onWorker([&] {
        Vu* first = channels[0]->getVu();
        Vu* second = channels[1]->getVu();
        // Routed to "B", the first channel shows the block's second input, -20. The second is
        // routed to "A+B" and shows -5, the higher of -5 and -20. Outputs ignore the routing and
        // stay with their own channel.
        EXPECT_DOUBLE_EQ(first->getInput(), -20.0);
        EXPECT_DOUBLE_EQ(first->getInputPeak(), -19.0);
        EXPECT_DOUBLE_EQ(first->getOutput(), -3.0);
        EXPECT_DOUBLE_EQ(second->getInput(), -5.0);
        EXPECT_DOUBLE_EQ(second->getInputPeak(), -4.0);
        EXPECT_DOUBLE_EQ(second->getOutput(), -8.0);
        EXPECT_DOUBLE_EQ(second->getOutputPeak(), -7.0);
        EXPECT_TRUE(second->getImpedanceValid());
        EXPECT_DOUBLE_EQ(second->getImpedance(), 8.0);
        EXPECT_FALSE(first->getImpedanceValid());
    });
}

TEST_F(BindingTest, OnlyTheNewestMeterBlockOfAllAmplifiersIsApplied)
{
    Amplifier* other = nullptr;
    onWorker([&] { other = service<AmplifierService>().createAmplifier("SN2", USB_TBX); });
    // The factory appends a driver when an amplifier is created, so the last entry belongs to the
    // one just made.
    const auto second = linked.back();
    double before = 0.0;
    onWorker([&] { before = channels[0]->getVu()->getInput(); });
    hold();
    // Two drivers signal while the worker is held. The second block takes the place of the waiting
    // first one although it belongs to another amplifier, which leaves one job and the first
    // amplifier's meter unchanged.
    fake->fromDevice([&] { fake->raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, meterBlock(-30, -30)); });
    second->fromDevice([&] { second->raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, meterBlock(-40, -40)); });
    EXPECT_EQ(context->workCount(), 1u);
    release();
    onWorker([&] {
        EXPECT_DOUBLE_EQ(channels[0]->getVu()->getInput(), before);
        EXPECT_DOUBLE_EQ(other->channels()[0]->getVu()->getInput(), -40.0);
    });
}

// Driver threads go on signalling while the services and entities go away under them.
TEST_F(BindingTest, TeardownWhileDriversStillSignal)
{
    std::atomic<bool> stop{false};
    // A thread of its own signals without pause, so signals can arrive at any point of the
    // teardown below. There are no expectations on values: the test passes if nothing crashes or
    // hangs.
    std::thread device([&] {
        int n = 0;
        while (!stop) {
            // Steps through 0 to -39, so that successive levels differ.
            fake->raise<float>("OutputLevel", 0, 0, -float(n++ % 40));
            fake->raise<SUPERMETER>("DebouncedSuperMeter", 0, 0, meterBlock(-5, -6));
            fake->raise<unsigned int>("DebouncedChannelFlags", 1, 0, ~0u);
            fake->raiseState(dev::FIRMWARE_UPDATE, "step", 0.5f);
            fake->raiseState(dev::ONLINE, "", 0.0f);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    onWorker([&] {
        const auto resolver = context->services();
        // The services go first while the amplifier still exists, then AmplifierService, then the
        // entities. The pauses between the steps let the driver signal into each half-removed
        // state.
        resolver->remove<DriverService>();
        resolver->remove<RelativeFaderService>();
        resolver->remove<VuService>();
        resolver->remove<AmplifierChannelErrorFlagsService>();
        resolver->remove<DiscoveredDeviceService>();
        resolver->remove<quibel::server::NotificationService>();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    onWorker([&] { context->services()->remove<AmplifierService>(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    onWorker([&] { context->clear(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    // The thread uses stop and the fixture by reference, so it must end before they do; destroying
    // a thread that is still joinable would also terminate the program.
    device.join();
    // Runs the jobs posted late, now against a cleared context, before the fixture is taken down.
    drain();
}

} // namespace
} // namespace pelko::server::test
