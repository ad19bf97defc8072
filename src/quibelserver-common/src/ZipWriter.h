#pragma once

// Writes a zip archive with zlib: raw deflate, CRC-32, local headers, central directory and end
// record, as every zip reader reads them. Entries are taken in batches and deflated on a few
// threads at once; each batch goes to the file in order, in large writes.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace quibel {
namespace server {

class ZipWriter {
public:
    // Creates or truncates the file; throws with the system's reason.
    explicit ZipWriter(const std::string& path);
    // Closes the file; an archive not finished is left as far as it was written.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A folder's entry; name ends in '/'.
    void addFolder(const std::string& name, std::time_t modified);
    // A file's entry, deflated (an empty one stored); the folders it lies in that have no entry
    // yet get one first. The bytes must stay as they are until finish.
    void addFile(const std::string& name, const char* data, std::size_t size, std::time_t modified);
    // As addFile, with bytes the writer keeps.
    void addFile(const std::string& name, std::string bytes, std::time_t modified);
    // Writes the central directory and the end record and closes the file; a failed write or
    // close throws with the system's reason, so a short file never passes for an archive.
    void finish();

    struct Entry;

private:
    void addParents(const std::string& name, std::time_t modified);
    void add(Entry entry);
    // Deflates the batch taken so far and writes it.
    void drain();
    void write(const Entry& entry);
    void flush();

    std::string path_;
    int fd_ = -1;
    std::vector<Entry> batch_;
    std::size_t batchBytes_ = 0;
    // Written bytes, and those still to be written after them.
    std::uint64_t flushed_ = 0;
    std::string pending_;
    std::string central_;
    std::uint64_t entries_ = 0;
    std::set<std::string> folders_;
};

} // namespace server
} // namespace quibel
