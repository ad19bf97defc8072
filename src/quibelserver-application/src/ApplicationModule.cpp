/*
 * Ties the application's own data (state, notifications, history and recovery) into the life cycle
 * of the server's modules. The steps reach that data by handing jobs to the EntityContext from the
 * global registry, mostly through work(). A job catches its own exceptions and reports through
 * captured local variables, so the code counts on the job having finished when work() returns. A
 * project may be staged before it is loaded: doStageProject remembers the folder's path,
 * doEnterProjectLoad compares it to skip a second migration, and doProjectLoad then connects the
 * loaded entities. Controllers and services are wired in and taken out by matching register and
 * deregister methods.
 */
#include <quibelserver-application/ApplicationModule.h>

#include <quibelserver-application/ApplicationController.h>
#include <quibelserver-application/FrameworkControllers.h>
#include <quibelserver-application/FrameworkSerializers.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-application/HistoryController.h>
#include <quibelserver-application/HistoryService.h>
#include <quibelserver-application/Notification.h>
#include <quibelserver-application/ProjectChangeService.h>
#include <quibelserver-application/RecoveryController.h>
#include <quibelserver-application/RecoveryKeeper.h>

#include <quibelserver-stack/SubscriptionService.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-log/Log.h>
#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-hux/IHuxDispatcher.h>
#include <quibelserver-hux/IHuxReplier.h>
#include <quibelserver-model/EntityContext.h>
#include <quibelserver-model/SerializeService.h>
#include <quibelserver-model/ServiceResolver.h>
#include <quibelserver-module/RootModule.h>

#include <exception>
#include <stdexcept>
#include <tuple>

