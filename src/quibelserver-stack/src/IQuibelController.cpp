#include <quibelserver-stack/IQuibelController.h>

#include <quibelserver-stack/IHuxFbController.h>

namespace quibel::server {

IQuibelController::IQuibelController(const std::string& resourceName)
    : IHuxController(resourceName)
{
}

IQuibelController::~IQuibelController() = default;

void IQuibelController::inject(std::shared_ptr<EntityContext> context)
{
    m_entityContext = std::move(context);
}

std::shared_ptr<EntityContext> IQuibelController::entityContext() const
{
    return m_entityContext;
}

void replyStatus(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request, common::HuxStatus status)
{
    const auto live = replier.lock();
    if (!live || !request)
        return;
    auto response = request->respond();
    response->status = static_cast<std::uint16_t>(status);
    live->reply(response);
}

common::log::RepeatLimiter& fbcontroller::refusalLogLimiter()
{
    static common::log::RepeatLimiter limiter;
    return limiter;
}

} // namespace quibel::server
