/*
 * Turns each method call into one logged request to the HuxClient. Plain reads, updates and
 * workflow commands are generated from lists by the macros below, and the rest are written out.
 * Requests fired without a response type name no answer here; those fired with one name the action
 * that will bring the answer and a time limit. No method waits for or returns the answer itself:
 * at most the caller gets the id that the client hands back for the request.
 */
#include <pelko-client/app/Api.h>

#include <pelko-client/app/ApiActions.h>
#include <pelko-client/app/AppConstants.h>

#include <quibelclient-hux/HuxClient.h>

#include <QDebug>

#include <chrono>

namespace pelko::client {

using namespace pelko::server::fbs;
using namespace quibel::server::fbs;

namespace {

// Strips the parentheses around a group of macro arguments: the logged values travel as one
// argument (id, name) and come out as id, name in the logRequest call.
#define PELKO_API_UNPAREN(...) __VA_ARGS__

// One debug line per request: "API: ", the resource, the method word or path, the arguments.
template <typename... Args>
void logRequest(const QString& resource, const char* word, const Args&... args)
{
    // One QDebug object takes all the parts and writes its message when it is destroyed at the end
    // of the function; a separate qDebug() for each part would give separate lines.
    QDebug line = qDebug();
    line << "API: " << resource << word;
    ((line << args), ...);
}

// Reads the constant at the time of the call, so nothing here depends on which source file's
// static strings are built first.
const QString& workflow()
{
    return AppConstants::RESOURCE_WORKFLOW;
}

constexpr std::chrono::milliseconds projectTimeout{Api::ProjectTimeoutMs};
constexpr std::chrono::milliseconds resultTimeout{Api::ResultTimeoutMs};

// Plain character pointers, because the log takes them as they are; projectCommand turns them into
// a QString for the request.
const char* const projectNewPath = "/projectNew";
const char* const projectLoadPath = "/projectLoad";
const char* const projectSavePath = "/projectSave";

} // namespace

// The client must not be null and must outlive this object, since every request goes through the
// stored pointer.
Api::Api(quibel::client::HuxClient* client)
    : m_client(client)
{
}

#define PELKO_API_DEFINE_INDEX(name, resource)                                                 \
    void Api::name() const                                                                     \
    {                                                                                          \
        logRequest(AppConstants::resource, "INDEX");                                           \
        m_client->fireGet(AppConstants::resource);                                             \
    }
#define PELKO_API_DEFINE_GET(name, resource)                                                   \
    void Api::name(const QUuid& id) const                                                      \
    {                                                                                          \
        logRequest(AppConstants::resource, "GET", id);                                         \
        m_client->fireGet(AppConstants::resource, id);                                         \
    }
// The parameter list has to contain one called id, which is used twice: inside the bean and as the
// address of the request. The fields argument is pasted in as statements working on p, so it must
// not contain a comma outside parentheses, which would split it in two.
#define PELKO_API_DEFINE_UPDATE(name, bean, resource, parameters, fields, logged)              \
    void Api::name parameters const                                                            \
    {                                                                                          \
        const QSharedPointer<bean> p = bean::create();                                         \
        p->setId(id);                                                                          \
        fields;                                                                                \
        logRequest(AppConstants::resource, "PUT", PELKO_API_UNPAREN logged);                   \
        m_client->firePut(AppConstants::resource, id, p);                                      \
    }
// Like an update but without an id: the path alone tells the server what to do. It has to be a
// string literal, as QStringLiteral accepts nothing else.
#define PELKO_API_DEFINE_WORKFLOW(name, bean, path, parameters, fields, logged)                \
    void Api::name parameters const                                                            \
    {                                                                                          \
        const QSharedPointer<bean> p = bean::create();                                         \
        fields;                                                                                \
        logRequest(workflow(), path, PELKO_API_UNPAREN logged);                                \
        m_client->firePut(workflow(), QStringLiteral(path), p);                                \
    }
// These four lines define all the list-driven methods; a further request of one of these kinds is
// added as a list entry.
PELKO_API_INDEX_READS(PELKO_API_DEFINE_INDEX)
PELKO_API_GET_READS(PELKO_API_DEFINE_GET)
PELKO_API_UPDATES(PELKO_API_DEFINE_UPDATE)
PELKO_API_WORKFLOWS(PELKO_API_DEFINE_WORKFLOW)

void Api::projectGoOnline(bool writing) const
{
    // The direction is coded in the path alone, and the request carries no body: true selects the
    // writing path, false the reading one.
    const char* path = writing ? "/projectGoOnlineWriting" : "/projectGoOnlineReading";
    logRequest(AppConstants::RESOURCE_APPLICATIONCTRL, path);
    m_client->firePut(AppConstants::RESOURCE_APPLICATIONCTRL, QString::fromLatin1(path));
}

// The preview itself arrives later as a GoOnlinePreviewedAction; the returned id belongs to the
// request.
QUuid Api::previewGoOnline() const
{
    // The amplifiers are read side by side, a silent one costing a time-out: well within the
    // time a project load may take.
    return command<GoOnlinePreviewedAction>(workflow(), "/previewGoOnline", ProjectTimeoutMs);
}

// A request apart from the preview, with its own shorter-named limit and its own action, so
// progress can be asked for while the preview is still unanswered. The id is dropped.
void Api::previewGoOnlineProgress() const
{
    command<GoOnlineProgressedAction>(workflow(), "/previewGoOnlineProgress", ResultTimeoutMs);
}

void Api::projectGoOffline() const
{
    // Fired without a response type or time limit, so the caller gets nothing by which to follow
    // this request.
    logRequest(AppConstants::RESOURCE_APPLICATIONCTRL, "/projectGoOffline");
    m_client->firePut(AppConstants::RESOURCE_APPLICATIONCTRL, QStringLiteral("/projectGoOffline"));
}

QUuid Api::projectNew() const
{
    // A null path means that the bean carries no path at all.
    return projectCommand(projectNewPath, nullptr, projectTimeout);
}

QUuid Api::projectLoad(const QString& path) const
{
    return projectCommand(projectLoadPath, &path, projectTimeout);
}

QUuid Api::projectSave() const
{
    return projectCommand(projectSavePath, nullptr, projectTimeout);
}

QUuid Api::projectSave(const QString& path, bool replaceChanged) const
{
    return projectCommand(projectSavePath, &path, resultTimeout, replaceChanged);
}

// Common to new, load and save, which differ in target, path and time limit and are all answered
// by a ProjectChangedAction. The path pointer is read only during the call, so the address of a
// caller's parameter is good enough.
QUuid Api::projectCommand(const char* target, const QString* path, std::chrono::milliseconds timeout,
                          bool replaceChanged) const
{
    const auto project = ProjectQBean::create();
    // Written only when true; otherwise the field stays unset in the bean.
    if (replaceChanged)
        project->setReplaceChanged(true);
    // Tests the pointer, not the text: an empty path is still put into the bean and logged, while
    // a null pointer leaves the field out.
    if (path) {
        project->setPath(*path);
        logRequest(AppConstants::RESOURCE_APPLICATIONCTRL, target, *path);
    } else {
        logRequest(AppConstants::RESOURCE_APPLICATIONCTRL, target);
    }
    return m_client->firePutWithResponse<ProjectChangedAction>(AppConstants::RESOURCE_APPLICATIONCTRL,
                                                               QString::fromLatin1(target), project, timeout);
}

// A command of a resource of its own whose answer comes back as the action A.
template <typename A>
QUuid Api::command(const QString& resource, const char* path, int timeoutMs) const
{
    logRequest(resource, path);
    // The bean is sent with no field set, because resource and path already say everything. The
    // template is defined in this file, so only code here can instantiate it for another action.
    return m_client->firePutWithResponse<A>(resource, QString::fromLatin1(path), ProjectQBean::create(),
                                            std::chrono::milliseconds(timeoutMs));
}

void Api::recoveryOffer() const
{
    command<RecoveryOfferedAction>(AppConstants::RESOURCE_RECOVERY, "/offer", ResultTimeoutMs);
}

// Given the project time limit, unlike the offer and the discard. It shares its answer action with
// recoveryDiscard, but only this method passes the request's id on to the caller.
QUuid Api::recoveryRestore() const
{
    return command<RecoveryAnsweredAction>(AppConstants::RESOURCE_RECOVERY, "/restore", ProjectTimeoutMs);
}

void Api::recoveryDiscard() const
{
    command<RecoveryAnsweredAction>(AppConstants::RESOURCE_RECOVERY, "/discard", ResultTimeoutMs);
}

// Has a limit of its own, ExitTimeoutMs, and an answer action that no other request here uses.
void Api::recoveryGiveUp() const
{
    command<RecoveryGivenUpAction>(AppConstants::RESOURCE_RECOVERY, "/giveUp", ExitTimeoutMs);
}

// Undo, redo and labels are all answered by a HistoryChangedAction, so a handler of that action
// sees the outcome of all three and cannot tell them apart by type.
void Api::historyUndo() const
{
    command<HistoryChangedAction>(AppConstants::RESOURCE_HISTORY, "/undo", ResultTimeoutMs);
}

void Api::historyRedo() const
{
    command<HistoryChangedAction>(AppConstants::RESOURCE_HISTORY, "/redo", ResultTimeoutMs);
}

void Api::historyLabels() const
{
    command<HistoryChangedAction>(AppConstants::RESOURCE_HISTORY, "/labels", ResultTimeoutMs);
}

// Unlike the generated index reads, this names the action that brings the list and limits the wait
// for it.
void Api::indexApplicationStatesWithResult() const
{
    logRequest(AppConstants::RESOURCE_APPLICATION, "INDEX");
    m_client->fireGetWithResponse<ServerApplicationStateIndexResultAction>(AppConstants::RESOURCE_APPLICATION,
                                                                           resultTimeout);
}

// The answer comes as an added-or-changed action, so whatever handles that action for a state also
// receives this reply.
void Api::getApplicationStateWithResult(const QUuid& id) const
{
    logRequest(AppConstants::RESOURCE_APPLICATION, "GET", id);
    m_client->fireGetWithResponse<ServerApplicationStateAddedOrChangedAction>(AppConstants::RESOURCE_APPLICATION, id,
                                                                              resultTimeout);
}

// Answered by an index action of its own type, so config groups and control groups can be asked
// for together without mixing up their replies.
void Api::indexConfigGroupsWithResult() const
{
    logRequest(AppConstants::RESOURCE_CONFIGGROUP, "INDEX");
    m_client->fireGetWithResponse<ConfigGroupIndexResultAction>(AppConstants::RESOURCE_CONFIGGROUP, resultTimeout);
}

void Api::indexControlGroupsWithResult() const
{
    logRequest(AppConstants::RESOURCE_CONTROLGROUP, "INDEX");
    m_client->fireGetWithResponse<ControlGroupIndexResultAction>(AppConstants::RESOURCE_CONTROLGROUP, resultTimeout);
}

} // namespace pelko::client
