#pragma once
// The shell of the in-process server: owns the module tree, assembles the server stack in its
// registry, runs the tree into the offline operating state, serves the project commands and
// tears the stack down.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-application/IApplication.h>
#include <quibelserver-application/RecoveryKeeper.h>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace quibel::server {

class ApplicationModule;
class EntityContext;
class RootModule;

// Must be owned by a shared pointer: create hands it to the application module.
class QUIBELSERVER_APPLICATION_EXPORT Application : public IApplication,
                                                    public IRecoverable,
                                                    public std::enable_shared_from_this<Application> {
public:
    // argc and argv are accepted and not used; the version is compared with project files.
    Application(int& argc, char** argv, const std::tuple<int, int, int>& version);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application() override;

    // Where recovery copies of unsaved work go; without one (the default) none are kept.
    // Before create.
    void setRecoveryFolder(const std::string& folder);
    // How many undoable units the history keeps (the user's setting); before run.
    void setHistoryCapacity(std::uint64_t units);
    // Called by teardown once the project went offline and the unsaved work has been kept for
    // the next start (or needed no keeping), before the rest is stopped; the launcher may end the
    // process from then on. Before create.
    void setWorkKeptCallback(std::function<void()> callback);

    void create();
    // Returns once the tree has been asked to reach the offline operating state.
    void run();
    // How the run ends ("logout", "hangup", "interrupt", "display"), told before teardown: a copy
    // of unsaved work kept for the next start says so there.
    void setEnding(const std::string& ending);
    // Runs once; a later call (the launcher after a client's "/teardown") does nothing.
    void teardown();
    // Valid once create has run, for as long as the Hux server lives.
    const std::string& getEndpoint() const;

    bool doProjectLoad(const std::string& path) override;
    bool doProjectNewIfNoneOpen() override;
    SaveOutcome doProjectSave(const std::string& path, bool replaceChanged) override;
    bool doProjectUnload() override;
    bool doProjectGoOffline() override;
    bool doProjectGoOnline(bool reading) override;
    bool doProjectGoStandby() override;
    void doTeardown() override;

    // The entities' text and the drivers' files in memory, taken on the entity worker, and the
    // project's working directory held: the archive is written and packed by the caller.
    RecoveryCopy takeRecoveryCopy() override;
    bool openRecoveryCopy(const std::string& archive, const RecoveryOrigin& origin) override;

protected:
    std::shared_ptr<RootModule> getRoot();

private:
    // The product adds its modules here, after the application module.
    virtual void doLoadModules();

    void notify(const std::string& message);
    // doProjectLoad, the user told "Couldn't " + told and the reason when it is refused.
    bool loadProject(const std::string& path, const std::string& told);
    // Whether a project is open and in use: still true after a load that was refused before the
    // open project was given up. Under the tree lock.
    bool hasOpenProject();
    // What a load takes of the open project just before giving it up, so that a failure later
    // on loads it back rather than leaving an empty one.
    struct GivenUp {
        RecoveryCopy copy;
        bool unsaved = false;
        std::string savePath;
        FileStamp fileStamp;
    };
    void keepGivenUp();
    // Loads the project a failed load gave up, named, placed and marked as it was; false when
    // that failed too.
    bool loadBack(const GivenUp& project);
    // Runs the job on the entity worker and waits for it; nothing without a context.
    void onWorker(const std::function<void(EntityContext&)>& job);

    std::shared_ptr<RootModule> root;
    boost::signals2::scoped_connection stateChangeConnection;
    // The open project equals its file now, which stood as stamp when it was read or written.
    void projectIsClean(const std::string& file, const FileStamp& stamp);
    // The open project's file as loaded or saved here; both under m_projectFileMutex.
    void setProjectFile(const std::string& file, const FileStamp& stamp);
    enum class OnDisk { AsKnown, Changed, Gone };
    // How path stands against the stamp kept of it; AsKnown for any other file, or when its
    // stamp is unknown.
    OnDisk projectFileOnDisk(const std::string& path);

    std::string m_recoveryFolder;
    std::uint64_t m_historyCapacity = 0; // 0: the history's own default
    std::function<void()> m_workKept;
    std::shared_ptr<RecoveryKeeper> m_recovery;
    // Saves the entity context: what a recovery copy takes of it.
    std::shared_ptr<ApplicationModule> m_applicationModule;
    // The file the open project was loaded from or saved to last; read by the keeper's thread.
    std::mutex m_projectFileMutex;
    std::string m_projectFile;
    // That file as it stood when it was loaded or saved last; another writer changes it.
    FileStamp m_projectFileStamp;
    std::mutex m_teardownMutex;
    bool m_tornDown = false;
    // Set under the tree lock once teardown takes the tree down: no project is started after.
    bool m_treeTornDown = false;
    // Held by the running load, on its thread under the tree's lock.
    std::unique_ptr<GivenUp> m_givenUp;
    bool m_loadingBack = false;
};

} // namespace quibel::server
