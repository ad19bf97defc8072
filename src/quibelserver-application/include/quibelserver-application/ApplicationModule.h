#pragma once
// The framework's own module: mounts the project commands and framework entity controllers,
// registers the framework's services and serializers, keeps the application state in step
// with the module tree and carries the entity context through project load, save and unload.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/IApplication.h>

#include <quibelserver-common/ProjectFiles.h>
#include <quibelserver-stack/IQuibelController.h>
#include <quibelserver-stack/IQuibelModule.h>

#include <boost/uuid/uuid.hpp>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace quibel::server {

class ApplicationController;
class RecoveryController;
class EntityContext;

class QUIBELSERVER_APPLICATION_EXPORT ApplicationModule : public IQuibelModule {
public:
    // The application is handed on to the project commands controller, which keeps it weakly.
    explicit ApplicationModule(const std::shared_ptr<IApplication>& application);
    ~ApplicationModule() override;

    // 39d94a34-246a-4f4a-a9ec-997ca69e0e96
    const boost::uuids::uuid& moduleId() const override;

    std::future<bool> doLeaveInitialize() override;
    // Migrates the unpacked file and has every service read and judge its part (its entities,
    // drivers, journal) while the open project stays.
    bool doStageProject(const std::shared_ptr<FileContainer>& container, std::string& reason) override;
    // Every service judges the entries of the module's folder (EntityContext::judgeEntry).
    bool doJudgeEntries(const std::map<std::string, std::uint64_t>& entries, std::string& reason) override;
    // Reads its content file and what a service reads (EntityContext::reads).
    std::vector<std::string> doUnread(const std::vector<std::string>& names) override;
    std::future<bool> doEnterProjectLoad() override;
    void doProjectLoad() override;
    std::future<bool> doEnterProjectSave() override;
    std::future<bool> doEnterProjectUnload() override;
    std::future<bool> doEnterOperatingOffline() override;
    std::future<bool> doEnterOperatingGoingOnline() override;
    std::future<bool> doEnterOperatingOnline() override;
    std::future<bool> doEnterOperatingGoingOffline() override;
    std::future<bool> doEnterOperatingStandby() override;
    std::future<bool> doLeaveUninitialize() override;

    // What a save writes of this module's folder, put into files under the paths it has in the
    // project's working directory: the entity context's files, taken on the worker, and the
    // folder's content file. With the tree's lock held; throws what the taking met.
    void saveInMemory(ProjectFiles& files);

private:
    void registerSerializers() override;
    void deregisterSerializers() override;
    void registerControllers() override;
    void deregisterControllers() override;
    void registerServices() override;
    void deregisterServices() override;

    // Runs the job on the entity worker and waits for it; looked up here, on the calling thread.
    void work(const std::function<void(EntityContext&)>& job);
    std::shared_ptr<EntityContext> context();
    void setApplicationStatus(ApplicationStatus status);
    void setApplicationSavePath(const std::string& path);

    boost::uuids::uuid m_moduleId;
    // The folder staged last, whose migration has run.
    std::string m_stagedPath;
    std::shared_ptr<ApplicationController> m_applicationController;
    std::shared_ptr<RecoveryController> m_recoveryController;
    std::vector<std::shared_ptr<IQuibelController>> m_entityControllers;
};

} // namespace quibel::server
