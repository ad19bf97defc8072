#pragma once

// The host interface over the Poco file classes, boost::filesystem and zlib; keeps no state
// but how it writes files.

#include <quibelserver-common/IHostInterface.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quibel {
namespace server {

// An archive that is damaged, foreign, unsafe or past the limits, or an entry that does not
// unpack as its index says.
class QUIBELSERVER_COMMON_EXPORT ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveIndex;

class QUIBELSERVER_COMMON_EXPORT HostInterface : public IHostInterface {
public:
    // Far above any real project: an archive (or one entry) that would unpack to more is refused.
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(512) << 20;
    // A project holds some sixty entries per amplifier: room for over a thousand amplifiers,
    // while an archive of tiny entries cannot keep the loader busy for minutes.
    static constexpr std::size_t kMaxEntries = 100000;

    // How writeAll makes a file: always a new file renamed over the old one, so that a failed
    // write leaves the old one whole; Durable also flushes it to disk before the rename, as a
    // user's file needs. A project's working folder is scratch: what is flushed is the archive
    // packed from it.
    enum class Writes { Durable, Scratch };

    // Files given from memory, by their '/'-separated names below the folder packed.
    using MemoryFiles = std::map<std::string, std::string>;

    explicit HostInterface(Writes writes = Writes::Durable);
    ~HostInterface() override;

    // True when the archive's index says its entries together unpack past kMaxUnpackedBytes or
    // number more than kMaxEntries, so a caller can refuse it before giving up what it has (the
    // reason, when asked for, says which); false for a damaged index too (unzip then says what
    // is wrong).
    static bool exceedsUnpackLimit(const std::string& archive, std::string* reason = nullptr);
    // True when unzip would refuse the archive before unpacking anything: not a readable regular
    // file, a damaged or foreign index, unsafe names, or the limits above (the reason, when asked
    // for, says which).
    static bool refusesArchive(const std::string& archive, std::string* reason = nullptr);
    // Each file entry's '/'-separated name with the size its index declares, read from the index
    // alone; throws for an archive refusesArchive refuses.
    static std::map<std::string, std::uint64_t> declaredSizes(const std::string& archive);


    void unzip(const std::string& archive, const std::string& destination) const override;
    // As unzip, with the files for which inMemory is true put into memory instead (by their
    // '/'-separated names). A folder entry for which inMemory is true (asked with the name's
    // final '/') goes into memory as that name with no bytes; the disk gets the folders of the
    // files written there and of the other folder entries. After a throw, what memory holds is
    // incomplete.
    void unzip(const std::string& archive, const std::string& destination,
               const std::function<bool(const std::string& name)>& inMemory, MemoryFiles& memory) const;
    // As unzip, from an index read before: the bytes unpacked are those of the file it checked.
    void unzip(const ArchiveIndex& index, const std::string& destination,
               const std::function<bool(const std::string& name)>& inMemory, MemoryFiles& memory) const;
    void zip(const std::string& source, const std::string& archive) const override;
    // As zip, each of the files taken from memory in place of the source's file of its name, or
    // added where the source has none; the source's own file of that name is not read. An empty
    // source name packs the files alone. The source's files below wholeFolders are left out:
    // files holds all there is of them. A name in files that ends in '/' is a folder's entry.
    void zip(const std::string& source, const MemoryFiles& files, const std::string& archive,
             const std::set<std::string>& wholeFolders = {}) const;
    std::vector<std::string> zipls(const std::string& archive) const override;
    void ziprm(const std::string& archive, const std::string& entry) const override;
    void zipcp(const std::string& archive, const std::string& path) const override;
    std::vector<char> zipread(const std::string& archive, const std::string& entry) const override;

    bool exists(const std::vector<std::string>& parts) const override;
    bool exists(const std::string& path) const override;
    std::vector<std::string> ls(const std::string& directory, bool fullPaths) const override;
    bool isEmptyDirectory(const std::string& directory) const override;
    bool isDirectory(const std::string& path) const override;
    bool isFile(const std::string& path) const override;
    bool isAccessible(const std::string& path) const override;
    std::int64_t size(const std::string& path) const override;
    void mkdir_p(const std::string& path) const override;
    std::string createTemporaryDirectory() const override;
    std::string createTemporaryFile() const override;
    void remove(const std::string& path) const override;
    void move(const std::string& source, const std::string& target) const override;
    void cp(const std::string& source, const std::string& target) const override;
    std::string filename(const std::string& path) const override;
    std::string basename(const std::string& path) const override;
    const std::string homePath() const override;
    const std::string documentPath() const override;
    const std::string getExecutablePath() const override;

    std::vector<char> readAll(const std::string& path) const override;
    void writeAll(const std::string& path, const std::string& text) const override;
    void writeAll(const std::string& path, const char* data, std::int64_t length) const override;
    void writeAll(const std::string& path, const std::vector<char>& data) const override;
    std::string readAllstring(const std::string& path) const override;

    std::string concat(const std::vector<std::string>& parts) const override;
    std::string toPath(const std::vector<std::string>& parts) const override;
    std::string toPath(const std::string& path) const override;

private:
    Writes writes_;
};

// An archive's index, read once with the file kept open: what a loader checks before it gives
// up the open project, the entries' declared sizes and the unpacking all come from this one
// reading. Use it from one thread at a time.
class QUIBELSERVER_COMMON_EXPORT ArchiveIndex {
public:
    // Reads the end record and the central directory; never throws: what is wrong is kept.
    explicit ArchiveIndex(const std::string& archive);
    ~ArchiveIndex();
    ArchiveIndex(ArchiveIndex&&) noexcept;
    ArchiveIndex& operator=(ArchiveIndex&&) noexcept;

    const std::string& path() const;
    // Empty when unzip would unpack the archive; otherwise why it refuses it (HostInterface's
    // refusesArchive).
    const std::string& refusal() const;
    // The entry count or the unpacked size past HostInterface's limits, as read from a readable
    // index; empty otherwise, also for a damaged index.
    const std::string& limitExceeded() const;
    // Each file entry's '/'-separated name with the size the index declares; throws the refusal.
    const std::map<std::string, std::uint64_t>& declaredSizes() const;
    // The entries' names as stored, sorted; throws for an index that cannot be read.
    std::vector<std::string> names() const;
    // One entry's bytes, inflated and checked; throws for an index that cannot be read and, as
    // a std::runtime_error "File does not exist", for a name it does not hold.
    std::vector<char> read(const std::string& entry) const;

    struct State;

private:
    friend class HostInterface;
    void unpack(const std::string& destination, const std::function<bool(const std::string& name)>& inMemory,
                HostInterface::MemoryFiles& memory) const;

    std::unique_ptr<State> state_;
};

} // namespace server
} // namespace quibel
