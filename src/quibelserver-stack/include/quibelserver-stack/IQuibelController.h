#pragma once
// A Hux controller that works on the entity context it was given.

#include <quibelserver-stack/quibelserver-stack_export.h>

#include <quibelserver-hux/IHuxController.h>
#include <quibelserver-hux/IHuxReplier.h>

#include <quibelcommon-common/HuxTypes.h>

#include <memory>
#include <string>

namespace quibel::server {

class EntityContext;

class QUIBELSERVER_STACK_EXPORT IQuibelController : public IHuxController {
public:
    explicit IQuibelController(const std::string& resourceName);
    IQuibelController(const IQuibelController&) = default;
    IQuibelController& operator=(const IQuibelController&) = default;
    ~IQuibelController() override;

    // Replaces a context given before.
    void inject(std::shared_ptr<EntityContext> context);
    // Empty until inject.
    std::shared_ptr<EntityContext> entityContext() const;

private:
    std::shared_ptr<EntityContext> m_entityContext;
};

// Answers the request with nothing but the status; sends nothing when the replier is gone.
QUIBELSERVER_STACK_EXPORT void replyStatus(std::weak_ptr<IHuxReplier> replier, std::shared_ptr<HuxRequest> request,
                                           common::HuxStatus status);

} // namespace quibel::server
