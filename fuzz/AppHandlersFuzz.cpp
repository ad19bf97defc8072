// Every FlatBuffers handler of the application's controllers: the project commands of
// "application" (all but "/teardown", which ends the server) and show, index, update, create,
// destroy, subscribe and unsubscribe of the application state and the notifications. The
// input is a case byte (which controller, method and target) and the payload. What must hold:
// at most one answer per request (exactly one for a project command) with a known status; the
// application ends in a settled state, with exactly one application state while a project is
// open. Load and save run only on paths inside the sandbox: a payload that names another
// path is skipped, since the commands are meant to read and write where a client says.

#include "FuzzApplication.h"

#include <quibelserver-application/FrameworkServices.h>

#include <boost/uuid/uuid_io.hpp>

#include <unistd.h>

#include <set>

using namespace vesk::fuzz;

namespace {

enum Controller { ApplicationCommands, States, Notifications };
// How the request's target is found: Fixed takes the row's own text, EntityId the id of an entity
// that exists at that moment, PayloadText the payload bytes, and NoTarget stays empty.
enum TargetKind { NoTarget, EntityId, PayloadText, Fixed };

// One row of the table that the case byte indexes. Stored inputs hold only the index, so inserting
// or moving a row changes what they mean; new seeds follow by themselves, since caseByte looks the
// row up.
struct Case {
    Controller controller;
    std::uint8_t method;
    TargetKind kind;
    const char* target;
};

constexpr std::uint8_t GET = 1, PUT = 2, POST = 3, DEL = 4, SUB = 5, UNSUB = 6;

// Eleven rows per controller. The last two use 0 and 7, just outside the named methods, to reach
// the handling of an unknown method.
#define ENTITY_CASES(controller)                                                                                  \
    {controller, GET, NoTarget, ""}, {controller, GET, EntityId, ""}, {controller, GET, PayloadText, ""},       \
        {controller, PUT, NoTarget, ""}, {controller, PUT, EntityId, ""}, {controller, POST, NoTarget, ""},     \
        {controller, DEL, EntityId, ""}, {controller, SUB, EntityId, ""}, {controller, UNSUB, EntityId, ""},    \
        {controller, 0, NoTarget, ""}, {controller, 7, EntityId, ""}

const Case Cases[] = {
    {ApplicationCommands, PUT, Fixed, "/projectLoad"},
    {ApplicationCommands, PUT, Fixed, "/projectSave"},
    {ApplicationCommands, PUT, Fixed, "/projectUnload"},
    {ApplicationCommands, PUT, Fixed, "/projectNew"},
    {ApplicationCommands, PUT, Fixed, "/projectGoOffline"},
    {ApplicationCommands, PUT, Fixed, "/projectGoOnlineReading"},
    {ApplicationCommands, PUT, Fixed, "/projectGoOnlineWriting"},
    {ApplicationCommands, PUT, Fixed, "/projectGoStandby"},
    {ApplicationCommands, PUT, Fixed, "/projectUnknown"},
    {ApplicationCommands, GET, NoTarget, ""},
    ENTITY_CASES(States),
    ENTITY_CASES(Notifications),
};
// 10 application rows and twice 11 entity rows make 32: 0 to 9 are application, 10 to 20 states,
// 21 to 31 notifications. caseByte packs an index into one byte, so the table must not grow past
// 256 rows.
constexpr std::size_t CaseCount = sizeof Cases / sizeof Cases[0];

const std::set<std::uint16_t> KnownStatuses = {200, 400, 403, 404, 500, 501};

bool plainName(const std::string& path)
{
    // "seed.vesk" passes, "a/b" and ".." do not. Without a slash a name can only resolve in the
    // working folder, which the target sets first.
    return !path.empty() && path != "." && path != ".." && path.find('/') == std::string::npos;
}

// A project command whose payload names a path outside the sandbox's working folder.
bool namesOtherPath(const server::HuxBytes& payload)
{
    // A payload that gives no project, or a project with a missing or empty path, returns false,
    // so malformed buffers still reach the command handlers.
    const auto* project = server::fbcontroller::verifiedRoot<server::fbs::Project>(payload);
    return project && project->path() && !project->path()->str().empty() && !plainName(project->path()->str());
}

std::string firstId(RunningApplication& running, const char* className)
{
    std::string id;
    // The lambda writes to a local by reference, so this relies on work() having run it before
    // returning. The id stays empty when no entity of the class exists.
    running.context()->work([&](server::EntityContext& c) {
        for (server::Entity* entity : c.db()->all()) {
            if (id.empty() && std::string(entity->className()) == className)
                id = entity->strId();
        }
    });
    return id;
}

// Back to a new, offline project, so that no input depends on the one before.
void reset(RunningApplication& running)
{
    auto& root = *running.app->getRoot();
    // Online and standby leave by different ways, and the state is read again for the second test.
    // Both must be left before the load with an empty path, which starts the new project.
    if (running.state() == server::Module::OPERATING_ONLINE)
        running.app->doProjectGoOffline();
    if (running.state() == server::Module::OPERATING_STANDBY)
        root.eventStatechange(server::Module::OPERATING_OFFLINE);
    running.app->doProjectLoad(std::string());
    VESK_FUZZ_CHECK(running.state() == server::Module::OPERATING_OFFLINE, "the application cannot start a new project");
}

} // namespace

