/*
 * Sends requests from a Peer to controllers mounted on a running HuxServer and checks the answers
 * and events that come back; one test calls verifiedRoot directly on hand-made buffers. The
 * fixture fills the entity context first, then injects it into the controllers, mounts them and
 * connects the peer. Answers and events are collected separately, and a check that something did
 * not arrive comes after a sync(). The ApplicationController test sets up its own server, since it
 * needs an expired application and no entities.
 */
#include "TestPeer.h"

#include <quibelserver-application/Application.h>
#include <quibelserver-application/ApplicationController.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkControllers.h>
#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-stack/SubscriptionService.h>

#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-model/EntityContext.h>

#include <boost/uuid/uuid_io.hpp>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::server;
using namespace apptest;

namespace {

constexpr int GET = 1, PUT = 2;
constexpr int CHANGED = 1;
// The order of these two matters: FirstId sorts before SecondId, which the index test relies on.
const char* const FirstId = "11111111-1111-4111-8111-111111111111";
const char* const SecondId = "22222222-2222-4222-8222-222222222222";

// The two controllers on a real Hux server and entity worker, without the application.
class FrameworkControllersTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, because the tests differ in whether the context
    // gets a SubscriptionService.
    void start(bool withSubscriptions)
    {
        hux = std::make_shared<HuxServer>();
        hux->start();
        context = std::make_shared<EntityContext>();
        context->start();
        std::weak_ptr<IHuxReplier> replier = hux;
        // The lambda borrows the parameter and a local by reference, so it has to have run before
        // start() returns. The requests of the tests also count on the entities being there by
        // then.
        context->work([&](EntityContext& c) {
            registerAllSerializers(c.db());
            registerAllServices(context);
            if (withSubscriptions) {
                QueuedAccessor<EntityContext>* loop = &c;
                auto subscriptions = std::make_shared<SubscriptionService>(c.db(), c.zg(), loop, c.services().get());
                subscriptions->setReplier(replier);
                c.services()->add(subscriptions);
            }
            // Added out of order: answers list them by uuid.
            c.db()->add(std::make_shared<ApplicationState>(UuidFromS(SecondId)));
            c.db()->add(std::make_shared<ApplicationState>(UuidFromS(FirstId)));
            c.db()->add(std::make_shared<Notification>(UuidFromS("33333333-3333-4333-8333-333333333333")));
        });
        states = std::make_shared<ApplicationStateController>(ApplicationState::CLASS_NAME);
        notifications = std::make_shared<NotificationController>(Notification::CLASS_NAME);
        for (const std::shared_ptr<IQuibelController>& controller :
             std::vector<std::shared_ptr<IQuibelController>>{states, notifications}) {
            // Injected before it is mounted, so that no request can reach a controller that has no
            // context yet.
            controller->inject(context);
            hux->mount(controller);
        }
        peer = std::make_unique<Peer>(hux->getEndpoint());
        peer->hello();
        // Drops whatever the greeting brought, so that a test counts only the events it caused
        // itself.
        peer->events().clear();
    }

    void TearDown() override
    {
        // The client goes first, then the server, and the context last, so that the controllers
        // still have a running context for as long as the server can hand them requests. The null
        // checks cover a test that ended before start() had created them.
        peer.reset();
        if (hux)
            hux->stop(true);
        if (context)
            context->stop();
    }

    std::shared_ptr<HuxServer> hux;
    std::shared_ptr<EntityContext> context;
    std::shared_ptr<ApplicationStateController> states;
    std::shared_ptr<NotificationController> notifications;
    std::unique_ptr<Peer> peer;
};

TEST_F(FrameworkControllersTest, IndexListsByUuidAndFiresAChangeForEachAfterTheAnswer)
{
    start(true);
    const auto response = peer->respond(GET, ApplicationState::CLASS_NAME, "");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(listedIds(response.payload), (std::vector<std::string>{FirstId, SecondId}));
    // Waits for the entity that is listed last; as the events follow the order of the list, the
    // one for FirstId must have come by then, which makes two in all.
    ASSERT_TRUE(peer->awaitEvent([](const Event& e) { return boost::uuids::to_string(e.uuid) == SecondId; }));
    ASSERT_EQ(peer->events().size(), 2u);
    EXPECT_EQ(boost::uuids::to_string(peer->events()[0].uuid), FirstId);
    EXPECT_EQ(boost::uuids::to_string(peer->events()[1].uuid), SecondId);
    // The earliest event is compared, so this holds for both: the answer is out before the first
    // change.
    EXPECT_GT(peer->events()[0].arrival, response.arrival);
}

TEST_F(FrameworkControllersTest, WithoutSubscriptionsShowAndIndexStillAnswer)
{
    start(false);
    const auto shown = peer->respond(GET, ApplicationState::CLASS_NAME, SecondId);
    ASSERT_EQ(shown.status, 200);
    EXPECT_EQ(flatbuffers::GetRoot<fbs::ApplicationState>(shown.payload.data())->id()->str(), SecondId);
    EXPECT_EQ(listedIds(peer->respond(GET, Notification::CLASS_NAME, "").payload).size(), 1u);
    // Gives events of the two requests the chance to arrive, as an empty list would prove little
    // without it.
    peer->sync();
    EXPECT_TRUE(peer->events().empty());
}

