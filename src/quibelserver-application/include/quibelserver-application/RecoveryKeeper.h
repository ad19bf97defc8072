#pragma once
// Keeps a recovery copy of a project with unsaved changes in a folder of this process's own,
// so that a crash or a kill loses nothing, and offers at start what a process that died left.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-common/PathLock.h>

#include <quibelcommon-common/Singleton.h>

#include <boost/optional.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quibel::server {

// Which project a recovery copy belongs to.
struct RecoveryOrigin {
    std::string projectName;
    // The project's file; empty for a project that was never saved.
    std::string projectPath;
};

// A recovery copy left by a process that died.
struct RecoveryOffer {
    // The name of its folder.
    std::string id;
    RecoveryOrigin origin;
    // The copy's archive.
    std::string archive;
    // When it was written, seconds since the epoch.
    std::int64_t savedAt = 0;
};

// What the keeper asks of the application. Called on the keeper's thread and on the thread of
// a restore, never on the entity worker.
class QUIBELSERVER_APPLICATION_EXPORT IRecoverable {
public:
    virtual ~IRecoverable();
    // Grows with every change of the open project.
    virtual std::uint64_t projectChangeCount() = 0;
    virtual RecoveryOrigin recoveryOrigin() = 0;
    // Writes the open project to archive without making it the project's file.
    virtual bool saveRecoveryCopy(const std::string& archive) = 0;
    // Opens archive as the open project, named and placed as origin says.
    virtual bool openRecoveryCopy(const std::string& archive, const RecoveryOrigin& origin) = 0;
};

// In the root registry, where the recovery controller finds it.
class QUIBELSERVER_APPLICATION_EXPORT RecoveryKeeper : public common::ISingleton {
public:
    struct Timing {
        // A burst of changes is copied this long after its last change ...
        std::chrono::milliseconds quiet{5000};
        // ... and a project that never rests at least this often.
        std::chrono::milliseconds longest{60000};
        std::chrono::milliseconds poll{250};
    };

    static const char* const FOLDER_PREFIX;
    static const char* const ARCHIVE_NAME;
    static const char* const ORIGIN_NAME;

    RecoveryKeeper(std::string folder, std::weak_ptr<IRecoverable> application, Timing timing);
    RecoveryKeeper(const RecoveryKeeper&) = delete;
    RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;
    // Stops; the own copy stays, as after a crash.
    ~RecoveryKeeper() override;

    // Takes the copies that processes which died left (they become the offers, newest first;
    // those older than their project are removed), makes the own folder and starts watching.
    void start();
    // Ends the watching; with removeOwnCopy the own folder goes too (a clean exit).
    void stop(bool removeOwnCopy);

    // The open project equals its file (loaded, saved, new) at that change count: the own copy
    // goes.
    void markClean(std::uint64_t changeCount);

    boost::optional<RecoveryOffer> offer() const;
    // Opens the first offer as the open project; its folder goes once the own copy holds it.
    bool restore();
    // Removes the first offer's folder.
    bool discard();

    const std::string& ownFolder() const { return m_ownFolder; }

private:
    struct Held {
        RecoveryOffer offer;
        std::string folder;
        PathLock lock;
    };

    void takeLeftovers();
    void run();
    bool copyNow();
    void removeOwnCopy();

    const std::string m_folder;
    const std::weak_ptr<IRecoverable> m_application;
    const Timing m_timing;

    std::string m_ownFolder;
    PathLock m_ownLock;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::deque<Held> m_offers;
    // A restored offer whose folder goes after the next copy.
    boost::optional<Held> m_restored;
    // The count the project equals its file at, and the last count seen by the watcher.
    std::uint64_t m_cleanCount = 0;
    bool m_cleanKnown = false;
    std::uint64_t m_copiedCount = 0;
    bool m_forceCopy = false;
    // Grows with every markClean: a copy that overlapped one is removed again.
    std::uint64_t m_cleanEpoch = 0;
    std::thread m_thread;
};

} // namespace quibel::server
