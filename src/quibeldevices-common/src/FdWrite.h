#pragma once
// Writing a whole buffer to a descriptor: write() may stop short or be interrupted.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace quibel::devices::common::legacy_dsp::detail {

inline bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace quibel::devices::common::legacy_dsp::detail
