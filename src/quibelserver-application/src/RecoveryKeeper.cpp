#include <quibelserver-application/RecoveryKeeper.h>

#include <quibelserver-common/ErrorText.h>
#include <quibelserver-common/HostInterface.h>

#include <quibelcommon-log/Log.h>

#include <boost/filesystem.hpp>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <map>
#include <vector>

namespace fs = boost::filesystem;

namespace quibel::server {

const char* const RecoveryKeeper::FOLDER_PREFIX = "vesk-recovery-";
const char* const RecoveryKeeper::ARCHIVE_NAME = "project.vesk";
const char* const RecoveryKeeper::ORIGIN_NAME = "origin.json";

IRecoverable::~IRecoverable() = default;

FileStamp FileStamp::of(const std::string& path)
{
    FileStamp stamp;
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return stamp;
    stamp.modified = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.size = std::int64_t(status.st_size);
    stamp.device = std::uint64_t(status.st_dev);
    stamp.inode = std::uint64_t(status.st_ino);
    return stamp;
}

namespace {

// Where a copy is written before it takes its place.
fs::path staged(const fs::path& placed)
{
    return placed.string() + ".new";
}

std::int64_t modified(const fs::path& path)
{
    boost::system::error_code error;
    const std::time_t time = fs::last_write_time(path, error);
    return error ? -1 : static_cast<std::int64_t>(time);
}

// An origin that cannot be read still leaves the copy worth offering.
RecoveryOrigin readOrigin(const fs::path& file)
{
    RecoveryOrigin origin;
    try {
        std::ifstream in(file.string());
        if (!in)
            return origin;
        const auto json = nlohmann::json::parse(in);
        origin.projectName = json.value("projectName", std::string());
        origin.projectPath = json.value("projectPath", std::string());
        origin.file.modified = json.value("fileModified", std::int64_t(-1));
        origin.file.size = json.value("fileSize", std::int64_t(-1));
        // Absent in the origins of earlier versions: the stamp then tells no device and inode.
        origin.file.device = json.value("fileDevice", std::uint64_t(0));
        origin.file.inode = json.value("fileInode", std::uint64_t(0));
        origin.ending = json.value("ending", std::string());
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "unreadable recovery origin " << file.string() << ": " << e.what();
    }
    return origin;
}

void writeOrigin(const fs::path& file, const RecoveryOrigin& origin)
{
    const fs::path written = file.string() + ".new";
    {
        std::ofstream out(written.string(), std::ios::trunc);
        out << nlohmann::json{{"projectName", origin.projectName},
                              {"projectPath", origin.projectPath},
                              {"fileModified", origin.file.modified},
                              {"fileSize", origin.file.size},
                              {"fileDevice", origin.file.device},
                              {"fileInode", origin.file.inode},
                              {"ending", origin.ending}}
                   .dump(1);
        if (!out.flush())
            throw std::runtime_error("cannot write " + written.string());
    }
    fs::rename(written, file);
}

// The files of an archive with their bytes; empty when it is no archive that can be read.
std::map<std::string, std::vector<char>> filesOf(const std::string& archive)
{
    std::map<std::string, std::vector<char>> files;
    try {
        const HostInterface host;
        for (const std::string& name : host.zipls(archive))
            if (!name.empty() && name.back() != '/')
                files[name] = host.zipread(archive, name);
    } catch (const std::exception&) {
        files.clear();
    }
    return files;
}

// The copy holds just the files of its project's file.
bool holdsJustTheFile(const std::string& archive, const std::string& project)
{
    const auto copied = filesOf(archive);
    return !copied.empty() && copied == filesOf(project);
}

// The project's file was written after the copy was taken: it stands otherwise than the copy's
// origin says. A copy of an earlier version tells no stamp: then the copy's own time, to the
// nanosecond.
bool savedAfter(const std::string& archive, const RecoveryOrigin& origin, const FileStamp& now)
{
    return origin.file.known() ? now != origin.file : FileStamp::of(archive).modified <= now.modified;
}

void removeFolder(const std::string& folder)
{
    boost::system::error_code error;
    fs::remove_all(folder, error);
    if (error)
        QB_LOG_WARNING << "cannot remove the recovery folder " << folder << ": " << error.message();
}

} // namespace

RecoveryKeeper::RecoveryKeeper(std::string folder, std::weak_ptr<IRecoverable> application, Timing timing)
    : m_folder(std::move(folder)),
      m_application(std::move(application)),
      m_timing(timing)
{
}

RecoveryKeeper::~RecoveryKeeper()
{
    stop(false);
}

void RecoveryKeeper::start()
{
    boost::system::error_code error;
    fs::create_directories(m_folder, error);
    ::chmod(m_folder.c_str(), 0700);
    try {
        takeLeftovers();
        m_ownFolder = makeLockedFolder(m_folder, FOLDER_PREFIX, m_ownLock);
    } catch (const std::exception& e) {
        QB_LOG_ERROR << "no recovery copies in " << m_folder << ": " << errorText(e);
        return;
    }
    QB_LOG_INFO << "recovery copies of this run go to " << m_ownFolder;
    m_thread = std::thread([this] { run(); });
}

void RecoveryKeeper::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void RecoveryKeeper::stop(bool removeOwnCopy)
{
    stopThread();
    if (removeOwnCopy && !m_ownFolder.empty()) {
        removeFolder(m_ownFolder);
        m_ownFolder.clear();
        m_ownLock.reset();
    }
}

void RecoveryKeeper::beginExit()
{
    stopThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exiting = true;
}

void RecoveryKeeper::finish()
{
    // A copy under way ends first.
    stopThread();
    const auto keeping = [this] { return m_unsaved && !m_givenUp && !m_ownFolder.empty(); };
    bool copy = false;
    std::uint64_t epoch = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = keeping() && (m_pending || m_forceCopy || !m_copied);
        epoch = m_epoch;
    }
    if (copy) {
        // A save under way ends before the copy is taken.
        Attempt attempt = copyNow();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (epoch != m_epoch) {
            removeOwnCopy(); // saved meanwhile: the copy is of nothing unsaved
        } else {
            placeCopy(attempt);
            settle(attempt);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool keep = keeping();
    if (keep && m_copied) {
        if (!m_ending.empty()) {
            RecoveryOrigin origin = m_origin;
            origin.ending = m_ending;
            try {
                writeOrigin(fs::path(m_ownFolder) / ORIGIN_NAME, origin);
            } catch (const std::exception& e) {
                QB_LOG_WARNING << "the recovery copy cannot tell how the run ended: " << errorText(e);
            }
        }
        // The lock goes with the process: the next start offers the copy.
        QB_LOG_INFO << "unsaved changes kept in " << m_ownFolder << " for the next start";
        m_keptAtExit = true;
        return;
    }
    if (keep)
        QB_LOG_ERROR << "unsaved changes could not be kept: no recovery copy holds them";
    // Restored work that is given up goes with the own copy.
    if (!keep)
        removeRestored();
    if (!m_ownFolder.empty()) {
        removeFolder(m_ownFolder);
        m_ownFolder.clear();
        m_ownLock.reset();
    }
}

void RecoveryKeeper::setEnding(const std::string& ending)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ending = ending;
}

void RecoveryKeeper::takeLeftovers()
{
    boost::system::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        if (!isLockedPathName(folder.filename().string(), FOLDER_PREFIX))
            continue;
        // A running process holds its own folder: never taken.
        PathLock lock = lockLeftover(folder.string(), true);
        if (!lock)
            continue;
        Held held;
        held.folder = folder.string();
        held.lock = std::move(lock);
        held.offer.id = folder.filename().string();
        held.offer.archive = (folder / ARCHIVE_NAME).string();
        held.offer.savedAt = modified(held.offer.archive);
        if (held.offer.savedAt < 0) {
            removeFolder(held.folder);
            continue;
        }
        held.offer.origin = readOrigin(folder / ORIGIN_NAME);
        const std::string& project = held.offer.origin.projectPath;
        if (!project.empty() && fs::is_regular_file(project, error)) {
            // Only a copy that holds nothing beyond its file goes unasked; one whose file was
            // saved after it still holds changes that save may not have.
            if (holdsJustTheFile(held.offer.archive, project)) {
                QB_LOG_INFO << "recovery copy " << held.folder << " holds just what is in " << project << ": removed";
                removeFolder(held.folder);
                continue;
            }
            const FileStamp now = FileStamp::of(project);
            held.offer.fileSavedAt = now.known() ? now.modified / 1000000000 : 0;
            held.offer.fileSavedAfter = savedAfter(held.offer.archive, held.offer.origin, now);
        }
        QB_LOG_INFO << "recovery copy of \"" << held.offer.origin.projectName << "\" found in " << held.folder
                    << (held.offer.fileSavedAfter ? ", older than the last save of " + project : std::string());
        m_offers.push_back(std::move(held));
    }
    std::stable_sort(m_offers.begin(), m_offers.end(),
                     [](const Held& a, const Held& b) { return a.offer.savedAt > b.offer.savedAt; });
}

