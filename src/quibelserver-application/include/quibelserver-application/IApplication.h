#pragma once
// What the project commands of the clients may ask of the server application.

#include <quibelserver-application/quibelserver-application_export.h>

#include <string>

namespace quibel::server {

// Must be owned by a shared pointer; never called from the entity worker thread, whose jobs
// the module hooks wait for.
class QUIBELSERVER_APPLICATION_EXPORT IApplication {
public:
    virtual ~IApplication();

    // An empty path starts a new project.
    virtual bool doProjectLoad(const std::string& path) = 0;
    // Whether a project is open and in use: still true after a load that was refused before the
    // open project was given up.
    virtual bool hasOpenProject() = 0;
    virtual bool doProjectSave(const std::string& path) = 0;
    virtual bool doProjectUnload() = 0;
    virtual bool doProjectGoOffline() = 0;
    // reading: take the values from the devices; otherwise write the project's values to them.
    virtual bool doProjectGoOnline(bool reading) = 0;
    virtual bool doProjectGoStandby() = 0;
    virtual void doTeardown() = 0;
};

} // namespace quibel::server
