/*
 * Checks how EntityContext passes hooks on to its services and how ServiceResolver orders and
 * finds them. Recording services write their label and the hook's name to one log shared through
 * the fixture, and the tests compare that log, or the list of labels, with the expected sequence.
 * A service is built on the fixture's current context, so a test that replaces the context has to
 * add its services afterwards.
 */
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>

#include <quibelserver-common/HostInterface.h>

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using quibel::server::EntityContext;
using quibel::server::FileContainer;
using quibel::server::Service;
using quibel::server::ServiceResolver;

namespace {

using Log = std::vector<std::string>;

// Records every hook it receives; can be told to fail one of them.
class Recording : public Service {
public:
    Recording(EntityContext& context, Log* log, std::string label)
        : Service(context.db(), context.zg(), loopOf(context), context.services().get())
        , label(std::move(label))
        , log_(log)
    {
    }

    std::string label;
    bool loadResult = true;
    // Matched as a prefix: "load" also fails "load with container" and "loaded". Empty fails
    // nothing.
    std::string throwIn; // hook name
    // Throws an int instead of a std::exception, so a handler for std::exception alone would miss
    // it.
    bool throwForeign = false;
    std::function<void()> onInitialize;

    void initialize() override
    {
        note("initialize");
        // Runs after the hook is noted, so the log shows this service before anything the callback
        // causes.
        if (onInitialize)
            onInitialize();
    }
    bool load(const std::shared_ptr<FileContainer>& container) override
    {
        note(container ? "load with container" : "load");
        // Reached when note did not throw; a failing load gives no result at all.
        return loadResult;
    }
    void loaded() override { note("loaded"); }
    void resolveReferences() override { note("resolveReferences"); }
    void save(const std::shared_ptr<FileContainer>& container) override
    {
        note(container ? "save with container" : "save");
    }
    void unload() override { note("unload"); }
    void uninitialize() override { note("uninitialize"); }

private:
    static quibel::server::QueuedAccessor<EntityContext>* loopOf(EntityContext& context) { return &context; }

    void note(const std::string& hook)
    {
        // Logged before the throw, so a failing hook still leaves its entry and the tests can see
        // that it was called.
        log_->push_back(label + " " + hook);
        // The empty check comes first because an empty prefix matches every hook.
        if (!throwIn.empty() && hook.rfind(throwIn, 0) == 0) {
            if (throwForeign)
                throw 7;
            throw std::runtime_error(label + " broke");
        }
    }
    Log* log_;
};

} // namespace

// Classes whose names, not namespaces, decide the resolver's order.
#define RECORDING_SERVICE(ns, Name)                                                                \
    namespace ns {                                                                                 \
    class Name : public Recording {                                                                \
    public:                                                                                        \
        using Recording::Recording;                                                                \
    };                                                                                             \
    }

// The namespaces sort against the class names on purpose: by full name
// aa_note::NotificationService would come before zz_app::ApplicationStateService, by class name it
// comes after. The two Same classes differ in namespace alone and so test the tie.
RECORDING_SERVICE(zz_app, ApplicationStateService)
RECORDING_SERVICE(aa_note, NotificationService)
RECORDING_SERVICE(mm_sub, SubscriptionService)
RECORDING_SERVICE(kk, alpha)
RECORDING_SERVICE(kk, Zeta)
RECORDING_SERVICE(kk, Meter)
RECORDING_SERVICE(kk, MeterService)
RECORDING_SERVICE(tie_x, Same)
RECORDING_SERVICE(tie_y, Same)
RECORDING_SERVICE(kk::deeper, Holder)

namespace {

struct Context : ::testing::Test {
    std::shared_ptr<EntityContext> context = std::make_shared<EntityContext>();
    Log log;

    // T is both the class built and the type it is registered under. Adding the same T again
    // replaces the earlier service.
    template <typename T>
    std::shared_ptr<T> add(const std::string& label)
    {
        auto service = std::make_shared<T>(*context, &log, label);
        context->services()->add<T>(service);
        return service;
    }

