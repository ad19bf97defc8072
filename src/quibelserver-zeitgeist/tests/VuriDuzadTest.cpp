/*
 * Tests of the undo store, driven through commands that write each undo and redo into a shared
 * log. A test builds up history, open set and future, usually clears the log, then makes the call
 * in question and compares the log and the two sizes. Calls that must do nothing are recognised by
 * a log that stays empty. Whether dropped sets are really released is seen through weak pointers
 * to their commands.
 */
#include <quibelserver-zeitgeist/VuriDuzad.h>

#include <quibelserver-common/Uuid.h>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using quibel::server::VuriDuzad;
using quibel::server::VuriDuzadCommand;

namespace {

using Log = std::vector<std::string>;

// Writes its entry before it throws, so a failing call shows in the log as well. The log is held
// by reference and must outlive any call to the command.
class Recorded : public VuriDuzadCommand {
public:
    enum Fails { Never, OnUndo, OnRedo };
    Recorded(std::string name, Log& log, Fails fails)
        : name_(std::move(name))
        , log_(log)
        , fails_(fails)
    {
    }
    void undo() override
    {
        log_.push_back("undo " + name_);
        if (fails_ == OnUndo)
            throw std::runtime_error("undo failed");
    }
    void redo() override
    {
        log_.push_back("redo " + name_);
        if (fails_ == OnRedo)
            throw std::runtime_error("redo failed");
    }

private:
    std::string name_;
    Log& log_;
    Fails fails_;
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty log and an empty
// store of unlimited capacity. Commands made here write to the fixture's log, whichever store runs
// them.
struct History : ::testing::Test {
    Log log;
    VuriDuzad zg;
    std::shared_ptr<VuriDuzadCommand> command(const std::string& name, Recorded::Fails fails = Recorded::Never)
    {
        return std::make_shared<Recorded>(name, log, fails);
    }
};

} // namespace

TEST_F(History, UndoAndRedoReplayACommittedSetInOppositeOrders)
{
    zg.run(command("A"));
    zg.run(command("B"));
    EXPECT_EQ(log, (Log{"redo A", "redo B"}));
    zg.commit(boost::uuids::string_generator()("00000000-0000-0000-0000-000000000001"));
    EXPECT_EQ(zg.historySize(), 1u);

    // Drops the entries of the first run, so the next comparison sees what undo alone called.
    log.clear();
    zg.undo();
    EXPECT_EQ(log, (Log{"undo B", "undo A"}));
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.futureSize(), 1u);

    log.clear();
    zg.redo();
    EXPECT_EQ(log, (Log{"redo A", "redo B"}));
    EXPECT_EQ(zg.historySize(), 1u);
    EXPECT_EQ(zg.futureSize(), 0u);
}

