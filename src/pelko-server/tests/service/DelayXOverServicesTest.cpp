// Delay and crossover services, and the group behaviour every block shares.

#include "ServiceFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace pelko::server;
using pelko::server::test::NotificationCount;
using pelko::server::test::ServiceTest;

namespace {

// Supplies delays as a channel has them, and groups of such delays, for the tests of limits, units
// and agreement.
class DelayTest : public ServiceTest {
protected:
    DelayService& delays() { return service<DelayService>(); }

    // Creates a fresh delay on each call, in milliseconds and with the channel's maximum, which
    // the first test expects to be 650.
    Delay* channelDelay() { return delays().create(MS, DelayService::kChannelMaxDelayMS); }

    struct Group {
        Delay* group;
        std::vector<Delay*> members;
    };
    // A group is an ordinary delay that has children; there is no type of its own for it. The
    // members join while still at their defaults, so the group starts out consistent.
    Group group(std::size_t members)
    {
        Group g{channelDelay(), {}};
        for (std::size_t i = 0; i < members; ++i) {
            g.members.push_back(channelDelay());
            delays().addChild(g.group, g.members.back());
        }
        return g;
    }
};

} // namespace

TEST_F(DelayTest, NewDelayAndItsLimit)
{
    onWorker([this] {
        Delay* d = channelDelay();
        EXPECT_EQ(d->getUnit(), MS);
        EXPECT_DOUBLE_EQ(d->getDelay(), 0.0);
        EXPECT_DOUBLE_EQ(d->getMaxDelay(), 650.0);
        EXPECT_DOUBLE_EQ(d->getMaxDelayMS(), 650.0);
        EXPECT_FALSE(d->getBypass());
        EXPECT_FALSE(d->getActive());
        EXPECT_TRUE(d->getConsistent());

        struct Case {
            double requested;
            double stored;
            bool active;
        };
        // The maximum caps from above only: 700 is stored as 650, while -3.0 is kept as given.
        // Active means a value other than zero, so even 0.005 counts.
        for (const Case& c : std::vector<Case>{{700.0, 650.0, true}, {12.5, 12.5, true}, {0.0, 0.0, false},
                                               {0.005, 0.005, true}, {-3.0, -3.0, true}}) {
            delays().setDelay(d, c.requested, false);
            EXPECT_DOUBLE_EQ(d->getDelay(), c.stored) << c.requested;
            EXPECT_EQ(d->getActive(), c.active) << c.requested;
        }
        // The last row left -3.0 in place, which would count as active, so it is the bypass alone
        // that turns active off.
        delays().setBypass(d, true, false);
        EXPECT_FALSE(d->getActive());
    });
}

TEST_F(DelayTest, UnitChangeConvertsTheValueAndTheMaximum)
{
    struct Case {
        DelayUnitType unit;
        bool withSetting; // the system setting's 20 °C, else 0 °C
        double value;
        double maximum;
        double tolerance;
    };
    // Each row converts 10 ms and the maximum of 650 ms. Samples come at 48 per millisecond,
    // giving 480 and 31200. Metres use the speed of sound: 331.3 m/s gives 3.313 at 0 °C, and
    // about 343.2 m/s gives 3.432 at 20 °C. The centimetre rows expect the same numbers with and
    // without the setting.
    const std::vector<Case> cases = {
        {S, false, 0.01, 0.65, 1e-12},
        {SAMPLES, false, 480.0, 31200.0, 1e-9},
        {US, false, 10000.0, 650000.0, 1e-6},
        {METER, true, 3.432, 223.0895, 0.001}, // about 223.1
        {METER, false, 3.313, 215.345, 0.001},
        {CM, false, 331.3, 21534.5, 1e-6},
        {CM, true, 331.3, 21534.5, 1e-6},
        {MS, true, 10.0, 650.0, 0.0},
    };
    onWorker([&] {
        for (const Case& c : cases) {
            // The setting outlives a row, so rows that need 0 °C clear the context first. The
            // delay is made after that, because clearing would remove it too.
            if (c.withSetting)
                service<SystemSettingService>().getOrCreateSystemSetting();
            else
                context->clear();
            Delay* d = channelDelay();
            delays().setDelay(d, 10.0, false);
            delays().setUnit(d, c.unit, false);
            EXPECT_EQ(d->getUnit(), c.unit);
            // The last row has a tolerance of 0: changing to the unit already in use must leave
            // the numbers exactly as they were.
            EXPECT_NEAR(d->getDelay(), c.value, c.tolerance) << toString(c.unit) << " " << c.withSetting;
            EXPECT_NEAR(d->getMaxDelay(), c.maximum, c.tolerance) << toString(c.unit) << " " << c.withSetting;
        }
    });
}