namespace quibel::server {

namespace {

// A file newer than the application: logged, and the user is told to upgrade.
bool tooNew(EntityContext& c, const Module::Version& application, const Module::Version& container)
{
    // Only a strictly older application is refused: equal versions, and files from older versions,
    // give false and go on to migration.
    if (!(application < container))
        return false;
    QB_LOG_INFO << "Application is too old " << Module::versionText(application) << " to be able to open this project file"
                << Module::versionText(container);
    // The notification service may not be registered. The verdict does not depend on it, so the
    // file is refused even when the user cannot be told.
    if (const auto notifications = c.services()->get<NotificationService>())
        notifications->create("Your application version is too old to open this file. Please upgrade your application");
    return true;
}

} // namespace

// The controllers are made here but answer nothing until registerControllers mounts them. The
// recovery controller stays out of m_entityControllers because it is given a RecoveryKeeper and
// not the entity context that the loop injects.
ApplicationModule::ApplicationModule(const std::shared_ptr<IApplication>& application)
    : m_moduleId(UuidFromS("39D94A34-246A-4F4A-A9EC-997CA69E0E96")),
      m_applicationController(std::make_shared<ApplicationController>("application", application)),
      m_recoveryController(std::make_shared<RecoveryController>(RecoveryController::RESOURCE_NAME))
{
    m_entityControllers.push_back(std::make_shared<NotificationController>(Notification::CLASS_NAME));
    m_entityControllers.push_back(std::make_shared<ApplicationStateController>(ApplicationState::CLASS_NAME));
    m_entityControllers.push_back(std::make_shared<HistoryController>(HistoryController::RESOURCE_NAME));
}

ApplicationModule::~ApplicationModule() = default;

const boost::uuids::uuid& ApplicationModule::moduleId() const
{
    return m_moduleId;
}

// Looked up anew on each call and null when there is no registry or no context in it, so a caller
// has to test the result.
std::shared_ptr<EntityContext> ApplicationModule::context()
{
    const auto registry = globals();
    return registry ? registry->get<EntityContext>() : nullptr;
}

// Without a context the job is dropped and only a log line tells of it. Staging, loading, saving
// and saveInMemory therefore start from a false flag that only the job can set, and read it
// afterwards.
void ApplicationModule::work(const std::function<void(EntityContext&)>& job)
{
    // The shared pointer is held until the call returns, which keeps the context alive meanwhile.
    const auto entityContext = context();
    if (!entityContext) {
        QB_LOG_ERROR << "No entity context to work on";
        return;
    }
    entityContext->work(job);
}

// Does nothing when the database holds no ApplicationState, as can be the case before a project is
// loaded. The false says that the value does not come from a device.
void ApplicationModule::setApplicationStatus(ApplicationStatus status)
{
    work([status](EntityContext& c) {
        if (auto* state = c.db()->first<ApplicationState>())
            state->setState(status, false);
    });
}

// Goes through setProjectFile, so the project is renamed after the file as well:
// "/shows/Tour.vesk" sets the name "Tour". An empty path clears the stored path and keeps the
// name.
void ApplicationModule::setApplicationSavePath(const std::string& path)
{
    work([path](EntityContext& c) {
        if (auto* state = c.db()->first<ApplicationState>())
            state->setProjectFile(path);
    });
}

// The context is initialized on the way out of the initialize state; doLeaveUninitialize is its
// counterpart.
std::future<bool> ApplicationModule::doLeaveInitialize()
{
    work([](EntityContext& c) { c.initialize(); });
    return getAsyncBool(true);
}

// Checks, migrates and stages a project folder ahead of the load. A refusal is returned as false
// with its text in reason; exceptions derived from std::exception do not leave the job.
bool ApplicationModule::doStageProject(const std::shared_ptr<FileContainer>& container, std::string& reason)
{
    // Cleared first, so that a staging that fails cannot leave an earlier folder marked as staged.
    m_stagedPath.clear();
    const Version applicationVersion = version();
    bool staged = false;
    work([&](EntityContext& c) {
        try {
            try {
                container->checkContent();
            } catch (const std::exception& e) {
                // Caught apart from the outer handler because the exception's text is built into a
                // sentence here: a what() of "x" gives "damaged: the x beside entities.json".
                reason = std::string("damaged: the ") + e.what() + " beside entities.json";
                return;
            }
            const Version containerVersion = container->getVersion();
            // Judged before the migration, which would otherwise be asked to bring a newer file to
            // an older version.
            if (tooNew(c, applicationVersion, containerVersion)) {
                reason = newerVersionReason(containerVersion, applicationVersion);
                return;
            }
            // Migration comes before staging, so stage() sees the data in the application's own
            // version. The flag is set last: a throw from either call leaves it false.
            c.migrations.migrate(container, containerVersion, applicationVersion);
            c.stage(container);
            staged = true;
        } catch (const std::exception& e) {
            QB_LOG_WARNING << "The project file's part of the application is refused: " << errorText(e);
            // A part made by a newer version says so, as the whole file does.
            const std::string what = projectProblem(e);
            reason = what.find("made by a newer version") != std::string::npos ? what : "damaged: " + what;
        }
    });
    // Remembered only on success. doEnterProjectLoad compares this path with its working directory
    // to know that the migration is done.
    if (staged)
        m_stagedPath = container->path();
    return staged;
}

// judgeEntry refuses by throwing, and the first throw ends the loop. The map is ordered by name,
// so with several bad entries the reason is about the first of them in that order. An empty map
// passes.
bool ApplicationModule::doJudgeEntries(const std::map<std::string, std::uint64_t>& entries, std::string& reason)
{
    bool judged = true;
    work([&](EntityContext& c) {
        try {
            for (const auto& [name, size] : entries)
                c.judgeEntry(name, size);
        } catch (const std::exception& e) {
            reason = projectProblem(e);
            judged = false;
        }
    });
    return judged;
}

// Narrows the base class's answer: a name stays in the list only if the base class reports it and
// the context does not read it either. The order of the names is kept.
std::vector<std::string> ApplicationModule::doUnread(const std::vector<std::string>& names)
{
    const std::vector<std::string> candidates = Module::doUnread(names);
    std::vector<std::string> unread;
    work([&](EntityContext& c) {
        for (const std::string& name : candidates)
            if (!c.reads(name))
                unread.push_back(name);
    });
    return unread;
}

// Loads the application state from the working directory, migrating it first unless it was staged.
// The job only fills the local flags and the refusal text; the answer and the refusal are given
// after it, on the calling thread.
std::future<bool> ApplicationModule::doEnterProjectLoad()
{
    QB_LOG_INFO << "Loading application state";
    // Read on this thread: the worker must never take the tree lock.
    const auto container = getWorkingDirectory();
    const Version applicationVersion = version();
    // A staged folder is migrated and judged already.
    const bool staged = container && !m_stagedPath.empty() && container->path() == m_stagedPath;
    // The mark serves one load only, whatever its outcome. It must be cleared after the comparison
    // above, which still needs it.
    m_stagedPath.clear();
    // If the root is not a RootModule the file name stays empty, and the name and path stored in
    // the project are then kept.
    const auto rootModule = dynamic_cast<RootModule*>(root());
    const std::string file = rootModule ? rootModule->projectPath() : std::string();
    bool result = true;
    // Tells a job that ran from one that never did. Without a context, result would still hold its
    // initial true, and only this flag makes the load fail.
    bool completed = false;
    std::string refusal;
    work([&](EntityContext& c) {
        try {
            if (!container) {
                QB_LOG_ERROR << "No working directory to load the application state from";
                result = false;
                completed = true;
                return;
            }
            // A staged folder counts as having the application's version, so tooNew is false for
            // it: a version is not less than itself.
            const Version containerVersion = staged ? applicationVersion : container->getVersion();
            if (tooNew(c, applicationVersion, containerVersion)) {
                // Nothing of the file is loaded: this must not pass for a loaded project, or a
                // later save would overwrite the newer file with an empty one.
                refusal = newerVersionReason(containerVersion, applicationVersion);
                // The job did run to a decision here, so completed is set and result alone carries
                // the failure.
                result = false;
                completed = true;
                return;
            }
            QB_LOG_INFO << "Migrating context data";
            if (!staged)
                c.migrations.migrate(container, containerVersion, applicationVersion);
            QB_LOG_INFO << "Loading context data";
            // load() stands left of the && so that it runs whatever result holds.
            result = c.load(container) && result;
            if (!result)
                refusal = c.loadRefusal();
            // Done after load(), so a state read from the file is kept and only a project without
            // one gets a fresh one. It starts as untitled; if the project has a file, the step
            // below names it after that file. The status set after the job also needs this entity
            // to exist.
            if (!c.db()->first<ApplicationState>()) {
                auto state = std::make_shared<ApplicationState>(random_uuid());
                state->setProjectName(ApplicationState::UNTITLED, false);
                state->setState(LOADING_PROJECT, false);
                state->setNewProject(true);
                c.db()->add(state);
            }
            // A project is known by the file it was opened from: a copy of a show is named and
            // saved as the copy, whatever name and path its origin left inside it.
            if (auto* state = c.db()->first<ApplicationState>(); state && !file.empty())
                state->setProjectFile(file);
            completed = true;
        } catch (const std::exception& e) {
            // A failing migration or a corrupt file: the load fails instead of half-loading.
            QB_LOG_ERROR << "Loading the application state failed: " << e.what();
            // The refusal is only stored here and handed to refuseLoad after the job.
            refusal = "damaged: " + projectProblem(e);
            result = false;
        }
    });
    // Given on this thread: the worker must never take the tree lock.
    if (!refusal.empty())
        refuseLoad(refusal);
    // Needed for a state read from the file too, because its JSON form holds the id, name and path
    // but no status.
    setApplicationStatus(LOADING_PROJECT);
    QB_LOG_INFO << "Application state loaded";
    return getAsyncBool(result && completed);
}

// The order matters: references are resolved before loaded() runs, and the change service starts
// to follow only after both, when the entities are connected.
void ApplicationModule::doProjectLoad()
{
    work([](EntityContext& c) {
        c.resolveReferences();
        c.loaded();
        if (const auto changes = c.services()->get<ProjectChangeService>())
            changes->follow();
    });
}

std::future<bool> ApplicationModule::doEnterProjectSave()
{
    QB_LOG_INFO << "Saving application state";
    const auto rootModule = dynamic_cast<RootModule*>(root());
    // Set before the save, so that the new path and the name derived from it are already in the
    // state when the JSON is written.
    setApplicationSavePath(rootModule ? rootModule->projectSavePath() : std::string());
    const auto container = getWorkingDirectory();
    const Version applicationVersion = version();
    // Stays false when there is no context, no container or an exception, so each of these fails
    // the save.
    bool saved = false;
    work([&](EntityContext& c) {
        if (!container) {
            QB_LOG_ERROR << "No working directory to save the application state to";
            return;
        }
        try {
            container->setVersion(applicationVersion);
            c.save(container);
            // A file that could not be written fails the save, so the old archive stays.
            const auto serializer = c.services()->get<SerializeService>();
            // save() can return normally although a file was not written, so the serializer is
            // asked as well. Where none is registered, a save that did not throw counts as good.
            saved = !serializer || serializer->lastSaveSucceeded();
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "Saving the application state failed: " << errorText(e);
        }
    });
    return getAsyncBool(saved);
}

// Collects the module's files as bytes and adds them to what the caller already holds. Failures
// are thrown and not returned. The context fills a local set first, so files is untouched when the
// job fails.
void ApplicationModule::saveInMemory(ProjectFiles& files)
{
    const auto container = getWorkingDirectory();
    const auto top = root() ? root()->getWorkingDirectory() : nullptr;
    if (!container || !top)
        throw std::runtime_error("no working directory to copy");
    // The module's folder inside the project's working directory.
    const std::string topPath = top->path() + "/";
    const std::string own = container->path();
    // With topPath "/tmp/p/" and own "/tmp/p/app" the folder is "app/". The slash at the end of
    // topPath keeps "/tmp/project" from matching "/tmp/p". A folder that is not below the top one,
    // or is the top one itself, gives an empty prefix.
    const std::string folder = own.compare(0, topPath.size(), topPath) == 0 ? own.substr(topPath.size()) + "/" : "";
    ProjectFiles taken;
    bool done = false;
    // This first text is what gets thrown when work() finds no context and drops the job.
    std::string failure = "no entity context";
    work([&](EntityContext& c) {
        try {
            c.saveInMemory(taken);
            done = true;
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
    });
    if (!done)
        throw std::runtime_error(failure);
    // Put in after the job, so it replaces any content.json that the context may have added under
    // that name.
    taken.files["content.json"] = container->contentWithVersion(version());
    // Each name gets the module's folder in front, as "entities.json" becomes "app/entities.json"
    // with the folder above. An entry already in files under the same full name is replaced.
    for (auto& [name, bytes] : taken.files)
        files.files[folder + name] = std::move(bytes);
    for (const std::string& whole : taken.wholeFolders)
        files.wholeFolders.insert(folder + whole);
}

// The context is unloaded before it is cleared. The status comes last and has no effect if no
// ApplicationState is left by then.
std::future<bool> ApplicationModule::doEnterProjectUnload()
{
    work([](EntityContext& c) {
        c.unload();
        c.clear();
    });
    setApplicationStatus(UNLOADING_PROJECT);
    return getAsyncBool(true);
}

// Like the online, going offline and standby steps below, this only records the new status for
// clients and reports success.
std::future<bool> ApplicationModule::doEnterOperatingOffline()
{
    setApplicationStatus(OFFLINE);
    return getAsyncBool(true);
}

std::future<bool> ApplicationModule::doEnterOperatingGoingOnline()
{
    // Reading replaces the project's values with the devices': nothing before is undoable.
    if (isGoingOnlineModeReading()) {
        work([](EntityContext& c) {
            if (const auto history = c.services()->get<HistoryService>())
                history->clear();
        });
    }
    setApplicationStatus(GOING_ONLINE);
    return getAsyncBool(true);
}

std::future<bool> ApplicationModule::doEnterOperatingOnline()
{
    setApplicationStatus(ONLINE);
    return getAsyncBool(true);
}

std::future<bool> ApplicationModule::doEnterOperatingGoingOffline()
{
    setApplicationStatus(GOING_OFFLINE);
    return getAsyncBool(true);
}

std::future<bool> ApplicationModule::doEnterOperatingStandby()
{
    setApplicationStatus(STANDBY);
    return getAsyncBool(true);
}

std::future<bool> ApplicationModule::doLeaveUninitialize()
{
    work([](EntityContext& c) { c.uninitialize(); });
    return getAsyncBool(true);
}

// The database is reached through the context, so without one no serializer is registered.
void ApplicationModule::registerSerializers()
{
    work([](EntityContext& c) { registerAllSerializers(c.db()); });
}

void ApplicationModule::deregisterSerializers()
{
    work([](EntityContext& c) { deregisterAllSerializers(c.db()); });
}

// Mounts the controllers made in the constructor. Without a dispatcher none is mounted, and the
// module goes on with an error in the log.
void ApplicationModule::registerControllers()
{
    const auto registry = globals();
    const auto entityContext = registry ? registry->get<EntityContext>() : nullptr;
    const auto dispatcher = registry ? registry->get<IHuxDispatcher>() : nullptr;
    if (!dispatcher) {
        QB_LOG_ERROR << "No Hux dispatcher to mount the controllers on";
        return;
    }
    // The context is injected before mounting, so that a request arriving right after the mount
    // already finds it. The recovery controller gets its keeper first for the same reason.
    m_applicationController->inject(entityContext);
    dispatcher->mount(m_applicationController);
    m_recoveryController->setKeeper(registry->get<RecoveryKeeper>());
    dispatcher->mount(m_recoveryController);
    for (const auto& controller : m_entityControllers) {
        controller->inject(entityContext);
        dispatcher->mount(controller);
    }
}

// Unmounts the same objects that were mounted. They stay owned by the module, so a later
// registerControllers can mount them again.
void ApplicationModule::deregisterControllers()
{
    const auto registry = globals();
    const auto dispatcher = registry ? registry->get<IHuxDispatcher>() : nullptr;
    if (!dispatcher)
        return;
    dispatcher->unmount(m_applicationController);
    dispatcher->unmount(m_recoveryController);
    for (const auto& controller : m_entityControllers)
        dispatcher->unmount(controller);
}

void ApplicationModule::registerServices()
{
    // A context can only come from a registry, so once the context is known to exist, registry may
    // be used below without a test.
    const auto registry = globals();
    const auto entityContext = registry ? registry->get<EntityContext>() : nullptr;
    if (!entityContext)
        return;
    // The replier is the dispatcher seen through its second interface, and empty if it does not
    // have one. It and the keeper are held weakly, so the services do not keep them alive.
    const std::weak_ptr<IHuxReplier> replier =
        std::dynamic_pointer_cast<IHuxReplier>(registry->get<IHuxDispatcher>());
    const std::weak_ptr<RecoveryKeeper> keeper = registry->get<RecoveryKeeper>();
    // The job holds the context's shared pointer because registerAllServices takes it; c is the
    // same object.
    entityContext->work([entityContext, replier, keeper](EntityContext& c) {
        // The services get the context, as their queue, and the resolver as raw pointers: they own
        // neither, so both must outlive them.
        QueuedAccessor<EntityContext>* loop = &c;
        const auto resolver = c.services();
        auto subscriptions = std::make_shared<SubscriptionService>(c.db(), c.zg(), loop, resolver.get());
        // The replier is set before the service is added to the resolver and told of the load, so
        // it is there from its first use.
        subscriptions->setReplier(replier);
        resolver->add(subscriptions);
        subscriptions->afterLoad();
        resolver->add(std::make_shared<SerializeService>(c.db(), c.zg(), loop, resolver.get()));
        auto changes = std::make_shared<ProjectChangeService>(c.db(), c.zg(), loop, resolver.get());
        // The recovery keeper copies what changes, and only while it is unsaved.
        changes->setListener([keeper](bool unsaved) {
            if (const auto live = keeper.lock())
                live->changed(unsaved);
        });
        resolver->add(changes);
        resolver->add(std::make_shared<HistoryService>(c.db(), c.zg(), loop, resolver.get()));
        // Runs last, when the subscription, serialize, change and history services can already be
        // found in the resolver.
        registerAllServices(entityContext);
    });
}

void ApplicationModule::deregisterServices()
{
    const auto entityContext = context();
    if (!entityContext)
        return;
    entityContext->work([entityContext](EntityContext& c) {
        const auto resolver = c.services();
        if (const auto subscriptions = resolver->get<SubscriptionService>()) {
            // The counterpart of afterLoad in registerServices. It has to come before the removal,
            // while the service is still held by the resolver.
            subscriptions->beforeUnload();
            resolver->remove<SubscriptionService>();
        }
        resolver->remove<ProjectChangeService>();
        resolver->remove<HistoryService>();
        deregisterAllServices(entityContext);
    });
}

} // namespace quibel::server
