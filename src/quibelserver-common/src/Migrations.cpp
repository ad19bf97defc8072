/*
 * Holds migration steps and runs those that lead from one version to another. migrate asks
 * calcMigrations for the steps in ascending order and applies each to the same container; an
 * exception from a step ends the run with the earlier steps already applied.
 */
#include <quibelserver-common/Migrations.h>

#include <algorithm>

namespace quibel {
namespace server {

Migration::Migration(Version version)
    : version_(std::move(version))
{
}

Migration::~Migration() = default;

Version Migration::version() const
{
    return version_;
}

void Migration::up(std::shared_ptr<FileContainer> container)
{
    doUp(std::move(container));
}

void Migrations::add(const std::shared_ptr<Migration>& migration)
{
    migrations_.push_back(migration);
}

void Migrations::clear()
{
    migrations_.clear();
}

std::vector<std::shared_ptr<Migration>> Migrations::calcMigrations(Version from, Version to)
{
    std::vector<std::shared_ptr<Migration>> steps;
    if (to < from)
        return steps;
    // Empty entries sort first and are never selected.
    std::stable_sort(migrations_.begin(), migrations_.end(),
                     [](const std::shared_ptr<Migration>& a, const std::shared_ptr<Migration>& b) {
                         // An empty entry is less than a filled one, and two empty ones are equal,
                         // which keeps the ordering consistent for the sort.
                         if (!a || !b)
                             return !a && b;
                         return a->version() < b->version();
                     });
    for (const auto& step : migrations_) {
        // The start is excluded and the end included: from 1 to 3, steps 1, 2 and 3 yield 2 and 3.
        if (step && from < step->version() && step->version() <= to)
            steps.push_back(step);
    }
    return steps;
}

void Migrations::migrate(std::shared_ptr<FileContainer> container, Version from, Version to)
{
    // calcMigrations never selects an empty entry.
    for (const auto& step : calcMigrations(from, to))
        step->up(container);
}

} // namespace server
} // namespace quibel
