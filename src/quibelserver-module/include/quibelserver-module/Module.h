#pragma once
// A node of the server's module tree: its life-cycle state, its children and the hooks that a
// state change runs on it and on every module below it.

#include <quibelserver-module/quibelserver-module_export.h>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quibel::common {
class SingletonRegistry;
}

namespace quibel::server {

class FileContainer;

// value, enumerator, hook stem: one row per life-cycle state.
#define QUIBEL_MODULE_STATES(X)                                                                    \
    X(0, UNKNOWN, Unknown)                                                                         \
    X(1, OFF, Off)                                                                                 \
    X(2, READY, Ready)                                                                             \
    X(3, CREATE, Create)                                                                           \
    X(4, INITIALIZE, Initialize)                                                                   \
    X(5, REGISTER_PLUGIN_INTERFACES, RegisterPluginInterfaces)                                     \
    X(6, REGISTER_PLUGINS, RegisterPlugins)                                                        \
    X(7, PROJECT_LOAD, ProjectLoad)                                                                \
    X(8, PROJECT_SAVE, ProjectSave)                                                                \
    X(9, PROJECT_UNLOAD, ProjectUnload)                                                            \
    X(10, OPERATING_OFFLINE, OperatingOffline)                                                     \
    X(11, OPERATING_GOING_ONLINE, OperatingGoingOnline)                                            \
    X(12, OPERATING_ONLINE, OperatingOnline)                                                       \
    X(13, OPERATING_GOING_OFFLINE, OperatingGoingOffline)                                          \
    X(14, OPERATING_STANDBY, OperatingStandby)                                                     \
    X(15, DEREGISTER_PLUGINS, DeregisterPlugins)                                                   \
    X(16, DEREGISTER_PLUGIN_INTERFACES, DeregisterPluginInterfaces)                                \
    X(17, UNINITIALIZE, Uninitialize)                                                              \
    X(18, UNCREATE, Uncreate)                                                                      \
    X(19, SHUTDOWN, Shutdown)                                                                      \
    X(20, ERR, Error)

// Every module of a tree moves through the same 21 states together. A change requested on a
// module runs, on it and on all its descendants (every module before its children), first every
// leave hook, then every enter hook, then every do hook; the futures of each phase are all
// collected before any of them is waited for.
//
// Threading: a change holds the tree lock (the root's recursive mutex) while it waits for the
// hooks' futures. A thread that completes such a future must therefore never call getLock() or
// globals() (nor anything that does, such as a state change or a tree edit) before it has
// completed the future; look singletons up on the calling thread, inside the hook, and hand
// them to the worker.
class QUIBELSERVER_MODULE_EXPORT Module : public std::enable_shared_from_this<Module> {
public:
    enum State : std::int32_t {
#define QUIBEL_MODULE_STATE_ENUM(value, name, stem) name = value,
        QUIBEL_MODULE_STATES(QUIBEL_MODULE_STATE_ENUM)
#undef QUIBEL_MODULE_STATE_ENUM
    };

    using Version = std::tuple<int, int, int>;
    using Lock = std::unique_ptr<std::lock_guard<std::recursive_mutex>>;
    using StateChangeSignal = boost::signals2::signal<void()>;

    Module();
    virtual ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    virtual const boost::uuids::uuid& moduleId() const = 0;
    // Holds the tree lock until the returned guard is destroyed; empty when there is no lock.
    virtual Lock getLock() = 0;
    // The tree's singleton registry, handed out under the tree lock.
    virtual std::shared_ptr<common::SingletonRegistry> globals() = 0;
    virtual bool isGoingOnlineModeReading() = 0;
    virtual Version version() = 0;

    virtual void callbackLeaveState() {}
    virtual void callbackEnterState() {}
    virtual void callbackDoState() {}

#define QUIBEL_MODULE_STATE_HOOKS(value, name, stem)                                               \
    virtual std::future<bool> doEnter##stem();                                                     \
    virtual void do##stem();                                                                       \
    virtual std::future<bool> doLeave##stem();
    QUIBEL_MODULE_STATES(QUIBEL_MODULE_STATE_HOOKS)
#undef QUIBEL_MODULE_STATE_HOOKS

