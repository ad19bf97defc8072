// Group links that come back to a block (which the product never makes, and a project file may
// not hold): every service that walks the links stops at a block it has reached before, so a
// change ends instead of overflowing the worker's stack.

#include "ServiceFixture.h"

#include <pelko-server/service/Propagation.h>

using namespace pelko::server;
using pelko::server::test::ServiceTest;

namespace {

// a and b each other's group and member, c its own.
template <typename Block>
void linkInCycles(Block* a, Block* b, Block* c)
{
    // Linked through propagation::link itself, for whichever block type the caller passes. This
    // gives two ways for a walk to come back: round a loop of two, and straight to the block it
    // started from.
    propagation::link(a, b);
    propagation::link(b, a);
    propagation::link(c, c);
}

TEST_F(ServiceTest, FadersLinkedInACycleTakeAGainAndAMute)
{
    onWorker([this] {
        auto& faders = service<RelativeFaderService>();
        RelativeFader* a = faders.create();
        RelativeFader* b = faders.create();
        RelativeFader* c = faders.create();
        linkInCycles(a, b, c);
        // The same calls run once as requests and once as device reports. The mutes change over
        // between the passes: a is muted and then unmuted, c the other way round.
        for (const bool fromDevice : {false, true}) {
            SCOPED_TRACE(fromDevice ? "from the device" : "requested");
            faders.setGain(a, fromDevice ? -9.0 : -6.0, fromDevice);
            faders.setMute(a, !fromDevice, fromDevice);
            faders.setGain(c, -3.0, fromDevice);
            faders.setMute(c, fromDevice, fromDevice);
            EXPECT_EQ(a->getMute(), !fromDevice);
            EXPECT_EQ(c->getMute(), fromDevice);
        }
        // These two walk the links as well, from b to its groups and from a to its members.
        // Afterwards a must still hold the -9 of the device report.
        faders.followGroups(b);
        faders.resolveErrorsStep(a);
        EXPECT_DOUBLE_EQ(a->getGain(), -9.0);
    });
}

TEST_F(ServiceTest, BlocksLinkedInACycleTakeTheirValues)
{
    onWorker([this] {
        auto& limiters = service<PeakLimiterService>();
        PeakLimiter* limiterA = limiters.create();
        PeakLimiter* limiterB = limiters.create();
        linkInCycles(limiterA, limiterB, limiters.create());
        // A new limiter is bypassed, so false is a real change that has to reach the other one.
        limiters.setBypass(limiterA, false, false);
        EXPECT_FALSE(limiterB->getBypass());

        auto& delays = service<DelayService>();
        Delay* delayA = delays.create(MS, 650.0);
        Delay* delayB = delays.create(MS, 20.0);
        linkInCycles(delayA, delayB, delays.create(MS, 20.0));
        // On delayB just the unit is compared; for setDelay it is enough that the call returns.
        delays.setUnit(delayA, S, false);
        delays.setDelay(delayA, 0.01, false);
        EXPECT_EQ(delayB->getUnit(), S);

        auto& xovers = service<XOverFilterService>();
        XOverFilter* xoverA = xovers.create();
        XOverFilter* xoverB = xovers.create();
        linkInCycles(xoverA, xoverB, xovers.create());
        xovers.setHpFrequency(xoverA, 80.0, false);
        EXPECT_DOUBLE_EQ(xoverB->getHpFrequency(), 80.0);

        auto& geqs = service<GEQFilterBankService>();
        GEQFilterBank* geqA = geqs.create();
        GEQFilterBank* geqB = geqs.create();
        linkInCycles(geqA, geqB, geqs.create());
        geqs.setEnable(geqA, true, false);
        // The test links the banks, not their points. A gain set on one point has to find its way
        // over the bank's link to the point with the same index in the other bank, 3 here and 1
        // for the PEQ below.
        service<GEQFilterPointService>().setGain(geqA->eqs()[3], 4.5, false);
        EXPECT_DOUBLE_EQ(geqB->eqs()[3]->getGain(), 4.5);

        auto& peqs = service<PEQFilterBankService>();
        PEQFilterBank* peqA = peqs.createPEQ();
        PEQFilterBank* peqB = peqs.createPEQ();
        linkInCycles(peqA, peqB, peqs.createPEQ());
        service<PEQFilterPointService>().setGain(peqA->eqs()[1], -2.0, false);
        EXPECT_DOUBLE_EQ(peqB->eqs()[1]->getGain(), -2.0);

        auto& meters = service<VuService>();
        Vu* meterA = meters.create();
        Vu* meterB = meters.create();
        linkInCycles(meterA, meterB, meters.create());
        // Nothing is compared for the meters: the test passes when both calls come back.
        meters.setInput(meterA, -12.0);
        meters.commit(meterA);
    });
}

} // namespace
