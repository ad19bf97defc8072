/*
 * Opens a path once and does its checks on the resulting descriptor, so what was examined is what
 * gets read, even if the path is pointed elsewhere meanwhile. Content then leaves either as one
 * bounded string or through a stream made on first use. Both ways share the one descriptor and its
 * file offset: the string read rewinds first, the stream starts wherever the offset stands.
 * Failures end in a std::runtime_error of the form "path: reason".
 */
#include <quibelcommon-common/RegularFile.h>

#include <ext/stdio_filebuf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quibel::common {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw std::runtime_error(path + ": " + reason);
}

} // namespace

RegularFile::RegularFile(const std::string& path)
    : m_path(path)
{
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        refuse(path, std::strerror(errno));
    // Filled from the descriptor, not the path; a symbolic link has been followed by now, so its
    // target is judged.
    struct stat info {};
    const char* reason = nullptr;
    // The first failing check sets the reason. O_NONBLOCK served only the open and is taken off
    // again for the reads.
    if (::fstat(m_fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
    else if (const int flags = ::fcntl(m_fd, F_GETFL); flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        reason = std::strerror(errno);
    if (reason) {
        // Copied before close, which may change the text strerror returned. The descriptor is
        // closed by hand because a constructor that throws gets no destructor call.
        const std::string text = reason;
        ::close(m_fd);
        m_fd = -1;
        refuse(path, text);
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
}

RegularFile::~RegularFile()
{
    // The stream holds a plain pointer to the buffer, so it goes first.
    m_stream.reset();
    // A buffer made over the descriptor closes it.
    if (m_buffer)
        m_buffer.reset();
    else if (m_fd >= 0)
        ::close(m_fd);
}

std::string RegularFile::readAll(std::uint64_t limit)
{
    if (m_size > limit)
        refuse(m_path, "larger than " + std::to_string(limit) + " bytes");
    if (::lseek(m_fd, 0, SEEK_SET) < 0)
        refuse(m_path, std::strerror(errno));
    // The size may change after the check: at most one byte past the limit is read to see it.
    std::string content;
    content.reserve(static_cast<std::size_t>(m_size) + 1);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refuse(m_path, std::strerror(errno));
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
        // m_size dates from the opening; a file that has grown since is caught here by the bytes
        // really read.
        if (content.size() > limit)
            refuse(m_path, "larger than " + std::to_string(limit) + " bytes");
    }
    return content;
}

std::istream& RegularFile::stream()
{
    if (!m_stream) {
        // From here on the buffer owns the descriptor, and the destructor leaves the closing to
        // it.
        m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(m_fd, std::ios::in | std::ios::binary);
        m_stream = std::make_unique<std::istream>(m_buffer.get());
    }
    return *m_stream;
}

std::string readRegularFile(const std::string& path, std::uint64_t limit)
{
    // The temporary lives until readAll has returned or thrown, so the descriptor is closed either
    // way.
    return RegularFile(path).readAll(limit);
}

} // namespace quibel::common
