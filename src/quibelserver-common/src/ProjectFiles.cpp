/*
 * Packs a project into a zip archive from two sources: the files in its working directory and the
 * bytes handed over in memory. The directory is walked first, leaving out names that memory holds
 * or that lie in a folder listed as whole; the memory entries follow. A file present in both
 * places thus goes in with its bytes from memory.
 */
#include <quibelserver-common/ProjectFiles.h>

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/FileStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <boost/filesystem.hpp>

#include <fstream>

namespace fs = boost::filesystem;

namespace quibel {
namespace server {

namespace {

bool below(const std::string& name, const std::set<std::string>& folders)
{
    // The slash test keeps siblings apart: with "img" in the set, "img/a.png" is below it, while
    // "img2/a.png" and "img" itself are not.
    for (const std::string& folder : folders)
        if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/')
            return true;
    return false;
}

void add(Poco::Zip::Compress& compress, std::istream& in, const Poco::DateTime& time, const std::string& name)
{
    compress.addFile(in, time, Poco::Path(name, Poco::Path::PATH_UNIX), Poco::Zip::ZipCommon::CM_DEFLATE,
                     Poco::Zip::ZipCommon::CL_MAXIMUM);
}

} // namespace

void zipProject(const std::string& workingDirectory, const ProjectFiles& files, const std::string& archive)
{
    Poco::FileOutputStream out(archive, std::ios::out | std::ios::binary | std::ios::trunc);
    // A failed write throws Poco's exception, which carries the system's reason.
    out.exceptions(std::ios::badbit);
    Poco::Zip::Compress compress(out, true);
    const fs::path root(workingDirectory);
    boost::system::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // symlink_status does not follow links, so a link is left out even when it leads to a
        // regular file.
        if (!fs::is_regular_file(it->symlink_status()))
            continue;
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (files.files.count(name) || below(name, files.wholeFolders))
            continue;
        std::ifstream in(it->path().string(), std::ios::binary);
        if (!in)
            continue; // removed meanwhile
        boost::system::error_code timeError;
        const std::time_t modified = fs::last_write_time(it->path(), timeError);
        add(compress, in, timeError ? Poco::DateTime() : Poco::DateTime(Poco::Timestamp::fromEpochTime(modified)), name);
    }
    // An error ends the loop just as reaching the end does; without this test a partial listing
    // would pass for the whole project.
    if (error)
        throw fs::filesystem_error("cannot list the project's working directory", root, error);
    const Poco::DateTime now;
    for (const auto& [name, bytes] : files.files) {
        Poco::MemoryInputStream in(bytes.data(), bytes.size());
        add(compress, in, now, name);
    }
    // Writes the central directory, so it has to come before the stream closes.
    compress.close();
    out.close();
    if (!out.good())
        throw Poco::WriteFileException(archive);
}

} // namespace server
} // namespace quibel