TEST_F(DelayTest, DeviceUnitIsStoredWithoutConversion)
{
    onWorker([this] {
        Delay* d = channelDelay();
        delays().setDelay(d, 10.0, false);
        // The last argument marks the value as coming from the device. Only the unit changes, so
        // the 10.0 and the 650.0 are not converted.
        delays().setUnit(d, S, true);
        EXPECT_EQ(d->getUnit(), S);
        EXPECT_DOUBLE_EQ(d->getDelay(), 10.0);
        EXPECT_DOUBLE_EQ(d->getMaxDelay(), 650.0);
    });
}

TEST_F(DelayTest, GroupSwitchedToSecondsLeavesEveryMemberInSecondsWithItsOwnMaximum)
{
    onWorker([this] {
        auto g = group(2);
        delays().setDelay(g.group, 10.0, false);
        delays().setUnit(g.group, S, false);
        // 10 ms becomes 0.01 s, and each member's own maximum goes from 650 to 0.65. A maximum
        // left at 650 would read as 650 seconds.
        for (const Delay* m : g.members) {
            EXPECT_EQ(m->getUnit(), S);
            EXPECT_NEAR(m->getDelay(), 0.01, 1e-12);
            EXPECT_NEAR(m->getMaxDelay(), 0.65, 1e-12);
        }
        EXPECT_TRUE(g.group->getConsistent());

        delays().setDelay(g.group, 700.0, false); // held at the group's maximum in seconds
        EXPECT_NEAR(g.group->getDelay(), 0.65, 1e-12);
        EXPECT_NEAR(g.members[0]->getDelay(), 0.65, 1e-12);

        // A member that reported another unit takes the group's again, with its own maximum.
        delays().setUnit(g.members[1], SAMPLES, true);
        // The group is already in seconds, yet the call must still reach its members. The second
        // member's maximum stood at 0.65 under the reported unit; converting that from samples
        // would give about 0.0000135 s, so it has to be set anew.
        delays().setUnit(g.group, S, false);
        EXPECT_EQ(g.members[1]->getUnit(), S);
        EXPECT_NEAR(g.members[1]->getMaxDelay(), 0.65, 1e-12);
    });
}

// Rows: one block kind each. build makes a group of two members; report sets a device value
// `offset` away from the group's value on the second member.
TEST_F(ServiceTest, DeviceValueOnAMemberStaysThereAndTheGroupAgreesWithinOneHundredth)
{
    // Hides the kind of block behind three functions, so one loop can test all rows without
    // knowing which service or field is involved.
    struct Probe {
        std::function<void(double)> report;
        std::function<double()> firstMember;
        std::function<bool()> consistent;
    };
    struct Row {
        const char* block;
        // Takes the fixture as a parameter, so the table can be written outside the worker while
        // the entities are made inside it. Each builder sets 5.0 on the group, which both members
        // then carry.
        std::function<Probe(ServiceTest&)> build;
    };
    const std::vector<Row> rows = {
        {"delay",
         [](ServiceTest& t) {
             auto s = t.context->services()->get<DelayService>();
             Delay *g = s->create(MS, 650.0), *a = s->create(MS, 650.0), *b = s->create(MS, 650.0);
             s->addChild(g, a);
             s->addChild(g, b);
             s->setDelay(g, 5.0, false);
             return Probe{[s, b](double o) { s->setDelay(b, 5.0 + o, true); }, [a] { return a->getDelay(); },
                          [g] { return g->getConsistent(); }};
         }},
        {"limiter",
         [](ServiceTest& t) {
             auto s = t.context->services()->get<PeakLimiterService>();
             PeakLimiter *g = s->create(), *a = s->create(), *b = s->create();
             s->addChild(g, a);
             s->addChild(g, b);
             s->setRelease(g, 5.0, false);
             return Probe{[s, b](double o) { s->setRelease(b, 5.0 + o, true); }, [a] { return a->getRelease(); },
                          [g] { return g->getConsistent(); }};
         }},
        {"crossover",
         [](ServiceTest& t) {
             auto s = t.context->services()->get<XOverFilterService>();
             XOverFilter *g = s->create(), *a = s->create(), *b = s->create();
             s->addChild(g, a);
             s->addChild(g, b);
             s->setHpFrequency(g, 5.0, false);
             return Probe{[s, b](double o) { s->setHpFrequency(b, 5.0 + o, true); },
                          [a] { return a->getHpFrequency(); }, [g] { return g->getConsistent(); }};
         }},
        {"graphic equaliser band",
         [](ServiceTest& t) {
             auto banks = t.context->services()->get<GEQFilterBankService>();
             auto s = t.context->services()->get<GEQFilterPointService>();
             GEQFilterBank *g = banks->create(), *a = banks->create(), *b = banks->create();
             banks->addChild(g, a);
             banks->addChild(g, b);
             s->setGain(g->eqs()[3], 5.0, false);
             return Probe{[s, b](double o) { s->setGain(b->eqs()[3], 5.0 + o, true); },
                          [a] { return a->eqs()[3]->getGain(); }, [g] { return g->eqs()[3]->getConsistent(); }};
         }},
    };
    struct Case {
        double offset;
        bool consistent;
    };
    // 5.0 + 0.01 lies a hair below 5.01 in binary, so the boundary row uses 0.0100001.
    const std::vector<Case> cases = {{0.0, true}, {0.009, true}, {-0.009, true}, {0.0100001, false}, {-0.02, false}};
    onWorker([&] {
        for (const Row& row : rows) {
            for (const Case& c : cases) {
                // A new group for each case, so an offset reported earlier cannot influence the
                // next result.
                Probe probe = row.build(*this);
                EXPECT_TRUE(probe.consistent()) << row.block << ": a requested group value keeps the group consistent";
                EXPECT_DOUBLE_EQ(probe.firstMember(), 5.0) << row.block;
                probe.report(c.offset);
                // The value reported on the second member must not travel through the group to the
                // first, which therefore still holds 5.0.
                EXPECT_DOUBLE_EQ(probe.firstMember(), 5.0) << row.block;
                EXPECT_EQ(probe.consistent(), c.consistent) << row.block << " offset " << c.offset;
            }
        }
    });
}

