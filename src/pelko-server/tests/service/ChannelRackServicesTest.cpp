// Channel, error-flag and rack services.

#include "ServiceFixture.h"

#include <quibelserver-common/Uuid.h>

#include <array>
#include <vector>

using namespace pelko::server;
using pelko::server::test::ServiceTest;

// Expected values are written out here rather than taken from shared constants, so a changed
// default in any block has to be changed here as well. A failed ASSERT_ returns from the enclosing
// lambda, which is why pointers are asserted just before they are dereferenced.
TEST_F(ServiceTest, NewChannelHasEveryBlockWithItsDefaults)
{
    onWorker([this] {
        AmplifierChannel* channel = service<AmplifierChannelService>().create();
        // Looking the channel up by id must give the very same object, not a copy. The error flags
        // are checked the same way, so both are entities of the database.
        EXPECT_EQ(db().get<AmplifierChannel>(channel->id()), channel);
        EXPECT_EQ(channel->getSpeakerSettingsName(), "linear");
        EXPECT_FALSE(channel->getSpeakerSettingEdited());
        ASSERT_NE(channel->getErrorFlags(), nullptr);
        EXPECT_EQ(db().get<AmplifierChannelErrorFlags>(channel->getErrorFlags()->id()), channel->getErrorFlags());

        // One table serves both banks. The six-point speaker bank uses the whole of it, while the
        // five-point channel bank stops at 5000.
        const std::array<double, 6> frequencies = {50, 100, 500, 1000, 5000, 10000};
        ASSERT_NE(channel->getSpeakerPeq(), nullptr);
        ASSERT_NE(channel->getPeq(), nullptr);
        // The sizes are asserted before the loop because frequencies[i] has no bounds check. A
        // bank with seven points would read past the six entries.
        ASSERT_EQ(channel->getSpeakerPeq()->eqs().size(), 6u);
        ASSERT_EQ(channel->getPeq()->eqs().size(), 5u);
        for (const PEQFilterBank* bank : {channel->getSpeakerPeq(), channel->getPeq()}) {
            for (std::size_t i = 0; i < bank->eqs().size(); ++i) {
                EXPECT_DOUBLE_EQ(bank->eqs()[i]->getFrequency(), frequencies[i]);
                EXPECT_DOUBLE_EQ(bank->eqs()[i]->getQuality(), 0.707);
                EXPECT_EQ(bank->eqs()[i]->getSlope(), SIX_DB_SLOPE);
            }
        }

        const GEQFilterBank* geq = channel->getGeq();
        ASSERT_NE(geq, nullptr);
        ASSERT_EQ(geq->eqs().size(), 31u);
        EXPECT_DOUBLE_EQ(geq->eqs().front()->getFrequency(), 20.0);
        EXPECT_DOUBLE_EQ(geq->eqs().back()->getFrequency(), 20000.0);
        EXPECT_DOUBLE_EQ(geq->getQuality(), 4.3);
        // Enabled and active are separate flags: a new graphic equaliser is enabled, yet it does
        // not count as active.
        EXPECT_TRUE(geq->getEnable());
        EXPECT_FALSE(geq->getActive());

        const Delay* delay = channel->getDelay();
        ASSERT_NE(delay, nullptr);
        EXPECT_EQ(delay->getUnit(), MS);
        EXPECT_DOUBLE_EQ(delay->getDelay(), 0.0);
        EXPECT_DOUBLE_EQ(delay->getMaxDelay(), 650.0);
        EXPECT_TRUE(delay->getConsistent());

        const XOverFilter* xover = channel->getXover();
        ASSERT_NE(xover, nullptr);
        EXPECT_DOUBLE_EQ(xover->getHpFrequency(), 20.0);
        EXPECT_DOUBLE_EQ(xover->getLpFrequency(), 20000.0);
        ASSERT_NE(xover->getDelay(), nullptr);
        // The crossover owns a second delay, limited to 20 instead of 650. If both getters
        // returned one object, setting one delay would move the other.
        EXPECT_NE(xover->getDelay(), delay);
        EXPECT_DOUBLE_EQ(xover->getDelay()->getMaxDelay(), 20.0);

        const PeakLimiter* limiter = channel->getPeakLimiter();
        ASSERT_NE(limiter, nullptr);
        EXPECT_TRUE(limiter->getBypass());
        EXPECT_DOUBLE_EQ(limiter->getThresholdDBu(), 53.0);
        // The peak voltage follows from the dBu value: 0.7746 V times 10^(53/20) is about 346.0 V
        // rms, and times the square root of 2 that is about 489.317 V.
        EXPECT_NEAR(limiter->getThresholdVpk(), 489.317, 1e-3);
        EXPECT_DOUBLE_EQ(limiter->getAttack(), 0.0);
        EXPECT_DOUBLE_EQ(limiter->getRelease(), 100.0);

        const RelativeFader* fader = channel->getFader();
        ASSERT_NE(fader, nullptr);
        EXPECT_DOUBLE_EQ(fader->getGain(), 0.0);
        // Gain starts at the top of the fader's range, so a new channel can only be turned down.
        // The VU output rests at -80, the same figure as the fader's lower end.
        EXPECT_DOUBLE_EQ(fader->getMinValue(), -80.0);
        EXPECT_DOUBLE_EQ(fader->getMaxValue(), 0.0);

        ASSERT_NE(channel->getVu(), nullptr);
        EXPECT_DOUBLE_EQ(channel->getVu()->getOutput(), -80.0);
    });
}

