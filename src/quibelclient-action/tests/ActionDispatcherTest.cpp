/*
 * Checks how a dispatcher hands actions to its handlers: the order, the match by type, and what
 * happens with exceptions, repeated registrations and null. Each dispatch calls the action's
 * accept, which casts the handler to the interface for that action and calls handle if the cast
 * succeeds. The handlers append to a journal vector that the test owns, so comparing or counting
 * its entries shows who was called and when.
 */
#include <quibelclient-action/ActionDispatcher.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quibel::client;

namespace {

struct PingAction : Action {
    QString name() const override { return QStringLiteral("test.Ping"); }
    void accept(ActionHandlerBase* handler) const override
    {
        // ActionHandlerBase is a virtual base, so only dynamic_cast can go down from it. A handler
        // without this interface gives null and is passed over silently.
        if (auto* h = dynamic_cast<ActionHandler<PingAction>*>(handler))
            h->handle(*this);
    }
};

struct PongAction : Action {
    QString name() const override { return QStringLiteral("test.Pong"); }
    void accept(ActionHandlerBase* handler) const override
    {
        if (auto* h = dynamic_cast<ActionHandler<PongAction>*>(handler))
            h->handle(*this);
    }
};

// Records into a shared journal and runs an optional hook inside handle.
struct Recorder : ActionHandler<PingAction>, ActionHandler<PongAction> {
    // Keeps a reference, so the journal must outlive the recorder; the tests declare it first.
    Recorder(std::string tag, std::vector<std::string>& journal)
        : tag(std::move(tag)), journal(journal) {}
    void handle(const PingAction& a) override { record(a); }
    void handle(const PongAction& a) override { record(a); }
    void record(const Action& a)
    {
        // Written before the hook runs, so a handler whose hook throws still leaves its entry.
        journal.push_back(tag + ":" + a.name().toStdString());
        if (hook)
            hook();
    }
    std::string tag;
    std::vector<std::string>& journal;
    std::function<void()> hook;
};

// Lacks the PongAction interface, so the cast in PongAction::accept yields null for it.
struct PingOnly : ActionHandler<PingAction> {
    explicit PingOnly(std::vector<std::string>& journal) : journal(journal) {}
    void handle(const PingAction&) override { journal.push_back("pingonly"); }
    std::vector<std::string>& journal;
};

} // namespace

TEST(ActionDispatcher, OffersActionsInRegistrationOrderAndOnlyToMatchingHandlers)
{
    std::vector<std::string> journal;
    Recorder h1("h1", journal), h2("h2", journal);
    PingOnly p(journal);
    ActionDispatcher dispatcher;
    // Converts without ambiguity because both interfaces of Recorder share one virtual
    // ActionHandlerBase.
    dispatcher.registerHandler(&h1);
    dispatcher.registerHandler(&p);
    dispatcher.registerHandler(&h2);

    dispatcher.dispatch(PingAction());
    dispatcher.dispatch(PongAction());
    EXPECT_EQ(journal, (std::vector<std::string>{"h1:test.Ping", "pingonly", "h2:test.Ping",
                                                  "h1:test.Pong", "h2:test.Pong"}));
}

TEST(ActionDispatcher, GoesOnAfterAThrowingHandler)
{
    // The int is no std::exception, so a dispatcher catching only that type would fail the second
    // round.
    const std::vector<std::function<void()>> throwers = {
        [] { throw std::runtime_error("boom"); },
        [] { throw 42; },
    };
    for (const auto& thrower : throwers) {
        std::vector<std::string> journal;
        Recorder h1("h1", journal), h2("h2", journal);
        h1.hook = thrower;
        ActionDispatcher dispatcher;
        dispatcher.registerHandler(&h1);
        dispatcher.registerHandler(&h2);
        EXPECT_NO_THROW(dispatcher.dispatch(PingAction()));
        EXPECT_EQ(journal, (std::vector<std::string>{"h1:test.Ping", "h2:test.Ping"}));
    }
}

TEST(ActionDispatcher, SelfDeregistrationTakesEffectOnTheNextDispatch)
{
    std::vector<std::string> journal;
    ActionDispatcher dispatcher;
    Recorder h1("h1", journal), h2("h2", journal);
    // Runs while dispatch walks its copy of the list: h2 still gets the first action, and h1
    // misses only the second.
    h1.hook = [&] { dispatcher.deregisterHandler(&h1); };
    dispatcher.registerHandler(&h1);
    dispatcher.registerHandler(&h2);

    dispatcher.dispatch(PingAction());
    dispatcher.dispatch(PingAction());
    EXPECT_EQ(journal, (std::vector<std::string>{"h1:test.Ping", "h2:test.Ping", "h2:test.Ping"}));
}

TEST(ActionDispatcher, DoubleRegistrationDeliversTwiceUntilOneIsRemoved)
{
    std::vector<std::string> journal;
    Recorder h("h", journal);
    ActionDispatcher dispatcher;
    dispatcher.dispatch(PingAction()); // nobody registered: nothing happens
    dispatcher.registerHandler(&h);
    dispatcher.registerHandler(&h);
    dispatcher.dispatch(PingAction());
    EXPECT_EQ(journal.size(), 2u);
    // Takes out one of the two registrations, so the next dispatch adds one entry: 2 + 1 = 3.
    dispatcher.deregisterHandler(&h);
    dispatcher.dispatch(PingAction());
    EXPECT_EQ(journal.size(), 3u);
}

TEST(ActionDispatcher, NullHandlerIsRefused)
{
    ActionDispatcher dispatcher;
    EXPECT_THROW(dispatcher.registerHandler(nullptr), std::bad_alloc);
    EXPECT_THROW(dispatcher.deregisterHandler(nullptr), std::bad_alloc);
}

TEST(ActionDispatcherFactory, CreatesDispatchersWithAndWithoutParent)
{
    ActionDispatcherFactory factory;
    QObject parent;
    // Deleted by its QObject parent at the end of the test.
    ActionDispatcher* owned = factory.create(&parent);
    EXPECT_EQ(owned->parent(), &parent);
    QSharedPointer<ActionDispatcher> shared = factory.create();
    ASSERT_TRUE(shared);
    // A parent would be a second owner beside the shared pointer and could delete the object
    // twice.
    EXPECT_EQ(shared->parent(), nullptr);
}