TEST_F(DelayTest, GroupOverInconsistentMembersIsInconsistentButCrossoverAndGeqGroupsAreNot)
{
    onWorker([this] {
        auto inner = group(1);
        // The inner group stays at 0.0 while its only member reports 3.0, so it is inconsistent
        // although its own value still equals that of the outer group.
        delays().setDelay(inner.members[0], 3.0, true);
        ASSERT_FALSE(inner.group->getConsistent());
        Delay* outer = channelDelay();
        delays().addChild(outer, inner.group);
        EXPECT_FALSE(outer->getConsistent()) << "values agree, but the member is not consistent";

        auto& xovers = service<XOverFilterService>();
        XOverFilter *xOuter = xovers.create(), *xInner = xovers.create(), *xMember = xovers.create();
        xovers.addChild(xInner, xMember);
        // Differs from the group's default of 20000, which makes the inner group inconsistent
        // through its low pass.
        xovers.setLpFrequency(xMember, 8000.0, true);
        ASSERT_FALSE(xInner->getConsistent());
        xovers.addChild(xOuter, xInner);
        xovers.setHpFrequency(xInner, 20.0, true); // a report on the inner group recomputes the outer one
        // The report repeated the default of 20.0, so the member's 8000 still disagrees. The outer
        // crossover compares values only and stays consistent, where the delay group above does
        // not.
        ASSERT_FALSE(xInner->getConsistent());
        EXPECT_TRUE(xOuter->getConsistent());

        auto& geqs = service<GEQFilterBankService>();
        GEQFilterBank *gOuter = geqs.create(), *gInner = geqs.create(), *gMember = geqs.create();
        geqs.addChild(gInner, gMember);
        // The group has the default quality of 4.3, so 2.0 breaks the agreement. Reporting 4.3 on
        // the inner group afterwards alters no value and only makes the outer group work out its
        // state again.
        geqs.setQuality(gMember, 2.0, true);
        ASSERT_FALSE(gInner->getConsistent());
        geqs.addChild(gOuter, gInner);
        geqs.setQuality(gInner, 4.3, true);
        ASSERT_FALSE(gInner->getConsistent());
        EXPECT_TRUE(gOuter->getConsistent());

        Delay* empty = channelDelay();
        delays().setDelay(empty, 7.0, false);
        EXPECT_TRUE(empty->getConsistent()) << "a group without members agrees with itself";
    });
}

TEST_F(DelayTest, TransferAndDestroyKeepTheGroupUpToDate)
{
    onWorker([this] {
        auto g = group(2);
        Delay* source = channelDelay();
        delays().setDelay(source, 2.5, false);
        delays().setBypass(source, true, false);
        // transfer() writes value and bypass to the group as a request, so they go on to the
        // members and all agree on 2.5.
        delays().transfer(source, g.group);
        EXPECT_DOUBLE_EQ(g.members[1]->getDelay(), 2.5);
        EXPECT_TRUE(g.members[1]->getBypass());
        EXPECT_TRUE(g.group->getConsistent());

        delays().setDelay(g.members[0], 1.0, true);
        EXPECT_FALSE(g.group->getConsistent());
        // The first member's 1.0 was the only value that differed. Destroying it must take it out
        // of the group and refresh the group's state, leaving one member at 2.5.
        delays().destroy(g.members[0]);
        EXPECT_TRUE(g.group->getConsistent());
        EXPECT_EQ(g.group->childrens().size(), 1u);
    });
}

