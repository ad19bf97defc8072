// Equaliser services and the group propagation they share with the other blocks.

#include "ServiceFixture.h"

#include <pelko-server/service/Propagation.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pelko::server;
using pelko::server::test::ServiceTest;

namespace {

// Exercises parametric and graphic equaliser banks through their services: starting values,
// limits, bypass, the active flag, flattening, copying, and how a group bank drives its members.
// Most tests create banks on the worker, change points through the point services and read the
// results from the bank and point objects. The last argument of the point setters tells the origin
// of a value: false is a request, which a group point passes on to the same index in its members,
// and true is a device report, which stays on the point it names.
class EqualiserTest : public ServiceTest {
protected:
    // A group bank driving two member banks.
    struct PeqGroup {
        PEQFilterBank* group;
        std::vector<PEQFilterBank*> members;
    };

    // The banks here all come from createPEQ, so points 0 to 4 exist in the group and in each
    // member, and a value set on the group has a counterpart to reach. Tests that index members[1]
    // need the default of two.
    PeqGroup peqGroup(std::size_t members = 2)
    {
        auto& banks = service<PEQFilterBankService>();
        PeqGroup g{banks.createPEQ(), {}};
        for (std::size_t i = 0; i < members; ++i) {
            g.members.push_back(banks.createPEQ());
            banks.addChild(g.group, g.members.back());
        }
        return g;
    }
};

} // namespace

TEST_F(EqualiserTest, NewBanksHaveTheirBandsAndDefaults)
{
    onWorker([this] {
        GEQFilterBank* geq = service<GEQFilterBankService>().create();
        ASSERT_EQ(geq->eqs().size(), 31u);
        EXPECT_DOUBLE_EQ(geq->getQuality(), 4.3);
        EXPECT_TRUE(geq->getEnable());
        EXPECT_FALSE(geq->getActive());
        EXPECT_DOUBLE_EQ(geq->eqs().front()->getFrequency(), 20.0);
        // Fits third-octave spacing with ten bands to the decade: 20 Hz is band 0, 200 Hz band 10,
        // 2000 Hz band 20, and 1000 Hz lies three bands below that.
        EXPECT_DOUBLE_EQ(geq->eqs()[17]->getFrequency(), 1000.0);
        EXPECT_DOUBLE_EQ(geq->eqs().back()->getFrequency(), 20000.0);
        for (std::uint32_t i = 0; i < 31; ++i) {
            EXPECT_EQ(geq->eqs()[i]->getIndex(), i);
            EXPECT_EQ(geq->eqs()[i]->getBank(), geq);
        }

        // Both kinds of parametric bank share this list. The speaker bank uses all six entries,
        // the user bank the first five, so 10000 is compared for the speaker bank alone.
        const std::array<double, 6> frequencies = {50, 100, 500, 1000, 5000, 10000};
        PEQFilterBank* speaker = service<PEQFilterBankService>().createSpeakerEq();
        PEQFilterBank* user = service<PEQFilterBankService>().createPEQ();
        ASSERT_EQ(speaker->eqs().size(), 6u);
        ASSERT_EQ(user->eqs().size(), 5u);
        for (const PEQFilterBank* bank : {speaker, user}) {
            for (std::size_t i = 0; i < bank->eqs().size(); ++i) {
                const PEQFilterPoint* p = bank->eqs()[i];
                EXPECT_DOUBLE_EQ(p->getFrequency(), frequencies[i]);
                EXPECT_DOUBLE_EQ(p->getQuality(), 0.707);
                EXPECT_EQ(p->getSlope(), SIX_DB_SLOPE);
                EXPECT_EQ(p->getEqtype(), PEQ);
                EXPECT_FALSE(p->getBypass());
                EXPECT_TRUE(p->getConsistent());
                EXPECT_EQ(p->getBank(), bank);
            }
            EXPECT_FALSE(bank->getBypass());
        }
    });
}

