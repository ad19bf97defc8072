// Peak limiter and relative fader services.

#include "ServiceFixture.h"

#include <cmath>
#include <vector>

using namespace pelko::server;
using pelko::server::test::NotificationCount;
using pelko::server::test::ServiceTest;

namespace {

// Shared by the fader tests. Both helpers go through the fader service, so the tests call them
// inside onWorker, like their other service calls.
class FaderTest : public ServiceTest {
protected:
    RelativeFaderService& faders() { return service<RelativeFaderService>(); }

    std::vector<RelativeFader*> makeFaders(std::size_t count)
    {
        // The vector holds plain pointers in the order of creation and owns nothing: once a test
        // has handed one to destroy, it must not use that pointer again.
        std::vector<RelativeFader*> made;
        for (std::size_t i = 0; i < count; ++i)
            made.push_back(faders().create());
        return made;
    }
};

} // namespace

TEST_F(ServiceTest, NewLimiterIsBypassedAt53DBu)
{
    onWorker([this] {
        PeakLimiter* limiter = service<PeakLimiterService>().create();
        EXPECT_TRUE(limiter->getBypass());
        EXPECT_DOUBLE_EQ(limiter->getThresholdDBu(), 53.0);
        // 53 dBu is 0.7746 V times 10^(53/20), about 346 V RMS, and times the square root of two
        // that is 489.317 V peak.
        EXPECT_NEAR(limiter->getThresholdVpk(), 489.317, 1e-3);
        EXPECT_DOUBLE_EQ(limiter->getAttack(), 0.0);
        EXPECT_DOUBLE_EQ(limiter->getRelease(), 100.0);
        EXPECT_TRUE(limiter->getConsistent());
    });
}

TEST_F(ServiceTest, LimiterKeepsVoltsPeakAndDBuInStep)
{
    onWorker([this] {
        auto& limiters = service<PeakLimiterService>();
        PeakLimiter* group = limiters.create();
        PeakLimiter* member = limiters.create();
        limiters.addChild(group, member);

        // The last argument tells whether the value comes from the device; false makes it a
        // request, which also reaches the members. 100 V peak is 70.71 V RMS, and 20 log10(70.71 /
        // 0.7746) is 39.21 dBu, expected on the group and on its member.
        limiters.setThresholdVpk(group, 100.0, false);
        EXPECT_DOUBLE_EQ(group->getThresholdVpk(), 100.0);
        EXPECT_NEAR(group->getThresholdDBu(), 20.0 * std::log10(70.71067811865476 / 0.7745966692414834), 1e-9);
        EXPECT_NEAR(group->getThresholdDBu(), 39.21, 0.005);
        EXPECT_NEAR(member->getThresholdDBu(), group->getThresholdDBu(), 1e-12);
        EXPECT_TRUE(group->getConsistent());

        // Feeding back the dBu value just computed must return to 100 V peak, so the two
        // conversions have to be exact inverses within 1e-9.
        limiters.setThresholdDBu(group, group->getThresholdDBu(), false);
        EXPECT_NEAR(group->getThresholdVpk(), 100.0, 1e-9);

        quibel::common::Limiter record;
        record.bypass = false;
        // The record's threshold is in dBu: this 30 turns up unchanged as the group's dBu
        // threshold after the transfer below.
        record.threshold = 30.0f;
        record.attack = 2.0f;
        record.release = 50.0f;
        limiters.set(member, record, true); // a device report stays on the member
        EXPECT_FALSE(group->getConsistent());
        EXPECT_NEAR(group->getThresholdDBu(), 39.21, 0.005);
        EXPECT_EQ(limiters.get(member), record);

        // Copies from the first argument to the second, here upwards from member to group. With
        // both at 30 dBu the group agrees with its member again.
        limiters.transfer(member, group);
        EXPECT_TRUE(group->getConsistent());
        EXPECT_DOUBLE_EQ(group->getThresholdDBu(), 30.0);

        // A record whose threshold has no voltage (garbled, or far below any level) leaves the
        // threshold as it was: the saved project must load again.
        for (const float garbled : {-3.0e38f, std::nanf("")}) {
            // -3.0e38 dBu would be ten to the power of -1.5e37, which a double can only hold as 0
            // V, and a NaN stays a NaN through the conversion.
            record.threshold = garbled;
            limiters.set(member, record, true);
            EXPECT_DOUBLE_EQ(member->getThresholdDBu(), 30.0) << garbled;
            EXPECT_TRUE(PeakLimiterService::validThresholdVpk(member->getThresholdVpk()));
        }
    });
}

