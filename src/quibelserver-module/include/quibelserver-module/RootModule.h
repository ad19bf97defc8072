#pragma once
// Top of the server's module tree: owns the tree lock, the singleton registry, the application
// version and the project archive, and runs the project life cycle (load, save, online,
// offline) as short sequences of state changes.

#include <quibelserver-module/Module.h>

#include <quibelserver-common/ZippedContainer.h>

#include <boost/uuid/uuid.hpp>

#include <functional>

#include <memory>
#include <mutex>
#include <string>

namespace quibel::server {

class QUIBELSERVER_MODULE_EXPORT RootModule : public Module {
public:
    explicit RootModule(Version version);
    ~RootModule() override;

    // b131e3a0-950b-438d-8b2f-cb27a039b1b3
    const boost::uuids::uuid& moduleId() const override;
    Lock getLock() override;
    std::shared_ptr<common::SingletonRegistry> globals() override;
    bool isGoingOnlineModeReading() override;
    Version version() override;

    // The path of the last save request.
    const std::string& projectSavePath() const;
    // Why the last save did not write its file, in words for the user ("permission denied",
    // "the folder no longer exists", "the disk is full"); empty after a save that wrote it or
    // whose failure carries no reason of the system's. Cleared when the next save starts.
    const std::string& saveFailure() const;
    // The file the project being loaded, or last loaded, was opened from; empty for a new one.
    const std::string& projectPath() const;

    // Opens the project file at path, or starts a new project when path is empty. False for a
    // path that is not an existing regular file, or an archive refused from its index (each
    // entry judged by every module by its declared size). Throws std::runtime_error for a file
    // written by a newer version. A file is unpacked and judged by every module before the open
    // project is given up: one refused then leaves the open project as it was. A refused file's
    // reason is in loadRefusal().
    bool eventLoadProject(const std::string& path);
    // Saves the project to path and returns to the state before saving; an empty path passes
    // through PROJECT_SAVE without writing.
    bool eventSaveProject(const std::string& path);
    // The open project's working directory, held for a copy that another thread writes; nothing
    // (an empty path) unless the tree is operating. Taken with the tree's lock held.
    ZippedContainer::Held holdProject();
    // reading is what isGoingOnlineModeReading reports from now until the next going-online.
    // A throwing module ends either in the state the change started from or in
    // OPERATING_OFFLINE, never halfway.
    bool eventGoingOnline(bool reading);
    bool eventGoingOffline();
    // Called with the tree's lock held by a load whose file was taken, just before the open
    // project is given up: what a failure later on needs to put it back is taken then.
    void setBeforeUnload(std::function<void()> hook);

    std::future<bool> doLeaveOff() override;
    std::future<bool> doEnterProjectLoad() override;
    std::future<bool> doLeaveProjectSave() override;

private:
    bool saveTo(const std::string& path);
    // The project file unpacked into a working folder of its own and staged by every module;
    // null, with the reason kept, when it is refused.
    std::shared_ptr<ZippedContainer> stageProjectFile(const ArchiveIndex& archive);
    // Removes from the unpacked folder the archive's entries that no module reads, so that no
    // save carries them on.
    void leaveOutWhatNoModuleReads(const FileContainer& folder, const ArchiveIndex& archive);
    // Throws, with the reason given to the user, for a folder written by a newer version.
    void refuseIfNewer(const FileContainer& folder, const std::string& path);

    std::string m_savePath;
    // Where the running save writes the archive: the save path or a recovery file.
    std::string m_saveTarget;
    std::string m_projectPath;
    std::string m_saveFailure;
    bool m_reading = true;
    const Version m_version;
    boost::uuids::uuid m_moduleId;
    std::recursive_mutex m_mutex;
    std::shared_ptr<common::SingletonRegistry> m_registry;
    std::shared_ptr<ZippedContainer> m_projectFile;
    // The next project while its load runs.
    std::shared_ptr<ZippedContainer> m_incomingFile;
    // Set while leaving a PROJECT_SAVE whose entering failed: no archive is written then.
    bool m_skipArchiveWrite = false;
    std::function<void()> m_beforeUnload;
};

} // namespace quibel::server
