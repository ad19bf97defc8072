// The request API and the event intake against the real in-process server stack: the
// framework's application on a real Hux server, with its controllers and serializers.

#include "ApiTestSupport.h"

#include <pelko-client/app/EventIntake.h>

#include <pelko-server/entity/Entities.h>
#include <pelko-server/serializer/Serializers.h>

#include <quibelserver-application/Application.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-stack/SubscriptionService.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace apitest;

namespace {

class ServerApplication : public quibel::server::Application {
public:
    // argc is static because the base constructor receives it: a non-static member would not be
    // initialised until after that constructor had run.
    ServerApplication()
        : Application(argc, nullptr, std::make_tuple(1, 0, 1))
    {
    }
    static int argc;
};
int ServerApplication::argc = 0;

// A whole client and server in one process. The server must be created and running before its
// endpoint is asked for, and the recorder and event handlers are registered before the client
// starts, so that no early message goes unrecorded. The destructor goes the other way: the client
// stops and is destroyed before the recorder is deregistered and the server torn down.
struct Stack {
    std::shared_ptr<ServerApplication> server = std::make_shared<ServerApplication>();
    quibel::client::ActionDispatcher dispatcher;
    ApiRecorder recorder;
    std::unique_ptr<quibel::client::HuxClient> client;
    std::unique_ptr<pelko::client::Api> api;

    Stack()
    {
        testsupport::app();
        server->create();
        server->run();
        dispatcher.registerHandler(&recorder);
        client = std::make_unique<quibel::client::HuxClient>(&dispatcher);
        pelko::client::registerServerEventHandlers(*client, &dispatcher);
        client->connect(QString::fromStdString(server->getEndpoint()));
        client->start();
        api = std::make_unique<pelko::client::Api>(client.get());
    }
    ~Stack()
    {
        client->stop();
        client.reset();
        dispatcher.deregisterHandler(&recorder);
        server->teardown();
    }
    // The first recorded action of that name, once it is there.
    const RecordedApiAction* await(const QString& name)
    {
        // Stays null if the wait ends without a match, which is why callers assert on it.
        // Otherwise it points into recorder.records and holds only until that vector is cleared or
        // grows, so callers read it before they process more messages.
        const RecordedApiAction* found = nullptr;
        testsupport::processUntil([&] {
            for (const auto& r : recorder.records)
                if (r.name == name) {
                    found = &r;
                    return true;
                }
            return false;
        });
        return found;
    }
};

} // namespace

TEST(ApiServer, ApplicationStateIndexIsAnsweredAndItsChangeEventFollows)
{
    Stack s;
    s.api->indexApplicationStatesWithResult();
    const auto* index = s.await("apiActions.ServerApplicationStateIndexResult");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_TRUE(index->payload);
    // A fresh server is expected to hold exactly one application state, whose id the rest of the
    // test uses.
    ASSERT_EQ(index->ids.size(), 1);
    // Copied by value, because index points into the records that are cleared next.
    const QUuid state = index->ids[0];

    s.recorder.records.clear();
    s.api->setApplicationStateProjectName(state, "Halle West");
    // Matches the new project name as well as the action name, so a state event that still carries
    // another name doesn't end the wait.
    ASSERT_TRUE(testsupport::processUntil([&] {
        for (const auto& r : s.recorder.records)
            if (r.name == "apiActions.ServerApplicationStateAddedOrChanged" && r.projectName == "Halle West")
                return true;
        return false;
    }));
    for (const auto& r : s.recorder.records)
        if (r.name == "apiActions.ServerApplicationStateAddedOrChanged") {
            EXPECT_EQ(r.entityId, state);
            // The rename was sent without waiting for an answer, so the action has to come from
            // the server's event, and the recorder leaves status empty for events.
            EXPECT_FALSE(r.status); // made from an event
        }
}

TEST(ApiServer, ProjectSaveToAPathAndLoadOfAMissingOne)
{
    Stack s;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The space in the file name takes the path through the request as a user might type it.
    const QString path = folder.filePath("show one.vesk");
    s.api->projectSave(path);
    const auto* saved = s.await("apiActions.ProjectChanged");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    // Client and server share one file system here, so the file the server wrote can be checked
    // directly, beyond the status it reported.
    EXPECT_TRUE(QFileInfo(path).isFile());

    // Load and save both answer with ProjectChanged. Without clearing, await() would find the
    // save's record and its 200 instead of the load's.
    s.recorder.records.clear();
    s.api->projectLoad(folder.filePath("missing.vesk"));
    const auto* loaded = s.await("apiActions.ProjectChanged");
    ASSERT_TRUE(loaded);
    // A missing file is answered with 403, not 404.
    EXPECT_EQ(loaded->status, 403);
}

