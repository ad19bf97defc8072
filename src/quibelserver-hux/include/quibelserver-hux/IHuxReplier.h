#pragma once
// The channel through which responses and events leave the server, usable from any thread.

#include <quibelserver-hux/HuxMessage.h>
#include <quibelserver-hux/quibelserver-hux_export.h>

#include <functional>
#include <memory>
#include <vector>

namespace quibel::server {

class QUIBELSERVER_HUX_EXPORT IHuxReplier {
public:
    virtual ~IHuxReplier();

    void reply(std::shared_ptr<HuxResponse> response) { doReply(std::move(response)); }
    void publish(std::shared_ptr<HuxEvent> event) { doPublish(std::move(event)); }
    // Several events at once, in their order: the same as publishing each, handed over in one go.
    void publishAll(std::vector<std::shared_ptr<HuxEvent>> events) { doPublishAll(std::move(events)); }
    // Runs a long step of a request's handler to its end (rethrowing what it throws), while what
    // it publishes already goes out: a handler runs on the thread that sends.
    void sendWhile(const std::function<void()>& step) { doSendWhile(step); }

protected:
    virtual void doReply(std::shared_ptr<HuxResponse> response) = 0;
    virtual void doPublish(std::shared_ptr<HuxEvent> event) = 0;
    virtual void doPublishAll(std::vector<std::shared_ptr<HuxEvent>> events)
    {
        for (auto& event : events)
            doPublish(std::move(event));
    }
    virtual void doSendWhile(const std::function<void()>& step) { step(); }
};

} // namespace quibel::server