// A fader holds two values: getUigain is the position as asked for, getGain that position limited
// to the range of -80 to 0 dB. A request for 5 gives position 5 and gain 0, one for -95 gives
// position -95 and gain -80. Later tests build on the position being remembered outside the range.
TEST_F(FaderTest, RequestedPositionIsKeptAndTheGainLimited)
{
    onWorker([this] {
        RelativeFader* fader = faders().create();
        EXPECT_DOUBLE_EQ(fader->getMinValue(), -80.0);
        EXPECT_DOUBLE_EQ(fader->getMaxValue(), 0.0);
        EXPECT_DOUBLE_EQ(fader->getGain(), 0.0);
        EXPECT_TRUE(fader->getGainConsistent());
        EXPECT_TRUE(fader->getMuteConsistent());

        faders().setGain(fader, 5.0, false);
        EXPECT_DOUBLE_EQ(fader->getUigain(), 5.0);
        EXPECT_DOUBLE_EQ(fader->getGain(), 0.0);
        faders().setGain(fader, -95.0, false);
        EXPECT_DOUBLE_EQ(fader->getUigain(), -95.0);
        EXPECT_DOUBLE_EQ(fader->getGain(), -80.0);

    });
}

// A device value is what the amplifier plays and the fader shows it, also at a limit of the
// range; only a position the groups pushed beyond that same limit stays where it is.
TEST_F(FaderTest, DeviceValueAtALimitMovesThePositionUnlessItLiesBeyondThatLimit)
{
    // position is requested first, reported then arrives as the device's gain, and shown is the
    // position expected after both. The gain itself must equal reported in every row.
    struct Case {
        double position;
        double reported;
        double shown;
    };
    const Case cases[] = {
        {-10.0, 0.0, 0.0}, // at the top, from below it
        {5.0, 0.0, 5.0}, // at the top, pushed above it
        {-10.0, -80.0, -80.0}, // at the bottom, from above it
        {-95.0, -80.0, -95.0}, // at the bottom, pushed below it
        {5.0, -80.0, -80.0}, // at the other limit
        {-95.0, 0.0, 0.0},
        {-10.0, -20.0, -20.0}, // within the range
        {5.0, -20.0, -20.0},
    };
    onWorker([&] {
        for (const Case& c : cases) {
            RelativeFader* fader = faders().create();
            faders().setGain(fader, c.position, false);
            faders().setGain(fader, c.reported, true);
            EXPECT_DOUBLE_EQ(fader->getGain(), c.reported) << c.position << " " << c.reported;
            EXPECT_DOUBLE_EQ(fader->getUigain(), c.shown) << c.position << " " << c.reported;
        }
    });
}

// A member that no longer agrees with its group (its amplifier reported another level) moves by
// as much as the group does, not to the group's position; one that agrees follows the group.
TEST_F(FaderTest, AGroupMoveMovesAMemberThatDisagreesByTheMoveOnly)
{
    onWorker([this] {
        auto f = makeFaders(3);
        RelativeFader *group = f[0], *reported = f[1], *agreeing = f[2];
        faders().addChild(group, reported);
        faders().addChild(group, agreeing);
        // Both members follow to -6.5. The device report then puts the first at 0 without moving
        // the group, so the next group move is still measured from -6.5.
        faders().setGain(group, -6.5, false);
        faders().setGain(reported, 0.0, true);
        EXPECT_FALSE(reported->getGainConsistent());
        EXPECT_FALSE(group->getGainConsistent());

        // The group moves by -1, which takes the disagreeing member from 0 to -1 and the agreeing
        // one to -7.5. The later move to -4.5 is +3 and takes the first from -1 to position 2.
        faders().setGain(group, -7.5, false);
        EXPECT_DOUBLE_EQ(reported->getGain(), -1.0);
        EXPECT_DOUBLE_EQ(agreeing->getGain(), -7.5);
        EXPECT_FALSE(group->getGainConsistent());
        // Up beyond the top: the member's position goes above the range, its gain stays there.
        faders().setGain(group, -4.5, false);
        EXPECT_DOUBLE_EQ(reported->getUigain(), 2.0);
        EXPECT_DOUBLE_EQ(reported->getGain(), 0.0);
        EXPECT_DOUBLE_EQ(agreeing->getGain(), -4.5);
        EXPECT_TRUE(agreeing->getGainConsistent());
    });
}

// Consistency is measured against the sum of a member's groups, not against one of them: both
// stands at -10 + -5 = -15 and still counts as consistent with groupA at -10.
TEST_F(FaderTest, MemberFollowsTheSumOfItsGroups)
{
    onWorker([this] {
        auto f = makeFaders(4);
        RelativeFader *groupA = f[0], *groupB = f[1], *both = f[2], *onlyA = f[3];
        faders().addChild(groupA, both);
        faders().addChild(groupB, both);
        faders().addChild(groupA, onlyA);

        // Attached after the links are made, so what it counts comes from the gain moves below.
        NotificationCount published(*groupA);
        faders().setGain(groupA, -10.0, false);
        faders().setGain(groupB, -5.0, false);
        EXPECT_DOUBLE_EQ(onlyA->getGain(), -10.0);
        EXPECT_DOUBLE_EQ(both->getGain(), -15.0);
        EXPECT_TRUE(both->getGainConsistent());
        EXPECT_TRUE(groupA->getGainConsistent());
        EXPECT_EQ(groupA->getChildrenGains(), (std::vector<double>{-15.0, -10.0}));
        EXPECT_GT(published.count, 0);
    });
}