TEST_F(EqualiserTest, PeqValuesAreLimited)
{
    struct Case {
        const char* what;
        PEQFilterType type;
        std::function<void(PEQFilterPointService&, PEQFilterPoint*, double)> set;
        std::function<double(const PEQFilterPoint*)> get;
        double requested;
        double stored;
    };
    const auto gain = [](PEQFilterPointService& s, PEQFilterPoint* p, double v) { s.setGain(p, v, false); };
    const auto frequency = [](PEQFilterPointService& s, PEQFilterPoint* p, double v) { s.setFrequency(p, v, false); };
    const auto quality = [](PEQFilterPointService& s, PEQFilterPoint* p, double v) { s.setQuality(p, v, false); };
    const auto getGain = [](const PEQFilterPoint* p) { return p->getGain(); };
    const auto getFrequency = [](const PEQFilterPoint* p) { return p->getFrequency(); };
    const auto getQuality = [](const PEQFilterPoint* p) { return p->getQuality(); };
    // Gain is held to -18 to 12, frequency to 20 to 20000, quality to at least 0.4. The upper end
    // of quality depends on the type: a request of 10.0 is stored as 2.0 for HIPASS and ALLPASS
    // but as 10.0 for PEQ, which goes up to 40.0.
    const std::vector<Case> cases = {
        {"gain above", PEQ, gain, getGain, 15.0, 12.0},
        {"gain below", PEQ, gain, getGain, -30.0, -18.0},
        {"gain inside", PEQ, gain, getGain, -3.5, -3.5},
        {"frequency below", PEQ, frequency, getFrequency, 10.0, 20.0},
        {"frequency above", PEQ, frequency, getFrequency, 30000.0, 20000.0},
        {"quality of a high pass", HIPASS, quality, getQuality, 10.0, 2.0},
        {"quality of an all pass", ALLPASS, quality, getQuality, 10.0, 2.0},
        {"quality of a peaking filter", PEQ, quality, getQuality, 10.0, 10.0},
        {"quality above", PEQ, quality, getQuality, 50.0, 40.0},
        {"quality below", PEQ, quality, getQuality, 0.1, 0.4},
    };
    onWorker([&] {
        auto& points = service<PEQFilterPointService>();
        for (const Case& c : cases) {
            PEQFilterPoint* p = service<PEQFilterBankService>().createPEQ()->eqs()[0];
            // The type goes in before the value, because the limit is taken from the type the
            // point has at that moment. Set the other way round, 10.0 would be accepted under PEQ,
            // and the next test shows that turning a PEQ point into LOPASS keeps its higher
            // quality.
            points.setEqtype(p, c.type, false);
            c.set(points, p, c.requested);
            EXPECT_DOUBLE_EQ(c.get(p), c.stored) << c.what;
        }
    });
}

TEST_F(EqualiserTest, SteepPassFilterDropsItsQualityBeforeATypeChange)
{
    onWorker([this] {
        auto& points = service<PEQFilterPointService>();
        PEQFilterBank* bank = service<PEQFilterBankService>().createPEQ();
        PEQFilterPoint* lopass = bank->eqs()[0];
        PEQFilterPoint* peaking = bank->eqs()[1];
        for (PEQFilterPoint* p : {lopass, peaking}) {
            points.setQuality(p, 3.0, false);
            points.setSlope(p, TWELVE_DB_SLOPE, false);
        }
        points.setEqtype(lopass, LOPASS, false); // a peaking filter may hold Q 3 and keeps it
        EXPECT_DOUBLE_EQ(lopass->getQuality(), 3.0);

        // The cut happens on leaving the pass filter: the old type is LOPASS with a 12 dB slope,
        // so 3.0 becomes 2.0 although PEQ itself would allow it. The other point has the same
        // slope and quality but leaves PEQ, and keeps 3.0.
        points.setEqtype(lopass, PEQ, false);
        points.setEqtype(peaking, NOTCH, false);
        EXPECT_DOUBLE_EQ(lopass->getQuality(), 2.0);
        EXPECT_DOUBLE_EQ(peaking->getQuality(), 3.0);
    });
}

