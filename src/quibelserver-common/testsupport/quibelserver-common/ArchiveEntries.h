#pragma once

// What an archive holds, read back with the zip library itself: each entry's name with its bytes
// (a folder's entry, ending in '/', holds none), for tests and benchmarks that compare archives.
// Users link Poco::Zip.

#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace archiveentries {

inline std::map<std::string, std::string> read(const std::string& archive)
{
    std::ifstream in(archive, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + archive);
    const Poco::Zip::ZipArchive index(in);
    std::map<std::string, std::string> entries;
    for (auto it = index.headerBegin(); it != index.headerEnd(); ++it) {
        std::string& bytes = entries[it->first];
        if (it->second.isDirectory())
            continue;
        in.clear();
        Poco::Zip::ZipInputStream entry(in, it->second, true);
        bytes.assign(std::istreambuf_iterator<char>(entry), std::istreambuf_iterator<char>());
    }
    return entries;
}

} // namespace archiveentries
