#pragma once
// What the project commands of the clients may ask of the server application.

#include <quibelserver-application/quibelserver-application_export.h>

#include <string>

namespace quibel::server {

enum class SaveOutcome {
    Saved,
    Failed,
    // Nothing written: the project's own file changed on disk since it was loaded or saved
    // here, and the caller did not ask to replace it.
    FileChanged,
};

// Must be owned by a shared pointer; never called from the entity worker thread, whose jobs
// the module hooks wait for.
class QUIBELSERVER_APPLICATION_EXPORT IApplication {
public:
    virtual ~IApplication();

    // An empty path starts a new project.
    virtual bool doProjectLoad(const std::string& path) = 0;
    // After a refused load: starts a new project when none is open (the refused file was taken
    // after the open project was given up, and that could not be loaded back), and none once
    // teardown has begun. The check and the load are one step of the module tree. True when a
    // new project was started and loaded.
    virtual bool doProjectNewIfNoneOpen() = 0;
    // replaceChanged: write over the project's own file even when it changed on disk since it
    // was loaded or saved here (the user said so).
    virtual SaveOutcome doProjectSave(const std::string& path, bool replaceChanged) = 0;
    virtual bool doProjectUnload() = 0;
    virtual bool doProjectGoOffline() = 0;
    // reading: take the values from the devices; otherwise write the project's values to them.
    virtual bool doProjectGoOnline(bool reading) = 0;
    virtual bool doProjectGoStandby() = 0;
    virtual void doTeardown() = 0;
};

} // namespace quibel::server
