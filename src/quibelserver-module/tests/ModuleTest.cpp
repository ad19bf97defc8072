/*
 * Checks how a tree of modules changes state: which changes are allowed, in what order hooks run
 * and their futures are waited for, what a false or failing hook leaves behind, and when the tree
 * may be edited. The modules of a test write to a shared journal as "name:hook", and the tests
 * read order from the positions indexOf returns, a negative one meaning the entry is absent.
 * Allowed changes come from a table kept here, which also supplies the route by which driveTo
 * brings a new module to a starting state.
 */
#include "RecordingModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <set>
#include <thread>
#include <utility>

using namespace quibel::server;
using namespace quibel::server::test;
using State = Module::State;

namespace {

// The life cycle as the product defines it, written out independently of the library.
const std::set<std::pair<State, State>> allowedChanges = {
    {Module::OFF, Module::READY},
    {Module::READY, Module::CREATE},
    {Module::CREATE, Module::INITIALIZE},
    {Module::INITIALIZE, Module::REGISTER_PLUGIN_INTERFACES},
    {Module::REGISTER_PLUGIN_INTERFACES, Module::REGISTER_PLUGINS},
    {Module::REGISTER_PLUGINS, Module::PROJECT_LOAD},
    {Module::PROJECT_LOAD, Module::OPERATING_OFFLINE},
    {Module::OPERATING_OFFLINE, Module::OPERATING_GOING_ONLINE},
    {Module::OPERATING_OFFLINE, Module::PROJECT_UNLOAD},
    {Module::OPERATING_OFFLINE, Module::PROJECT_SAVE},
    {Module::OPERATING_OFFLINE, Module::OPERATING_STANDBY},
    {Module::OPERATING_OFFLINE, Module::DEREGISTER_PLUGINS},
    {Module::PROJECT_SAVE, Module::OPERATING_OFFLINE},
    {Module::PROJECT_SAVE, Module::OPERATING_ONLINE},
    {Module::PROJECT_UNLOAD, Module::PROJECT_LOAD},
    {Module::OPERATING_STANDBY, Module::OPERATING_OFFLINE},
    {Module::OPERATING_GOING_ONLINE, Module::OPERATING_GOING_OFFLINE},
    {Module::OPERATING_GOING_ONLINE, Module::OPERATING_ONLINE},
    {Module::OPERATING_GOING_OFFLINE, Module::OPERATING_OFFLINE},
    {Module::OPERATING_ONLINE, Module::PROJECT_SAVE},
    {Module::OPERATING_ONLINE, Module::OPERATING_GOING_OFFLINE},
    {Module::DEREGISTER_PLUGINS, Module::DEREGISTER_PLUGIN_INTERFACES},
    {Module::DEREGISTER_PLUGIN_INTERFACES, Module::UNINITIALIZE},
    {Module::UNINITIALIZE, Module::UNCREATE},
    {Module::UNCREATE, Module::SHUTDOWN},
};

// Shortest way from OFF to target along the allowed changes; empty when there is none.
std::vector<State> pathFromOff(State target)
{
    // Holds for each state the one it was first reached from. The search is breadth first, so that
    // first way in is also a shortest one.
    std::map<State, State> cameFrom;
    std::deque<State> queue{Module::OFF};
    std::set<State> seen{Module::OFF};
    while (!queue.empty()) {
        const State at = queue.front();
        queue.pop_front();
        if (at == target) {
            std::vector<State> path;
            // Walks back from the target and puts each state in front, leaving OFF out.
            // PROJECT_LOAD gives six steps, from READY to PROJECT_LOAD itself. OFF as target gives
            // an empty path, the same result as an unreachable state, so callers must tell the two
            // apart.
            for (State s = at; s != Module::OFF; s = cameFrom[s])
                path.insert(path.begin(), s);
            return path;
        }
        for (const auto& [from, to] : allowedChanges) {
            // The insert succeeds only the first time a state is met, which ends the search
            // despite loops such as OPERATING_OFFLINE to PROJECT_SAVE and back. Testing from first
            // keeps states that are not neighbours of at out of seen.
            if (from == at && seen.insert(to).second) {
                cameFrom[to] = at;
                queue.push_back(to);
            }
        }
    }
    return {};
}

// Expects a module still in OFF, since the path starts there. A failed ASSERT returns from this
// helper only, so the calling test goes on. For an unreachable target the loop does nothing and
// the last check fails.
void driveTo(Module& module, State target)
{
    for (const State step : pathFromOff(target))
        ASSERT_TRUE(module.eventStatechange(step)) << Module::stateToString(step);
    ASSERT_EQ(module.getCurrentState(), target);
}

// Root has the children A and B, and A has the child A1, so tests can tell apart a parent, a
// grandchild and a sibling. Only the root is a LockingModule; the others get their lock through
// it.
struct Tree {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<LockingModule> root = std::make_shared<LockingModule>("root", journal);
    std::shared_ptr<RecordingModule> a = std::make_shared<RecordingModule>("A", journal);
    std::shared_ptr<RecordingModule> a1 = std::make_shared<RecordingModule>("A1", journal);
    std::shared_ptr<RecordingModule> b = std::make_shared<RecordingModule>("B", journal);
    // Counts the signals of the root alone; a change started on a child does not show up here.
    int signals = 0;
    boost::signals2::scoped_connection connection;