TEST_F(FrameworkControllersTest, NotificationUpdatesApplyMessageAndType)
{
    start(true);
    context->work([](EntityContext& c) {
        // Field changes reach the clients once the subscriptions follow the entity.
        c.services()->get<SubscriptionService>()->afterLoad();
        c.db()->add(std::make_shared<Notification>(UuidFromS("44444444-4444-4444-8444-444444444444")));
    });
    // Adding the notification may itself cause events; they are taken in and dropped here, so that
    // the wait below sees those of the update.
    peer->sync();
    peer->events().clear();
    const auto update = [](const char* id) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(fbs::CreateNotificationDirect(builder, id, "Amplifier lost", NOTIFICATION_ERROR));
        // Copied out, because the builder frees its buffer when the lambda returns.
        return Bytes(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
    };
    EXPECT_EQ(peer->respond(PUT, Notification::CLASS_NAME, "", update(FirstId)).status, 404)
        << "an application state is no notification";
    peer->request(PUT, Notification::CLASS_NAME, "", update("44444444-4444-4444-8444-444444444444"));
    // Message and type are separate fields and may come in separate events, so the wait goes on
    // until one shows the new type.
    ASSERT_TRUE(peer->awaitEvent([](const Event& e) {
        const auto* table = flatbuffers::GetRoot<fbs::Notification>(e.payload.data());
        return e.type == CHANGED && table->type() == NOTIFICATION_ERROR;
    }));
    const auto* table = flatbuffers::GetRoot<fbs::Notification>(peer->events().back().payload.data());
    EXPECT_EQ(table->message()->str(), "Amplifier lost");
    peer->sync();
    // An update that succeeds gets no answer, only its events; the refused one above did get its
    // 404.
    EXPECT_TRUE(peer->responses().empty());
}

TEST(ApplicationController, CommandsToAGoneApplicationAreRefused)
{
    int argc = 0;
    auto application = std::make_shared<Application>(argc, nullptr, std::make_tuple(1, 0, 1));
    // Holds no share in the application, so the reset below leaves the controller with a pointer
    // that can no longer be locked.
    const std::weak_ptr<IApplication> gone = application;
    application.reset();

    const auto hux = std::make_shared<HuxServer>();
    hux->start();
    hux->mount(std::make_shared<ApplicationController>("application", gone));
    Peer peer(hux->getEndpoint());

    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::CreateProjectDirect(builder, nullptr, "/tmp/x.vesk"));
    const Bytes project(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
    struct Case {
        const char* target;
        bool answered;
    };
    // Seven commands report the refusal to the client. For /projectLoad and /teardown nothing
    // comes back, so silence is what is checked.
    const Case cases[] = {
        {"/projectLoad", false},          {"/projectSave", true},          {"/projectUnload", true},
        {"/projectNew", true},            {"/projectGoOffline", true},     {"/projectGoOnlineReading", true},
        {"/projectGoOnlineWriting", true}, {"/projectGoStandby", true},    {"/teardown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto id = peer.request(PUT, "application", c.target, project);
        peer.sync();
        Response response;
        // A wait of zero is enough, because the sync before it has already brought in an answer if
        // there is one.
        ASSERT_EQ(peer.awaitResponse(id, response, std::chrono::milliseconds(0)), c.answered);
        if (c.answered) {
            EXPECT_EQ(response.status, 500);
            EXPECT_EQ(response.payload, "Application not alive anymore");
        }
    }
    hux->stop(true);
}

// A buffer that fails the check yields nullptr, so a caller has to test the result before reading
// from it, as the assertions here do before each dereference.
TEST(VerifiedRoot, OnlyCheckedTablesAreHandedOn)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(fbs::CreateProjectDirect(builder, nullptr, "/a.vesk"));
    const HuxBytes project(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    flatbuffers::FlatBufferBuilder text;
    text.Finish(text.CreateString("hello"));
    const HuxBytes string(text.GetBufferPointer(), text.GetBufferPointer() + text.GetSize());

    HuxBytes pastTheEnd = project;
    // The buffer starts with the offset of its root, low byte first. With 0xf0 it points 240 bytes
    // in, far past the end of this small buffer.
    pastTheEnd[0] = 0xf0;
    // The builder writes from back to front, so the path, created first, lies at the end and is
    // what the cut takes away.
    HuxBytes cut(project.begin(), project.begin() + static_cast<long>(project.size() / 2));

    EXPECT_EQ(fbcontroller::verifiedRoot<fbs::Project>(HuxBytes{}), nullptr);
    // Three bytes cannot even hold the four-byte root offset.
    EXPECT_EQ(fbcontroller::verifiedRoot<fbs::Project>(HuxBytes{4, 0, 0}), nullptr);
    EXPECT_EQ(fbcontroller::verifiedRoot<fbs::Project>(pastTheEnd), nullptr);
    EXPECT_EQ(fbcontroller::verifiedRoot<fbs::Project>(cut), nullptr);
    ASSERT_NE(fbcontroller::verifiedRoot<fbs::Project>(project), nullptr);
    EXPECT_EQ(fbcontroller::verifiedRoot<fbs::Project>(project)->path()->str(), "/a.vesk");
    ASSERT_NE(fbcontroller::verifiedRoot<flatbuffers::String>(string), nullptr);
    EXPECT_EQ(fbcontroller::verifiedRoot<flatbuffers::String>(string)->str(), "hello");
    HuxBytes longString = string;
    // The root offset fills bytes 0 to 3 and the string's length starts at byte 4, low byte first,
    // so 5 becomes 127.
    longString[4] = 0x7f; // a length beyond the buffer
    EXPECT_EQ(fbcontroller::verifiedRoot<flatbuffers::String>(longString), nullptr);
}

} // namespace
