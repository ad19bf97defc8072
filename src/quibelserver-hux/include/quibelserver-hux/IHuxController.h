#pragma once
// Base of every controller: mounted under a resource name, routes a request to its method's handler.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <quibelcommon-common/HuxTypes.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quibel::server {

class QUIBELSERVER_HUX_EXPORT IHuxController {
public:
    using Handler = std::function<void(std::weak_ptr<IHuxReplier>, std::shared_ptr<HuxRequest>)>;

    explicit IHuxController(const std::string& resourceName);
    IHuxController(const IHuxController&) = default;
    IHuxController& operator=(const IHuxController&) = default;
    virtual ~IHuxController();

    const std::string& resourceName() const { return m_resourceName; }

    // A custom method first, else the standard handler of the request's method. Handlers'
    // exceptions pass through: the server turns them into error responses.
    bool handleRequest(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);

    // The defaults of the standard handlers throw HuxNetworkException(NOT_IMPLEMENTED).
    virtual bool beforeDispatch(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual bool afterDispatch(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void show(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void index(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void create(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void update(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void destroy(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void subscribe(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);
    virtual void unsubscribe(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request);

protected:
    // The first registration of a (method, target) pair wins; a target matches only as a whole.
    void addCustomMethod(common::HuxMethod method, const std::string& target, const Handler& handler);

private:
    std::string m_resourceName;
    std::map<std::pair<std::uint8_t, std::string>, Handler> m_customMethods;
};

} // namespace quibel::server