TEST_F(EqualiserTest, PeqBankIsActiveWhenSomeFilterChangesTheSignal)
{
    onWorker([this] {
        auto& points = service<PEQFilterPointService>();
        PEQFilterBank* bank = service<PEQFilterBankService>().createPEQ();
        points.setGain(bank->eqs()[0], 0.0, false);
        EXPECT_FALSE(bank->getActive());

        points.setEqtype(bank->eqs()[2], HIPASS, false);
        points.setGain(bank->eqs()[2], 0.0, false);
        EXPECT_TRUE(bank->getActive()) << "a pass filter at 0 dB changes the signal";

        points.setBypass(bank->eqs()[2], true, false);
        EXPECT_FALSE(bank->getActive());

        // One point with a gain is enough: the pass filter at index 2 is bypassed and so still
        // adds nothing.
        points.setGain(bank->eqs()[4], 2.0, false);
        EXPECT_TRUE(bank->getActive());
    });
}

TEST_F(EqualiserTest, BankBypassRestoresEachPointsOwnBypass)
{
    onWorker([this] {
        auto& banks = service<PEQFilterBankService>();
        auto& points = service<PEQFilterPointService>();
        PEQFilterBank* bank = banks.createPEQ();
        points.setBypass(bank->eqs()[1], true, false);

        banks.setBypass(bank, true, true); // a device report changes nothing
        EXPECT_FALSE(bank->getBypass());
        EXPECT_FALSE(bank->eqs()[0]->getBypass());

        banks.setBypass(bank, true, false);
        EXPECT_TRUE(bank->getBypass());
        for (const PEQFilterPoint* p : bank->eqs())
            EXPECT_TRUE(p->getBypass());

        // Point 3 already reads true because of the bank, so nothing visible changes here; it is
        // the choice remembered for the point that changes.
        points.setBypass(bank->eqs()[3], true, false); // chosen while the bank is bypassed
        banks.setBypass(bank, false, false);
        // Points 1 and 3 were chosen, one before and one during the bank bypass, and stay
        // bypassed; points 0, 2 and 4 were bypassed by the bank alone and come back.
        const std::vector<bool> restored = {false, true, false, true, false};
        for (std::size_t i = 0; i < restored.size(); ++i)
            EXPECT_EQ(bank->eqs()[i]->getBypass(), restored[i]) << "point " << i;
        EXPECT_FALSE(bank->getBypass());
    });
}

TEST_F(EqualiserTest, FlattenZeroesGainsAndTurnsPassFiltersIntoPeaking)
{
    onWorker([this] {
        auto& points = service<PEQFilterPointService>();
        PEQFilterBank* peq = service<PEQFilterBankService>().createPEQ();
        // Read in pairs by index with the list below. HIPASS and LOPASS shape the signal even at 0
        // dB, so zeroing the gain is not enough to flatten them and their type becomes PEQ;
        // ALLPASS and NOTCH keep theirs.
        const std::vector<PEQFilterType> before = {HIPASS, LOPASS, ALLPASS, NOTCH, PEQ};
        const std::vector<PEQFilterType> after = {PEQ, PEQ, ALLPASS, NOTCH, PEQ};
        for (std::size_t i = 0; i < before.size(); ++i) {
            points.setEqtype(peq->eqs()[i], before[i], false);
            points.setGain(peq->eqs()[i], 6.0, false);
        }
        service<PEQFilterBankService>().flatten(peq);
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(peq->eqs()[i]->getEqtype(), after[i]) << "point " << i;
            EXPECT_DOUBLE_EQ(peq->eqs()[i]->getGain(), 0.0);
        }

        GEQFilterBank* geq = service<GEQFilterBankService>().create();
        for (GEQFilterPoint* p : geq->eqs())
            service<GEQFilterPointService>().setGain(p, -4.0, false);
        EXPECT_TRUE(geq->getActive());
        service<GEQFilterBankService>().flatten(geq);
        for (const GEQFilterPoint* p : geq->eqs())
            EXPECT_DOUBLE_EQ(p->getGain(), 0.0);
        EXPECT_FALSE(geq->getActive());
    });
}

