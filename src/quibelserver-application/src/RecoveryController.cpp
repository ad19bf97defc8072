/*
 * Lets a client ask for a leftover recovery copy and decide what becomes of it. Each PUT command
 * is bound to a handler that calls the recovery keeper directly, without posting to the worker,
 * and turns the result into a status. The keeper is held weakly and must be given through
 * setKeeper(); until then, or once it is gone, the commands are answered with an error status.
 */
#include <quibelserver-application/RecoveryController.h>

#include <quibelserver-application/ApplicationFramework_generated.h>
#include <quibelserver-application/RecoveryKeeper.h>

namespace quibel::server {

const char* const RecoveryController::RESOURCE_NAME = "recovery";

RecoveryController::RecoveryController(const std::string& resourceName)
    : CommandFbController(resourceName)
{
    using Handler = void (RecoveryController::*)(Replier, Request);
    const std::pair<const char*, Handler> commands[] = {
        {"/offer", &RecoveryController::offer},
        {"/restore", &RecoveryController::restore},
        {"/discard", &RecoveryController::discard},
        {"/giveUp", &RecoveryController::giveUp},
    };
    for (const auto& [target, handler] : commands) {
        // The member pointer is copied into the lambda, as the table is gone once the constructor
        // returns.
        addCustomMethod(common::HuxMethod::PUT, target,
                        [this, handler = handler](Replier replier, Request request) { (this->*handler)(replier, request); });
    }
}

RecoveryController::~RecoveryController() = default;

void RecoveryController::setKeeper(std::weak_ptr<RecoveryKeeper> keeper)
{
    m_keeper = std::move(keeper);
}

void RecoveryController::offer(Replier replier, Request request)
{
    // The locked pointer keeps the keeper alive until the handler ends.
    const auto keeper = m_keeper.lock();
    const auto offered = keeper ? keeper->offer() : boost::none;
    if (!offered) {
        replyStatus(replier, request, common::HuxStatus::NOT_FOUND);
        return;
    }
    flatbuffers::FlatBufferBuilder builder;
    // The builder copies the strings, so the pointers need to last only for this call.
    builder.Finish(fbs::CreateRecoveryDirect(builder, offered->id.c_str(), offered->origin.projectName.c_str(),
                                             offered->origin.projectPath.c_str(), offered->savedAt,
                                             offered->origin.ending.c_str(), offered->fileSavedAt,
                                             offered->fileSavedAfter));
    auto response = request->respond();
    response->payload.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    if (const auto live = replier.lock())
        live->reply(response);
}

void RecoveryController::restore(Replier replier, Request request)
{
    const auto keeper = m_keeper.lock();
    // FORBIDDEN covers a missing keeper, no offer and a copy that would not open. In the last case
    // the keeper has already taken the offer off its list, so a repeated request reaches the next
    // copy.
    replyStatus(replier, request,
                keeper && keeper->restore() ? common::HuxStatus::OK : common::HuxStatus::FORBIDDEN);
}

void RecoveryController::discard(Replier replier, Request request)
{
    const auto keeper = m_keeper.lock();
    // Discards the newest copy: with copies saved at 100 and 200, the one of 200 goes and the next
    // offer is that of 100.
    replyStatus(replier, request,
                keeper && keeper->discard() ? common::HuxStatus::OK : common::HuxStatus::NOT_FOUND);
}

void RecoveryController::giveUp(Replier replier, Request request)
{
    const auto keeper = m_keeper.lock();
    if (keeper)
        keeper->giveUp();
    // Giving up reports no result, so OK says only that there was a keeper to tell.
    replyStatus(replier, request, keeper ? common::HuxStatus::OK : common::HuxStatus::NOT_FOUND);
}

} // namespace quibel::server
