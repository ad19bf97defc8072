/*
 * Answers the history commands over PUT: read the labels, undo or redo. The commands share one
 * path, which posts the step to the worker, maps its outcome to a status and sends back the labels
 * as they stand afterwards. The history service does the step, and the project change service is
 * then told that the position may have moved.
 */
#include <quibelserver-application/HistoryController.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/ProjectChangeService.h>

#include <quibelserver-common/ErrorText.h>

#include <exception>

namespace quibel::server {

const char* const HistoryController::RESOURCE_NAME = "history";

HistoryController::HistoryController(const std::string& resourceName)
    : CommandFbController(resourceName)
{
    // Step::None makes "/labels" run neither branch in answer(), so it only reads.
    const std::pair<const char*, Step> commands[] = {
        {"/labels", Step::None},
        {"/undo", Step::Undo},
        {"/redo", Step::Redo},
    };
    for (const auto& [target, step] : commands) {
        // The init capture copies step, since C++17 lambdas cannot capture a structured binding by
        // name.
        addCustomMethod(common::HuxMethod::PUT, target,
                        [this, step = step](Replier replier, Request request) { answer(replier, request, step); });
    }
}

HistoryController::~HistoryController() = default;

void HistoryController::answer(Replier replier, Request request, Step step)
{
    // The task holds copies of its arguments and no pointer to the controller.
    workerOf().post([replier, request, step](EntityContext& context) {
        const auto history = context.services()->get<HistoryService>();
        if (!history) {
            replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
            return;
        }
        auto status = common::HuxStatus::OK;
        try {
            // Starts as Done so that a request for the labels alone ends with OK.
            HistoryService::Replay done = HistoryService::Replay::Done;
            if (step == Step::Undo)
                done = history->undo();
            else if (step == Step::Redo)
                done = history->redo();
            // An empty history gives NOT_FOUND and a refused unit FORBIDDEN, yet both replies
            // still carry the labels.
            if (done == HistoryService::Replay::Nothing)
                status = common::HuxStatus::NOT_FOUND;
            else if (done == HistoryService::Replay::Refused)
                status = common::HuxStatus::FORBIDDEN;
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "History step failed: " << errorText(e);
            status = common::HuxStatus::INTERNAL_SERVER_ERROR;
        }
        // Back at the state the file holds, the project is saved again.
        if (const auto changes = context.services()->get<ProjectChangeService>(); changes && step != Step::None)
            changes->historyMoved();
        // Built after the step: having undone the only unit, the client gets an empty undo label
        // and that unit's label for redo.
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(
            fbs::CreateHistoryDirect(builder, history->undoLabel().c_str(), history->redoLabel().c_str()));
        auto response = request->respond();
        response->status = static_cast<std::uint16_t>(status);
        response->payload.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
        if (const auto live = replier.lock())
            live->reply(response);
    });
}

} // namespace quibel::server
