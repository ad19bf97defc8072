/*
 * Runs a state change over a module and everything below it, and walks the same tree to hand out
 * working folders and to check a project's files. A change takes the lock, checks the transition
 * table, then lets the leave, enter and do phases each collect the modules anew and call the hook
 * that matches the state. The file walks split names by child folder, a child's folder being its
 * module id as text. Parents own their children through shared pointers, while the way up is a
 * plain pointer that the tree edits and the destructor keep valid.
 */
#include <quibelserver-module/Module.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/Uuid.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibel::server {

namespace {

// Every future is waited for, also after one has said false.
bool allSucceeded(std::vector<std::future<bool>>& results)
{
    bool ok = true;
    for (auto& result : results) {
        // get() stands on its own line because ok && result.get() would skip the wait after the
        // first false. An exception stored in a future is rethrown here, and the futures behind it
        // are then not read.
        const bool value = result.get();
        ok = ok && value;
    }
    return ok;
}

} // namespace

// The pairs are directed: OPERATING_ONLINE gets back to OPERATING_OFFLINE through
// OPERATING_GOING_OFFLINE or PROJECT_SAVE, not directly. PROJECT_SAVE may return to either
// operating state, so the caller has to remember which one it came from. SHUTDOWN has no way out,
// and UNKNOWN and ERR appear in no pair, so eventStatechange can't reach them.
Module::Module()
    : m_transitions{
          {OFF, READY},
          {READY, CREATE},
          {CREATE, INITIALIZE},
          {INITIALIZE, REGISTER_PLUGIN_INTERFACES},
          {REGISTER_PLUGIN_INTERFACES, REGISTER_PLUGINS},
          {REGISTER_PLUGINS, PROJECT_LOAD},
          {PROJECT_LOAD, OPERATING_OFFLINE},
          {OPERATING_OFFLINE, OPERATING_GOING_ONLINE},
          {OPERATING_OFFLINE, PROJECT_UNLOAD},
          {OPERATING_OFFLINE, PROJECT_SAVE},
          {OPERATING_OFFLINE, OPERATING_STANDBY},
          {OPERATING_OFFLINE, DEREGISTER_PLUGINS},
          {PROJECT_SAVE, OPERATING_OFFLINE},
          {PROJECT_SAVE, OPERATING_ONLINE},
          {PROJECT_UNLOAD, PROJECT_LOAD},
          {OPERATING_STANDBY, OPERATING_OFFLINE},
          {OPERATING_GOING_ONLINE, OPERATING_GOING_OFFLINE},
          {OPERATING_GOING_ONLINE, OPERATING_ONLINE},
          {OPERATING_GOING_OFFLINE, OPERATING_OFFLINE},
          {OPERATING_ONLINE, PROJECT_SAVE},
          {OPERATING_ONLINE, OPERATING_GOING_OFFLINE},
          {DEREGISTER_PLUGINS, DEREGISTER_PLUGIN_INTERFACES},
          {DEREGISTER_PLUGIN_INTERFACES, UNINITIALIZE},
          {UNINITIALIZE, UNCREATE},
          {UNCREATE, SHUTDOWN},
      }
{
}

