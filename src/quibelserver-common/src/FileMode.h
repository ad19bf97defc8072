#pragma once

#include <sys/stat.h>

#include <string>

namespace quibel {
namespace server {

// Files are replaced by renaming a new file over them: the new file takes the permission bits
// the replaced one had (a project kept private stays private), or `fallback` for a new target.
inline mode_t modeForReplacing(const std::string& target, mode_t fallback)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return fallback;
}

} // namespace server
} // namespace quibel
