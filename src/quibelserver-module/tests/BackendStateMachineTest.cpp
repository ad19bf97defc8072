/*
 * Runs short event sequences on a newly created state machine and compares its numeric state after
 * each event with a hand-written list, 1 being the state a new machine must report.
 */
#include <quibelserver-module/BackendStateMachine.h>

#include <boost/uuid/uuid.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quibel::server::Backend;

TEST(BackendStateMachine, EventsMoveTheMachineAsItsTableSays)
{
    const boost::uuids::uuid id{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    using Step = std::function<void(StateMachine&)>;
    const Step online = [&](StateMachine& m) { sendGoOnline(m, {id}); };
    const Step offline = [&](StateMachine& m) { sendGoOffline(m, {id}); };
    // Both flag events take the machine from 3 back to 1 in the cases below. The id here is the
    // only one named when going online, so a single flag is enough to settle it.
    const Step flagOn = [&](StateMachine& m) { sendFlagOnline(m, id, true); };
    const Step flagOff = [&](StateMachine& m) { sendFlagOffline(m, id, true); };
    const Step changed = [&](StateMachine& m) { sendStateChanged(m, id); };

    struct Case {
        std::string name;
        std::vector<Step> steps;
        // Needs one entry per step, because the loop reads both lists with the same index.
        std::vector<int> states; // after each step
    };
    const std::vector<Case> cases = {
        {"going offline from 1 is ignored", {offline}, {1}},
        {"online, then every module flagged", {online, flagOn}, {3, 1}},
        {"the negated flag settles too", {online, flagOff}, {3, 1}},
        {"online twice stays", {online, online}, {3, 3}},
        {"state changes never lead to 0", {changed, online, changed, flagOn, changed}, {1, 3, 3, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto machine = createStateMachine();
        ASSERT_TRUE(machine);
        EXPECT_EQ(currentState(*machine), 1);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i](*machine);
            EXPECT_EQ(currentState(*machine), c.states[i]) << "after step " << i;
        }
    }
}