    Tree()
    {
        root->addStatemachine(a);
        a->addStatemachine(a1);
        root->addStatemachine(b);
        // The slot captures this, so a Tree has to stay where it was built. The connection is
        // declared after root and is therefore cut before root is released.
        connection = root->onStateChange([this] { ++signals; });
    }
    std::vector<std::shared_ptr<RecordingModule>> all() const { return {root, a, a1, b}; }
    RecordingModule& byName(const std::string& name) const
    {
        // A name that is not root, A or A1 ends up at B, so a misspelt name is not noticed here.
        return name == "root" ? *root : name == "A" ? *a : name == "A1" ? *a1 : *b;
    }
};

} // namespace

TEST(Module, NewModuleIsOffInEveryStateField)
{
    RecordingModule module("m", std::make_shared<Journal>());
    EXPECT_EQ(module.getCurrentState(), Module::OFF);
    EXPECT_EQ(module.getNextState(), Module::OFF);
    EXPECT_EQ(module.getPreviousState(), Module::OFF);
    EXPECT_FALSE(module.getWorkingDirectory());
}

TEST(Module, OffToReadyRunsLeaveEnterAndDoOnceEachAndSignalsOnce)
{
    auto journal = std::make_shared<Journal>();
    auto module = std::make_shared<RecordingModule>("m", journal);
    int signals = 0;
    boost::signals2::scoped_connection connection = module->onStateChange([&] { ++signals; });

    EXPECT_TRUE(module->eventStatechange(Module::READY));

    // Three phases of two entries each: leave, enter, do. In each phase the general callback comes
    // before the hook named after the state. The whole list is compared, so an extra or repeated
    // call fails as well.
    const std::vector<std::string> expected = {
        "m:callbackLeaveState", "m:doLeaveOff",        "m:callbackEnterState",
        "m:doEnterReady",       "m:callbackDoState",   "m:doReady",
    };
    EXPECT_EQ(journal->entries, expected);
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(module->getCurrentState(), Module::READY);
    EXPECT_EQ(module->getPreviousState(), Module::OFF);
    EXPECT_EQ(module->getNextState(), Module::READY);
}