// A is undone first so that there is a future to lose: the empty commit has to return before it
// clears the future, or A could no longer be redone.
TEST_F(History, CommitWithNothingRunChangesNothing)
{
    zg.run(command("A"));
    zg.commit();
    zg.undo();
    log.clear();

    zg.commit();
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.futureSize(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(History, UndoAndRedoWaitWhileTheOpenSetHoldsCommands)
{
    zg.run(command("A"));
    zg.commit();
    zg.run(command("B"));
    zg.commit();
    zg.undo();
    // Now A is in the history, B in the future and C open. Both undo and redo have a set to move,
    // so only the open command can be what holds them back.
    zg.run(command("C"));
    log.clear();

    zg.undo();
    zg.redo();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(zg.historySize(), 1u);
    EXPECT_EQ(zg.futureSize(), 1u);
}

TEST_F(History, ANewCommitMakesTheFutureUnreachable)
{
    for (const char* name : {"A", "B"}) {
        zg.run(command(name));
        zg.commit();
    }
    // Two undos put B and then A at the front of the future, leaving A as the next redo. The
    // commit of C below must drop both.
    zg.undo();
    zg.undo();
    EXPECT_EQ(zg.futureSize(), 2u);

    zg.run(command("C"));
    zg.commit();
    log.clear();
    zg.redo();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(zg.futureSize(), 0u);
    EXPECT_EQ(zg.historySize(), 1u);
}

TEST_F(History, RollbackRevertsOnlyTheOpenSet)
{
    zg.run(command("A"));
    zg.commit();
    zg.run(command("B"));
    zg.run(command("C"));
    log.clear();

    zg.rollback();
    EXPECT_EQ(log, (Log{"undo C", "undo B"}));
    EXPECT_EQ(zg.historySize(), 1u);

    log.clear();
    zg.undo(); // the open set is empty again
    EXPECT_EQ(log, (Log{"undo A"}));
}

// Clear is called with a set in each place: A in the history, B in the future and C open. An undo
// or redo of any of them would show in the log.
TEST_F(History, ClearForgetsWithoutReverting)
{
    zg.run(command("A"));
    zg.commit();
    zg.run(command("B"));
    zg.commit();
    zg.undo();
    zg.run(command("C"));
    log.clear();

    zg.clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.futureSize(), 0u);
    zg.rollback(); // the open set is new: nothing to revert
    EXPECT_TRUE(log.empty());
}

TEST_F(History, ThrowingCommandsPropagate)
{
    // A failed run leaves the command out of the open set.
    EXPECT_THROW(zg.run(command("X", Recorded::OnRedo)), std::runtime_error);
    // The open set is still empty after the failed run, so this commit adds nothing.
    zg.commit();
    EXPECT_EQ(zg.historySize(), 0u);

    // A failed rollback keeps the open set's commands.
    zg.run(command("A"));
    // Rollback reverts the newest first, so B throws before A is reached and before the open set
    // is cleared. The commit below therefore still finds both commands.
    zg.run(command("B", Recorded::OnUndo));
    EXPECT_THROW(zg.rollback(), std::runtime_error);
    zg.commit();
    EXPECT_EQ(zg.historySize(), 1u);

    // A set whose undo fails is lost from both queues.
    EXPECT_THROW(zg.undo(), std::runtime_error);
    // Undo takes the set off the history before reverting it, and the throw skips the step that
    // puts it into the future.
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.futureSize(), 0u);
}

TEST_F(History, CopiesShareTheOpenSet)
{
    zg.run(command("A"));
    VuriDuzad copy(zg);
    log.clear();
    copy.rollback();
    EXPECT_EQ(log, (Log{"undo A"}));
    zg.commit(); // the shared open set was emptied through the copy
    EXPECT_EQ(zg.historySize(), 0u);
}

// Each set keeps the label it was committed with; undo and redo name the sets they would replay.
TEST_F(History, ASetKeepsItsLabelAndIdOnBothSides)
{
    const auto id = boost::uuids::string_generator()("00000000-0000-0000-0000-000000000007");
    EXPECT_EQ(zg.nextUndo(), nullptr);
    zg.run(command("A"));
    zg.commit(id, "mute Front Fill");
    zg.run(command("B"));
    zg.commit();
    EXPECT_EQ(zg.nextUndo()->label(), "");
    zg.undo();
    // An assertion that ends the test here, because the lines below dereference the pointer.
    ASSERT_NE(zg.nextUndo(), nullptr);
    EXPECT_EQ(zg.nextUndo()->label(), "mute Front Fill");
    EXPECT_EQ(zg.nextUndo()->id(), id);
    zg.undo();
    EXPECT_EQ(zg.nextUndo(), nullptr);
    EXPECT_EQ(zg.nextRedo()->label(), "mute Front Fill");
    EXPECT_EQ(zg.nextRedo()->id(), id);
}

