/*
 * Drives the real application through complete runs of its event loop. A recording subclass logs
 * each hook, registers a source and a handler twice and ends the loop with a chosen exit code,
 * while a counting client factory logs the life of each Hux client. The tests cover two runs of
 * one application, a run without a Hux client, a factory that throws, and calls made before the
 * core objects exist.
 */
#include <quibelclient-application/GuiApplication.h>

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTimer>

#include <memory>

using namespace quibel::client;

namespace {

// QApplication keeps a reference to the argument count and uses the argument array for its whole
// life, so both have static storage.
int g_argc = 1;
char g_arg0[] = "gui-application-test";
char* g_argv[] = {g_arg0, nullptr};

class CountingSource : public EventSource {
public:
    int starts = 0;
    int stops = 0;

private:
    void doStart() override { ++starts; }
    void doStop() override { ++stops; }
};

struct Ping : Action {
    QString name() const override { return "Ping"; }
    void accept(ActionHandlerBase* handler) const override
    {
        // An action offered to a handler of another type is silently passed over, because the cast
        // gives null.
        if (auto* h = dynamic_cast<ActionHandler<Ping>*>(handler))
            h->handle(*this);
    }
};

struct PingHandler : ActionHandler<Ping> {
    int calls = 0;
    void handle(const Ping&) override { ++calls; }
};

// Each hook writes down its name, so the order of the stages can be compared as one list. The
// public flags keep what was true inside a hook, for checking after the run.
class RecordingApp : public GuiApplication {
public:
    using GuiApplication::GuiApplication;
    QStringList hooks;
    bool clientAtHuxHook = false;
    bool sourceStartedBeforeReady = false;
    bool proxyCreatedInQml = false;
    QSharedPointer<CountingSource> source = QSharedPointer<CountingSource>::create();
    QSharedPointer<PingHandler> handler = QSharedPointer<PingHandler>::create();
    int exitCode = 7;

protected:
    void doPreInitialized() override
    {
        hooks << "doPreInitialized";
        // Registering the same pointer twice must leave one entry, or the source would start twice
        // in a run.
        registerEventSource(source);
        registerEventSource(source);
    }
    void doEntityContextInitialized() override { hooks << "doEntityContextInitialized"; }
    void doActionDispatcherInitialized() override
    {
        hooks << "doActionDispatcherInitialized";
        // Unlike event sources, a handler registered twice is also passed to the dispatcher twice.
        registerActionHandler(handler);
        registerActionHandler(handler);
    }
    void doHuxClientInitialized() override
    {
        hooks << "doHuxClientInitialized";
        clientAtHuxHook = huxClient() != nullptr;
    }
    void doPreReady() override { hooks << "doPreReady"; }
    void doInitalizePlugins() override
    {
        hooks << "doInitalizePlugins";
        GuiApplication::doInitalizePlugins();
    }
    void doReady() override
    {
        hooks << "doReady";
        // This holds only in the first run: the count goes on to 2 in the second, so the test
        // reads the flag before running again.
        sourceStartedBeforeReady = source->starts == 1;
        // Creating the proxy from QML text proves that the type was registered before this hook;
        // the context property must also point to the current run's entity context.
        QQmlComponent component(qmlEngine());
        component.setData("import QuibelClient.ModelQmlBridge 1.0\nQbEntityProxy {}\n", QUrl());
        std::unique_ptr<QObject> proxy(component.create());
        proxyCreatedInQml = proxy != nullptr
            && qmlContext()->contextProperty("QUIBEL_ENTITYPROVIDER").value<QObject*>() == entityContext();
        const int code = exitCode;
        // A zero timer fires only once the event loop is running. A direct exit call here would
        // come too early and be lost.
        QTimer::singleShot(0, this, [code] { QCoreApplication::exit(code); });
    }
};

// Clients that write down when they start, stop and go, numbered in the order they were made.
class CountingHuxClient : public HuxClient {
public:
    CountingHuxClient(ActionDispatcher* dispatcher, QObject* parent, int number, QStringList& log)
        : HuxClient(dispatcher, parent), m_number(number), m_log(log)
    {
    }
    ~CountingHuxClient() override { m_log << QString("destroyed %1").arg(m_number); }

protected:
    void doStart() override
    {
        m_log << QString("start %1").arg(m_number);
        HuxClient::doStart();
    }
    void doStop() override
    {
        m_log << QString("stop %1").arg(m_number);
        HuxClient::doStop();
    }

private:
    int m_number;
    QStringList& m_log;
};

// The log outlives the application, which owns the factory and the clients.
class CountingHuxClientFactory : public HuxClientFactory {
public:
    explicit CountingHuxClientFactory(QStringList& log) : m_log(log) {}

private:
    HuxClient* doCreate(ActionDispatcher* dispatcher, QObject* parent) const override
    {
        // Counting up before use numbers the first client 1. The counter is mutable because this
        // method is const.
        return new CountingHuxClient(dispatcher, parent, ++m_made, m_log);
    }
    QStringList& m_log;
    mutable int m_made = 0;
};

class ThrowingHuxClientFactory : public HuxClientFactory {
    HuxClient* doCreate(ActionDispatcher*, QObject*) const override { throw std::runtime_error("no client"); }
};

} // namespace

