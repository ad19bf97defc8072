#pragma once

// A private folder per test, also used as TMPDIR so working directories land inside it.

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

class ScratchFolder {
public:
    ScratchFolder()
        : root_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vesk-test-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(root_ / "tmp");
        const char* previous = std::getenv("TMPDIR");
        if (previous)
            previousTmp_ = previous;
        hadTmp_ = previous != nullptr;
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    ~ScratchFolder()
    {
        if (hadTmp_)
            ::setenv("TMPDIR", previousTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name = {}) const { return name.empty() ? root_.string() : (root_ / name).string(); }
    // Where the host interface makes its temporary directories and files.
    std::string tmp() const { return (root_ / "tmp").string(); }

private:
    boost::filesystem::path root_;
    std::string previousTmp_;
    bool hadTmp_ = false;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Relative path -> content of every regular file below the folder ("<dir>" for directories).
inline std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const auto relative = boost::filesystem::relative(it->path(), folder).generic_string();
        files[relative] = boost::filesystem::is_directory(it->path()) ? "<dir>" : readFile(it->path().string());
    }
    return files;
}