TEST_F(FaderTest, MemberAwayFromItsGroupGlidesBackInHalfDecibelSteps)
{
    onWorker([this] {
        auto f = makeFaders(3);
        RelativeFader *group = f[0], *away = f[1], *staying = f[2];
        faders().addChild(group, away);
        faders().addChild(group, staying);
        faders().setGain(group, -10.0, false);

        // The member's own move does not travel up: the group stays at -10, the target of the
        // glide, and both sides report the disagreement.
        faders().setGain(away, -11.2, false);
        EXPECT_FALSE(away->getGainConsistent());
        EXPECT_FALSE(group->getGainConsistent());

        const std::vector<double> steps = {-10.7, -10.2, -10.0};
        for (double expected : steps) {
            // Each call closes at most 0.5 dB of the gap. From -11.2 that gives -10.7 and -10.2,
            // and the last step covers just the remaining 0.2, so it lands on -10 without
            // overshooting.
            faders().resolveErrorsStep(group);
            EXPECT_NEAR(away->getGain(), expected, 1e-9);
            EXPECT_DOUBLE_EQ(staying->getGain(), -10.0);
        }
        EXPECT_TRUE(away->getGainConsistent());
        EXPECT_TRUE(group->getGainConsistent());
    });
}

// A sum of positions beyond the member's range is still reached, so the repeated step ends.
TEST_F(FaderTest, ResolvingEndsWhenTheGroupSumLiesBeyondTheMembersRange)
{
    onWorker([this] {
        auto f = makeFaders(3);
        RelativeFader *groupA = f[0], *groupB = f[1], *member = f[2];
        faders().addChild(groupA, member);
        faders().addChild(groupB, member);
        faders().setGain(groupA, -60.0, false);
        faders().setGain(groupB, -60.0, false);
        EXPECT_DOUBLE_EQ(member->getGain(), -80.0);
        faders().setGain(member, -70.0, false);
        int steps = 0;
        // The steps work on the position: the 50 dB from -70 to -120 take 100 steps of 0.5 dB.
        // Judged by its gain, the member would stop at -80 and never reach the sum; the bound of
        // 200 then fails the test instead of looping for ever.
        while (!groupA->getGainConsistent() && steps < 200) {
            faders().resolveErrorsStep(groupA);
            ++steps;
        }
        EXPECT_TRUE(groupA->getGainConsistent());
        EXPECT_EQ(steps, 100);
        EXPECT_DOUBLE_EQ(member->getUigain(), -120.0);
        EXPECT_DOUBLE_EQ(member->getGain(), -80.0);
    });
}

TEST_F(FaderTest, MuteReachesTheMembersAndTheGroupKnowsWhetherTheyAgree)
{
    onWorker([this] {
        auto f = makeFaders(4);
        RelativeFader *group = f[0], *first = f[1], *second = f[2], *late = f[3];
        faders().addChild(group, first);
        faders().addChild(group, second);

        faders().setMute(group, true, false);
        EXPECT_TRUE(first->getMute());
        EXPECT_TRUE(second->getMute());
        EXPECT_TRUE(group->getMuteConsistent());

        // A member's unmute leaves the group's own mute as it is; the group just learns that a
        // member differs.
        faders().setMute(first, false, false);
        EXPECT_TRUE(group->getMute());
        EXPECT_FALSE(group->getMuteConsistent());

        faders().setMute(first, true, false);
        EXPECT_TRUE(group->getMuteConsistent());
        // Joining does not force the group's mute on the newcomer, so the group stays muted but
        // loses its consistency.
        faders().addChild(group, late); // joins unmuted
        EXPECT_FALSE(group->getMuteConsistent());
        EXPECT_TRUE(group->getMute());

        // Removal has to work out the consistency again over the members that are left, both of
        // them muted.
        faders().removeChild(group, late);
        EXPECT_TRUE(group->getMuteConsistent());
        EXPECT_TRUE(late->parents().empty());
    });
}

TEST_F(FaderTest, DestroyedGroupLeavesItsMembersConsistent)
{
    onWorker([this] {
        auto f = makeFaders(3);
        RelativeFader *group = f[0], *other = f[1], *member = f[2];
        faders().addChild(group, member);
        faders().addChild(other, member);
        faders().setGain(group, -6.0, false);
        // The groups' sum is -6 + 0 = -6. At -3 the member disagrees with it, and this shows on
        // other too, although other never moved.
        faders().setGain(member, -3.0, false);
        EXPECT_FALSE(other->getGainConsistent());

        const auto before = db().size();
        // Takes one entity out of db(), the group's own, and its link out of the member, which
        // lives on. The sum is then other's 0 dB alone, and that is where followGroups brings the
        // member.
        faders().destroy(group);
        EXPECT_EQ(db().size(), before - 1);
        EXPECT_EQ(member->parents(), std::vector<RelativeFader*>{other});
        faders().followGroups(member);
        EXPECT_DOUBLE_EQ(member->getGain(), 0.0);
        EXPECT_TRUE(member->getGainConsistent());
        EXPECT_TRUE(other->getGainConsistent());
    });
}