TEST(Module, EveryPairOfStatesIsAllowedExactlyAsTheLifeCycleSays)
{
    // With ERR at 20, the loops try 19 reachable starting states against 21 targets, 399 pairs, of
    // which the table allows 25. Staying in the same state is among the refused ones.
    for (int from = 0; from <= Module::ERR; ++from) {
        const auto fromState = static_cast<State>(from);
        // OFF has an empty path too but is where a module starts, so it must not be skipped as
        // unreachable.
        if (fromState != Module::OFF && pathFromOff(fromState).empty())
            continue; // "UNKNOWN" and ERR cannot be reached
        for (int to = 0; to <= Module::ERR; ++to) {
            const auto toState = static_cast<State>(to);
            SCOPED_TRACE(std::string(Module::stateToString(fromState)) + " -> " +
                         Module::stateToString(toState));
            // Each pair gets its own module, as an allowed change moves it away from the starting
            // state. The journal is cleared and the signal connected only after driveTo, so the
            // steps leading there are not counted.
            auto journal = std::make_shared<Journal>();
            auto module = std::make_shared<RecordingModule>("m", journal);
            driveTo(*module, fromState);
            journal->entries.clear();
            int signals = 0;
            boost::signals2::scoped_connection connection =
                module->onStateChange([&] { ++signals; });

            const bool allowed = allowedChanges.count({fromState, toState}) > 0;
            EXPECT_EQ(module->eventStatechange(toState), allowed);
            if (allowed) {
                EXPECT_EQ(module->getCurrentState(), toState);
                EXPECT_EQ(signals, 1);
            } else {
                // A refused change returns false without throwing, and it is refused before a hook
                // or callback has run, so nothing has to be undone.
                EXPECT_EQ(module->getCurrentState(), fromState);
                EXPECT_TRUE(journal->entries.empty());
                EXPECT_EQ(signals, 0);
            }
        }
    }
}

TEST(Module, LeaveHooksAreAllCalledBeforeAnyFutureIsWaitedFor)
{
    Tree tree;
    // Makes the modules also note the moment a future is waited for, as "name:wait hook"; without
    // it the order of calls and waits could not be compared.
    for (const auto& module : tree.all())
        module->journalWaits = true;

    ASSERT_TRUE(tree.root->eventStatechange(Module::READY));

    const auto& j = *tree.journal;
    // The maxima start below and the minima above any real position, so the first one found
    // replaces them. A missing doEnterReady gives a negative minimum and fails the comparison with
    // lastLeaveWait.
    long lastLeaveCall = -1, firstLeaveWait = 1 << 30, lastLeaveWait = -1, firstEnterCall = 1 << 30;
    for (const auto& m : {"root", "A", "A1", "B"}) {
        const std::string name = m;
        lastLeaveCall = std::max(lastLeaveCall, j.indexOf(name + ":doLeaveOff"));
        firstLeaveWait = std::min(firstLeaveWait, j.indexOf(name + ":wait doLeaveOff"));
        lastLeaveWait = std::max(lastLeaveWait, j.indexOf(name + ":wait doLeaveOff"));
        firstEnterCall = std::min(firstEnterCall, j.indexOf(name + ":doEnterReady"));
        ASSERT_GE(j.indexOf(name + ":wait doLeaveOff"), 0) << name;
        ASSERT_GE(j.indexOf(name + ":doReady"), 0) << name;
    }
    // Leaving is complete in the whole tree before entering begins: first the leave hooks of the
    // four modules, then the waits for their futures, then the first enter hook.
    EXPECT_LT(lastLeaveCall, firstLeaveWait);
    EXPECT_LT(lastLeaveWait, firstEnterCall);
    // Every module comes before its children.
    EXPECT_LT(j.indexOf("root:doLeaveOff"), j.indexOf("A:doLeaveOff"));
    // Only parent before child is fixed here; the order of the siblings A and B is left open.
    EXPECT_LT(j.indexOf("A:doLeaveOff"), j.indexOf("A1:doLeaveOff"));
    EXPECT_LT(j.indexOf("root:doLeaveOff"), j.indexOf("B:doLeaveOff"));
    EXPECT_LT(j.indexOf("root:doEnterReady"), j.indexOf("A:doEnterReady"));
    EXPECT_LT(j.indexOf("A:doReady"), j.indexOf("A1:doReady"));
    EXPECT_EQ(tree.signals, 1);
}

