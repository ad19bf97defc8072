/*
 * Checks how an EntityContext queues jobs and runs them on its worker thread: their order,
 * replacement under a repeated key, failing jobs, blocking work() calls, and starting and
 * stopping. Jobs leave a trace, mostly names in a vector, which a test compares once work() or
 * stop() has made sure they ended. Where a job must be caught in the middle of running, it raises
 * one signal and waits on another, so the test thread decides what is posted or stopped meanwhile.
 */
#include <quibelserver-model/EntityContext.h>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using quibel::server::EntityContext;
using namespace std::chrono_literals;

namespace {

using Order = std::vector<std::string>;

boost::uuids::uuid uuidOf(const char* text)
{
    return boost::uuids::string_generator()(text);
}

const auto keyK = uuidOf("00000000-0000-0000-0000-0000000000cc");
const auto keyL = uuidOf("00000000-0000-0000-0000-0000000000dd");
const auto group = uuidOf("0000000f-0000-0000-0000-000000000000");
const auto nilGroup = boost::uuids::uuid{};

// A one-shot signal between the test and a job, with a time-out so no test hangs.
struct Signal {
    // Must stay declared above the future, whose initializer takes its state from this promise. It
    // can be fulfilled once; a second raise() would throw std::future_error.
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    void raise() { promise.set_value(); }
    bool wait() const { return future.wait_for(20s) == std::future_status::ready; }
};

// Polls for states that no signal announces, such as workCount() changing through another thread.
// The predicate is tested before the deadline, so it runs at least once.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Started and stopped with each test; jobs record into `order`, read after a work() barrier.
struct Worker : ::testing::Test {
    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();
    Order order;

    // The job holds a copy of the name but a bare pointer to the fixture, so it must not run after
    // the fixture is gone.
    EntityContext::Job record(const std::string& name)
    {
        return [this, name](EntityContext&) { order.push_back(name); };
    }
    // An empty job queues behind those already posted, and work() returns when it has ended. By
    // then the earlier jobs have ended too, so the test thread can read `order` without a lock.
    void barrier()
    {
        context->work([](EntityContext&) {});
    }
    // Runs before the members are destroyed, so no job is still writing to `order` when it goes
    // away.
    ~Worker() override { context->stop(); }
};

} // namespace

TEST_F(Worker, PendingJobsRunInTheOrderTheirKeysWereFirstPosted)
{
    struct Post {
        boost::uuids::uuid job; // nil: post without a key
        boost::uuids::uuid group;
        std::string name;
    };
    // `pending` is the workCount() expected before start. Posting K1, B and K2, with K1 and K2
    // under one key, leaves 2: K2 takes over K1's place ahead of B. A key is the pair of job id
    // and group, so changing either one makes a separate job.
    struct Case {
        const char* what;
        std::vector<Post> posts;
        std::uint64_t pending;
        Order expected;
    };
    const boost::uuids::uuid none{};
    const std::vector<Case> cases = {
        {"distinct keys", {{none, none, "A"}, {keyK, nilGroup, "B"}, {none, none, "C"}}, 3, {"A", "B", "C"}},
        {"a key posted twice runs its second job at the first one's place",
         {{keyK, group, "K1"}, {none, none, "B"}, {keyK, group, "K2"}}, 2, {"K2", "B"}},
        {"same group, other job ids", {{keyK, group, "K"}, {keyL, group, "L"}}, 2, {"K", "L"}},
        {"same job id, other groups", {{keyK, group, "K1"}, {keyK, nilGroup, "K2"}}, 2, {"K1", "K2"}},
        {"posts without a key never replace", {{none, none, "A"}, {none, none, "A"}}, 2, {"A", "A"}},
    };
    for (const auto& c : cases) {
        auto ctx = std::make_shared<EntityContext>();
        Order ran;
        for (const auto& p : c.posts) {
            auto job = [&ran, name = p.name](EntityContext&) { ran.push_back(name); };
            if (p.job.is_nil())
                ctx->post(job);
            else
                ctx->post(p.job, p.group, job);
        }
        EXPECT_EQ(ctx->workCount(), c.pending) << c.what;
        EXPECT_TRUE(ran.empty()) << c.what << ": nothing runs before start";
        ctx->start();
        // Waits for the posted jobs; without it, stop() could drop those that had not begun.
        ctx->work([](EntityContext&) {});
        ctx->stop();
        EXPECT_EQ(ran, c.expected) << c.what;
    }
}

