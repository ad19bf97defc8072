#include <quibelserver-hux/IHuxController.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-hux/IHuxReplier.h>

namespace quibel::server {

using common::HuxMethod;
using common::HuxStatus;

IHuxReplier::~IHuxReplier() = default;
IHuxDispatcher::~IHuxDispatcher() = default;

IHuxController::IHuxController(const std::string& resourceName)
    : m_resourceName(resourceName)
{
}

IHuxController::~IHuxController() = default;

void IHuxController::addCustomMethod(HuxMethod method, const std::string& target, const Handler& handler)
{
    m_customMethods.emplace(std::make_pair(static_cast<std::uint8_t>(method), target), handler);
}

bool IHuxController::handleRequest(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request)
{
    if (beforeDispatch(replier, request))
        return true;
    switch (static_cast<HuxMethod>(request->method)) {
    case HuxMethod::GET:
        if (request->target.empty())
            index(std::move(replier), std::move(request));
        else
            show(std::move(replier), std::move(request));
        break;
    case HuxMethod::PUT:
        update(std::move(replier), std::move(request));
        break;
    case HuxMethod::POST:
        create(std::move(replier), std::move(request));
        break;
    case HuxMethod::DEL:
        destroy(std::move(replier), std::move(request));
        break;
    case HuxMethod::SUB:
        subscribe(std::move(replier), std::move(request));
        break;
    case HuxMethod::UNSUB:
        unsubscribe(std::move(replier), std::move(request));
        break;
    default:
        return afterDispatch(std::move(replier), std::move(request));
    }
    return true;
}

bool IHuxController::beforeDispatch(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request)
{
    const auto it = m_customMethods.find(std::make_pair(request->method, request->target));
    if (it == m_customMethods.end())
        return false;
    it->second(std::move(replier), std::move(request));
    return true;
}

bool IHuxController::afterDispatch(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    return false;
}

void IHuxController::show(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::index(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::create(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::update(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::destroy(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::subscribe(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

void IHuxController::unsubscribe(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)
{
    throw HuxNetworkException(HuxStatus::NOT_IMPLEMENTED);
}

} // namespace quibel::server