Module::~Module()
{
    // Children kept alive elsewhere must not point at a module that is gone.
    for (const auto& child : m_children) {
        // A child that was meanwhile added to another module points there and keeps that parent.
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
}

// A new row in the state table gets its default hooks, dispatch cases and name from the macros;
// its transitions must be added to the constructor by hand.
#define QUIBEL_MODULE_DEFAULT_HOOKS(value, name, stem)                                             \
    std::future<bool> Module::doEnter##stem() { return getAsyncBool(true); }                       \
    void Module::do##stem() {}                                                                     \
    std::future<bool> Module::doLeave##stem() { return getAsyncBool(true); }
QUIBEL_MODULE_STATES(QUIBEL_MODULE_DEFAULT_HOOKS)
#undef QUIBEL_MODULE_DEFAULT_HOOKS

bool Module::eventStatechange(State target)
{
    const auto lock = getLock();
    if (target == m_currentState)
        return false;
    // Only this module's own state is checked; the descendants follow without a check of theirs.
    if (m_transitions.count({m_currentState, target}) == 0)
        return false;

    const State oldState = m_currentState;
    // A false from the leave phase doesn't stop the rest. If one doEnterReady yields false on the
    // way from OFF to READY, every module still ends in READY and the call returns false.
    const bool left = leaveCurrentState(target);
    const bool entered = enterNextState(oldState);
    doCurrentState();
    // Fires once, on the module the change was requested on and not on its descendants, with the
    // lock still held and the new state in place. A hook that throws skips it.
    m_stateChange();
    return left && entered;
}

void Module::addStatemachine(const std::shared_ptr<Module>& child)
{
    const auto lock = getLock();
    // A new module starts in OFF, so joining here keeps it in step with the tree; the leave hooks
    // are chosen by each module's own current state.
    if (m_currentState != OFF)
        throw std::runtime_error("Can only add a statemachine in OFF state.");
    if (!child)
        throw std::invalid_argument("Module::addStatemachine: empty child");
    child->m_parent = this;
    m_children.insert(child);
}

void Module::removeStatemachine(const std::shared_ptr<Module>& child)
{
    const auto lock = getLock();
    if (m_currentState != OFF)
        throw std::runtime_error("Can only remove a statemachine in OFF state.");
    // A module that is not ours keeps its own parent.
    if (child && m_children.erase(child) > 0 && child->m_parent == this)
        child->m_parent = nullptr;
}

void Module::clear()
{
    const auto lock = getLock();
    // Children go first, while their parent links still lead to the root, where a child module
    // finds its lock.
    for (const auto& child : m_children)
        child->clear();
    m_children.clear();
    m_parent = nullptr;
}

std::shared_ptr<FileContainer> Module::getWorkingDirectory()
{
    return m_workingDirectory;
}

boost::signals2::connection Module::onStateChange(const StateChangeSignal::slot_type& slot)
{
    return m_stateChange.connect(slot);
}

const char* Module::stateToString(State state)
{
    switch (state) {
#define QUIBEL_MODULE_STATE_NAME(value, name, stem)                                                \
    case name:                                                                                     \
        return #name;
        QUIBEL_MODULE_STATES(QUIBEL_MODULE_STATE_NAME)
#undef QUIBEL_MODULE_STATE_NAME
    }
    // Reached for a value outside the table, such as 21; the text is then the same as for state 0.
    return "UNKNOWN";
}

std::future<bool> Module::getAsyncBool(bool value)
{
    std::promise<bool> promise;
    // The value must be set before the promise goes out of scope, or the future would report a
    // broken promise instead.
    promise.set_value(value);
    return promise.get_future();
}

void Module::refuseLoad(const std::string& reason)
{
    Module* top = root();
    // An empty reason leaves the place free, so a later one can still be kept.
    if (top->m_loadRefusal.empty())
        top->m_loadRefusal = reason;
}

std::string Module::versionText(const Version& version)
{
    // (1, 4, 2) becomes "1.4.2".
    return std::to_string(std::get<0>(version)) + "." + std::to_string(std::get<1>(version)) + "."
           + std::to_string(std::get<2>(version));
}

// Only builds the text and compares nothing; the caller has already found file to be newer than
// ours.
std::string Module::newerVersionReason(const Version& file, const Version& ours)
{
    return "made by a newer version of VESK (project format " + versionText(file) + "; this version reads up to "
           + versionText(ours) + ")";
}

Module* Module::root()
{
    Module* module = this;
    while (module->m_parent)
        module = module->m_parent;
    return module;
}

void Module::setWorkingDir(const std::shared_ptr<FileContainer>& container)
{
    // A null container is passed down as null, so one call makes the whole subtree let go of its
    // folders.
    m_workingDirectory = container;
    for (const auto& child : m_children) {
        child->setWorkingDir(container ? container->scopedContainer(UuidToS(child->moduleId()))
                                       : std::shared_ptr<FileContainer>());
    }
}

bool Module::doStageProject(const std::shared_ptr<FileContainer>&, std::string&)
{
    return true;
}

bool Module::stageProject(const std::shared_ptr<FileContainer>& container, std::string& reason)
{
    if (!doStageProject(container, reason))
        return false;
    for (const auto& child : m_children) {
        // The container is dereferenced for each child, so it must not be null for a module that
        // has children.
        if (!child->stageProject(container->scopedContainer(UuidToS(child->moduleId())), reason))
            return false;
    }
    return true;
}

bool Module::doJudgeEntries(const std::map<std::string, std::uint64_t>&, std::string&)
{
    return true;
}

bool Module::judgeEntries(const std::map<std::string, std::uint64_t>& entries, std::string& reason)
{
    // The module sees all entries of its folder here, those in its children's folders included.
    if (!doJudgeEntries(entries, reason))
        return false;
    for (const auto& child : m_children) {
        const std::string folder = UuidToS(child->moduleId()) + "/";
        std::map<std::string, std::uint64_t> below;
        // The map is sorted, so the names that start with the folder lie side by side from
        // lower_bound on. For a child folder "ab/", the entries "ab/content.json" and "ab/cd/x" go
        // down as "content.json" and "cd/x", while "ab2/y" stays out because the slash is part of
        // the prefix.
        for (auto it = entries.lower_bound(folder); it != entries.end() && it->first.compare(0, folder.size(), folder) == 0; ++it)
            below.emplace(it->first.substr(folder.size()), it->second);
        if (!child->judgeEntries(below, reason))
            return false;
    }
    return true;
}

std::vector<std::string> Module::doUnread(const std::vector<std::string>& names)
{
    std::vector<std::string> unread;
    // The match is exact: "sub/content.json" counts as unread.
    for (const std::string& name : names)
        if (name != "content.json")
            unread.push_back(name);
    return unread;
}

// Each child takes the names in its folder, and what no child takes is put to doUnread. With a
// child folder "ab/" and default hooks, "content.json", "ab/content.json", "ab/x.bin" and "old/y"
// give "ab/x.bin" and "old/y": a folder that belongs to no child is therefore reported.
std::vector<std::string> Module::unread(const std::vector<std::string>& names)
{
    std::vector<std::string> own = names;
    std::vector<std::string> result;
    for (const auto& child : m_children) {
        const std::string folder = UuidToS(child->moduleId()) + "/";
        std::vector<std::string> below;
        std::vector<std::string> rest;
        for (const std::string& name : own)
            (name.compare(0, folder.size(), folder) == 0 ? below : rest).push_back(name);
        if (below.empty())
            continue;
        for (std::string& name : below)
            name.erase(0, folder.size());
        // The child answers in names relative to its own folder; the prefix is put back so that
        // the result fits this one.
        for (const std::string& name : child->unread(below))
            result.push_back(folder + name);
        own = std::move(rest);
    }
    for (std::string& name : doUnread(own))
        result.push_back(std::move(name));
    return result;
}

void Module::collectModules(ModuleList& modules)
{
    // The list holds shared pointers, so the modules stay alive while hooks run. The module must
    // itself be owned by a shared_ptr, or shared_from_this throws. Siblings come in the order of
    // their addresses, not of their adding, so no hook may count on it.
    modules.push_back(shared_from_this());
    for (const auto& child : m_children)
        child->collectModules(modules);
}

bool Module::leaveCurrentState(State target)
{
    ModuleList modules;
    collectModules(modules);
    std::vector<std::future<bool>> results;
    results.reserve(modules.size());
    for (const auto& module : modules) {
        // Set before the callback, so leave hooks can ask getNextState() where the change goes;
        // getCurrentState() still gives the old state.
        module->m_nextState = target;
        module->callbackLeaveState();
        results.push_back(module->callLeaveState());
    }
    return allSucceeded(results);
}

bool Module::enterNextState(State oldState)
{
    ModuleList modules;
    collectModules(modules);
    std::vector<std::future<bool>> results;
    results.reserve(modules.size());
    for (const auto& module : modules) {
        module->m_previousState = oldState;
        module->callbackEnterState();
        results.push_back(module->callEnterState());
    }
    // Waiting starts after the last hook was called, so the work behind the futures can overlap,
    // and a parent's hook can't assume that a child's has finished.
    return allSucceeded(results);
}

void Module::doCurrentState()
{
    const State target = m_nextState;
    ModuleList modules;
    collectModules(modules);
    for (const auto& module : modules) {
        // Each module switches just before its own do hook, so a parent's hook runs while the
        // modules after it still report the old state.
        module->m_currentState = target;
        module->callbackDoState();
        module->callDoState();
    }
}

std::future<bool> Module::callLeaveState()
{
    switch (m_currentState) {
#define QUIBEL_MODULE_CALL_LEAVE(value, name, stem)                                                \
    case name:                                                                                     \
        return doLeave##stem();
        QUIBEL_MODULE_STATES(QUIBEL_MODULE_CALL_LEAVE)
#undef QUIBEL_MODULE_CALL_LEAVE
    }
    return getAsyncBool(true);
}

std::future<bool> Module::callEnterState()
{
    // Chosen by m_nextState, because m_currentState changes only in the do phase.
    switch (m_nextState) {
#define QUIBEL_MODULE_CALL_ENTER(value, name, stem)                                                \
    case name:                                                                                     \
        return doEnter##stem();
        QUIBEL_MODULE_STATES(QUIBEL_MODULE_CALL_ENTER)
#undef QUIBEL_MODULE_CALL_ENTER
    }
    return getAsyncBool(true);
}

void Module::callDoState()
{
    switch (m_currentState) {
#define QUIBEL_MODULE_CALL_DO(value, name, stem)                                                   \
    case name:                                                                                     \
        do##stem();                                                                                \
        break;
        QUIBEL_MODULE_STATES(QUIBEL_MODULE_CALL_DO)
#undef QUIBEL_MODULE_CALL_DO
    }
}

} // namespace quibel::server