TEST_F(ServiceTest, DestroyedChannelLeavesTheDatabaseAsBefore)
{
    onWorker([this] {
        auto& channels = service<AmplifierChannelService>();
        AmplifierChannel* kept = channels.create();
        // The snapshot is taken once the kept channel and all its blocks exist. Comparing the
        // whole list afterwards shows any block of the second channel that destroy() leaves
        // behind, and also any entity of the kept one that it takes away.
        std::vector<quibel::server::Entity*> before = db().all();
        channels.destroy(channels.create());
        EXPECT_EQ(db().all(), before);
        EXPECT_EQ(db().get<AmplifierChannel>(kept->id()), kept);

        // These setters take no origin flag, unlike the error flag and fader setters. The values
        // are read back from the entity itself, so a setter that reached the wrong field would
        // show here.
        channels.setLabel(kept, "Ch1");
        channels.setInputRouting(kept, "A+B");
        channels.setLoadLimitLow(kept, 2.0);
        channels.setLoadLimitHigh(kept, 16.0);
        channels.setSpeakerSettingsName(kept, "wedge");
        channels.setSpeakerSettingEdited(kept, true);
        EXPECT_EQ(kept->getLabel(), "Ch1");
        EXPECT_EQ(kept->getInputRouting(), "A+B");
        EXPECT_DOUBLE_EQ(kept->getLoadLimitLow(), 2.0);
        EXPECT_DOUBLE_EQ(kept->getLoadLimitHigh(), 16.0);
        EXPECT_EQ(kept->getSpeakerSettingsName(), "wedge");
        EXPECT_TRUE(kept->getSpeakerSettingEdited());
    });
}

TEST_F(ServiceTest, FlagForwardersPassValueAndOrigin)
{
    onWorker([this] {
        // The flags are never added to the database, so the forwarders must work from the pointer
        // alone and may not look the entity up.
        auto flags = std::make_shared<AmplifierChannelErrorFlags>(quibel::server::random_uuid());
        auto& channelFlags = service<AmplifierChannelErrorFlagsService>();
        bool origin = false;
        // The handler records only the second argument, the origin. Since origin starts as false,
        // it can become true only if setShortFlag hands its last argument on to the entity.
        flags->onShortFlagChanged([&origin](bool, bool fromDevice) { origin = fromDevice; });
        channelFlags.setShortFlag(flags.get(), true, true);
        channelFlags.setLimitvoltage(flags.get(), true, false);
        EXPECT_TRUE(flags->getShortFlag());
        EXPECT_TRUE(origin);
        EXPECT_TRUE(flags->getLimitvoltage());
        // No setter has touched clip so far, so this catches a forwarder wired to the wrong flag.
        // The protect check on the amplifier's flags does the same.
        EXPECT_FALSE(flags->getClip());
        channelFlags.setClip(nullptr, true, false); // no entity, nothing to do

        auto amplifierFlags = std::make_shared<AmplifierErrorFlags>(quibel::server::random_uuid());
        service<AmplifierErrorFlagsService>().setGpi2state(amplifierFlags.get(), true, true);
        service<AmplifierErrorFlagsService>().setWatchdogReset(amplifierFlags.get(), true, false);
        EXPECT_TRUE(amplifierFlags->getGpi2state());
        EXPECT_TRUE(amplifierFlags->getWatchdogReset());
        EXPECT_FALSE(amplifierFlags->getProtect());
    });
}

