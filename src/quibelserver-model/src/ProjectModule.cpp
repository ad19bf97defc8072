/*
 * Default hooks of a project module: each does nothing, and the two that return a value give a
 * neutral answer.
 */
#include <quibelserver-model/ProjectModule.h>

namespace quibel {
namespace server {

void ProjectModule::initialize() {}

void ProjectModule::stage(const std::shared_ptr<FileContainer>&) {}

void ProjectModule::readAhead(const std::shared_ptr<FileContainer>&) {}

void ProjectModule::dropStaged() {}

void ProjectModule::judgeEntry(const std::string&, std::uint64_t) {}

bool ProjectModule::reads(const std::string&) const
{
    // No file name is claimed by default.
    return false;
}

bool ProjectModule::load(const std::shared_ptr<FileContainer>&)
{
    // Having nothing to load is a success; false would count as a failed load.
    return true;
}

void ProjectModule::loaded() {}

void ProjectModule::resolveReferences() {}

void ProjectModule::save(const std::shared_ptr<FileContainer>&) {}

void ProjectModule::saveInMemory(ProjectFiles&) {}

void ProjectModule::unload() {}

void ProjectModule::uninitialize() {}

} // namespace server
} // namespace quibel
