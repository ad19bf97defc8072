#include <quibelserver-module/RootModule.h>

#include <quibelcommon-common/Singleton.h>
#include <quibelcommon-log/Log.h>
#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/HostInterface.h>
#include <quibelserver-common/IHostInterface.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-common/ZippedContainer.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

namespace quibel::server {

namespace {

// Sets a flag for the lifetime of the guard, also when the guarded step throws.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

// What a user is told of an archive refused from its index: the log keeps the technical reason.
std::string archiveRefusalInWords(const std::string& path, const ArchiveIndex& index)
{
    const std::string& technical = index.refusal();
    // A file that cannot be read is no empty file: the system says why.
    char head[4] = {};
    ssize_t got = -1;
    int error = 0;
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); fd < 0) {
        error = errno;
    } else {
        got = ::read(fd, head, sizeof head);
        error = errno;
        ::close(fd);
    }
    if (got < 0)
        return "cannot be read: " + systemErrorInWords(error);
    if (got == 0)
        return "damaged: the file is empty";
    // Every zip archive starts with a local header, or with the end record when it is empty.
    if (got < 4 || head[0] != 'P' || head[1] != 'K' || !((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
        return "not a VESK project (not a zip archive)";
    if (!index.limitExceeded().empty())
        return "too large: the " + index.limitExceeded();
    if (technical.find("unsafe entry name") != std::string::npos)
        return "not a VESK project (it names files outside its own folder)";
    if (technical.find("compression method") != std::string::npos)
        return "damaged: an entry of the zip archive is packed by a method VESK does not read";
    return "damaged: the zip archive is cut short or its index is broken";
}

// What a user is told of an archive whose index passed but whose entries cannot be unpacked.
std::string unpackRefusalInWords(const std::exception& e)
{
    const std::string technical = errorText(e);
    if (technical.find("compression method") != std::string::npos)
        return "damaged: an entry of the zip archive is packed by a method VESK does not read";
    if (technical.find("past its declared size") != std::string::npos)
        return "damaged: an entry of the zip archive unpacks past the size it declares";
    return "damaged: the zip archive cannot be unpacked";
}

} // namespace

RootModule::RootModule(Version version)
    : m_version(version),
      m_moduleId(UuidFromS("b131e3a0-950b-438d-8b2f-cb27a039b1b3")),
      m_registry(std::make_shared<common::SingletonRegistry>())
{
}

RootModule::~RootModule() = default;

const boost::uuids::uuid& RootModule::moduleId() const
{
    return m_moduleId;
}

Module::Lock RootModule::getLock()
{
    return std::make_unique<std::lock_guard<std::recursive_mutex>>(m_mutex);
}

std::shared_ptr<common::SingletonRegistry> RootModule::globals()
{
    const auto lock = getLock();
    return m_registry;
}

bool RootModule::isGoingOnlineModeReading()
{
    return m_reading;
}

Module::Version RootModule::version()
{
    return m_version;
}

const std::string& RootModule::projectSavePath() const
{
    return m_savePath;
}

const std::string& RootModule::saveFailure() const
{
    return m_saveFailure;
}

const std::string& RootModule::projectPath() const
{
    return m_projectPath;
}

bool RootModule::eventLoadProject(const std::string& path)
{
    clearLoadRefusal();
    std::optional<ArchiveIndex> index;
    // A path that names no project file must not open as a new, empty project.
    if (!path.empty()) {
        const auto registry = globals();
        const auto host = registry ? registry->get<IHostInterface>() : nullptr;
        if (!host || !host->isFile(path)) {
            QB_LOG_WARNING << "no project file at \"" << path << "\"";
            refuseLoad(host && host->exists(path) ? "it is not a file" : "the file does not exist");
            return false;
        }
        // Refused before the open project is given up. The index is read once: the checks,
        // the unpacking and what is left out afterwards all work from it.
        index.emplace(path);
        if (!index->refusal().empty()) {
            QB_LOG_ERROR << "project \"" << path << "\" refused: " << index->refusal();
            refuseLoad(archiveRefusalInWords(path, *index));
            return false;
        }
        // Each entry by what its kind can hold, before any is unpacked.
        std::string reason;
        try {
            if (!judgeEntries(index->declaredSizes(), reason)) {
                QB_LOG_ERROR << "project \"" << path << "\" refused: " << reason;
                refuseLoad("too large: " + reason);
                return false;
            }
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "project \"" << path << "\" refused: " << errorText(e);
            refuseLoad(archiveRefusalInWords(path, *index));
            return false;
        }
    }

    const auto lock = getLock();
    // The file is unpacked and judged while the open project is still there: a file refused now
    // leaves it as it was, online or not.
    std::shared_ptr<ZippedContainer> incoming;
    if (index && !(incoming = stageProjectFile(*index)))
        return false;
    if (getCurrentState() == OPERATING_ONLINE)
        eventGoingOffline();
    if (getCurrentState() == PROJECT_LOAD && !eventStatechange(OPERATING_OFFLINE))
        return false;
    if (getCurrentState() == OPERATING_OFFLINE && m_beforeUnload)
        m_beforeUnload();
    if (getCurrentState() == OPERATING_OFFLINE && !eventStatechange(PROJECT_UNLOAD))
        return false;
    m_projectPath = path;
    m_incomingFile = std::move(incoming);
    const bool loaded = eventStatechange(PROJECT_LOAD);
    m_incomingFile.reset();
    if (!loaded)
        return false;
    return eventStatechange(OPERATING_OFFLINE);
}

std::shared_ptr<ZippedContainer> RootModule::stageProjectFile(const ArchiveIndex& archive)
{
    const std::string& path = archive.path();
    auto incoming = std::make_shared<ZippedContainer>(std::make_shared<HostInterface>());
    try {
        incoming->open(archive);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "project \"" << path << "\" refused: " << errorText(e);
        refuseLoad(unpackRefusalInWords(e));
        return nullptr;
    }
    const auto folder = incoming->getWorkingDirectory();
    if (!folder->empty())
        refuseIfNewer(*folder, path);
    std::string reason;
    try {
        folder->checkContent();
    } catch (const std::exception& e) {
        reason = std::string("damaged: the project's ") + e.what();
    }
    if (!reason.empty() || !stageProject(folder, reason)) {
        QB_LOG_ERROR << "project \"" << path << "\" refused: " << reason;
        refuseLoad(reason);
        return nullptr;
    }
    // After the migrations, which may read what no part reads any more.
    leaveOutWhatNoModuleReads(*folder, archive);
    return incoming;
}

void RootModule::leaveOutWhatNoModuleReads(const FileContainer& folder, const ArchiveIndex& archive)
{
    const std::string& path = archive.path();
    std::size_t leftOut = 0;
    try {
        std::vector<std::string> names;
        for (const auto& entry : archive.declaredSizes())
            names.push_back(entry.first);
        for (const std::string& name : unread(names)) {
            folder.rm(name);
            ++leftOut;
        }
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "project \"" << path << "\": entries no part reads not left out: " << errorText(e);
    }
    if (leftOut > 0)
        QB_LOG_WARNING << "project \"" << path << "\": " << leftOut << " entries that no part of the project reads left out";
}

void RootModule::refuseIfNewer(const FileContainer& folder, const std::string& path)
{
    const Version version = folder.getVersion();
    if (!(version > m_version))
        return;
    QB_LOG_ERROR << "project \"" << path << "\" was written by a newer version";
    const std::string reason = newerVersionReason(version, m_version);
    refuseLoad(reason);
    throw std::runtime_error(reason);
}

bool RootModule::eventSaveProject(const std::string& path)
{
    const auto lock = getLock();
    m_savePath = path;
    return saveTo(path);
}

ZippedContainer::Held RootModule::holdProject()
{
    const auto lock = getLock();
    switch (getCurrentState()) {
    case OPERATING_OFFLINE:
    case OPERATING_ONLINE:
    case OPERATING_STANDBY:
        return m_projectFile ? m_projectFile->hold() : ZippedContainer::Held{};
    default:
        return {};
    }
}

bool RootModule::saveTo(const std::string& path)
{
    m_saveTarget = path;
    m_saveFailure.clear();
    const State before = getCurrentState();
    bool saved = false;
    try {
        saved = eventStatechange(PROJECT_SAVE) && eventStatechange(getPreviousState());
        if (saved || getCurrentState() != PROJECT_SAVE)
            return saved;
    } catch (const std::exception& e) {
        // Whatever a module threw, the tree goes back to where the user can go on from.
        QB_LOG_ERROR << "saving to \"" << path << "\" ended in an exception: " << errorText(e);
        if (getCurrentState() != PROJECT_SAVE)
            return false;
    }
    if (before == PROJECT_SAVE)
        return false;
    // A module could not save: go back without writing an incomplete archive.
    QB_LOG_WARNING << "project not saved to \"" << path << "\"";
    const FlagGuard skipWrite(m_skipArchiveWrite);
    try {
        eventStatechange(getPreviousState());
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "leaving the save of \"" << path << "\" ended in an exception: " << errorText(e);
    }
    return false;
}

bool RootModule::eventGoingOnline(bool reading)
{
    const auto lock = getLock();
    m_reading = reading;
    try {
        if (!eventStatechange(OPERATING_GOING_ONLINE))
            return false;
        return eventStatechange(OPERATING_ONLINE);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "going online ended in an exception: " << errorText(e);
    }
    // Halfway online is no state to stay in.
    if (getCurrentState() == OPERATING_GOING_ONLINE)
        eventGoingOffline();
    return false;
}

bool RootModule::eventGoingOffline()
{
    const auto lock = getLock();
    const State before = getCurrentState();
    try {
        const bool wentOff = eventStatechange(OPERATING_GOING_OFFLINE);
        if (wentOff)
            return eventStatechange(OPERATING_OFFLINE);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "going offline ended in an exception: " << errorText(e);
    }
    // OPERATING_GOING_OFFLINE has no way out but OPERATING_OFFLINE: never stay there.
    if (before != OPERATING_GOING_OFFLINE && getCurrentState() == OPERATING_GOING_OFFLINE) {
        try {
            eventStatechange(OPERATING_OFFLINE);
        } catch (const std::exception& e) {
            QB_LOG_ERROR << "going offline ended in an exception: " << errorText(e);
        }
    }
    return false;
}

void RootModule::setBeforeUnload(std::function<void()> hook)
{
    const auto lock = getLock();
    m_beforeUnload = std::move(hook);
}

std::future<bool> RootModule::doLeaveOff()
{
    auto host = std::make_shared<HostInterface>();
    m_registry->add<IHostInterface>(host);
    m_projectFile = std::make_shared<ZippedContainer>(host);
    return getAsyncBool(true);
}

std::future<bool> RootModule::doEnterProjectLoad()
{
    if (!m_projectFile)
        throw std::logic_error("RootModule: no project file before leaving OFF");
    m_projectFile->close(false);
    // A file unpacked and judged before the open project was given up is taken as it is.
    if (m_incomingFile) {
        m_projectFile = m_incomingFile;
    } else {
        try {
            m_projectFile->open(m_projectPath);
        } catch (const std::exception& e) {
            refuseLoad(unpackRefusalInWords(e));
            throw;
        }
    }
    setWorkingDir(m_projectFile->getWorkingDirectory());

    const auto workingDirectory = getWorkingDirectory();
    if (m_projectPath.empty() || workingDirectory->empty()) {
        workingDirectory->setVersion(m_version);
    } else {
        refuseIfNewer(*workingDirectory, m_projectPath);
    }
    return getAsyncBool(true);
}

std::future<bool> RootModule::doLeaveProjectSave()
{
    if (m_saveTarget.empty())
        return getAsyncBool(true);
    if (m_skipArchiveWrite)
        return getAsyncBool(false);
    const auto workingDirectory = getWorkingDirectory();
    if (!m_projectFile || !workingDirectory) {
        QB_LOG_ERROR << "no open project to save to \"" << m_saveTarget << "\"";
        return getAsyncBool(false);
    }
    try {
        workingDirectory->setVersion(m_version);
        m_projectFile->save(m_saveTarget);
    } catch (const std::exception& error) {
        QB_LOG_ERROR << "saving to \"" << m_saveTarget << "\" failed: " << errorText(error);
        // ENOENT: the target's folder, where the temporary file is made first, is gone.
        if (const int code = systemErrorOf(error))
            m_saveFailure = code == ENOENT ? "the folder no longer exists" : systemErrorInWords(code);
        return getAsyncBool(false);
    }
    return getAsyncBool(true);
}

} // namespace quibel::server
