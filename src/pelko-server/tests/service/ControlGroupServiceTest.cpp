// Control groups over fake drivers: features and what stays selectable and available, the mute
// rules, deletion, order and the stepwise fader resolution on the timer.

#include "GroupFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace pelko::server::test {
namespace {

// Looks for the same entity by address. The unnamed namespace keeps this helper apart from one of
// the same name in another test file.
template <typename T>
bool holds(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class ControlGroupTest : public GroupTest {
protected:
    // The base fixture has to be ready before a project can load. Loading with false brings no
    // default control group, so a test's own groups start at index 1.
    void SetUp() override
    {
        GroupTest::SetUp();
        loadProject(false);
        channels = addAmplifiers(2);
    }
    ControlGroupService& groups() { return service<ControlGroupService>(); }
    // Meant for the test body, outside a worker block; the result is read once onWorker() has
    // returned.
    ControlGroup* create(const std::string& label)
    {
        ControlGroup* group = nullptr;
        onWorker([&] { group = groups().create(quibel::server::random_uuid(), label); });
        return group;
    }

    std::vector<AmplifierChannel*> channels;
};

TEST_F(ControlGroupTest, ASelectedFeatureBindsTheChannelsThatShareIt)
{
    ControlGroup* a = create("A");
    ControlGroup* b = create("B");
    ControlGroup* withPeq = create("C");
    ControlGroup* without = create("D");
    onWorker([&] {
        AmplifierChannel* one = channels[0];
        AmplifierChannel* two = channels[1];
        // Channel two ends up in both A and B, which is allowed as long as the groups do not claim
        // the same feature.
        groups().selectChannel(a, one, true);
        groups().selectChannel(a, two, true);
        groups().selectChannel(b, two, true);
        // C selects its feature while it has no members, so nothing stands in the way. When A
        // follows, C may no longer take the channels of A.
        groups().selectPeq(withPeq, true);
        groups().selectPeq(a, true);

        EXPECT_TRUE(a->getPeqSelected());
        // Selectable means free to be switched on, so it turns false for A itself once the feature
        // is on there.
        EXPECT_FALSE(a->getPeqSelectable());
        EXPECT_FALSE(b->getPeqSelectable()) << "B shares channel 2";
        EXPECT_TRUE(b->getGeqSelectable() && b->getDelaySelectable());
        // The conflict is per feature. C also has PEQ on and loses both channels, while D has no
        // feature on and may still take them.
        for (AmplifierChannel* channel : {one, two}) {
            EXPECT_FALSE(holds(withPeq->availables(), channel));
            EXPECT_TRUE(holds(without->availables(), channel));
        }
        EXPECT_TRUE(holds(withPeq->availables(), channels[2]));
        // A channel that is not available is refused silently. The same holds for selecting a
        // feature that is not selectable, as tried on B below.
        groups().selectChannel(withPeq, one, true);
        EXPECT_FALSE(holds(withPeq->selecteds(), one));

        groups().selectPeq(b, true);
        EXPECT_FALSE(b->getPeqSelected()) << "not selectable";

        // The group's values reached the members when the feature came on.
        service<PEQFilterPointService>().setGain(a->getPeq()->eqs()[0], 5.0, false);
        EXPECT_DOUBLE_EQ(two->getPeq()->eqs()[0]->getGain(), 5.0);
        // Switching the feature off bypasses the group's bank, and that reaches the members'
        // points. It also frees the channels, so B may select PEQ again and C may take channel
        // one.
        groups().selectPeq(a, false);
        EXPECT_FALSE(a->getPeqSelected());
        EXPECT_TRUE(a->getPeq()->getBypass());
        for (AmplifierChannel* member : {one, two})
            for (const PEQFilterPoint* point : member->getPeq()->eqs())
                EXPECT_TRUE(point->getBypass()) << "through the bypassed group points";
        EXPECT_TRUE(b->getPeqSelectable());
        EXPECT_TRUE(holds(withPeq->availables(), one));
    });
}

TEST_F(ControlGroupTest, MembersMuteWhenTheyLeaveTheirLastGroup)
{
    ControlGroup* a = create("A");
    ControlGroup* b = create("B");
    onWorker([&] {
        auto& faders = service<RelativeFaderService>();
        AmplifierChannel* single = channels[0];
        AmplifierChannel* shared = channels[1];
        // The channel starts unmuted and the group muted, so the mute seen after joining can only
        // have come from the group.
        faders.setMute(single->getFader(), false, false);
        faders.setMute(a->getFader(), true, false);
        groups().selectChannel(a, single, true);
        EXPECT_TRUE(single->getFader()->getMute()) << "takes the group's agreed mute";
        faders.setMute(shared->getFader(), false, false);
        // The shared channel joins the muted A with false as last argument and B with true, and
        // stays unmuted after both.
        groups().selectChannel(a, shared, false);
        groups().selectChannel(b, shared, true);
        EXPECT_FALSE(shared->getFader()->getMute()) << "in two groups: keeps its own";

        // Unmuted again by hand, so that the mute found after the last deselect must come from
        // leaving and not from the earlier join.
        faders.setMute(single->getFader(), false, false);
        faders.setGain(a->getFader(), -10.0, false);
        EXPECT_DOUBLE_EQ(single->getFader()->getGain(), -10.0);
        // Leaving A changes nothing while B still holds the channel. The single channel has no
        // other group, so leaving mutes it and puts its gain from -10 back to 0.
        groups().deselectChannel(a, shared);
        EXPECT_FALSE(shared->getFader()->getMute());
        EXPECT_DOUBLE_EQ(shared->getFader()->getGain(), -10.0) << "left alone while in B";
        groups().deselectChannel(a, single);
        EXPECT_TRUE(single->getFader()->getMute());
        EXPECT_DOUBLE_EQ(single->getFader()->getGain(), 0.0);
        EXPECT_TRUE(holds(a->availables(), single));
    });
}

TEST_F(ControlGroupTest, DestroyResetsOnlyTheSelectedFeatures)
{
    // Both passes share one fixture, so each one has to destroy the groups it made before the next
    // begins.
    for (const bool reset : {true, false}) {
        ControlGroup* group = create("G");
        ControlGroup* other = create("O");
        onWorker([&] {
            auto& peqs = service<PEQFilterBankService>();
            auto& geqs = service<GEQFilterBankService>();
            // Enables the equaliser and lifts the delay's bypass, neither of which the group
            // selects. Had destroy() reset them along with PEQ, the checks below would notice.
            for (std::size_t i = 0; i < 2; ++i) {
                groups().selectChannel(group, channels[i], false);
                geqs.setEnable(channels[i]->getGeq(), true, false);
                service<DelayService>().setBypass(channels[i]->getDelay(), false, false);
            }
            groups().selectChannel(other, channels[1], false);
            groups().selectPeq(group, true);
            // Done after selectPeq() because selecting sends the group's values to the members.
            // These settings have to be the last word, so that a later bypass or mute can only
            // come from destroy().
            for (std::size_t i = 0; i < 2; ++i) {
                peqs.setBypass(channels[i]->getPeq(), false, false);
                service<RelativeFaderService>().setMute(channels[i]->getFader(), false, false);
            }
            // The ids are copied first because the group and its bank cannot be read after
            // destroy().
            const auto id = group->id();
            const auto peqId = group->getPeq()->id();
            groups().destroy(group, reset);
            EXPECT_EQ(db().get<ControlGroup>(id), nullptr);
            EXPECT_EQ(db().get<PEQFilterBank>(peqId), nullptr);
            for (std::size_t i = 0; i < 2; ++i) {
                // With reset true the bypass lifted above is back on; with false it stays off.
                // Equaliser and delay keep their settings in both passes.
                EXPECT_EQ(channels[i]->getPeq()->getBypass(), reset) << i;
                EXPECT_TRUE(channels[i]->getGeq()->getEnable()) << i;
                EXPECT_FALSE(channels[i]->getDelay()->getBypass()) << i;
            }
            EXPECT_TRUE(channels[0]->getFader()->getMute()) << "in no group now";
            EXPECT_FALSE(channels[1]->getFader()->getMute()) << "still in O";
            // Channel 1 was bound by the PEQ of the destroyed group. With that gone, the other
            // group is free to select it.
            EXPECT_TRUE(other->getPeqSelectable());
            groups().destroy(other, false);
        });
    }
}

TEST_F(ControlGroupTest, SetIndexMovesByOffsetAndNumbersFromZero)
{
    ControlGroup* a = create("A");
    ControlGroup* b = create("B");
    ControlGroup* c = create("C");
    onWorker([&] {
        // Writes label and index of each group in index order, so "A1B2C3" shows the sequence and
        // the numbering in one string.
        const auto order = [&] {
            auto all = db().all<ControlGroup>();
            std::sort(all.begin(), all.end(),
                      [](const ControlGroup* x, const ControlGroup* y) { return x->getIndex() < y->getIndex(); });
            std::string labels;
            for (const ControlGroup* g : all)
                labels += g->getLabel() + std::to_string(g->getIndex());
            return labels;
        };
        EXPECT_EQ(order(), "A1B2C3");
        // An offset of 0 is no move at all: even the numbering from one stays, whereas a real move
        // renumbers from zero.
        groups().setIndex(a, 0);
        EXPECT_EQ(order(), "A1B2C3");
        const struct {
            ControlGroup* group;
            std::int32_t offset;
            std::string result;
        } steps[] = {{a, 1, "B0A1C2"}, {a, 5, "B0C1A2"}, {c, -10, "C0B1A2"}, {b, -1, "B0C1A2"},
                     {a, std::numeric_limits<std::int32_t>::min(), "A0B1C2"}};
        // Each step starts from the previous result. Moving A by 5 stops at the end and C by -10
        // at the front. The smallest int32 has no positive counterpart, so code that negated the
        // offset would overflow on the last step.
        for (const auto& step : steps) {
            groups().setIndex(step.group, step.offset);
            EXPECT_EQ(order(), step.result) << step.group->getLabel() << " " << step.offset;
        }
        // After the deletion the numbers start from one again: A goes from 0 to 1 and C keeps 2.
        groups().destroy(b, true);
        EXPECT_EQ(order(), "A1C2");
    });
}

// Adds a running timer service and one group with a single member, whose way back to the group's
// value can then be followed step by step.
class ResolveErrorsTest : public ControlGroupTest {
protected:
    void SetUp() override
    {
        ControlGroupTest::SetUp();
        onWorker([&] { service<TimerService>().initialize(); });
        group = create("G");
        onWorker([&] { groups().selectChannel(group, channels[0], false); });
    }

    // Reads the timer context directly, so the tests call it from within onWorker().
    std::size_t pendingTimers() { return service<TimerService>().timerContext().count(); }

    // The member's positions from the call on, until the group agrees again.
    std::vector<double> resolve()
    {
        std::vector<double> positions;
        boost::signals2::connection watch;
        RelativeFader* member = channels[0]->getFader();
        // The handler fires for any field of the fader, so a position is stored only if it differs
        // from the last one. It is connected before resolveErrors() so that the first step is not
        // missed.
        onWorker([&] {
            watch = member->onAnyFieldChanged([&](quibel::server::Entity*, const char*, bool) {
                if (positions.empty() || std::fabs(positions.back() - member->getUigain()) > 1e-9)
                    positions.push_back(member->getUigain());
            });
            groups().resolveErrors(group);
        });
        bool done = false;
        // Waits in steps of 10 ms, for about 10 seconds at most. Agreement alone is not enough,
        // because a timer could still be pending. If the time runs out, the caller's checks
        // decide.
        for (int i = 0; i < 1000 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            onWorker([&] { done = group->getFader()->getGainConsistent() && pendingTimers() == 0; });
        }
        // Waits the length of three more 20 ms steps, so a step that should not have followed
        // would still be recorded.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // The handler refers to the local vector, so it must be disconnected before this function
        // returns.
        onWorker([&] { watch.disconnect(); });
        return positions;
    }

    ControlGroup* group = nullptr;
};

TEST_F(ResolveErrorsTest, NothingToResolveStartsNoTimer)
{
    ControlGroup* empty = create("E");
    onWorker([&] {
        EXPECT_TRUE(group->getFader()->getGainConsistent());
        groups().resolveErrors(group);
        // The flag is set by hand because a group without members agrees with itself. The second
        // call therefore stops for want of members, not because the group is consistent.
        empty->getFader()->setGainConsistent(false, false);
        groups().resolveErrors(empty);
        EXPECT_EQ(pendingTimers(), 0u);
    });
}

TEST_F(ResolveErrorsTest, MemberStepsHalfAUnitEveryTwentyMilliseconds)
{
    // The group stays at 0, so the member has 1.2 to go: -1.2, -0.7, -0.2, then 0.0. The last step
    // is only 0.2 long, since a full half would overshoot to 0.3.
    onWorker([&] { service<RelativeFaderService>().setGain(channels[0]->getFader(), -1.2, false); });
    onWorker([&] { EXPECT_FALSE(group->getFader()->getGainConsistent()); });
    const auto positions = resolve();
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_NEAR(positions[0], -0.7, 1e-9);
    EXPECT_NEAR(positions[1], -0.2, 1e-9);
    EXPECT_NEAR(positions[2], 0.0, 1e-9);
    onWorker([&] {
        EXPECT_TRUE(group->getFader()->getGainConsistent());
        EXPECT_EQ(pendingTimers(), 0u);
    });
}

TEST_F(ResolveErrorsTest, MemberBeyondItsRangeEndsTheChain)
{
    onWorker([&] {
        auto& faders = service<RelativeFaderService>();
        // The member's range ends at 0, so its gain can never reach the group's 2.0. The chain has
        // to end on the member's position, which may leave the range; judged by the gain it would
        // go on without end.
        faders.setGain(group->getFader(), 2.0, false);
        faders.setGain(channels[0]->getFader(), 1.0, false);
    });
    const auto positions = resolve();
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(positions.empty());
    EXPECT_NEAR(positions.back(), 2.0, 1e-9);
    onWorker([&] {
        EXPECT_DOUBLE_EQ(channels[0]->getFader()->getGain(), 0.0) << "held at its maximum";
        EXPECT_EQ(pendingTimers(), 0u);
    });
}

} // namespace
} // namespace pelko::server::test
