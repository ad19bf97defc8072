#pragma once

// A project archive unpacked into a temporary working directory while it is open.

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/FileHandle.h>
#include <quibelserver-common/HostInterface.h>

#include <functional>
#include <memory>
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
    // Replaces the archive only by a complete new one; a failed save leaves it as it was.
    void save();
    // Writes to another path; the path given to open stays the container's own.
    void save(const std::string& targetPath);
    void close(bool save);
    // Empty while closed.
    std::shared_ptr<FileContainer> getWorkingDirectory() const;

    // The working directory as a save on another thread reads it: it stays for as long as it is
    // held, even when the project is closed meanwhile.
    struct Held {
        std::shared_ptr<HostInterface> host;
        std::string path;
        std::shared_ptr<const void> keep;
    };
    // Nothing (an empty path) while closed.
    Held hold() const;
    // What save(targetPath) does, from a held working directory with files in place of its own.
    static void save(const Held& workingDirectory, const ProjectFiles& files, const std::string& targetPath);

private:
    // Writes the archive to a temporary file beside the target and renames it over the target.
    static void replace(const std::shared_ptr<HostInterface>& host, const std::string& targetPath,
                        const std::function<void(const std::string& temporary)>& write);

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