    Log labels() const
    {
        Log result;
        for (const auto& service : context->services()->all()) {
            // A service that is not a Recording has no label and gets a fixed text; the ordering
            // test registers a SerializeService this way.
            if (auto recording = std::dynamic_pointer_cast<Recording>(service))
                result.push_back(recording->label);
            else
                result.push_back("real SerializeService");
        }
        return result;
    }
};

} // namespace

TEST_F(Context, ServicesAreListedByClassNameWhateverTheRegistrationOrder)
{
    using Register = std::function<void(Context&)>;
    // The number gives next_permutation something to compare, as std::function has no order. The
    // list starts sorted, 0 to 3, so the loop below goes through all 24 orders before it wraps and
    // ends.
    std::vector<std::pair<int, Register>> registrations = {
        {0, [](Context& c) { c.add<zz_app::ApplicationStateService>("ApplicationStateService"); }},
        {1, [](Context& c) { c.add<aa_note::NotificationService>("NotificationService"); }},
        {2,
         [](Context& c) {
             auto ctx = c.context;
             ctx->services()->add<quibel::server::SerializeService>(std::make_shared<quibel::server::SerializeService>(
                 ctx->db(), ctx->zg(), static_cast<quibel::server::QueuedAccessor<EntityContext>*>(ctx.get()),
                 ctx->services().get()));
         }},
        {3, [](Context& c) { c.add<mm_sub::SubscriptionService>("SubscriptionService"); }},
    };
    const Log expected = {"ApplicationStateService", "NotificationService", "real SerializeService",
                          "SubscriptionService"};
    do {
        // Without a new context the services of the previous round would still be registered, and
        // the order of registration would no longer be tested.
        context = std::make_shared<EntityContext>();
        std::string order;
        for (auto& r : registrations) {
            r.second(*this);
            order += std::to_string(r.first);
        }
        EXPECT_EQ(labels(), expected) << "registered in order " << order;
    } while (std::next_permutation(registrations.begin(), registrations.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST_F(Context, NameOrderIsByteWiseAndTiesFallBackToTheFullName)
{
    add<kk::alpha>("alpha");
    add<tie_y::Same>("tie_y::Same");
    add<kk::Zeta>("Zeta");
    add<kk::MeterService>("MeterService");
    add<kk::deeper::Holder>("Holder");
    add<tie_x::Same>("tie_x::Same");
    add<kk::Meter>("Meter");
    // Capitals sort before small letters, so Zeta precedes alpha. Meter is a prefix of
    // MeterService and goes first. The equal short names are decided by tie_x against tie_y.
    EXPECT_EQ(labels(), (Log{"Holder", "Meter", "MeterService", "tie_x::Same", "tie_y::Same", "Zeta", "alpha"}));
}

TEST_F(Context, ResolverHoldsOneServicePerType)
{
    auto resolver = context->services();
    add<kk::Meter>("first");
    auto second = add<kk::Meter>("second");
    EXPECT_EQ(labels(), (Log{"second"}));
    EXPECT_EQ(resolver->get<kk::Meter>(), second);
    EXPECT_TRUE(resolver->has(typeid(kk::Meter)));
    EXPECT_FALSE(resolver->get<kk::Zeta>());
    // The lookup goes by the exact registered type: a kk::Meter is not found as its base
    // Recording.
    EXPECT_FALSE(resolver->get<Recording>()) << "looked up under the registered type only";

    // The object is a kk::Zeta but its key is Recording, so removing kk::Zeta takes nothing away
    // and two services remain.
    resolver->add<Recording>(std::make_shared<kk::Zeta>(*context, &log, "zeta as recording"));
    EXPECT_TRUE(resolver->get<Recording>());
    resolver->remove<kk::Zeta>(); // never added under this type
    EXPECT_EQ(resolver->all().size(), 2u);

    resolver->remove<kk::Meter>();
    EXPECT_FALSE(resolver->get<kk::Meter>());
    EXPECT_FALSE(resolver->has(typeid(kk::Meter)));

    ServiceResolver copy(*resolver);
    // The copied resolver points to the same service objects; they are not cloned.
    EXPECT_EQ(copy.get<Recording>(), resolver->get<Recording>());
}

TEST_F(Context, HooksReachEveryServiceInOrderAndLoadCombinesTheirResults)
{
    EXPECT_TRUE(context->load(nullptr)) << "no service: nothing failed";

    add<kk::Meter>("A");
    // Added as A, C, B but called as A, B, C, because MeterService sorts before Zeta. B's false
    // makes the whole load false, yet C is still called: the pass does not stop at the first
    // failure.
    add<kk::Zeta>("C")->loadResult = true;
    add<kk::MeterService>("B")->loadResult = false;
    const auto container = std::make_shared<FileContainer>(std::make_shared<quibel::server::HostInterface>(),
                                                           ::testing::TempDir() + "vesk-hooks", true);
    EXPECT_FALSE(context->load(container));
    EXPECT_EQ(log, (Log{"A load with container", "B load with container", "C load with container"}));

    log.clear();
    context->initialize();
    context->loaded();
    context->resolveReferences();
    context->save(container);
    context->unload();
    context->uninitialize();
    Log expected;
    // Hooks outside, services inside: one hook reaches all three services before the next hook
    // starts.
    for (const char* hook : {"initialize", "loaded", "resolveReferences", "save with container", "unload", "uninitialize"})
        for (const char* s : {"A ", "B ", "C "})
            expected.push_back(std::string(s) + hook);
    EXPECT_EQ(log, expected);
}

TEST_F(Context, AThrowingServiceIsSkippedAndItsLoadCountsAsFailed)
{
    struct Case {
        const char* hook;
        bool foreign;
    };
    for (const Case c : {Case{"load", false}, Case{"load", true}, Case{"save", false}, Case{"initialize", true}}) {
        context = std::make_shared<EntityContext>();
        log.clear();
        add<kk::Meter>("A")->throwIn = c.hook;
        context->services()->get<kk::Meter>()->throwForeign = c.foreign;
        add<kk::Zeta>("B");
        const bool loaded = context->load(nullptr);
        // Just the two "load" cases may fail the load; in the others A throws later, in a hook
        // whose failure is not reported here.
        EXPECT_EQ(loaded, std::string(c.hook) != "load") << c.hook;
        context->save(nullptr);
        context->initialize();
        // The same log in all four cases: A notes its hook before throwing, and B is reached after
        // it.
        EXPECT_EQ(log, (Log{"A load", "B load", "A save", "B save", "A initialize", "B initialize"})) << c.hook;
    }
}

TEST_F(Context, AServiceAddedDuringAPassWaitsForTheNextOne)
{
    // Zeta sorts after Meter, so a pass over the live list would reach the new service at once.
    // Its absence from the first log shows that the pass works on the list taken at its start.
    add<kk::Meter>("A")->onInitialize = [this] { add<kk::Zeta>("late"); };
    context->initialize();
    EXPECT_EQ(log, (Log{"A initialize"}));
    log.clear();
    context->unload();
    EXPECT_EQ(log, (Log{"A unload", "late unload"}));
}

TEST_F(Context, ClearEmptiesDatabaseAndHistoryButKeepsServices)
{
    struct Thing : quibel::server::Entity {
        using Entity::Entity;
        const char* className() const override { return "Thing"; }
    };
    struct Step : quibel::server::VuriDuzadCommand {
        void undo() override {}
        void redo() override {}
    };
    add<kk::Meter>("A");
    context->db()->add(std::make_shared<Thing>(boost::uuids::string_generator()("00000000-0000-0000-0000-000000000001")));
    context->zg()->run(std::make_shared<Step>());
    context->zg()->commit();

    context->clear();
    // Database and history each held something before the clear, so the zeros are its doing.
    EXPECT_EQ(context->db()->size(), 0u);
    EXPECT_EQ(context->zg()->historySize(), 0u);
    EXPECT_EQ(labels(), (Log{"A"}));
}

TEST_F(Context, ACopiedServiceSharesTheContextsParts)
{
    auto service = add<kk::Meter>("A");
    // Copied directly and not registered: the copy refers to the same database, history, loop and
    // resolver, which the comparisons check by identity.
    const kk::Meter copy(*service);
    EXPECT_EQ(copy.db(), context->db());
    EXPECT_EQ(copy.zg(), context->zg());
    EXPECT_EQ(copy.loop(), static_cast<quibel::server::QueuedAccessor<EntityContext>*>(context.get()));
    EXPECT_EQ(copy.services(), context->services().get());
}
