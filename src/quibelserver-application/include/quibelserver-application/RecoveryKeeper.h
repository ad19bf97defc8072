#pragma once
// Keeps a recovery copy of a project with unsaved changes in a folder of this process's own,
// so that a crash, a kill or an exit by a signal loses nothing, and offers at start what a
// process that died left.

#include <quibelserver-application/quibelserver-application_export.h>

#include <quibelserver-common/PathLock.h>

#include <quibelcommon-common/Singleton.h>

#include <boost/optional.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quibel::server {

// A file as it stood: its modification time in nanoseconds and its size, both -1 when it could
// not be read; and which file it was, its device and inode (0 when not known: in stamps of earlier
// versions). A save renames a new file into place, so a save gives the file a new inode even
// within the clock's tick and at the same size.
struct QUIBELSERVER_APPLICATION_EXPORT FileStamp {
    std::int64_t modified = -1;
    std::int64_t size = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    static FileStamp of(const std::string& path);
    bool known() const { return modified >= 0 && size >= 0; }
    // No file has inode 0 on Linux: a stamp without one tells no device and inode.
    bool identified() const { return inode != 0; }
    // Device and inode count only where both stamps tell them.
    bool operator==(const FileStamp& other) const
    {
        return modified == other.modified && size == other.size &&
               (!identified() || !other.identified() || (device == other.device && inode == other.inode));
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Which project a recovery copy belongs to.
struct RecoveryOrigin {
    std::string projectName;
    // The project's file; empty for a project that was never saved.
    std::string projectPath;
    // That file as it stood when the copy was taken: a file that stands otherwise at the next
    // start was saved after the copy. Unknown without a file, and in copies of earlier versions.
    FileStamp file;
    // How the run that kept it ended (see the Recovery table); empty: unexpectedly.
    std::string ending;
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
    // The project's file was saved after the copy was taken, by this run or another: the first
    // save of the restored copy asks before it replaces that save.
    bool fileSavedAfter = false;
    // When the file was last written, seconds since the epoch; 0 without a file.
    std::int64_t fileSavedAt = 0;
};

// What a copy needs of the open project, taken in memory: written later on another thread.
struct RecoveryCopy {
    RecoveryOrigin origin;
    // Writes the archive; throws what it met (a full disk). Empty when there was no whole
    // project to take (a project command was running).
    std::function<void(const std::string& archive)> write;
};

// What the keeper asks of the application. Called on the keeper's thread, at exit and on the
// thread of a restore, never on the entity worker.
class QUIBELSERVER_APPLICATION_EXPORT IRecoverable {
public:
    virtual ~IRecoverable();
    // Takes what the copy needs of the open project; throws what it met.
    virtual RecoveryCopy takeRecoveryCopy() = 0;
    // Opens archive as the open project, named and placed as origin says, and unsaved.
    virtual bool openRecoveryCopy(const std::string& archive, const RecoveryOrigin& origin) = 0;
};

// In the root registry, where the recovery controller finds it.
class QUIBELSERVER_APPLICATION_EXPORT RecoveryKeeper : public common::ISingleton {
public:
    struct Timing {
        // A burst of changes is copied this long after its last change ...
        std::chrono::milliseconds quiet{5000};
        // ... and a project that never rests at least this often; a copy that failed is tried
        // again after this long.
        std::chrono::milliseconds longest{60000};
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
    // those that hold just what their project's file holds are removed, also when the file was
    // saved after them), makes the own folder and starts watching. An offer that is neither
    // restored nor discarded stays for the next start.
    void start();
    // Ends the watching; with removeOwnCopy the own folder goes too.
    void stop(bool removeOwnCopy);
    // At exit, before the end changes the project itself (going offline, which the journal
    // records): the watching ends, and the work is unsaved only if it is so now. A change from
    // then on goes into the copy that finish keeps of unsaved work, and makes none of saved work.
    void beginExit();
    // At exit: unsaved work that the user did not give up is copied once more, unless the copy
    // holds it already, and kept for the next start; else the own folder goes.
    void finish();
    // How the run ends, told before finish: the kept copy says so at the next start.
    void setEnding(const std::string& ending);

    // Told on the entity worker of each change of the open project, with whether it is unsaved
    // now. Saved (a save, a load, an undo back to the saved state), the own copy goes.
    void changed(bool unsaved);
    // The user gave up the unsaved changes (an exit without saving): the own copy goes, and none
    // is made until the project was saved or another one opened.
    void giveUp();

    boost::optional<RecoveryOffer> offer() const;
    // Opens the first offer as the open project; its folder goes once the own copy holds it.
    bool restore();
    // Removes the first offer's folder.
    bool discard();

    const std::string& ownFolder() const { return m_ownFolder; }

private:
    using Clock = std::chrono::steady_clock;

    struct Held {
        RecoveryOffer offer;
        std::string folder;
        PathLock lock;
    };
    // How a copy went; error says why one failed.
    struct Attempt {
        bool written = false;
        std::string error;
        RecoveryOrigin origin;
    };

    // Puts a written copy in its place; called with the mutex held, when no save came meanwhile.
    void placeCopy(Attempt& attempt);
    void takeLeftovers();
    void run();
    // When the next copy is due; Clock::time_point::max() when none is.
    Clock::time_point due() const;
    Attempt copyNow();
    void settle(const Attempt& attempt);
    void stopThread();
    // Nothing of the open project is to be kept: the own copy and a restored offer's folder go.
    void dropCopies();
    void removeOwnCopy();
    void removeRestored();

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
    // The open project differs from its file.
    bool m_unsaved = false;
    // Changes the own copy does not hold yet: the first and the last of them.
    bool m_pending = false;
    Clock::time_point m_firstChange;
    Clock::time_point m_lastChange;
    bool m_forceCopy = false;
    bool m_givenUp = false;
    // beginExit came: a change no longer makes the project unsaved.
    bool m_exiting = false;
    // The own archive holds the latest copy.
    bool m_copied = false;
    // The last copy failed (logged once): the next one waits until m_retryAt.
    bool m_failing = false;
    Clock::time_point m_retryAt;
    // Grows when the project is saved, loaded or given up: a copy that overlapped goes again.
    std::uint64_t m_epoch = 0;
    // The exit kept the own copy for the next start.
    bool m_keptAtExit = false;
    // The origin the own copy was written with, and how the run ends.
    RecoveryOrigin m_origin;
    std::string m_ending;
    std::thread m_thread;
};

} // namespace quibel::server
