#pragma once

// A project's files as a save writes them into its working directory, held in memory: what a
// recovery copy takes on the entity worker and packs, with the rest of the working directory, on
// a thread of its own.

#include <map>
#include <set>
#include <string>

namespace quibel {
namespace server {

struct ProjectFiles {
    // By relative path in the working directory ("entities.json", "driver/<id>/device.json").
    std::map<std::string, std::string> files;
    // Folders whose whole content is in files: what the working directory holds below them is
    // left out (a removed driver's folder, say).
    std::set<std::string> wholeFolders;
};

} // namespace server
} // namespace quibel