// Byte 0 picks the row and the rest is the payload. The request goes straight to the chosen
// controller; then the answers, the module state and the entity count are checked before the
// application is reset for the next input.
VESK_FUZZ_TARGET(app_handlers)
{
    if (size == 0)
        return 0;
    RunningApplication& running = runningApplication();
    // Runs once per process. Relative project names resolve against this folder, which is what
    // plainName counts on.
    static const bool inFolder = [] {
        const std::string folder = freshFolder("handlers");
        return ::chdir(folder.c_str()) == 0;
    }();
    VESK_FUZZ_CHECK(inFolder, "cannot enter the handlers' folder");

    // The modulo lets every byte value pick a row: 42 % 32 is 10, the states' GET without a
    // target.
    const Case& c = Cases[data[0] % CaseCount];
    server::HuxBytes payload(data + 1, data + size);
    if (c.controller == ApplicationCommands && namesOtherPath(payload))
        return 0;
    // The cast gives the branches a common base type, without which the conditional would not
    // compile.
    server::IHuxController& controller = c.controller == ApplicationCommands ? *running.application
                                       : c.controller == States             ? static_cast<server::IHuxController&>(*running.states)
                                                                            : *running.notifications;
    const char* className =
        c.controller == Notifications ? server::Notification::CLASS_NAME : server::ApplicationState::CLASS_NAME;
    std::string target = c.target;
    if (c.kind == EntityId)
        target = firstId(running, className);
    // With no entity to name, for example no notification yet, the payload serves as the id, so
    // the row still sends a target.
    if (c.kind == PayloadText || (c.kind == EntityId && target.empty()))
        target.assign(payload.begin(), payload.end());

    const auto answers = running.handle(controller, request(c.method, controller.resourceName(), target, payload));
    VESK_FUZZ_CHECK(answers.size() <= 1, "a request was answered " + std::to_string(answers.size()) + " times");
    // Reads as an implication: only PUT on the application demands an answer, "/projectUnknown"
    // included. Entity requests and the application's GET may go unanswered.
    VESK_FUZZ_CHECK(c.controller != ApplicationCommands || c.method != PUT || answers.size() == 1,
                    "a project command was not answered");
    for (const auto& answer : answers)
        VESK_FUZZ_CHECK(KnownStatuses.count(answer->status), "an answer with status " + std::to_string(answer->status));

    const auto state = running.state();
    const bool settled = state == server::Module::OPERATING_OFFLINE || state == server::Module::OPERATING_ONLINE
                      || state == server::Module::OPERATING_STANDBY || state == server::Module::PROJECT_UNLOAD;
    VESK_FUZZ_CHECK(settled, std::string("a command left the application in state ") + server::Module::stateToString(state));
    // After an unload no project is open, so the count is not checked.
    if (state != server::Module::PROJECT_UNLOAD)
        VESK_FUZZ_CHECK(running.count(server::ApplicationState::CLASS_NAME) == 1,
                        "the open project does not have exactly one application state");
    // Only GET on an entity controller skips the reset, being taken as a plain read; subscribing
    // and unsubscribing do reset.
    if (c.controller == ApplicationCommands || c.method != GET)
        reset(running);
    return 0;
}