TEST_F(EqualiserTest, GroupPointValueReachesTheSamePointOfEveryMember)
{
    onWorker([this] {
        auto g = peqGroup();
        auto& points = service<PEQFilterPointService>();
        points.setGain(g.group->eqs()[2], 4.0, false);
        points.setFrequency(g.group->eqs()[2], 250.0, false);
        for (const PEQFilterBank* m : g.members) {
            EXPECT_DOUBLE_EQ(m->eqs()[2]->getGain(), 4.0);
            EXPECT_DOUBLE_EQ(m->eqs()[2]->getFrequency(), 250.0);
            EXPECT_DOUBLE_EQ(m->eqs()[1]->getGain(), 0.0);
            EXPECT_FALSE(m->getActive()) << "a member bank's active follows its own points only";
        }
        EXPECT_TRUE(g.group->getActive());
        EXPECT_TRUE(g.group->eqs()[2]->getConsistent());
    });
}

// A device value on a member stays there; the group agrees within 0.01, exclusive.
TEST_F(EqualiserTest, MemberDeviceValueBreaksConsistencyFromOneHundredthOn)
{
    struct Case {
        double offset;
        bool consistent;
    };
    // The group point stays at 0.0, so the offset is the whole difference. Its size counts, not
    // its sign: 0.009 and -0.009 both pass, and 0.01 is the smallest one listed that fails.
    const std::vector<Case> cases = {{0.0, true}, {0.009, true}, {-0.009, true}, {0.01, false}, {-0.5, false}};
    onWorker([&] {
        auto& points = service<PEQFilterPointService>();
        for (const Case& c : cases) {
            auto g = peqGroup();
            PEQFilterPoint* reported = g.members[1]->eqs()[0];
            points.setGain(reported, c.offset, true);
            EXPECT_DOUBLE_EQ(reported->getGain(), c.offset);
            EXPECT_DOUBLE_EQ(g.members[0]->eqs()[0]->getGain(), 0.0);
            EXPECT_DOUBLE_EQ(g.group->eqs()[0]->getGain(), 0.0);
            EXPECT_EQ(g.group->eqs()[0]->getConsistent(), c.consistent) << "offset " << c.offset;

            points.setGain(g.group->eqs()[0], 1.0, false); // a requested group value heals it
            EXPECT_TRUE(g.group->eqs()[0]->getConsistent());
            EXPECT_DOUBLE_EQ(reported->getGain(), 1.0);
        }
    });
}

TEST_F(EqualiserTest, MemberBankWithoutTheIndexCountsAsDisagreeing)
{
    onWorker([this] {
        auto& banks = service<PEQFilterBankService>();
        PEQFilterBank* group = banks.createSpeakerEq(); // six points
        PEQFilterBank* member = banks.createPEQ();      // five points
        banks.addChild(group, member);
        service<PEQFilterPointService>().setGain(group->eqs()[5], 3.0, false); // nothing to reach
        // Index 5 exists in the group but not in the member. The gain is set on the group alone,
        // and a member without that point counts as disagreeing rather than being passed over.
        // Index 4 exists on both sides and stays consistent.
        EXPECT_FALSE(group->eqs()[5]->getConsistent());
        EXPECT_TRUE(group->eqs()[4]->getConsistent());
    });
}

