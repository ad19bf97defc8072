#pragma once
// Reading the log files a vesk run wrote, for the tests that start the real program.

#include <boost/filesystem.hpp>

#include <fstream>
#include <functional>
#include <string>

namespace vesk::testing {

// The lines of the log files below folder that keep accepts, each ended by a newline.
inline std::string logLinesWhere(const boost::filesystem::path& folder, const std::function<bool(const std::string&)>& keep)
{
    std::string out;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it(folder, ec), end; it != end && !ec; it.increment(ec)) {
        if (it->path().extension() != ".log")
            continue;
        std::ifstream in(it->path().string());
        // A last line without its newline is still being written: it is not a line yet.
        for (std::string line; std::getline(in, line) && !in.eof();) {
            if (keep(line))
                out += line + "\n";
        }
    }
    return out;
}

} // namespace vesk::testing
