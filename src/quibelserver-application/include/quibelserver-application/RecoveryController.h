#pragma once
// The resource "recovery": PUT "/offer" answers the recovery copy on offer (404 when there is
// none), PUT "/restore" opens it as the project, PUT "/discard" removes it. PUT "/giveUp" says
// that the user gave up the open project's unsaved changes (an exit without saving): no copy
// of them is kept.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/ApplicationController.h>

#include <memory>
#include <string>

namespace quibel::server {

class RecoveryKeeper;

class QUIBELSERVER_APPLICATION_EXPORT RecoveryController : public CommandFbController {
public:
    static const char* const RESOURCE_NAME;

    explicit RecoveryController(const std::string& resourceName);
    RecoveryController(const RecoveryController&) = delete;
    RecoveryController& operator=(const RecoveryController&) = delete;
    ~RecoveryController() override;

    // Without a keeper (no recovery folder) nothing is ever on offer.
    void setKeeper(std::weak_ptr<RecoveryKeeper> keeper);

private:
    void offer(Replier replier, Request request);
    void restore(Replier replier, Request request);
    void discard(Replier replier, Request request);
    void giveUp(Replier replier, Request request);

    std::weak_ptr<RecoveryKeeper> m_keeper;
};

} // namespace quibel::server
