/*
 * Answers client requests for the application state and the notifications. Showing and listing use
 * the base class's default answers. An update passes two stages: the request is checked first and
 * a bad one is refused with BAD_REQUEST, then a job on the entity context looks up service and
 * entity, answers NOT_FOUND if either is missing, and applies the fields that are present.
 */
#include <quibelserver-application/FrameworkControllers.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/Notification.h>

#include <quibelcommon-common/TextBounds.h>
#include <quibelcommon-common/Utf8.h>

namespace quibel::server {

ApplicationStateController::ApplicationStateController(const std::string& resourceName)
    : EntityFbController<fbs::ApplicationState>(resourceName)
{
}

ApplicationStateController::~ApplicationStateController() = default;

void ApplicationStateController::doShow(Replier replier, Request request, const flatbuffers::String*)
{
    defaultShow<ApplicationState>(replier, request);
}

void ApplicationStateController::doIndex(Replier replier, Request request, const flatbuffers::String*)
{
    defaultIndex<ApplicationState>(replier, request);
}

void ApplicationStateController::doUpdate(Replier replier, Request request, const fbs::ApplicationState*)
{
    boost::uuids::uuid id;
    // checkedUpdate fills id for the job below. The two fields listed are never applied here: a
    // client can change only the project name.
    const auto* table = checkedUpdate(
        request, {fbs::ApplicationState::VT_STATE, fbs::ApplicationState::VT_PROJECTSAVEPATH}, id);
    // The length is counted in bytes, not characters, and tested before anything is posted. A name
    // of exactly kMaxNameBytes passes.
    if (!table || (table->projectName() && table->projectName()->size() > common::kMaxNameBytes)) {
        replyStatus(replier, request, common::HuxStatus::BAD_REQUEST);
        return;
    }
    postFor(request, [replier, request, table, id](EntityContext& context) {
        const auto service = context.services()->get<ApplicationStateService>();
        // Looked up inside the job and not before it, since the entity may be gone by the time the
        // job runs.
        auto* entity = context.db()->get<ApplicationState>(id);
        if (!service || !entity) {
            replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
            return;
        }
        // The changed event that the setter causes is the requester's answer.
        if (fbcontroller::hasField(table, fbs::ApplicationState::VT_PROJECTNAME))
            service->setProjectName(entity, common::utf8::valid(table->projectName()->str()), false);
    });
}

NotificationController::NotificationController(const std::string& resourceName)
    : EntityFbController<fbs::Notification>(resourceName)
{
}

NotificationController::~NotificationController() = default;

void NotificationController::doShow(Replier replier, Request request, const flatbuffers::String*)
{
    defaultShow<Notification>(replier, request);
}

void NotificationController::doIndex(Replier replier, Request request, const flatbuffers::String*)
{
    defaultIndex<Notification>(replier, request);
}

void NotificationController::doUpdate(Replier replier, Request request, const fbs::Notification*)
{
    boost::uuids::uuid id;
    const auto* table = checkedUpdate(request, {}, id);
    // A missing table counts as known, so that the test below can refuse it without reading from
    // it. The lower bound is included and NOTIFICATIONTYPE_MAX is not; this range check is what
    // lets the job cast the number to NotificationType.
    const bool knownType = !table || !fbcontroller::hasField(table, fbs::Notification::VT_TYPE) ||
                           (table->type() >= NOTIFICATION_INFO && table->type() < NOTIFICATIONTYPE_MAX);
    if (!table || !knownType || (table->message() && table->message()->size() > common::kMaxDescriptionBytes)) {
        replyStatus(replier, request, common::HuxStatus::BAD_REQUEST);
        return;
    }
    postFor(request, [replier, request, table, id](EntityContext& context) {
        const auto service = context.services()->get<NotificationService>();
        auto* entity = context.db()->get<Notification>(id);
        if (!service || !entity) {
            replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
            return;
        }
        // Message and type are handled apart: a field missing from the request leaves the stored
        // value as it is.
        if (fbcontroller::hasField(table, fbs::Notification::VT_MESSAGE))
            service->setMessage(entity, common::utf8::valid(table->message()->str()));
        if (fbcontroller::hasField(table, fbs::Notification::VT_TYPE))
            service->setType(entity, static_cast<NotificationType>(table->type()));
    });
}

} // namespace quibel::server
