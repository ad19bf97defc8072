/*
 * Runs a server application inside the fuzz process and lets a target pass requests straight to
 * three controllers. The constructor prepares the sandbox, creates and runs the application, then
 * injects the controllers with the entity context from the application's root module. A request
 * goes through handle(), which turns thrown errors into answers, waits for the entity worker and
 * returns what the replier collected. runningApplication() shares one instance, and nothing here
 * resets it between inputs.
 */
#pragma once
// The in-process server application (the frame's own, or another such as the product's),
// started once per fuzz process, with the application's controllers answering to a replier that
// keeps what they send.

#include "FuzzSupport.h"

#include <quibelserver-application/Application.h>
#include <quibelserver-application/ApplicationController.h>
#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkControllers.h>
#include <quibelserver-application/Notification.h>

#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-module/RootModule.h>

#include <quibelcommon-common/Singleton.h>

#include <flatbuffers/flatbuffers.h>

#include <mutex>
#include <tuple>

namespace vesk::fuzz {

namespace server = quibel::server;

class FuzzApplication : public server::Application {
public:
    FuzzApplication() : Application(argc(), nullptr, std::make_tuple(1, 0, 1)) {}
    using Application::getRoot;

private:
    // A function-local static, because the base constructor takes the count before a member of
    // this class would be initialised.
    static int& argc()
    {
        static int count = 0;
        return count;
    }
};

// Keeps the responses; events go nowhere.
class RecordingReplier : public server::IHuxReplier {
public:
    // The exchange leaves the list empty, so the next call returns only the responses kept since
    // this one.
    std::vector<std::shared_ptr<server::HuxResponse>> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_responses, {});
    }

protected:
    void doReply(std::shared_ptr<server::HuxResponse> response) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responses.push_back(std::move(response));
    }
    void doPublish(std::shared_ptr<server::HuxEvent>) override {}

private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<server::HuxResponse>> m_responses;
};

// App: an application class that lets getRoot be called, made from no arguments.
template <typename App>
struct BasicRunningApplication {
    std::shared_ptr<App> app;
    std::shared_ptr<server::ApplicationController> application;
    std::shared_ptr<server::ApplicationStateController> states;
    std::shared_ptr<server::NotificationController> notifications;
    std::shared_ptr<RecordingReplier> replier = std::make_shared<RecordingReplier>();

    BasicRunningApplication()
    {
        // First, so that the environment variables sandbox() sets are in place before the
        // application is constructed.
        sandbox();
        app = std::make_shared<App>();
        app->create();
        app->run();
        application = std::make_shared<server::ApplicationController>("application", app);
        states = std::make_shared<server::ApplicationStateController>(server::ApplicationState::CLASS_NAME);
        notifications = std::make_shared<server::NotificationController>(server::Notification::CLASS_NAME);
        // Possible only after run(): context() looks the entity context up in the globals of the
        // root module.
        for (server::IQuibelController* controller :
             std::initializer_list<server::IQuibelController*>{application.get(), states.get(), notifications.get()})
            controller->inject(context());
        if (state() != server::Module::OPERATING_OFFLINE)
            fail("the application did not start");
    }
    ~BasicRunningApplication() { app->teardown(); }

    server::Module::State state() { return app->getRoot()->getCurrentState(); }
    std::shared_ptr<server::EntityContext> context()
    {
        return app->getRoot()->globals()->template get<server::EntityContext>();
    }
    // Waits for the jobs a handler posted to the entity worker.
    void settle()
    {
        context()->work([](server::EntityContext&) {});
    }
    std::size_t count(const char* className)
    {
        std::size_t n = 0;
        // The job writes to n by reference, so this relies on work() returning only once the job
        // has run.
        context()->work([&](server::EntityContext& c) {
            for (server::Entity* entity : c.db()->all())
                n += std::string(entity->className()) == className ? 1 : 0;
        });
        return n;
    }
    // Hands the request to the controller as the server would: a thrown error is its answer.
    std::vector<std::shared_ptr<server::HuxResponse>> handle(server::IHuxController& controller,
                                                             std::shared_ptr<server::HuxRequest> request)
    {
        try {
            controller.handleRequest(replier, request);
        } catch (const server::HuxNetworkException& e) {
            // The error keeps its own status here; another std::exception ends as
            // INTERNAL_SERVER_ERROR below, and a thrown object of neither kind passes through to
            // the caller.
            auto answer = request->respond();
            answer->status = static_cast<std::uint16_t>(e.status());
            replier->reply(answer);
        } catch (const std::exception&) {
            auto answer = request->respond();
            answer->status = static_cast<std::uint16_t>(quibel::common::HuxStatus::INTERNAL_SERVER_ERROR);
            replier->reply(answer);
        }
        // Before take(), so that replies sent by jobs the handler posted are in the returned list
        // too.
        settle();
        return replier->take();
    }
};

using RunningApplication = BasicRunningApplication<FuzzApplication>;

// Built on the first call. The constructor calls sandbox(), which registers its removal before
// this static is complete, so at exit teardown() runs first and the folder goes afterwards.
inline RunningApplication& runningApplication()
{
    static RunningApplication running;
    return running;
}

inline std::shared_ptr<server::HuxRequest> request(std::uint8_t method, const std::string& resource,
                                                   const std::string& target, server::HuxBytes payload)
{
    auto r = std::make_shared<server::HuxRequest>();
    r->identity = "fuzz-peer";
    r->version = 2;
    r->type = 1;
    r->method = method;
    r->uuid.data[15] = 1; // an answer is wanted
    r->resource = resource;
    r->target = target;
    // Has to read the payload before the next line moves it away; an empty payload is sent as "no
    // data".
    r->hasData = payload.empty() ? 0 : 1;
    r->payload = std::move(payload);
    return r;
}

// The null argument leaves the table's first field unset. The bytes are copied out because the
// buffer belongs to the builder and goes with it.
inline server::HuxBytes projectPayload(const std::string& path)
{
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(server::fbs::CreateProjectDirect(builder, nullptr, path.c_str()));
    return server::HuxBytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

} // namespace vesk::fuzz
