#pragma once

// Files and folders that a process keeps for itself while it runs: a name of our own (a prefix
// and "%%%%-%%%%-%%%%-%%%%") and an exclusive advisory lock. Whatever has such a name and can be
// locked was left by a process that died (the kernel drops a dead process's locks).

#include <quibelserver-common/quibelserver-common_export.h>

#include <memory>
#include <string>

namespace quibel {
namespace server {

// The descriptor that holds the lock; the lock goes with the last copy.
using PathLock = std::shared_ptr<const int>;

// True when name is prefix followed by the random pattern.
QUIBELSERVER_COMMON_EXPORT bool isLockedPathName(const std::string& name, const std::string& prefix);
// Creates a folder of a fresh name below parent and locks it; returns its path.
QUIBELSERVER_COMMON_EXPORT std::string makeLockedFolder(const std::string& parent, const std::string& prefix,
                                                        PathLock& lock);
// Creates a file of a fresh name in folder and locks it; returns its path.
QUIBELSERVER_COMMON_EXPORT std::string makeLockedFile(const std::string& folder, const std::string& prefix,
                                                      PathLock& lock);
// The lock of a leftover: path is this user's, a folder (or a regular file), and nobody holds
// its lock. Empty otherwise.
QUIBELSERVER_COMMON_EXPORT PathLock lockLeftover(const std::string& path, bool directory);

} // namespace server
} // namespace quibel