// The worker may take a job as soon as it is posted, so the order has to hold whether jobs pile up
// or run one by one. The key is used once here, so nothing is replaced.
TEST_F(Worker, JobsPostedToARunningWorkerRunInOrder)
{
    context->start();
    context->post(record("A"));
    context->post(keyK, group, record("B"));
    context->post(record("C"));
    barrier();
    EXPECT_EQ(order, (Order{"A", "B", "C"}));
}

TEST_F(Worker, AKeyPostedWhileItsJobRunsQueuesANewJobBehindTheOthers)
{
    context->start();
    Signal running, release;
    // Holds the worker inside the keyed job until the test has posted the rest. Both signals are
    // captured by reference, so the job has to end before the test body does.
    context->post(keyK, group, [&](EntityContext&) {
        order.push_back("K1");
        running.raise();
        release.wait();
    });
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(context->workCount(), 0u) << "the running job is not pending";

    context->post(record("B"));
    // The key is free again because its first job has left the queue, so K2 lines up behind B. K3
    // then replaces K2 in that place, which makes two pending jobs, not three.
    context->post(keyK, group, record("K2"));
    context->post(keyK, group, record("K3"));
    EXPECT_EQ(context->workCount(), 2u);
    release.raise();
    barrier();
    EXPECT_EQ(order, (Order{"K1", "B", "K3"}));
}

TEST_F(Worker, FailingJobsAreSkippedAndTheNextRuns)
{
    context->start();
    context->post([](EntityContext&) { throw std::runtime_error("job failed"); });
    context->post(record("after a standard exception"));
    context->post(EntityContext::Job());
    context->post(record("after an empty job"));
    // An int is not a std::exception, so a handler for that type alone would let it escape from
    // the worker thread and end the process.
    context->post([](EntityContext&) { throw 42; });
    context->post(record("after a foreign exception"));
    barrier();
    EXPECT_EQ(order, (Order{"after a standard exception", "after an empty job", "after a foreign exception"}));
}

TEST_F(Worker, WorkReturnsOnceItsJobHasEnded)
{
    context->start();
    std::thread::id ranOn;
    context->work([&](EntityContext& ctx) {
        EXPECT_EQ(&ctx, context.get());
        ranOn = std::this_thread::get_id();
        order.push_back("outer");
        // Already on the worker thread, so the nested job has to run in place: queued, it would
        // wait for the outer job, which is itself waiting for it.
        ctx.work([&](EntityContext&) { order.push_back("nested, at once"); });
        order.push_back("outer end");
    });
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(order, (Order{"outer", "nested, at once", "outer end"}));

    context->work([](EntityContext&) { throw std::runtime_error("fails"); }); // must return
    // The caller must be released even when there is nothing to call, just as after a job that
    // throws.
    context->work(EntityContext::Job());
    context->work(record("still working"));
    EXPECT_EQ(order.back(), "still working");
}

TEST_F(Worker, WorkOutsideTheWorkersLifeRunsNothingAndReturns)
{
    // With no worker to run the job, waiting for it would block for good, so work() gives up and
    // drops it. A later start() does not bring it back.
    context->work(record("before start"));
    context->start();
    context->stop();
    context->work(record("after stop"));
    EXPECT_TRUE(order.empty());
}

