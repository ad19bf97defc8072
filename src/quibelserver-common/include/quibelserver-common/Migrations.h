#pragma once

// The registered upgrade steps; runs those between a container's version and the application's.

#include <quibelserver-common/Migration.h>

#include <memory>
#include <vector>

namespace quibel {
namespace server {

class QUIBELSERVER_COMMON_EXPORT Migrations {
public:
    Migrations() = default;

    void add(const std::shared_ptr<Migration>& migration);
    void clear();
    // Steps with from < version <= to in version order (registration order among equals);
    // empty when to is lower than from. Sorts the list itself.
    std::vector<std::shared_ptr<Migration>> calcMigrations(Version from, Version to);
    // Runs the steps on the container; does not stamp the new version.
    void migrate(std::shared_ptr<FileContainer> container, Version from, Version to);

private:
    std::vector<std::shared_ptr<Migration>> migrations_;
};

} // namespace server
} // namespace quibel