void RecoveryKeeper::changed(bool unsaved)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!unsaved) {
            // The project equals its file. Restored work that is saved now, or given up for
            // another project, needs its old copy no more.
            m_unsaved = false;
            m_givenUp = false;
            dropCopies();
            return;
        }
        if (!m_exiting)
            m_unsaved = true;
        const auto now = Clock::now();
        if (!m_pending) {
            m_pending = true;
            m_firstChange = now;
            wake = !m_givenUp;
        }
        m_lastChange = now;
    }
    // Only the first change of a burst wakes the thread; it reads the last one when it is due.
    if (wake)
        m_wake.notify_all();
}

void RecoveryKeeper::giveUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QB_LOG_INFO << "the unsaved changes were given up: no recovery copy is kept of them";
    m_givenUp = true;
    dropCopies();
}

void RecoveryKeeper::dropCopies()
{
    if (m_keptAtExit && m_copied)
        QB_LOG_INFO << "the unsaved changes kept in " << m_ownFolder << " are saved now: their copy is removed";
    m_keptAtExit = false;
    m_pending = false;
    m_forceCopy = false;
    // A copy under way is of nothing to keep.
    ++m_epoch;
    removeOwnCopy();
    removeRestored();
}

boost::optional<RecoveryOffer> RecoveryKeeper::offer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_offers.empty())
        return boost::none;
    return m_offers.front().offer;
}

