// The request API and the event intake against the real in-process server stack: the
// framework's application on a real Hux server, with its controllers and serializers.

#include "ApiTestSupport.h"

#include <pelko-client/app/EventIntake.h>

#include <quibelserver-application/Application.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace apitest;

namespace {

class ServerApplication : public quibel::server::Application {
public:
    ServerApplication()
        : Application(argc, nullptr, std::make_tuple(1, 0, 1))
    {
    }
    static int argc;
};
int ServerApplication::argc = 0;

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
    ASSERT_EQ(index->ids.size(), 1);
    const QUuid state = index->ids[0];

    s.recorder.records.clear();
    s.api->setApplicationStateProjectName(state, "Halle West");
    ASSERT_TRUE(testsupport::processUntil([&] {
        for (const auto& r : s.recorder.records)
            if (r.name == "apiActions.ServerApplicationStateAddedOrChanged" && r.projectName == "Halle West")
                return true;
        return false;
    }));
    for (const auto& r : s.recorder.records)
        if (r.name == "apiActions.ServerApplicationStateAddedOrChanged") {
            EXPECT_EQ(r.entityId, state);
            EXPECT_FALSE(r.status); // made from an event
        }
}

TEST(ApiServer, ProjectSaveToAPathAndLoadOfAMissingOne)
{
    Stack s;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("show one.vesk");
    s.api->projectSave(path);
    const auto* saved = s.await("apiActions.ProjectChanged");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    EXPECT_TRUE(QFileInfo(path).isFile());

    s.recorder.records.clear();
    s.api->projectLoad(folder.filePath("missing.vesk"));
    const auto* loaded = s.await("apiActions.ProjectChanged");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->status, 403);
}