TEST_F(EqualiserTest, GroupGeqEnabledWithGainsIsActiveAndSoAreItsMembers)
{
    onWorker([this] {
        auto& banks = service<GEQFilterBankService>();
        GEQFilterBank* group = banks.create();
        std::vector<GEQFilterBank*> members = {banks.create(), banks.create()};
        for (GEQFilterBank* m : members)
            banks.addChild(group, m);
        // New banks start enabled, so the group is switched off first to show that a gain alone
        // does not make it active; it takes both.
        banks.setEnable(group, false, false);
        service<GEQFilterPointService>().setGain(group->eqs()[10], 5.0, false);
        EXPECT_FALSE(group->getActive());
        banks.setEnable(group, true, false);
        EXPECT_TRUE(group->getActive());
        // Unlike the PEQ members in GroupPointValueReachesTheSamePointOfEveryMember, these turn
        // active along with their group.
        for (const GEQFilterBank* m : members) {
            EXPECT_TRUE(m->getActive());
            EXPECT_TRUE(m->getEnable());
            EXPECT_DOUBLE_EQ(m->eqs()[10]->getGain(), 5.0);
        }
        EXPECT_TRUE(group->getConsistent());
        EXPECT_TRUE(group->eqs()[10]->getConsistent());
    });
}

TEST_F(EqualiserTest, TransferCopiesEveryPointAndDestroyRemovesTheBankWithItsPoints)
{
    onWorker([this] {
        auto& banks = service<PEQFilterBankService>();
        auto& points = service<PEQFilterPointService>();
        PEQFilterBank* source = banks.createPEQ();
        PEQFilterBank* target = banks.createPEQ();
        points.setEqtype(source->eqs()[0], SYMMETRICAL_Q, false);
        points.setGain(source->eqs()[0], -6.0, false);
        points.setEqtype(source->eqs()[3], HISHELV, false);
        points.setQuality(source->eqs()[3], 1.5, false);
        banks.transfer(source, target);
        EXPECT_EQ(target->eqs()[0]->getEqtype(), PEQ) << "the shared records have one peaking type";
        EXPECT_DOUBLE_EQ(target->eqs()[0]->getGain(), -6.0);
        EXPECT_EQ(target->eqs()[3]->getEqtype(), HISHELV);
        EXPECT_DOUBLE_EQ(target->eqs()[3]->getQuality(), 1.5);
        EXPECT_TRUE(target->getActive());

        // Counted while target exists and the group does not. An equal count after destroy means
        // that the group bank and its five points are gone, and the empty parent list shows that
        // target is no longer tied to it.
        const auto before = db().size();
        PEQFilterBank* group = banks.createPEQ();
        banks.addChild(group, target);
        banks.destroy(group);
        EXPECT_EQ(db().size(), before);
        EXPECT_TRUE(target->parents().empty());
    });
}

TEST_F(EqualiserTest, CommonTypeMappings)
{
    struct Case {
        PEQFilterType type;
        quibel::common::EQTYPE common;
        PEQFilterType back;
    };
    // back differs from type where the common set has no equal: SYMMETRICAL_Q returns as PEQ, and
    // PEQFILTERTYPE_MAX falls to ALLPASS. A round trip can therefore change a type.
    const std::vector<Case> cases = {
        {PEQ, quibel::common::EQ_PEQ, PEQ},
        {SYMMETRICAL_Q, quibel::common::EQ_PEQ, PEQ},
        {LOSHELV, quibel::common::EQ_LOSHELV, LOSHELV},
        {HIPASS, quibel::common::EQ_HIPASS, HIPASS},
        {NOTCH, quibel::common::EQ_NOTCH, NOTCH},
        {PEQFILTERTYPE_MAX, quibel::common::EQ_ALLPASS, ALLPASS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toCommonEqType(c.type), c.common) << toString(c.type);
        EXPECT_EQ(fromCommonEqType(toCommonEqType(c.type)), c.back) << toString(c.type);
    }
    // Values without a counterpart do not fail but fall back: 42 to ALLPASS, and for slopes both
    // PEQSLOPETYPE_MAX and 7 to the null slope.
    EXPECT_EQ(fromCommonEqType(static_cast<quibel::common::EQTYPE>(42)), ALLPASS);
    EXPECT_EQ(toCommonSlopeType(TWELVE_DB_SLOPE), quibel::common::SLOPE_TWELVE_DB_SLOPE);
    EXPECT_EQ(toCommonSlopeType(PEQSLOPETYPE_MAX), quibel::common::SLOPE_NULL_SLOPE);
    EXPECT_EQ(fromCommonSlopeType(static_cast<quibel::common::SLOPETYPE>(7)), NULL_SLOPE);
}