TEST(Module, StatesSeenByTheHooksFollowThePhases)
{
    Tree tree;
    std::map<std::string, std::vector<State>> seen; // hook -> current, next, previous
    // Watches A1, two levels below the module that is asked to change, so the states must move
    // through the tree and not just in the root.
    tree.a1->onCall = [&](RecordingModule& m, const std::string& what) {
        seen[what] = {m.getCurrentState(), m.getNextState(), m.getPreviousState()};
    };
    driveTo(*tree.root, Module::CREATE);

    // The three fields move one at a time. While leaving READY only next is CREATE, before
    // entering previous has become READY, and only in the do phase is current CREATE. A hook that
    // never ran leaves an empty list, which fails the comparison.
    EXPECT_EQ(seen["doLeaveReady"], (std::vector<State>{Module::READY, Module::CREATE, Module::OFF}));
    EXPECT_EQ(seen["doEnterCreate"], (std::vector<State>{Module::READY, Module::CREATE, Module::READY}));
    EXPECT_EQ(seen["doCreate"], (std::vector<State>{Module::CREATE, Module::CREATE, Module::READY}));
}

TEST(Module, AFalseHookStillCompletesTheChangeButReportsFalse)
{
    struct Case {
        const char* module;
        const char* hook;
    };
    // Covers the root and a child in both the leave and the enter phase, because one false
    // anywhere in the tree must reach the result of the root's change.
    for (const Case& c : {Case{"root", "doLeaveOff"}, Case{"A1", "doLeaveOff"},
                          Case{"B", "doEnterReady"}, Case{"root", "doEnterReady"}}) {
        SCOPED_TRACE(std::string(c.module) + " " + c.hook);
        Tree tree;
        for (const auto& module : tree.all())
            module->journalWaits = true;
        tree.byName(c.module).outcomes[c.hook] = Outcome::False;

        EXPECT_FALSE(tree.root->eventStatechange(Module::READY));

        // False is only a report: the signal is still sent and the modules still arrive in READY,
        // unlike with the exceptions in the next test. Callers therefore cannot take false to mean
        // that the state is unchanged.
        EXPECT_EQ(tree.signals, 1);
        for (const auto& name : {"root", "A", "A1", "B"}) {
            // Every future was waited for and every do hook ran.
            EXPECT_GE(tree.journal->indexOf(std::string(name) + ":wait doLeaveOff"), 0) << name;
            EXPECT_GE(tree.journal->indexOf(std::string(name) + ":wait doEnterReady"), 0) << name;
            EXPECT_GE(tree.journal->indexOf(std::string(name) + ":doReady"), 0) << name;
        }
        for (const auto& module : tree.all())
            EXPECT_EQ(module->getCurrentState(), Module::READY);
    }
}