TEST_F(Worker, StopLetsTheRunningJobEndAndDropsThePendingOnes)
{
    context->start();
    Signal running, release;
    context->post([&](EntityContext&) {
        running.raise();
        release.wait();
        order.push_back("long job ended");
    });
    ASSERT_TRUE(running.wait());
    context->post(record("pending B"));
    context->post(keyK, group, record("pending C"));
    // Needs its own thread, since work() blocks its caller until the job has ended or been
    // dropped. Its job is the third pending one, after B and C.
    auto waiter = std::async(std::launch::async, [&] { context->work(record("pending work")); });
    ASSERT_TRUE(eventually([&] { return context->workCount() == 3; }));

    auto stopping = std::async(std::launch::async, [&] { context->stop(); });
    // The long job is still held by `release`, so the count can reach 0 only if stop() empties the
    // queue before it waits for the worker.
    ASSERT_TRUE(eventually([&] { return context->workCount() == 0; })) << "stop drops the pending jobs";
    EXPECT_EQ(waiter.wait_for(20s), std::future_status::ready) << "a dropped work() releases its caller";
    EXPECT_EQ(stopping.wait_for(10ms), std::future_status::timeout) << "stop waits for the running job";

    release.raise();
    ASSERT_EQ(stopping.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(order, (Order{"long job ended"}));

    // Stopped and closed: posts are kept but never run.
    const auto id = context->post(record("after stop"));
    EXPECT_FALSE(id.is_nil());
    EXPECT_EQ(context->workCount(), 1u);
    context->processAllTasks();
    EXPECT_EQ(order, (Order{"long job ended"}));
}

TEST_F(Worker, StartAndStopAreIdempotent)
{
    context->stop(); // before any start
    context->start();
    context->start();
    std::set<std::thread::id> threads;
    // Three jobs that report one thread id show that the second start() added no second worker.
    // The set needs no lock because work() blocks until each insert is done.
    for (int i = 0; i < 3; ++i)
        context->work([&](EntityContext&) { threads.insert(std::this_thread::get_id()); });
    EXPECT_EQ(threads.size(), 1u);
    context->stop();
    context->stop();
}

TEST_F(Worker, AWorkerStartedAgainRunsJobs)
{
    context->start();
    context->stop();
    // Kept in the queue, unlike a work() call made while stopped, and run first once round 0
    // starts the worker again.
    context->post(record("posted while stopped"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        context->start();
        Signal ran;
        context->post([&](EntityContext&) { ran.raise(); });
        EXPECT_TRUE(ran.wait()) << "a posted job runs";
        context->work(record("work " + std::to_string(round)));
        context->stop();
    }
    EXPECT_EQ(order, (Order{"posted while stopped", "work 0", "work 1", "work 2"}));
}

TEST_F(Worker, PostWithoutAKeyDrawsFreshVersionFourIds)
{
    std::set<boost::uuids::uuid> ids;
    for (int i = 0; i < 200; ++i) {
        const auto id = context->post(record("x"));
        // The high half of byte 6 holds the version and the top two bits of byte 8 the variant,
        // binary 10. For example, 0x4a >> 4 is 4 and 0xb3 >> 6 is 2.
        EXPECT_EQ(id.data[6] >> 4, 4);
        EXPECT_EQ(id.data[8] >> 6, 2);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(context->workCount(), 200u);
}

// The worker is never started here, so the test thread itself drains the queue.
TEST_F(Worker, ProcessAllTasksRunsPendingJobsOnTheCallingThread)
{
    std::vector<std::thread::id> threads;
    context->post([&](EntityContext& ctx) {
        order.push_back("A");
        threads.push_back(std::this_thread::get_id());
        // Posted while the queue is being drained, this job lands behind B and still runs within
        // the same processAllTasks() call.
        ctx.post([&](EntityContext&) { order.push_back("posted by A"); });
    });
    context->post([](EntityContext&) { throw std::runtime_error("skipped"); });
    context->post(record("B"));
    context->processAllTasks();
    EXPECT_EQ(order, (Order{"A", "B", "posted by A"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(context->workCount(), 0u);
}

TEST_F(Worker, EveryJobPostedFromManyThreadsRunsExactlyOnce)
{
    constexpr int threads = 8;
    constexpr int perThread = 1000;
    std::vector<int> runs(threads * perThread, 0); // touched by the worker only
    context->start();
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            // Each job owns one slot, so thread 3 with i = 7 counts in slot 3007 and no two jobs
            // share a counter.
            for (int i = 0; i < perThread; ++i)
                context->post([&runs, slot = t * perThread + i](EntityContext&) { ++runs[slot]; });
        });
    }
    for (auto& poster : posters)
        poster.join();
    // Comes after the joins, so all 8000 jobs are queued ahead of the barrier's own.
    barrier();
    // A lost job would leave its slot at 0 and a repeated one at 2, so counting the ones catches
    // both.
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), threads * perThread);
    EXPECT_EQ(context->workCount(), 0u);
}