TEST_F(ServiceTest, NewCrossoverHasItsOwnShortDelay)
{
    onWorker([this] {
        XOverFilter* x = service<XOverFilterService>().create();
        EXPECT_DOUBLE_EQ(x->getHpFrequency(), 20.0);
        EXPECT_DOUBLE_EQ(x->getLpFrequency(), 20000.0);
        EXPECT_FALSE(x->getBypass());
        EXPECT_DOUBLE_EQ(x->getTrim(), 0.0);
        EXPECT_FALSE(x->getPolarityInv());
        ASSERT_NE(x->getDelay(), nullptr);
        EXPECT_EQ(x->getDelay()->getUnit(), MS);
        EXPECT_DOUBLE_EQ(x->getDelay()->getMaxDelayMS(), 20.0);
        EXPECT_EQ(db().get<Delay>(x->getDelay()->id()), x->getDelay());

        // A crossover brings its own delay into the database, so destroying it has to remove both
        // entities for the size to match again.
        const auto before = db().size();
        XOverFilter* other = service<XOverFilterService>().create();
        service<XOverFilterService>().destroy(other);
        EXPECT_EQ(db().size(), before);
    });
}

TEST_F(ServiceTest, CrossoverSetFromTheDevicePropagatesNothing)
{
    onWorker([this] {
        auto& xovers = service<XOverFilterService>();
        XOverFilter *group = xovers.create(), *member = xovers.create();
        xovers.addChild(group, member);
        // Joining two crossovers must join their delays as well, otherwise a delay set on the
        // group would not reach the member.
        EXPECT_EQ(group->getDelay()->childrens(), std::vector<Delay*>{member->getDelay()});

        // Counting starts after the join, so changes made by joining are not included.
        NotificationCount memberChanges(*member);
        const quibel::common::XOver hp(quibel::common::XOVER_BUTTERWORTH_TWELVE_DB, 120.0);
        const quibel::common::XOver lp(quibel::common::XOVER_LINKWITZ_TWENTYFOUR_DB, 9000.0);
        // The arguments are high pass, low pass, inverted polarity, trim and origin. With the
        // origin true the group alone takes the values, so the member is not notified and the
        // group no longer agrees with it.
        xovers.set(group, hp, lp, true, -3.0, true);
        EXPECT_EQ(memberChanges.count, 0);
        EXPECT_EQ(group->getHpType(), XOVER_TYP_BUTTER12);
        EXPECT_EQ(group->getLpType(), XOVER_TYP_LINKWZ24);
        EXPECT_TRUE(group->getPolarityInv());
        EXPECT_DOUBLE_EQ(group->getTrim(), -3.0);
        // The second argument picks the filter: true reads the high pass, false the low pass. Type
        // and frequency must come back unchanged from the round trip.
        EXPECT_EQ(xovers.get(group, true), hp);
        EXPECT_EQ(xovers.get(group, false), lp);
        EXPECT_FALSE(group->getConsistent());

        // The same filters with the origin false go on to the member, which restores the
        // agreement.
        xovers.set(group, hp, lp, false, 0.0, false);
        EXPECT_DOUBLE_EQ(member->getLpFrequency(), 9000.0);
        EXPECT_TRUE(group->getConsistent());
        xovers.setTrim(member, 6.0, true); // trim, polarity and bypass are the member's own
        xovers.setBypass(member, true, true);
        EXPECT_TRUE(group->getConsistent());
    });
}

// The mappings are free functions on plain values, so no worker is needed. Values outside the
// known ones fall back in both directions: units to MS, filter types to the 6 dB one.
TEST_F(ServiceTest, CommonUnitAndTypeMappings)
{
    EXPECT_EQ(toCommonDelayUnit(METER), quibel::common::METER);
    EXPECT_EQ(toCommonDelayUnit(DELAYUNITTYPE_MAX), quibel::common::MS);
    EXPECT_EQ(fromCommonDelayUnit(static_cast<quibel::common::DELAYUNIT>(9)), MS);
    EXPECT_EQ(fromCommonDelayUnit(quibel::common::SAMPLES), SAMPLES);
    EXPECT_EQ(toCommonXOverType(XOVER_TYP_LINKWZ24), quibel::common::XOVER_LINKWITZ_TWENTYFOUR_DB);
    EXPECT_EQ(toCommonXOverType(XOVERFILTERTYPE_MAX), quibel::common::XOVER_SIX_DB);
    EXPECT_EQ(fromCommonXOverType(static_cast<quibel::common::XOVERTYPE>(-1)), XOVER_TYP_BUTTER6);
    EXPECT_EQ(fromCommonXOverType(quibel::common::XOVER_THRU), XOVER_TYP_OFF);
}
