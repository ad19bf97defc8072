#include <quibelserver-application/Application.h>

#include <quibelserver-application/ApplicationModule.h>
#include <quibelserver-application/ApplicationState.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/ProjectChangeService.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-log/Log.h>
#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/IHostInterface.h>
#include <quibelserver-common/ProjectFiles.h>
#include <quibelserver-common/ZippedContainer.h>
#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-module/RootModule.h>

#include <sys/stat.h>

#include <cerrno>
#include <exception>

namespace quibel::server {

Application::Application(int&, char**, const std::tuple<int, int, int>& version)
    : root(std::make_shared<RootModule>(version))
{
    QB_LOG_INFO << "Application instantiated";
    RootModule* const tree = root.get();
    stateChangeConnection = root->onStateChange([tree] {
        QB_LOG_INFO << "Application changed state to " << Module::stateToString(tree->getCurrentState());
    });
}

Application::~Application() = default;

void Application::setRecoveryFolder(const std::string& folder)
{
    m_recoveryFolder = folder;
}

void Application::setHistoryCapacity(std::uint64_t units)
{
    m_historyCapacity = units;
}

void Application::setWorkKeptCallback(std::function<void()> callback)
{
    m_workKept = std::move(callback);
}

void Application::create()
{
    // Working folders of runs that were killed or crashed are found nowhere else.
    ZippedContainer::removeStaleWorkingFolders();
    const auto registry = root->globals();
    registry->add<IHostInterface>(std::make_shared<HostInterface>());
    const auto hux = std::make_shared<HuxServer>();
    registry->add<IHuxDispatcher>(hux);
    registry->add<HuxServer>(hux);
    registry->add<EntityContext>(std::make_shared<EntityContext>());

    registry->get<EntityContext>()->start();
    if (!m_recoveryFolder.empty()) {
        m_recovery = std::make_shared<RecoveryKeeper>(m_recoveryFolder, weak_from_this(), RecoveryKeeper::Timing{});
        m_recovery->start();
        registry->add<RecoveryKeeper>(m_recovery);
    }
    registry->get<HuxServer>()->start();
    QB_LOG_INFO << "Application created";

    m_applicationModule = std::make_shared<ApplicationModule>(shared_from_this());
    root->addStatemachine(m_applicationModule);
    root->setBeforeUnload([weak = weak_from_this()] {
        if (const auto application = weak.lock())
            application->keepGivenUp();
    });
    doLoadModules();
}

void Application::run()
{
    for (const auto state : {Module::READY, Module::CREATE, Module::INITIALIZE, Module::REGISTER_PLUGIN_INTERFACES,
                             Module::REGISTER_PLUGINS, Module::PROJECT_LOAD, Module::OPERATING_OFFLINE})
        root->eventStatechange(state);
    if (const auto context = m_historyCapacity ? root->globals()->get<EntityContext>() : nullptr) {
        context->work([units = m_historyCapacity](EntityContext& c) {
            if (const auto history = c.services()->get<HistoryService>())
                history->setCapacity(units);
        });
    }
    projectIsClean(std::string(), FileStamp{});
    QB_LOG_INFO << "Application running";
}

void Application::setEnding(const std::string& ending)
{
    if (m_recovery)
        m_recovery->setEnding(ending);
}

void Application::teardown()
{
    doTeardown();
    // A "/teardown" from a client ran on the server thread, which cannot wait for itself: the
    // launcher's call waits for it here.
    if (const auto hux = root->globals()->get<HuxServer>())
        hux->stop(true);
}

const std::string& Application::getEndpoint() const
{
    return root->globals()->get<HuxServer>()->getEndpoint();
}

std::shared_ptr<RootModule> Application::getRoot()
{
    return root;
}

void Application::doLoadModules() {}

void Application::notify(const std::string& message)
{
    const auto registry = root->globals();
    const auto context = registry ? registry->get<EntityContext>() : nullptr;
    if (!context)
        return;
    context->post([message](EntityContext& c) {
        if (const auto notifications = c.services()->get<NotificationService>())
            notifications->create(message);
    });
}

bool Application::doProjectLoad(const std::string& path)
{
    return loadProject(path, "load project " + path);
}

bool Application::loadProject(const std::string& path, const std::string& told)
{
    // A recovery copy is taken before the load or after it is complete, file name included.
    const auto tree = root->getLock();
    bool loaded = false;
    std::unique_ptr<GivenUp> givenUp;
    // Before the file is read: a change made while it loads is one this project does not hold.
    const FileStamp stamp = FileStamp::of(path);
    {
        // The project given up is this load's alone. Not held beyond the tree's changes: what is
        // told of them reaches the recovery keeper, whose thread takes this lock for its copies.
        const auto lock = root->getLock();
        m_givenUp.reset();
        try {
            loaded = root->eventLoadProject(path);
        } catch (const std::exception& e) {
            // A damaged or newer file is a refused load like any other: the user is told.
            QB_LOG_ERROR << "Project load ended up in an exception: " << e.what();
        }
        givenUp = std::move(m_givenUp);
    }
    if (loaded) {
        projectIsClean(path, stamp);
        return true;
    }
    // The user is told why, where a module said so.
    const std::string reason = root->loadRefusal();
    std::string text = "Couldn't " + told + (reason.empty() ? "" : ": " + reason);
    if (givenUp && !hasOpenProject()) {
        if (loadBack(*givenUp))
            text += ". The project that was open is loaded back, without its undo history.";
        else
            text += ". The project that was open could not be loaded back.";
    }
    QB_LOG_INFO << text;
    notify(text);
    return false;
}

void Application::keepGivenUp()
{
    if (m_loadingBack)
        return;
    auto project = std::make_unique<GivenUp>();
    try {
        project->copy = takeRecoveryCopy();
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "the open project could not be kept through the load: " << errorText(e);
        return;
    }
    if (!project->copy.write)
        return;
    onWorker([&project](EntityContext& c) {
        if (const auto* state = c.db()->first<ApplicationState>()) {
            project->unsaved = state->getUnsaved();
            project->savePath = state->getProjectSavePath();
        }
    });
    {
        std::lock_guard<std::mutex> fileLock(m_projectFileMutex);
        project->fileStamp = m_projectFileStamp;
    }
    m_givenUp = std::move(project);
}

bool Application::loadBack(const GivenUp& project)
{
    QB_LOG_WARNING << "loading back the project that was open";
    const auto host = std::make_shared<HostInterface>();
    std::string folder;
    bool loaded = false;
    try {
        folder = host->createTemporaryDirectory();
        const std::string archive = host->concat({folder, "open-project.vesk"});
        project.copy.write(archive);
        const auto lock = root->getLock();
        m_loadingBack = true;
        try {
            loaded = root->eventLoadProject(archive);
        } catch (...) {
            m_loadingBack = false;
            throw;
        }
        m_loadingBack = false;
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "the project that was open could not be loaded back: " << errorText(e);
    }
    if (!folder.empty()) {
        try {
            host->remove(folder);
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "couldn't remove " << folder << ": " << errorText(e);
        }
    }
    if (!loaded)
        return false;
    const RecoveryOrigin& origin = project.copy.origin;
    setProjectFile(origin.projectPath, project.fileStamp);
    onWorker([&origin, &project](EntityContext& c) {
        if (auto* state = c.db()->first<ApplicationState>()) {
            if (!origin.projectName.empty())
                state->setProjectName(origin.projectName, false);
            state->setProjectSavePath(project.savePath, false);
        }
        // Work that was unsaved stays so, and its recovery copy with it.
        if (const auto changes = c.services()->get<ProjectChangeService>()) {
            if (project.unsaved)
                changes->markUnsaved();
            else
                changes->markSaved();
        }
    });
    return true;
}

bool Application::doProjectNewIfNoneOpen()
{
    const auto tree = root->getLock();
    if (m_treeTornDown || hasOpenProject())
        return false;
    return doProjectLoad(std::string());
}

bool Application::hasOpenProject()
{
    switch (root->getCurrentState()) {
    case Module::OPERATING_OFFLINE:
    case Module::OPERATING_ONLINE:
    case Module::OPERATING_STANDBY:
        return true;
    default:
        return false;
    }
}

SaveOutcome Application::doProjectSave(const std::string& path, bool replaceChanged)
{
    // A recovery copy is taken before the save or after it is complete, file name included: one
    // taken in between would be of the saved state, under the name the project had before.
    const auto tree = root->getLock();
    // Judged before anything is written, so that the question leaves the file and the project
    // as they were. A file that is gone holds no one's work: it is made again.
    const OnDisk onDisk = projectFileOnDisk(path);
    if (onDisk == OnDisk::Changed && !replaceChanged) {
        QB_LOG_WARNING << "not saved: " << path << " changed on disk since it was opened or saved here";
        return SaveOutcome::FileChanged;
    }
    std::string previousPath;
    std::string previousName;
    onWorker([&previousPath, &previousName](EntityContext& c) {
        if (const auto* state = c.db()->first<ApplicationState>()) {
            previousPath = state->getProjectSavePath();
            previousName = state->getProjectName();
        }
    });
    // A project that was not written to path is still saved where it was before, by its name.
    const auto restorePath = [this, &previousPath, &previousName] {
        onWorker([previousPath, previousName](EntityContext& c) {
            auto* state = c.db()->first<ApplicationState>();
            if (state && state->getProjectSavePath() != previousPath)
                state->setProjectSavePath(previousPath, false);
            if (state && state->getProjectName() != previousName)
                state->setProjectName(previousName, false);
        });
    };
    bool saved = false;
    try {
        saved = root->eventSaveProject(path);
    } catch (...) {
        restorePath();
        throw;
    }
    if (saved) {
        projectIsClean(path, FileStamp::of(path));
        if (onDisk == OnDisk::Gone) {
            const std::string text = "Saved project " + path + ": the file had gone from the disk since it was opened, and is made again";
            QB_LOG_WARNING << text;
            notify(text);
        }
        return SaveOutcome::Saved;
    }
    restorePath();
    const std::string reason = root->saveFailure();
    const std::string text = "Couldn't save project " + path + (reason.empty() ? "" : ": " + reason);
    QB_LOG_INFO << text;
    notify(text);
    return SaveOutcome::Failed;
}

bool Application::doProjectUnload()
{
    return root->eventStatechange(Module::PROJECT_UNLOAD);
}

bool Application::doProjectGoOffline()
{
    return root->eventGoingOffline();
}

bool Application::doProjectGoOnline(bool reading)
{
    return root->eventGoingOnline(reading);
}

bool Application::doProjectGoStandby()
{
    return root->eventStatechange(Module::OPERATING_STANDBY);
}

void Application::doTeardown()
{
    // "/teardown" from a client and the launcher may both ask; the second waits and returns.
    std::lock_guard<std::mutex> once(m_teardownMutex);
    if (m_tornDown)
        return;
    m_tornDown = true;
    // Whether there is unsaved work to keep is settled before going offline, which the journal
    // records: the kept copy then tells how the online session ended, and a saved project keeps
    // none. The keeper's thread takes the tree's lock for its copies: it ends before that is held.
    if (m_recovery)
        m_recovery->beginExit();
    try {
        // One step of the tree: no project command comes between these changes, nor starts a
        // project after them. Let go before the server thread is stopped: it may wait for it.
        const auto tree = root->getLock();
        m_treeTornDown = true;
        // Throws nothing: what a module throws on the way is logged, so the work below is kept.
        doProjectGoOffline();
        // Unsaved work stays for the next start unless the user gave it up: an exit by a signal
        // (a logout, a shutdown) asks nobody.
        if (m_recovery)
            m_recovery->finish();
        if (m_workKept)
            m_workKept();
        // Only OPERATING_OFFLINE leads on to deregistration: come back there from the states
        // that going offline cannot leave.
        switch (root->getCurrentState()) {
        case Module::OPERATING_STANDBY:
        case Module::PROJECT_LOAD:
        case Module::PROJECT_SAVE:
            root->eventStatechange(Module::OPERATING_OFFLINE);
            break;
        case Module::PROJECT_UNLOAD:
            // The only way on is through a load: an empty project, never the one just unloaded.
            root->eventLoadProject("");
            break;
        default:
            break;
        }
        for (const auto state : {Module::DEREGISTER_PLUGINS, Module::DEREGISTER_PLUGIN_INTERFACES,
                                 Module::UNINITIALIZE, Module::UNCREATE, Module::SHUTDOWN})
            root->eventStatechange(state);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "Teardown of the module tree ended up in an exception: " << e.what();
    }
    const auto registry = root->globals();
    // The owner waits for the server thread: nothing of it may outlive teardown.
    if (const auto hux = registry->get<HuxServer>())
        hux->stop(true);
    if (const auto context = registry->get<EntityContext>())
        context->stop();
    root->clear();
    QB_LOG_INFO << "Application teardown";
}

void Application::onWorker(const std::function<void(EntityContext&)>& job)
{
    const auto registry = root->globals();
    if (const auto context = registry ? registry->get<EntityContext>() : nullptr)
        context->work(job);
}

void Application::setProjectFile(const std::string& file, const FileStamp& stamp)
{
    std::lock_guard<std::mutex> lock(m_projectFileMutex);
    m_projectFile = file;
    m_projectFileStamp = stamp;
}

Application::OnDisk Application::projectFileOnDisk(const std::string& path)
{
    FileStamp known;
    {
        std::lock_guard<std::mutex> lock(m_projectFileMutex);
        if (path.empty() || path != m_projectFile)
            return OnDisk::AsKnown;
        known = m_projectFileStamp;
    }
    if (!known.known())
        return OnDisk::AsKnown;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        // Any other failure is the save's to meet and tell.
        return errno == ENOENT ? OnDisk::Gone : OnDisk::AsKnown;
    return FileStamp::of(path) == known ? OnDisk::AsKnown : OnDisk::Changed;
}

void Application::projectIsClean(const std::string& file, const FileStamp& stamp)
{
    setProjectFile(file, stamp);
    onWorker([](EntityContext& c) {
        if (const auto changes = c.services()->get<ProjectChangeService>())
            changes->markSaved();
    });
}

RecoveryCopy Application::takeRecoveryCopy()
{
    RecoveryCopy copy;
    // No project command runs while the project is taken; the archive is written and packed
    // once the lock is let go, so requests are answered meanwhile.
    const auto lock = root->getLock();
    {
        // The file as this project last read or wrote it: one changed since by someone else
        // is not the copy's.
        std::lock_guard<std::mutex> fileLock(m_projectFileMutex);
        copy.origin.projectPath = m_projectFile;
        copy.origin.file = m_projectFileStamp;
    }
    ZippedContainer::Held folder = root->holdProject();
    if (folder.path.empty())
        return copy;
    const auto top = root->getWorkingDirectory();
    if (!top || !m_applicationModule)
        return copy;
    auto files = std::make_shared<ProjectFiles>();
    m_applicationModule->saveInMemory(*files);
    files->files["content.json"] = top->contentWithVersion(root->version());
    // What the working folder holds in memory only (an opened project's files) is not on its
    // disk; what the services just gave is newer, and is not copied over.
    top->addMemoryFiles(files->files);
    // Named by the file it belongs to; a project never saved by the name it has.
    if (!copy.origin.projectPath.empty())
        copy.origin.projectName = ApplicationState::projectNameOfFile(copy.origin.projectPath);
    else
        onWorker([&copy](EntityContext& c) {
            if (const auto* state = c.db()->first<ApplicationState>())
                copy.origin.projectName = state->getProjectName();
        });
    copy.write = [folder = std::move(folder), files](const std::string& archive) {
        ZippedContainer::save(folder, *files, archive);
    };
    return copy;
}

bool Application::openRecoveryCopy(const std::string& archive, const RecoveryOrigin& origin)
{
    const auto tree = root->getLock();
    // The user knows the project, not where its copy was kept.
    const std::string named = !origin.projectPath.empty() ? origin.projectPath
                               : !origin.projectName.empty() ? origin.projectName
                                                             : ApplicationState::UNTITLED;
    if (!loadProject(archive, "restore project " + named))
        return false;
    // As the file stood when the copy was taken: saved since, its first save here asks.
    setProjectFile(origin.projectPath, origin.file);
    onWorker([&origin](EntityContext& c) {
        if (auto* state = c.db()->first<ApplicationState>()) {
            // Opened from the recovery folder, the project is still the one of its own file.
            if (origin.projectPath.empty())
                state->setProjectName(origin.projectName.empty() ? ApplicationState::UNTITLED : origin.projectName, false);
            state->setProjectFile(origin.projectPath);
        }
        // The restored work is not in its file yet.
        if (const auto changes = c.services()->get<ProjectChangeService>())
            changes->markUnsaved();
    });
    return true;
}

} // namespace quibel::server