    // Before a project file is loaded, while the open project is still there: the module reads
    // and judges its part of the unpacked file (container), keeping what its load of that
    // container then takes. False, with reason for the user, refuses the file.
    virtual bool doStageProject(const std::shared_ptr<FileContainer>& container, std::string& reason);
    // Before a project file is unpacked: the module judges the entries of its folder (names
    // relative to it) by the sizes the archive's index declares. False, with reason for the user,
    // refuses the file.
    virtual bool doJudgeEntries(const std::map<std::string, std::uint64_t>& entries, std::string& reason);
    // Of the entries of its folder (not below a child's), those the module does not read; the
    // default reads "content.json" alone.
    virtual std::vector<std::string> doUnread(const std::vector<std::string>& names);

    // Changes this module and its descendants to target. False when target is the current
    // state, when the pair is not an allowed transition (nothing runs then), or when a hook's
    // future yielded false (the change is still complete). A throwing hook ends the change
    // with the exception; the lock is released.
    bool eventStatechange(State target);

    // Tree edits, only while this module is in OFF; they throw std::runtime_error otherwise.
    void addStatemachine(const std::shared_ptr<Module>& child);
    void removeStatemachine(const std::shared_ptr<Module>& child);
    // Takes the subtree apart in any state: no module below keeps a parent or children.
    void clear();

    State getCurrentState() const { return m_currentState; }
    State getNextState() const { return m_nextState; }
    State getPreviousState() const { return m_previousState; }

    std::shared_ptr<FileContainer> getWorkingDirectory();

    boost::signals2::connection onStateChange(const StateChangeSignal::slot_type& slot);

    // Why the running project load is refused, in words a user understands ("damaged: ...").
    // Any module may say so; the root keeps the first reason until the next load starts.
    void refuseLoad(const std::string& reason);
    // At the root: the reason of the last refused load, empty when none was given.
    const std::string& loadRefusal() const { return m_loadRefusal; }
    // The reason for a file whose format version is newer than the one this program writes.
    static std::string newerVersionReason(const Version& file, const Version& ours);
    // "major.minor.patch".
    static std::string versionText(const Version& version);

    static const char* stateToString(State state);

protected:
    // A future that is already ready with value.
    static std::future<bool> getAsyncBool(bool value);
    // The top of the tree; a module without a parent is its own root.
    Module* root();
    // Gives this module the container and every module below it the sub-container named by
    // the lower-case text of its module id.
    void setWorkingDir(const std::shared_ptr<FileContainer>& container);
    // doStageProject for this module and every one below it, each with its part of the container
    // as setWorkingDir gives it; stops at the first refusal.
    bool stageProject(const std::shared_ptr<FileContainer>& container, std::string& reason);
    // doJudgeEntries for this module and every one below it, each with the entries of its folder;
    // stops at the first refusal.
    bool judgeEntries(const std::map<std::string, std::uint64_t>& entries, std::string& reason);
    // Of the entries (names relative to this folder), those neither this module nor one below it
    // reads.
    std::vector<std::string> unread(const std::vector<std::string>& names);
    void clearLoadRefusal() { m_loadRefusal.clear(); }

private:
    using ModuleList = std::vector<std::shared_ptr<Module>>;

    void collectModules(ModuleList& modules);
    bool leaveCurrentState(State target);
    bool enterNextState(State oldState);
    void doCurrentState();
    std::future<bool> callLeaveState();
    std::future<bool> callEnterState();
    void callDoState();

    std::set<std::pair<State, State>> m_transitions;
    State m_currentState = OFF;
    State m_nextState = OFF;
    State m_previousState = OFF;
    Module* m_parent = nullptr;
    std::set<std::shared_ptr<Module>> m_children;
    std::shared_ptr<FileContainer> m_workingDirectory;
    StateChangeSignal m_stateChange;
    std::string m_loadRefusal;
};

} // namespace quibel::server
