/*
 * Holds the process-wide state of the fuzz targets and the file and frame helpers they use.
 * Registration objects fill the table in targets() during static initialisation, and fail() ends
 * the process with the input's name if one was set. The sandbox is made on first use, redirects
 * the environment to its own folders and is removed at exit. splitFrames and joinFrames turn one
 * byte string into message frames and back.
 */
#include "FuzzSupport.h"

#include <boost/log/core.hpp>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vesk::fuzz {

namespace fs = std::filesystem;

namespace {

std::string& currentInput()
{
    static std::string name;
    return name;
}

// Runs from atexit, where an escaping exception would terminate the process, hence the error code
// overload.
void removeSandbox()
{
    std::error_code ignored;
    fs::remove_all(sandbox(), ignored);
}

} // namespace

// A function-local static, so it exists whenever a Registration in another source file runs,
// whatever the order of static initialisation.
std::map<std::string, Target>& targets()
{
    static std::map<std::string, Target> all;
    return all;
}

// operator[] creates the record on first mention, so a target's entry, seeds and regressions may
// register in any order.
Registration::Registration(const char* name, Entry entry)
{
    targets()[name].entry = entry;
}

Registration::Registration(const char* name, SeedWriter writer, Kind kind)
{
    (kind == Kind::Seeds ? targets()[name].seeds : targets()[name].regressions) = writer;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed%s%s: %s\n", currentInput().empty() ? "" : " on ",
                 currentInput().c_str(), what.c_str());
    std::fflush(stderr);
    std::abort();
}

void setCurrentInput(std::string name)
{
    currentInput() = std::move(name);
}

const std::string& sandbox()
{
    // Never destroyed: the removal at exit runs after the function's statics are gone.
    static const std::string& root = *new std::string([] {
        // An empty TMPDIR counts as unset. It is read here, before the variable is pointed into
        // the sandbox below.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = (fs::path(base && *base ? base : "/tmp") / "vesk-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the fuzz sandbox");
        // The temporary folders (project working folders among them) sit deep below the
        // sandbox, so an entry that climbs out of one still lands inside it, where it is seen.
        const fs::path temporary = fs::path(pattern) / "1/2/3/4/5/6/7/8/tmp";
        fs::create_directories(temporary);
        fs::create_directories(fs::path(pattern) / "data");
        fs::create_directories(fs::path(pattern) / "runtime");
        ::chmod((fs::path(pattern) / "runtime").c_str(), 0700);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (fs::path(pattern) / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (fs::path(pattern) / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!std::getenv("VESK_FUZZ_LOG"))
            boost::log::core::get()->set_logging_enabled(false);
        // Registered only when the folder is complete; the handler calls sandbox() again and gets
        // the stored path.
        std::atexit(removeSandbox);
        return pattern;
    }());
    return root;
}

// The name has to be a relative path that stays below the sandbox, since whatever is at the
// resulting place is deleted first.
std::string freshFolder(const std::string& name)
{
    const fs::path folder = fs::path(sandbox()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> listTree(const std::string& root)
{
    std::vector<std::string> paths;
    std::error_code ec;
    // An error ends the walk and keeps the paths found so far; a missing root gives an empty list.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back(fs::relative(it->path(), root).generic_string());
    return paths;
}

std::vector<std::string> splitFrames(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> frames;
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at++];
        if (length & 0x80) {
            // The bytes 0x81 0x02 mean (1 << 8) | 2 = 258. If the low byte is missing it counts as
            // 0, and the frame comes out empty.
            length = ((length & 0x7f) << 8) | (at < size ? data[at++] : 0);
        }
        const std::size_t take = std::min(length, size - at);
        frames.emplace_back(reinterpret_cast<const char*>(data + at), take);
        at += take;
    }
    return frames;
}

std::string joinFrames(const std::vector<std::string>& frames)
{
    std::string out;
    for (const std::string& frame : frames) {
        // Two length bytes carry 15 bits, so 0x7fff is the longest frame. A size of 300 (0x12c) is
        // written as 0x81 0x2c.
        if (frame.size() > 0x7fff)
            throw std::length_error("frame too long for the fuzz encoding");
        if (frame.size() < 0x80) {
            out.push_back(static_cast<char>(frame.size()));
        } else {
            out.push_back(static_cast<char>(0x80 | (frame.size() >> 8)));
            out.push_back(static_cast<char>(frame.size() & 0xff));
        }
        out += frame;
    }
    return out;
}

} // namespace vesk::fuzz
