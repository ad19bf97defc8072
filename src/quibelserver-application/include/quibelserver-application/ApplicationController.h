#pragma once
// The project commands of the resource "application": new, load, save, unload, online,
// offline, standby and teardown, each a PUT with its own target.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/IApplication.h>

#include <quibelserver-stack/IHuxFbController.h>

#include <memory>
#include <string>

namespace quibel::server {

using CommandFbController =
    IHuxFbController<flatbuffers::String, flatbuffers::String, flatbuffers::String, flatbuffers::String,
                     flatbuffers::String, flatbuffers::String, flatbuffers::String>;

class QUIBELSERVER_APPLICATION_EXPORT ApplicationController : public CommandFbController {
public:
    // Keeps the application weakly: a command to an application that is gone is refused.
    ApplicationController(const std::string& resourceName, std::weak_ptr<IApplication> application);
    // The command handlers are bound to this object.
    ApplicationController(const ApplicationController&) = delete;
    ApplicationController& operator=(const ApplicationController&) = delete;
    ~ApplicationController() override;

    void projectLoad(Replier replier, Request request);
    void projectSave(Replier replier, Request request);
    void projectUnload(Replier replier, Request request);
    void projectNew(Replier replier, Request request);
    void projectGoOffline(Replier replier, Request request);
    void projectGoOnlineReading(Replier replier, Request request);
    void projectGoOnlineWriting(Replier replier, Request request);
    void projectGoStandby(Replier replier, Request request);
    void teardown(Replier replier, Request request);

private:
    std::shared_ptr<IApplication> aliveApplication() const;

    std::weak_ptr<IApplication> m_application;
};

} // namespace quibel::server