bool RecoveryKeeper::restore()
{
    Held held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_offers.empty())
            return false;
        held = std::move(m_offers.front());
        m_offers.pop_front();
    }
    const auto application = m_application.lock();
    if (!application || !application->openRecoveryCopy(held.offer.archive, held.offer.origin)) {
        // Kept for the next start; this run no longer offers it.
        QB_LOG_ERROR << "recovery copy " << held.offer.archive << " could not be opened";
        return false;
    }
    QB_LOG_INFO << "restored the recovery copy of \"" << held.offer.origin.projectName << "\"";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The restored work is unsaved: copied at once, and only then its old folder goes.
        m_forceCopy = true;
        m_restored = std::move(held);
    }
    m_wake.notify_all();
    return true;
}

bool RecoveryKeeper::discard()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_offers.empty())
        return false;
    QB_LOG_INFO << "recovery copy " << m_offers.front().folder << " discarded";
    removeFolder(m_offers.front().folder);
    m_offers.pop_front();
    return true;
}

RecoveryKeeper::Clock::time_point RecoveryKeeper::due() const
{
    if (m_givenUp || !(m_pending || m_forceCopy))
        return Clock::time_point::max();
    Clock::time_point at = m_forceCopy ? Clock::now()
                                       : std::min(m_lastChange + m_timing.quiet, m_firstChange + m_timing.longest);
    if (m_failing)
        at = std::max(at, m_retryAt);
    return at;
}

