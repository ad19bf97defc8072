#pragma once

// A project archive unpacked into a temporary working directory while it is open.

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/FileHandle.h>
#include <quibelserver-common/HostInterface.h>

#include <memory>
#include <set>
#include <string>

namespace quibel {
namespace server {

struct ProjectFiles;

class QUIBELSERVER_COMMON_EXPORT ZippedContainer {
public:
    explicit ZippedContainer(std::shared_ptr<HostInterface> host);
    ZippedContainer(const ZippedContainer&) = default;
    ZippedContainer& operator=(const ZippedContainer&) = default;
    // Does not save; the working directory goes with its last handle.
    ~ZippedContainer();

    // Removes the working folders that processes which died (killed, crashed) left in the
    // temporary directory; a running process's folder is locked and stays. Meant for start-up.
    static void removeStaleWorkingFolders();

    // Saves and closes an open project first. A missing path opens an empty project; a damaged
    // or foreign archive throws and leaves the container closed.
    void open(const std::string& archivePath);
    // As open, from the archive's index read before (and checked by the caller): the archive is
    // unpacked from the file the index holds, without reading its index again.
    void open(const ArchiveIndex& archive);
    // Replaces the archive only by a complete new one; a failed save leaves it as it was. The
    // working folder's files are packed as they are, with the files it holds in memory.
    void save();
    // Writes to another path; the path given to open stays the container's own.
    void save(const std::string& targetPath);

    // Writes a project archive at targetPath as a save does: packed into a temporary file beside
    // it, flushed to disk once and renamed over it, so a failure (thrown) leaves the old file as
    // it was. The entries are the files below folder (none for an empty folder name), each of
    // files taken from memory in place of the folder's file of its name. Keeps no state: it may
    // run on any thread, while the entity worker goes on, with files captured there (e.g. the
    // working folder's memoryFiles() and a text of entities.json); the folder's files that are
    // replaced meanwhile are packed as they were or as they are, never half-written. The
    // folder's files below wholeFolders are left out: files holds all there is of them.
    // A targetPath that is a link (or a chain of them, a relative one from its own folder) has
    // the file it names written, beside that file, keeping its mode; the link stays as it was.
    // A dangling link makes the file it names; a loop of links throws (ELOOP).
    static void writeArchive(const std::string& folder, const HostInterface::MemoryFiles& files,
                             const std::string& targetPath, const std::set<std::string>& wholeFolders = {});
    void close(bool save);
    // Empty while closed.
    std::shared_ptr<FileContainer> getWorkingDirectory() const;

    // The working directory as a save on another thread reads it: it stays for as long as it is
    // held, even when the project is closed meanwhile.
    struct Held {
        std::string path;
        std::shared_ptr<const void> keep;
    };
    // Nothing (an empty path) while closed.
    Held hold() const;
    // What save(targetPath) does, from a held working directory with files in place of its own.
    static void save(const Held& workingDirectory, const ProjectFiles& files, const std::string& targetPath);

private:
    void open(const std::string& archivePath, const ArchiveIndex* index);

    bool open_ = false;
    std::shared_ptr<HostInterface> host_;
    std::shared_ptr<FileHandle> archive_;
    // Held while the folder is in use, so that no other process takes it for a leftover.
    std::shared_ptr<const int> workingDirectoryLock_;
    std::shared_ptr<FileHandle> workingDirectoryHandle_;
    std::shared_ptr<FileContainer> workingDirectory_;
};

} // namespace server
} // namespace quibel
