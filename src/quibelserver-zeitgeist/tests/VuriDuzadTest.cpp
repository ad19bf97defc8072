#include <quibelserver-zeitgeist/VuriDuzad.h>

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
    zg.commit();
    EXPECT_EQ(zg.historySize(), 0u);

    // A failed rollback keeps the open set's commands.
    zg.run(command("A"));
    zg.run(command("B", Recorded::OnUndo));
    EXPECT_THROW(zg.rollback(), std::runtime_error);
    zg.commit();
    EXPECT_EQ(zg.historySize(), 1u);

    // A set whose undo fails is lost from both queues.
    EXPECT_THROW(zg.undo(), std::runtime_error);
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