namespace {

// Gives the rack tests short access to the rack service and a way to put amplifiers with known ids
// and standby states into the database.
class RackTest : public ServiceTest {
protected:
    AmplifierRackService& racks() { return service<AmplifierRackService>(); }

    // Both flags are set before the entity is added, so whoever watches the database sees one
    // addition with the final values. Mind the order of the two bools: standby first, then
    // hasStandby. The local shared pointer ends on return, so the raw pointer is good only while
    // the database holds the amplifier.
    Amplifier* amplifier(const char* id, bool standby, bool hasStandby)
    {
        auto made = std::make_shared<Amplifier>(quibel::server::UuidFromS(id));
        made->setStandby(standby, false);
        made->setHasStandby(hasStandby, false);
        db().add(made);
        return made.get();
    }
};

} // namespace

// loaded() runs twice, as with two project loads in a row. The second run has to find the rack of
// the first instead of adding another.
TEST_F(RackTest, ProjectLoadsLeaveOneRackWithTheFixedId)
{
    onWorker([this] {
        context->loaded();
        context->loaded();
        const auto all = db().all<AmplifierRack>();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->strId(), "e97d583c-2c02-4247-8df5-2c5f8b863f01");
        EXPECT_FALSE(all[0]->getStandby());
        EXPECT_TRUE(all[0]->getStandbyConsistent());
        EXPECT_FALSE(all[0]->getStandbyVisible());
        // getOrCreateRack() must return the rack that loading made. A second rack would split the
        // state between two entities.
        EXPECT_EQ(racks().getOrCreateRack(), all[0]);
    });
}

TEST_F(RackTest, StandbySummaryFollowsTheAmplifiers)
{
    onWorker([this] {
        // The rack has to exist before the update, because updateStandby() does not create one.
        AmplifierRack* rack = racks().getOrCreateRack();
        racks().updateStandby();
        EXPECT_FALSE(rack->getStandby());
        EXPECT_TRUE(rack->getStandbyConsistent()) << "no amplifiers agree";

        // Added out of uuid order: the first in uuid order decides.
        Amplifier* second = amplifier("bbbbbbbb-0000-4000-8000-000000000000", false, false);
        // Nobody calls updateStandby() after these additions, so adding an amplifier must refresh
        // the summary by itself. The rack shows true, the value of aaaaaaaa, and is inconsistent
        // because bbbbbbbb says false.
        Amplifier* first = amplifier("aaaaaaaa-0000-4000-8000-000000000000", true, true);
        EXPECT_TRUE(rack->getStandby());
        EXPECT_FALSE(rack->getStandbyConsistent());

        second->setStandby(true, true); // the watcher sees device reports as well
        EXPECT_TRUE(rack->getStandbyConsistent());
        // The first amplifier now says false and the second still true, so the shown value drops
        // to false and the agreement is lost again.
        first->setStandby(false, false);
        EXPECT_FALSE(rack->getStandby());
        EXPECT_FALSE(rack->getStandbyConsistent());

        // The helper kept no owner of its own, so first must not be used after this line. The
        // summary is checked only after the next change, when the one amplifier left agrees with
        // itself.
        db().deleteEntity(first->id());
        second->setStandby(false, false);
        EXPECT_FALSE(rack->getStandby());
        EXPECT_TRUE(rack->getStandbyConsistent());
    });
}