// One application is run twice, since most of what can go wrong between runs is state left over
// from the first.
TEST(GuiApplication, HooksRunInOrderAndExecReturnsTheExitCode)
{
    QStringList clients;
    RecordingApp app(g_argc, g_argv);
    app.setHuxClientFactory(new CountingHuxClientFactory(clients));
    EXPECT_EQ(app.huxClient(), nullptr);
    EXPECT_EQ(app.exec(), 7);
    EXPECT_EQ(app.hooks, (QStringList{"doPreInitialized", "doEntityContextInitialized", "doActionDispatcherInitialized",
                                      "doHuxClientInitialized", "doPreReady", "doInitalizePlugins", "doReady"}));
    EXPECT_TRUE(app.clientAtHuxHook);
    EXPECT_TRUE(app.sourceStartedBeforeReady);
    EXPECT_TRUE(app.proxyCreatedInQml);
    EXPECT_EQ(app.source->starts, 1); // registered twice, one entry
    EXPECT_EQ(app.source->stops, 1);

    // One handler entry, two dispatcher registrations: every action arrives twice.
    app.actionDispatcher()->dispatch(Ping());
    EXPECT_EQ(app.handler->calls, 2);

    // A second run builds new core objects and drops the first run's client from the sources.
    HuxClient* first = app.huxClient();
    // Kept for comparing addresses only; the second run destroys the object behind it.
    EntityContext* firstContext = app.entityContext();
    app.hooks.clear();
    app.exitCode = 3;
    EXPECT_EQ(app.exec(), 3);
    EXPECT_NE(app.huxClient(), nullptr);
    // The addresses are sure to differ, because the new client is created while the old one is
    // still held. The same goes for the entity context below.
    EXPECT_NE(app.huxClient(), first);
    EXPECT_EQ(app.hooks, (QStringList{"doPreInitialized", "doEntityContextInitialized", "doActionDispatcherInitialized",
                                      "doHuxClientInitialized", "doPreReady", "doInitalizePlugins", "doReady"}));
    EXPECT_NE(app.entityContext(), firstContext);
    EXPECT_TRUE(app.proxyCreatedInQml) << "QML sees the second run's entity context";
    EXPECT_EQ(app.source->starts, 2);
    EXPECT_EQ(app.source->stops, 2);
    // The first run's client is gone before the second starts, and never runs again.
    EXPECT_EQ(clients.join(", ").toStdString(), "start 1, stop 1, destroyed 1, start 2, stop 2");
}

TEST(GuiApplication, NoHuxClientOptionKeepsTheClientAwayAndIgnoresItsFactory)
{
    RecordingApp app(g_argc, g_argv);
    app.setFlags(GuiApplicationFlags::NoHuxClient);
    // This factory lives on the stack, so an application that took ownership would delete it
    // wrongly. It would also throw if it were ever asked for a client.
    ThrowingHuxClientFactory ignored;
    app.setHuxClientFactory(&ignored); // not taken while the option is set
    app.setHuxEndpoint("tcp://localhost:1");               // warns, does nothing
    EXPECT_EQ(app.exec(), 7);
    EXPECT_EQ(app.huxClient(), nullptr);
    EXPECT_FALSE(app.clientAtHuxHook);
    EXPECT_EQ(app.source->stops, 1);
}

TEST(GuiApplicationDeathTest, FailingHuxClientFactoryIsFatal)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in a child process, so the abort does not end the test program; the text is
    // matched against the child's error output.
    EXPECT_DEATH(
        {
            RecordingApp app(g_argc, g_argv);
            app.setHuxClientFactory(new ThrowingHuxClientFactory);
            app.exec();
        },
        "Failed to create hux client");
}

TEST(GuiApplication, CallsBeforeTheObjectsExistWarnAndReturn)
{
    RecordingApp app(g_argc, g_argv);
    app.setHuxEndpoint("tcp://localhost:1");
    app.registerActionHandler(QSharedPointer<PingHandler>::create());
    EXPECT_EQ(app.actionDispatcher(), nullptr);
    // Starting from a plain QObject pointer makes the cast depend on the declared interface
    // identifier rather than on the C++ inheritance.
    auto* iface = qobject_cast<IApplication*>(static_cast<QObject*>(&app));
    EXPECT_EQ(iface, static_cast<IApplication*>(&app));
}
