#pragma once

// Reading a file that a user or a peer named: only a regular file is read, and never more than
// the limit the caller checks against, so a FIFO, a device or a directory (also behind a
// symbolic link) is refused at once instead of blocking or reading without end.

#include <quibelcommon-common/quibelcommon-common_export.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

namespace quibel::common {

class QUIBELCOMMON_COMMON_EXPORT RegularFile {
public:
    // Opens without blocking and checks what was opened; throws std::runtime_error with the
    // path and the reason when it is no regular file or cannot be opened.
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::uint64_t size() const { return m_size; }

    // The whole content; throws when the file holds more than `limit` bytes.
    std::string readAll(std::uint64_t limit);

    // The file as a seekable stream, for readers that walk it (zip archives).
    std::istream& stream();

private:
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::unique_ptr<std::streambuf> m_buffer;
    std::unique_ptr<std::istream> m_stream;
};

// The whole content of a regular file of at most `limit` bytes (see RegularFile).
QUIBELCOMMON_COMMON_EXPORT std::string readRegularFile(const std::string& path, std::uint64_t limit);

} // namespace quibel::common