// At capacity a commit lets the oldest set go, undone sets counting too; a set that goes is
// released with its commands.
TEST_F(History, TheCapacityKeepsTheNewestSetsAndReleasesTheOthers)
{
    struct Case {
        int commits;
        int undone; // just before the last commit, which then drops them
        std::uint64_t history;
    };
    // The cases are below capacity, exactly at it, beyond it, and beyond it with undone sets. In
    // the last, the first four commits leave 1, 2 and 3; undoing two leaves 1, and committing 4
    // drops the undone 2 and 3, so 1 and 4 remain.
    const Case cases[] = {{2, 0, 2}, {3, 0, 3}, {5, 0, 3}, {5, 2, 2}};
    for (const Case& c : cases) {
        VuriDuzad store;
        store.setCapacity(3);
        // Weak pointers, so that the test does not itself keep the commands alive; the strong one
        // in the loop ends with each pass.
        std::vector<std::weak_ptr<VuriDuzadCommand>> made;
        for (int n = 0; n < c.commits; ++n) {
            auto one = command(std::to_string(n));
            made.push_back(one);
            store.run(one);
            store.commit();
            if (n == c.commits - 2)
                for (int u = 0; u < c.undone; ++u)
                    store.undo();
        }
        EXPECT_EQ(store.historySize(), c.history) << c.commits << " commits";
        EXPECT_EQ(store.futureSize(), 0u);
        std::size_t alive = 0;
        for (const auto& weak : made)
            alive += weak.expired() ? 0 : 1;
        EXPECT_EQ(alive, c.history) << "every set let go is released";
        EXPECT_FALSE(made.back().expired()) << "the newest stays";
    }
}

// Undoing D leaves A, B and C in the history and D in the future. Capacity 2 lets A and B go;
// capacity 1 then takes C, as the history is emptied before the future is touched.
TEST_F(History, ALowerCapacityDropsTheOldestAtOnceAndUndoneOnesLast)
{
    for (const char* name : {"A", "B", "C", "D"}) {
        zg.run(command(name));
        zg.commit(quibel::server::random_uuid(), name);
    }
    zg.undo();
    zg.setCapacity(2);
    EXPECT_EQ(zg.historySize(), 1u);
    EXPECT_EQ(zg.futureSize(), 1u);
    EXPECT_EQ(zg.nextUndo()->label(), "C");
    EXPECT_EQ(zg.nextRedo()->label(), "D");
    zg.setCapacity(0); // taken as 1
    EXPECT_EQ(zg.capacity(), 1u);
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.nextRedo()->label(), "D");
}

// Where undo ends is named by the newest set let go: nil before any went and after clear.
TEST_F(History, TheFloorIsTheNewestSetLetGo)
{
    EXPECT_TRUE(zg.floor().is_nil());
    zg.setCapacity(2);
    std::vector<boost::uuids::uuid> ids;
    for (const char* name : {"A", "B", "C", "D"}) {
        ids.push_back(quibel::server::random_uuid());
        zg.run(command(name));
        zg.commit(ids.back(), name);
        // With capacity 2 nothing goes for A and B. Committing C lets A go, so with three ids the
        // floor is ids[0]; committing D lets B go, giving ids[1].
        EXPECT_EQ(zg.floor(), ids.size() > 2 ? ids[ids.size() - 3] : boost::uuids::uuid()) << name;
    }
    zg.undo();
    zg.undo();
    EXPECT_EQ(zg.historySize(), 0u);
    EXPECT_EQ(zg.floor(), ids[1]) << "undo does not move it";
    // The history is empty and the future holds C and D, so D is dropped from the back, which does
    // not set the floor.
    zg.setCapacity(1);
    EXPECT_EQ(zg.floor(), ids[1]) << "a redo dropped from the far end leaves it";
    zg.clear();
    EXPECT_TRUE(zg.floor().is_nil());
}

TEST_F(History, ClearReleasesEverySet)
{
    std::weak_ptr<VuriDuzadCommand> kept, undone, open;
    {
        // These strong pointers end with the block, so afterwards the store alone keeps the
        // commands alive: A in the history, B in the future and C in the open set.
        auto a = command("A"), b = command("B"), c = command("C");
        kept = a;
        undone = b;
        open = c;
        zg.run(a);
        zg.commit();
        zg.run(b);
        zg.commit();
        zg.undo();
        zg.run(c);
    }
    zg.clear();
    EXPECT_TRUE(kept.expired());
    EXPECT_TRUE(undone.expired());
    EXPECT_TRUE(open.expired());
}