void RecoveryKeeper::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // Asleep while nothing is to be copied: the changes wake it.
        const Clock::time_point at = due();
        if (at == Clock::time_point::max()) {
            m_wake.wait(lock);
            continue;
        }
        if (Clock::now() < at) {
            m_wake.wait_until(lock, at);
            continue;
        }
        const std::uint64_t epoch = m_epoch;
        // Changes from now on are for the next copy.
        m_pending = false;
        lock.unlock();
        Attempt attempt = copyNow();
        lock.lock();
        if (epoch != m_epoch) {
            // Saved, loaded or given up meanwhile: this copy is of nothing unsaved.
            removeOwnCopy();
            continue;
        }
        placeCopy(attempt);
        settle(attempt);
    }
}

void RecoveryKeeper::settle(const Attempt& attempt)
{
    const auto now = Clock::now();
    if (attempt.written) {
        if (m_failing)
            QB_LOG_INFO << "recovery copies are written again";
        m_failing = false;
        m_forceCopy = false;
        m_copied = true;
        m_origin = attempt.origin;
        removeRestored();
        return;
    }
    // Tried again later: after the longest wait when it failed, after a rest when there was no
    // whole project to copy.
    m_pending = true;
    m_firstChange = now;
    m_lastChange = now;
    if (attempt.error.empty())
        return;
    if (!m_failing)
        QB_LOG_ERROR << "recovery copy not written: " << attempt.error;
    m_failing = true;
    m_retryAt = now + m_timing.longest;
}

RecoveryKeeper::Attempt RecoveryKeeper::copyNow()
{
    Attempt attempt;
    const auto application = m_application.lock();
    if (!application || m_ownFolder.empty())
        return attempt;
    try {
        const RecoveryCopy copy = application->takeRecoveryCopy();
        if (!copy.write)
            return attempt;
        const fs::path folder(m_ownFolder);
        QB_LOG_INFO << "Saving a recovery copy to " << (folder / ARCHIVE_NAME).string();
        // Written beside its place: it takes the place only if no save made it stale meanwhile
        // (placeCopy), so a crash never leaves a copy older than the saved file on offer.
        copy.write(staged(folder / ARCHIVE_NAME).string());
        writeOrigin(staged(folder / ORIGIN_NAME), copy.origin);
        attempt.written = true;
        attempt.origin = copy.origin;
    } catch (const std::exception& e) {
        attempt.error = errorText(e);
    }
    return attempt;
}

void RecoveryKeeper::removeOwnCopy()
{
    m_copied = false;
    if (m_ownFolder.empty())
        return;
    boost::system::error_code error;
    const fs::path folder(m_ownFolder);
    fs::remove(folder / ARCHIVE_NAME, error);
    fs::remove(folder / ORIGIN_NAME, error);
    fs::remove(staged(folder / ARCHIVE_NAME), error);
    fs::remove(staged(folder / ORIGIN_NAME), error);
}

void RecoveryKeeper::placeCopy(Attempt& attempt)
{
    if (!attempt.written)
        return;
    const fs::path folder(m_ownFolder);
    boost::system::error_code error;
    fs::rename(staged(folder / ARCHIVE_NAME), folder / ARCHIVE_NAME, error);
    if (!error)
        fs::rename(staged(folder / ORIGIN_NAME), folder / ORIGIN_NAME, error);
    if (error) {
        attempt.written = false;
        attempt.error = "cannot put the copy in its place: " + error.message();
    }
}

void RecoveryKeeper::removeRestored()
{
    if (!m_restored)
        return;
    removeFolder(m_restored->folder);
    m_restored.reset();
}

} // namespace quibel::server