namespace {

std::string caseByte(Controller controller, std::uint8_t method, TargetKind kind, const char* target = "")
{
    for (std::size_t i = 0; i < CaseCount; ++i) {
        const Case& c = Cases[i];
        if (c.controller == controller && c.method == method && c.kind == kind && std::string(c.target) == target)
            return std::string(1, static_cast<char>(i));
    }
    // No return follows, so fail must not come back. A seed whose row was removed from the table
    // stops here.
    fail("no such handler case");
}

std::string bytesOf(flatbuffers::FlatBufferBuilder& builder)
{
    // The size is passed because a finished buffer usually contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

std::string text(const char* value)
{
    // The root is a bare string and not a table, so text("") is still a finished buffer and not an
    // empty payload.
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(builder.CreateString(value));
    return bytesOf(builder);
}

} // namespace

VESK_FUZZ_SEEDS(app_handlers)
{
    const char* const id = "6a1c3d2e-0b4f-4c7a-9e51-2f8d7c6b5a49";
    flatbuffers::FlatBufferBuilder project;
    project.Finish(server::fbs::CreateProjectDirect(project, nullptr, "seed.vesk"));
    flatbuffers::FlatBufferBuilder state;
    state.Finish(server::fbs::CreateApplicationStateDirect(state, id, "Main hall"));
    flatbuffers::FlatBufferBuilder readOnly;
    // The path check covers application commands only, so this absolute path does reach the states
    // controller.
    readOnly.Finish(server::fbs::CreateApplicationStateDirect(readOnly, id, "Main hall", 3, "/elsewhere.vesk"));
    flatbuffers::FlatBufferBuilder notification;
    notification.Finish(server::fbs::CreateNotificationDirect(notification, id, "Amplifier 2 lost its link", 1));

    Seeds seeds;
    for (const char* command : {"/projectSave", "/projectLoad", "/projectNew", "/projectUnload", "/projectGoOffline",
                                "/projectGoOnlineReading", "/projectGoOnlineWriting", "/projectGoStandby"}) {
        // The leading slash becomes a dash, so "/projectSave" gives the seed name
        // "application-projectSave".
        seeds.emplace_back(std::string("application") + std::string(command).replace(0, 1, "-"),
                           caseByte(ApplicationCommands, PUT, Fixed, command) + bytesOf(project));
    }
    for (const auto controller : {States, Notifications}) {
        const std::string name = controller == States ? "state" : "notification";
        seeds.emplace_back(name + "-index", caseByte(controller, GET, NoTarget) + text(""));
        seeds.emplace_back(name + "-show", caseByte(controller, GET, EntityId) + text(""));
        // The id follows the case byte as raw text, not as a FlatBuffer, because PayloadText
        // copies the payload into the target unchanged.
        seeds.emplace_back(name + "-show-by-text", caseByte(controller, GET, PayloadText) + id);
        seeds.emplace_back(name + "-subscribe", caseByte(controller, SUB, EntityId) + text(""));
    }
    seeds.emplace_back("state-update", caseByte(States, PUT, NoTarget) + bytesOf(state));
    seeds.emplace_back("state-update-read-only", caseByte(States, PUT, NoTarget) + bytesOf(readOnly));
    seeds.emplace_back("notification-update", caseByte(Notifications, PUT, NoTarget) + bytesOf(notification));
    seeds.emplace_back("notification-create", caseByte(Notifications, POST, NoTarget) + bytesOf(notification));
    return seeds;
}