// Visibility is an "or" over the amplifiers: a single one with standby is enough, and a later one
// without it does not take it back.
TEST_F(RackTest, StandbyIsVisibleWhenSomeAmplifierSupportsIt)
{
    onWorker([this] {
        AmplifierRack* rack = racks().getOrCreateRack();
        struct Step {
            const char* id;
            bool hasStandby;
            bool visible;
        };
        // Each step builds on the one before. The first amplifier lacks standby, so the rack shows
        // false; the second has it, giving true; the third lacks it and the result stays true.
        for (const Step& s : std::vector<Step>{{"00000000-0000-4000-8000-000000000001", false, false},
                                               {"00000000-0000-4000-8000-000000000002", true, true},
                                               {"00000000-0000-4000-8000-000000000003", false, true}}) {
            // The amplifier is in the database first and joins the rack second. The summary test
            // above never calls addAmplifier, so the standby summary does not depend on joining,
            // whereas rack->amplifiers() counts the joined ones.
            racks().addAmplifier(rack, amplifier(s.id, false, s.hasStandby));
            EXPECT_EQ(rack->getStandbyVisible(), s.visible) << s.id;
            EXPECT_EQ(rack->getGpiSupported(), rack->getStandbyVisible()) << s.id;
        }
        EXPECT_EQ(rack->amplifiers().size(), 3u);

        racks().setState(rack, "editing");
        // No rack is passed here, so the service finds it by itself, whereas setState() takes the
        // rack as an argument.
        racks().setSpeakerSettingChanged(true);
        EXPECT_EQ(rack->getState(), "editing");
        EXPECT_TRUE(rack->getSpeakerSettingChanged());
    });
}

// All three updates must do nothing without a rack, and none may create one on the way. The
// amplifier is added first, so the refresh that an addition triggers meets the same situation.
TEST_F(RackTest, NoRackMeansNothingToUpdate)
{
    onWorker([this] {
        amplifier("00000000-0000-4000-8000-000000000001", true, true);
        racks().updateStandby();
        racks().updateStandbyVisible();
        racks().setSpeakerSettingChanged(true);
        EXPECT_TRUE(db().all<AmplifierRack>().empty());
    });
}

TEST_F(RackTest, RemovedRackServiceWatchesNoLonger)
{
    onWorker([this] {
        AmplifierRack* rack = racks().getOrCreateRack();
        Amplifier* watched = amplifier("00000000-0000-4000-8000-000000000001", false, false);
        // Removing the service must also end its watching. The rack entity is still read below, so
        // it has to live in the database and not in the service.
        context->services()->remove<AmplifierRackService>();
        watched->setStandby(true, false);
        // The line before covers a changed field and this one an added amplifier. Either would
        // turn the rack's standby to true if a watcher were still connected.
        amplifier("00000000-0000-4000-8000-000000000002", true, false);
        EXPECT_FALSE(rack->getStandby());
    });
}

TEST_F(RackTest, WatcherCallsOnceForEachWatchedChangeAcrossProjects)
{
    onWorker([this] {
        // Returns the shared pointers too, so these amplifiers outlive db().clear() and a
        // connection left over on them could still be noticed.
        auto made = [this](int n) {
            std::vector<std::shared_ptr<Amplifier>> amplifiers;
            for (int i = 0; i < n; ++i) {
                amplifiers.push_back(std::make_shared<Amplifier>(quibel::server::random_uuid()));
                db().add(amplifiers.back());
            }
            return amplifiers;
        };
        // This amplifier exists before the watcher does, so the watcher has to pick up what is
        // already in the database as well as later additions.
        const auto before = made(1);
        // Declared ahead of the watcher, which refers to it: locals are destroyed in reverse
        // order, so the counter outlives the callback.
        int calls = 0;
        PropertyWatcher<Amplifier> watcher(Amplifier::FIELD_STANDBY, context->db(), [&calls] { ++calls; });
        // Two projects, the second after the first is cleared away (and some of its amplifiers
        // are still held): every amplifier in the database is watched, each exactly once.
        for (int project = 0; project < 2; ++project) {
            SCOPED_TRACE(project);
            // Starts the count afresh, leaving out whatever building the watcher or clearing the
            // previous project may have counted.
            calls = 0;
            auto amplifiers = made(40);
            EXPECT_EQ(calls, 40) << "each addition";
            // The first project sees 41 changes, the early amplifier and 40 new ones. The second
            // sees 40, because the early one left the database with clear().
            if (project == 0)
                amplifiers.insert(amplifiers.begin(), before.begin(), before.end());
            calls = 0;
            for (const auto& amplifier : amplifiers)
                amplifier->setStandby(true, false);
            // A missed amplifier makes the count too low and one connected twice makes it too
            // high, so the exact number tests both.
            EXPECT_EQ(calls, static_cast<int>(amplifiers.size()));
            amplifiers.front()->setHasStandby(true, false);
            EXPECT_EQ(calls, static_cast<int>(amplifiers.size())) << "another field";
            db().clear();
        }
    });
}