namespace {

// The product's entity world as the server runs it: the entity worker, the real serializers
// and the subscription service publishing through a real Hux server.
struct EntityWorld {
    // Held by shared_ptr because the subscription service is given a weak_ptr to it as its
    // replier, and a weak_ptr can only be made from a shared owner.
    std::shared_ptr<quibel::server::HuxServer> hux = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<quibel::server::EntityContext> context = std::make_shared<quibel::server::EntityContext>();

    EntityWorld()
    {
        hux->start();
        context->start();
        std::weak_ptr<quibel::server::IHuxReplier> replier = hux;
        // Entity state is touched inside work(), here as in the destructor and the test. The
        // lambda captures the local replier by reference, so it has to have run before the
        // constructor returns.
        context->work([&](quibel::server::EntityContext& c) {
            pelko::server::registerAllSerializers(c.db());
            quibel::server::QueuedAccessor<quibel::server::EntityContext>* loop = &c;
            auto subscriptions =
                std::make_shared<quibel::server::SubscriptionService>(c.db(), c.zg(), loop, c.services().get());
            // The replier is set and the service added to the resolver before afterLoad() is
            // called, so the service is fully wired by then.
            subscriptions->setReplier(replier);
            c.services()->add(subscriptions);
            subscriptions->afterLoad();
        });
    }
    // Entities and services are dropped through work(), which needs a running context, so the
    // context is stopped last. Replacing the resolver releases the subscription service before the
    // Hux server stops.
    ~EntityWorld()
    {
        context->work([](quibel::server::EntityContext& c) {
            c.clear();
            *c.services() = quibel::server::ServiceResolver();
        });
        hux->stop(true);
        context->stop();
    }
};

// Both types use the 16 bytes in RFC 4122 order, so copying them unchanged keeps the same id and
// the same text form. The QByteArray makes its own copy, and id need not outlive the call.
QUuid clientUuid(const boost::uuids::uuid& id)
{
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(id.data), int(id.size())));
}

} // namespace

TEST(ApiServer, RemovalEventsOfTheSubscriptionServiceAreDispatchedByIdWithoutAWarning)
{
    testsupport::app();
    EntityWorld world;
    quibel::client::ActionDispatcher dispatcher;
    ApiRecorder recorder;
    dispatcher.registerHandler(&recorder);
    quibel::client::HuxClient client(&dispatcher);
    pelko::client::registerServerEventHandlers(client, &dispatcher);
    client.connect(QString::fromStdString(world.hux->getEndpoint()));
    client.start();
    pelko::client::Api api(&client);
    const auto await = [&](const QString& name) {
        return testsupport::processUntil([&] {
            return std::any_of(recorder.records.begin(), recorder.records.end(),
                               [&](const RecordedApiAction& r) { return r.name == name; });
        });
    };
    // A first request makes this client one of the peers the server sends its events to.
    api.indexControlGroups();
    // Events go to peers the server has already heard from, so the entity change below must wait
    // until the request has arrived.
    ASSERT_TRUE(testsupport::processUntil([&] { return world.hux->peerCount() == 1; }));

    // Starts after the connection is up: the constructor empties the captured lines, so the
    // warnings checked at the end belong to the entity events alone.
    MessageCapture capture;
    recorder.records.clear();
    const auto id = quibel::server::random_uuid();
    // Adding and deleting within one piece of work must still publish two events, first the change
    // and then the removal.
    world.context->work([&](quibel::server::EntityContext& c) {
        auto group = std::make_shared<pelko::server::ControlGroup>(id);
        group->setLabel("Front", false);
        c.db()->add(group);
        c.db()->deleteEntity(id);
    });
    // The removal is the later of the two, so once it is there the list can be checked as a whole:
    // exactly two records, in order.
    ASSERT_TRUE(await("apiActions.ControlGroupRemoved"));
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].name, "apiActions.ControlGroupAddedOrChanged");
    EXPECT_TRUE(recorder.records[0].payload);
    // The server made the id as a boost uuid and the client reports a QUuid, hence the conversion
    // before comparing.
    EXPECT_EQ(recorder.records[1].entityId, clientUuid(id));
    EXPECT_EQ(recorder.records[1].hasData, 1) << "the server flags the removal's fixed bytes as data";
    // Despite the data flag of 1 the removal must yield no payload and, as checked next, no
    // warning about bytes that could not be decoded.
    EXPECT_FALSE(recorder.records[1].payload);
    const QStringList warnings = MessageCapture::matching(QtWarningMsg);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // The client stops first, so nothing is being delivered when the recorder is deregistered.
    client.stop();
    dispatcher.deregisterHandler(&recorder);
}
