/*
 * Turns PUT requests into calls on the application and answers them with a status, mostly with the
 * request's own payload sent back. The constructor binds each command path to a member function. A
 * handler locks the weakly held application for the length of its call, so the controller never
 * keeps the application alive between requests. Load and save first take a path from the verified
 * payload and catch what the application throws; the other commands let an exception pass to
 * whoever called the handler.
 */
#include <quibelserver-application/ApplicationController.h>

#include <quibelcommon-common/TextBounds.h>

#include <quibelserver-application/ApplicationFramework_generated.h>

#include <quibelserver-common/ErrorText.h>

#include <quibelcommon-log/Log.h>

#include <exception>

namespace quibel::server {

namespace {

// The status carrying the request's own payload.
void echo(const std::weak_ptr<IHuxReplier>& replier, const std::shared_ptr<HuxRequest>& request, common::HuxStatus status)
{
    // The replier is held weakly: once it is gone, the command's work stands and the answer is
    // dropped.
    const auto live = replier.lock();
    if (!live)
        return;
    auto response = request->respond();
    response->status = static_cast<std::uint16_t>(status);
    response->payload = request->payload;
    live->reply(response);
}

// 200 or 403.
void echo(const std::weak_ptr<IHuxReplier>& replier, const std::shared_ptr<HuxRequest>& request, bool succeeded)
{
    echo(replier, request, succeeded ? common::HuxStatus::OK : common::HuxStatus::FORBIDDEN);
}

// The path of a verified Project table; false when there is none.
bool projectPath(const HuxRequest& request, std::string& path)
{
    // A payload that fails verification, a table without a path and a path over the limit all give
    // false, and path is left untouched. A path of exactly kMaxPathBytes still passes, and so does
    // an empty one: a caller that cannot use it must check for itself.
    const auto* project = fbcontroller::verifiedRoot<fbs::Project>(request.payload);
    if (!project || !project->path() || project->path()->size() > common::kMaxPathBytes)
        return false;
    path = project->path()->str();
    return true;
}

} // namespace

ApplicationController::ApplicationController(const std::string& resourceName, std::weak_ptr<IApplication> application)
    : CommandFbController(resourceName),
      m_application(std::move(application))
{
    using Handler = void (ApplicationController::*)(Replier, Request);
    const std::pair<const char*, Handler> commands[] = {
        {"/projectLoad", &ApplicationController::projectLoad},
        {"/projectSave", &ApplicationController::projectSave},
        {"/projectUnload", &ApplicationController::projectUnload},
        {"/projectNew", &ApplicationController::projectNew},
        {"/projectGoOffline", &ApplicationController::projectGoOffline},
        {"/projectGoOnlineReading", &ApplicationController::projectGoOnlineReading},
        {"/projectGoOnlineWriting", &ApplicationController::projectGoOnlineWriting},
        {"/projectGoStandby", &ApplicationController::projectGoStandby},
        {"/teardown", &ApplicationController::teardown},
    };
    for (const auto& [target, handler] : commands) {
        // The handler is copied into the lambda because the table it comes from is local and ends
        // with the constructor.
        addCustomMethod(common::HuxMethod::PUT, target,
                        [this, handler = handler](Replier replier, Request request) { (this->*handler)(replier, request); });
    }
}

ApplicationController::~ApplicationController() = default;

std::shared_ptr<IApplication> ApplicationController::aliveApplication() const
{
    // The returned pointer keeps the application alive until the caller's command is done.
    // Throwing here means that the calling handler sends no answer of its own.
    auto application = m_application.lock();
    if (!application)
        throw HuxNetworkException(common::HuxStatus::INTERNAL_SERVER_ERROR, "Application not alive anymore");
    return application;
}

void ApplicationController::projectLoad(Replier replier, Request request)
{
    const auto application = m_application.lock();
    if (!application)
        return;
    std::string path;
    if (!projectPath(*request, path)) {
        replyStatus(replier, request, common::HuxStatus::BAD_REQUEST);
        return;
    }
    // Guards against two answers to one request. If the load returns false, 403 goes out and this
    // turns true; should doProjectNewIfNoneOpen then throw, the catch below skips its echo. If
    // doProjectLoad itself throws, it is still false and the catch answers.
    bool answered = false;
    try {
        // The project's entities reach the client while the rest of it loads.
        bool loaded = false;
        // Writes its result through a reference to loaded, which is read right after: sendWhile
        // has to have run it by the time it returns.
        const auto load = [&] { loaded = application->doProjectLoad(path); };
        if (const auto live = replier.lock())
            live->sendWhile(load);
        else
            load();
        if (loaded) {
            replyStatus(replier, request, common::HuxStatus::OK);
            return;
        }
        QB_LOG_ERROR << "Couldn't load project: " << path;
        // Answered first, so the client need not wait while an empty project is loaded in place of
        // one that was given up.
        echo(replier, request, false);
        answered = true;
        // A file refused before anything was unpacked leaves the open project as it was.
        application->doProjectNewIfNoneOpen();
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Project load ended up in an exception: " << e.what();
        if (!answered)
            echo(replier, request, false);
        // A second failure here must not become a second answer.
        try {
            // Does nothing when a project is open or the tree is torn down, so it can be called
            // whatever the failed load left behind.
            application->doProjectNewIfNoneOpen();
        } catch (const std::exception& again) {
            QB_LOG_ERROR << "Project load ended up in an exception: " << again.what();
        }
    }
}

void ApplicationController::projectSave(Replier replier, Request request)
{
    const auto application = aliveApplication();
    std::string path;
    // Unlike a load, a save needs a file to write to, so an empty path is refused here.
    if (!projectPath(*request, path) || path.empty()) {
        replyStatus(replier, request, common::HuxStatus::BAD_REQUEST);
        return;
    }
    const auto* project = fbcontroller::verifiedRoot<fbs::Project>(request->payload);
    const bool replaceChanged = project && project->replaceChanged();
    // Starts as Failed so that an exception, which leaves it unassigned, is answered with 403 like
    // a save that returned Failed.
    SaveOutcome outcome = SaveOutcome::Failed;
    try {
        // FileChanged comes back only when replaceChanged is false: a client told 409 can send the
        // same path again with the flag set to overwrite the file.
        outcome = application->doProjectSave(path, replaceChanged);
    } catch (const std::exception& e) {
        // The user's unsaved work stays open: only the save failed.
        QB_LOG_ERROR << "Project save ended up in an exception: " << errorText(e);
    }
    // A changed file is a question for the user, not a failure: nothing was written.
    if (outcome == SaveOutcome::FileChanged)
        echo(replier, request, common::HuxStatus::CONFLICT);
    else
        echo(replier, request, outcome == SaveOutcome::Saved);
}

void ApplicationController::projectUnload(Replier replier, Request request)
{
    echo(replier, request, aliveApplication()->doProjectUnload());
}

void ApplicationController::projectNew(Replier replier, Request request)
{
    // An empty path stands for a new project, the same call that projectLoad makes when its table
    // holds an empty path.
    echo(replier, request, aliveApplication()->doProjectLoad(std::string()));
}

void ApplicationController::projectGoOffline(Replier replier, Request request)
{
    echo(replier, request, aliveApplication()->doProjectGoOffline());
}

void ApplicationController::projectGoOnlineReading(Replier replier, Request request)
{
    echo(replier, request, aliveApplication()->doProjectGoOnline(true));
}

void ApplicationController::projectGoOnlineWriting(Replier replier, Request request)
{
    echo(replier, request, aliveApplication()->doProjectGoOnline(false));
}

void ApplicationController::projectGoStandby(Replier replier, Request request)
{
    echo(replier, request, aliveApplication()->doProjectGoStandby());
}

void ApplicationController::teardown(Replier, Request)
{
    // Sends no answer, and an application already gone is no error here. A repeated request is
    // harmless, as doTeardown returns at once when it has run before.
    if (const auto application = m_application.lock())
        application->doTeardown();
}

} // namespace quibel::server