TEST_F(EqualiserTest, MissingServiceIsASetUpFaultNotASilentNoOp)
{
    onWorker([this] {
        // Made while the point service is still registered, so that flatten is the call that meets
        // the gap. It needs that service for the points, and throws std::logic_error instead of
        // returning as if the bank were flat.
        GEQFilterBank* bank = service<GEQFilterBankService>().create();
        context->services()->remove<GEQFilterPointService>();
        EXPECT_THROW(service<GEQFilterBankService>().flatten(bank), std::logic_error);
    });
}

TEST_F(EqualiserTest, ParametricRecordIsAppliedWithItsLimitsAndItsOrigin)
{
    onWorker([this] {
        auto g = peqGroup(1);
        auto& points = service<PEQFilterPointService>();
        // Each number lies outside the limits: frequency 5.0 is raised to 20.0, gain 20.0 cut to
        // 12.0, and quality 5.0 to 2.0. The quality result depends on order, because the point is
        // PEQ beforehand and 5.0 would pass under that type; the record's HIPASS has to count
        // first.
        const quibel::common::ParametricEq record(false, quibel::common::EQ_HIPASS, 5.0, 20.0, 5.0,
                                                  quibel::common::SLOPE_TWELVE_DB_SLOPE);
        PEQFilterPoint* member = g.members[0]->eqs()[1];
        points.set(member, record, true); // a device report stays on the member
        EXPECT_EQ(member->getEqtype(), HIPASS);
        EXPECT_DOUBLE_EQ(member->getFrequency(), 20.0);
        EXPECT_DOUBLE_EQ(member->getGain(), 12.0);
        EXPECT_DOUBLE_EQ(member->getQuality(), 2.0) << "limited by the type the record brings";
        EXPECT_EQ(member->getSlope(), TWELVE_DB_SLOPE);
        EXPECT_TRUE(g.members[0]->getActive());
        EXPECT_EQ(g.group->eqs()[1]->getEqtype(), PEQ);
        EXPECT_FALSE(g.group->eqs()[1]->getConsistent());

        // The member's record already holds limited values, so setting it on the group as a
        // request alters nothing in them: group and member end with equal records and agree again.
        points.set(g.group->eqs()[1], points.get(member), false);
        EXPECT_TRUE(g.group->eqs()[1]->getConsistent());
        EXPECT_EQ(points.get(g.group->eqs()[1]), points.get(member));
    });
}

TEST_F(EqualiserTest, GeqTransferAndProjectLoadBringTheActiveFlagUpToDate)
{
    onWorker([this] {
        auto& banks = service<GEQFilterBankService>();
        GEQFilterBank* source = banks.create();
        GEQFilterBank* target = banks.create();
        service<GEQFilterPointService>().setGain(source->eqs()[4], -7.0, false);
        service<GEQFilterPointService>().setBypass(source->eqs()[5], true, false);
        // Type belongs to the bank, gain and bypass to its points; transfer has to carry both
        // levels and then work out the flag of target, which had no gains before.
        banks.setType(source, GEQ_TYP_PROP_Q, false);
        banks.transfer(source, target);
        EXPECT_DOUBLE_EQ(target->eqs()[4]->getGain(), -7.0);
        EXPECT_TRUE(target->eqs()[5]->getBypass());
        EXPECT_EQ(target->getType(), GEQ_TYP_PROP_Q);
        EXPECT_TRUE(target->getActive());

        // The flag now contradicts the gain of -7.0 on point 4. loaded() must work it out from the
        // points instead of keeping what was stored.
        target->setActive(false, false); // as a stored project may hold it
        banks.loaded();
        EXPECT_TRUE(target->getActive());
    });
}
