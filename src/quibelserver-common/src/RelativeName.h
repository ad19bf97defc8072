#pragma once

#include <cstddef>
#include <string>

namespace quibel {
namespace server {

inline bool isPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Absolute names, drive letters and ".." components would reach outside the folder they are meant for.
inline bool escapesFolder(const std::string& name)
{
    if (name.empty() || isPathSeparator(name.front()))
        return true;
    if (name.size() >= 2 && name[1] == ':')
        return true;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = start;
        while (end < name.size() && !isPathSeparator(name[end]))
            ++end;
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace server
} // namespace quibel