TEST(Module, AFailingHookEndsTheChangeAndFreesTheLock)
{
    struct Case {
        const char* name;
        const char* hook;
        Outcome outcome;
        const char* module;
    };
    const Case cases[] = {
        {"root enter throws", "doEnterReady", Outcome::ThrowWhenCalled, "root"},
        {"child enter future fails", "doEnterReady", Outcome::FutureHoldsException, "A1"},
        {"child leave throws", "doLeaveOff", Outcome::ThrowWhenCalled, "A1"},
        {"root leave future fails", "doLeaveOff", Outcome::FutureHoldsException, "root"},
        {"child leave future has no state", "doLeaveOff", Outcome::FutureWithoutState, "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.byName(c.module).outcomes[c.hook] = c.outcome;

        // Waiting on a future without state throws std::future_error, which derives from
        // std::logic_error and so would not match the std::runtime_error expected for the other
        // cases.
        if (c.outcome == Outcome::FutureWithoutState)
            EXPECT_THROW(tree.root->eventStatechange(Module::READY), std::future_error);
        else
            EXPECT_THROW(tree.root->eventStatechange(Module::READY), std::runtime_error);

        EXPECT_EQ(tree.signals, 0);
        // Holds for failures in the enter phase too: modules whose own hooks had already succeeded
        // also still report OFF.
        for (const auto& module : tree.all())
            EXPECT_EQ(module->getCurrentState(), Module::OFF);
        for (const auto& name : {"root", "A", "A1", "B"})
            EXPECT_LT(tree.journal->indexOf(std::string(name) + ":doReady"), 0) << name;
        // A failure while leaving must stop the change before the enter phase starts in any
        // module.
        if (std::string(c.hook) == "doLeaveOff") {
            for (const auto& name : {"root", "A", "A1", "B"})
                EXPECT_LT(tree.journal->indexOf(std::string(name) + ":doEnterReady"), 0) << name;
        }
        // When the root's enter hook itself throws, the walk ends before its children are called.
        // A failure held in a future shows only at the wait, after the other hooks have been
        // called, so this check is limited to a direct throw.
        if (std::string(c.module) == "root" && c.outcome == Outcome::ThrowWhenCalled) {
            for (const auto& name : {"A", "A1", "B"})
                EXPECT_LT(tree.journal->indexOf(std::string(name) + ":doEnterReady"), 0) << name;
        }

        // Another thread gets the lock: the change must not have kept it.
        tree.byName(c.module).outcomes.clear();
        // A lock that its owner may take again would let a retry on this thread pass even if it
        // had been kept, so the retry needs a thread of its own.
        auto retry = std::async(std::launch::async,
                                [&] { return tree.root->eventStatechange(Module::READY); });
        ASSERT_EQ(retry.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(retry.get());
        EXPECT_EQ(tree.a1->getCurrentState(), Module::READY);
    }
}

TEST(Module, ChangeOfAModuleNotOwnedBySharedPointerThrowsBadWeakPtr)
{
    // Built on the stack on purpose, as no shared_ptr owns it. A change needs such an owner, so
    // modules that are to change state have to be made with make_shared or the like.
    RecordingModule module("m", std::make_shared<Journal>());
    EXPECT_THROW(module.eventStatechange(Module::READY), std::bad_weak_ptr);
}

TEST(Module, ChangeOnAChildLeavesParentAndSiblingsAlone)
{
    Tree tree;
    // A change spreads downwards from the module it is called on, so A1 follows while root and B
    // stay in OFF.
    ASSERT_TRUE(tree.a->eventStatechange(Module::READY));
    EXPECT_EQ(tree.a->getCurrentState(), Module::READY);
    EXPECT_EQ(tree.a1->getCurrentState(), Module::READY);
    EXPECT_EQ(tree.root->getCurrentState(), Module::OFF);
    EXPECT_EQ(tree.b->getCurrentState(), Module::OFF);
    EXPECT_EQ(tree.signals, 0);
}

TEST(Module, TreeEditsOutsideOffThrowAndChangeNothing)
{
    Tree tree;
    ASSERT_TRUE(tree.root->eventStatechange(Module::READY));
    auto extra = std::make_shared<RecordingModule>("X", tree.journal);
    try {
        tree.root->addStatemachine(extra);
        ADD_FAILURE() << "add in READY did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Can only add a statemachine in OFF state.");
    }
    try {
        tree.root->removeStatemachine(tree.a);
        ADD_FAILURE() << "remove in READY did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Can only remove a statemachine in OFF state.");
    }
    // The next change shows what the tree really holds after the two refused edits: A must still
    // be reached and X must not.
    tree.journal->entries.clear();
    ASSERT_TRUE(tree.root->eventStatechange(Module::CREATE));
    EXPECT_GE(tree.journal->indexOf("A:doCreate"), 0);
    EXPECT_LT(tree.journal->indexOf("X:doCreate"), 0);
}

TEST(Module, AddingAChildTwiceKeepsOneAndRemovingDetachesIt)
{
    Tree tree;
    // The constructor has already added B, so this is the second time; a duplicate would show as
    // two doReady calls.
    tree.root->addStatemachine(tree.b);
    ASSERT_TRUE(tree.root->eventStatechange(Module::READY));
    long bCalls = 0;
    for (const auto& entry : tree.journal->entries)
        bCalls += entry == "B:doReady";
    EXPECT_EQ(bCalls, 1);

    // A new tree is needed because the first one is now in READY, where removing a child throws.
    Tree other;
    ASSERT_TRUE(other.b->getLock());
    other.root->removeStatemachine(other.b);
    EXPECT_FALSE(other.b->getLock()); // no root to ask any more
    ASSERT_TRUE(other.root->eventStatechange(Module::READY));
    EXPECT_LT(other.journal->indexOf("B:doReady"), 0);
    EXPECT_EQ(other.b->getCurrentState(), Module::OFF);
}

TEST(Module, ClearTakesTheTreeApartAndKeepsStates)
{
    Tree tree;
    ASSERT_TRUE(tree.root->eventStatechange(Module::READY));
    // Unlike removeStatemachine, this works outside OFF. It also separates A1 from A, not just the
    // direct children from the root, so each module becomes its own root.
    tree.root->clear();
    for (const auto& module : {tree.a, tree.a1, tree.b}) {
        EXPECT_FALSE(module->getLock());
        EXPECT_EQ(module->root(), module.get());
        EXPECT_EQ(module->getCurrentState(), Module::READY);
    }
    tree.journal->entries.clear();
    ASSERT_TRUE(tree.root->eventStatechange(Module::CREATE));
    EXPECT_EQ(tree.journal->entries.size(), 6u); // the root's own notifications and hooks only
}

TEST(Module, ChildrenThatOutliveTheirParentNoLongerPointToIt)
{
    auto journal = std::make_shared<Journal>();
    auto child = std::make_shared<RecordingModule>("child", journal);
    {
        // The parent lives only in this inner scope; the checks after it would follow a dangling
        // pointer if its destruction did not detach the child.
        auto parent = std::make_shared<LockingModule>("parent", journal);
        parent->addStatemachine(child);
        ASSERT_TRUE(child->getLock());
    }
    EXPECT_EQ(child->root(), child.get());
    EXPECT_FALSE(child->getLock());
    // Without a parent to ask, the version falls back to 0.0.0.
    EXPECT_EQ(child->version(), (Module::Version{0, 0, 0}));
}

TEST(Module, StateTextsAreTheStateNames)
{
    // The numbers are written out so that reordering the states is noticed. Values outside 1 to 20
    // give UNKNOWN, tried with 0, 21 and -1.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "UNKNOWN"},
        {1, "OFF"},
        {2, "READY"},
        {3, "CREATE"},
        {4, "INITIALIZE"},
        {5, "REGISTER_PLUGIN_INTERFACES"},
        {6, "REGISTER_PLUGINS"},
        {7, "PROJECT_LOAD"},
        {8, "PROJECT_SAVE"},
        {9, "PROJECT_UNLOAD"},
        {10, "OPERATING_OFFLINE"},
        {11, "OPERATING_GOING_ONLINE"},
        {12, "OPERATING_ONLINE"},
        {13, "OPERATING_GOING_OFFLINE"},
        {14, "OPERATING_STANDBY"},
        {15, "DEREGISTER_PLUGINS"},
        {16, "DEREGISTER_PLUGIN_INTERFACES"},
        {17, "UNINITIALIZE"},
        {18, "UNCREATE"},
        {19, "SHUTDOWN"},
        {20, "ERR"},
        {21, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Module::stateToString(static_cast<State>(value)), text) << value;
}

TEST(Module, ReadyFutureCarriesItsValue)
{
    for (const bool value : {true, false}) {
        auto future = RecordingModule::getAsyncBool(value);
        // A zero wait accepts only a result that is already there; a deferred future would report
        // deferred instead of ready.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(future.get(), value);
    }
}
